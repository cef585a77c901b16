// ProjectConfig as a command line: reading every option, writing by mask, quoting and the round trip.
#include "lib/ProjectConfig.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

#include <map>

using tavik2d::LogCapture;
using Args = std::vector<std::string>;

namespace {

// What a record holds, field by field, as texts; resolved paths show where they lead.
std::map<std::string, std::string> fieldsOf(const ProjectConfig& c) {
    // std::to_string writes six decimals, so 0.5 arrives as "0.500000" and is cut to "0.5". For
    // 960 the cut stops at the point, giving "960.", and the point goes next. That point is what
    // keeps the zeros of the whole part from being stripped.
    auto number = [](float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
        return s;
    };
    // Brackets make empty entries visible: "a;;b" shows as [a][][b].
    std::string search;
    for (auto& p : c.getSearchPathList()) search += "[" + p + "]";
    // The keys are the names used in the tables below. The debug log folds its switch and its path
    // into one text, so turning it on and setting a wrong path both show up.
    return {
        {"workdir", c.getWorkdir()},
        {"entry", c.getEntry()},
        {"writable", c.getWritablePath()},
        {"resolution", number(c.getResolution().width) + "x" + number(c.getResolution().height)},
        {"scale", number(c.getScale())},
        {"console", c.isConsoleEnabled() ? "on" : "off"},
        {"debugLog", c.isWriteDebugLog() ? c.getResolvedDebugLogPath() : "off"},
        {"position", number(c.getPosition().x) + "," + number(c.getPosition().y)},
        {"debugger", std::to_string(c.getDebuggerKind())},
        {"appMenu", c.isAppMenu() ? "on" : "off"},
        {"resizeWindow", c.isResizeWindow() ? "on" : "off"},
        {"retina", c.isRetinaDisplay() ? "on" : "off"},
        {"listen", c.getListenAddress()},
        {"searchPaths", search},
    };
}

// Arguments for one parse and the fields that must differ from a default record afterwards.
struct ReadCase {
    Args args;
    std::map<std::string, std::string> changed; // every other field keeps its default
};

// An option takes the next argument whatever it looks like, so "-entry" followed by "-console"
// makes that the entry. A working directory given last still shortens paths below it to
// $(PROJDIR). Numbers are read leniently, with leading blanks and trailing text allowed, but a
// resolution needs two positive sides around a lower-case x, and a scale must be positive and fit
// a float. For the console, only the exact word "enable" means on. A repeated option replaces its
// earlier value, search paths included, but "ldt" does not displace "codeide".
const ReadCase kReadCases[] = {
    {{"/usr/bin/simulator"}, {}},
    {{"-workdir", "/g"}, {{"workdir", "/g/"}}},
    {{"-workdir", "/g", "-writable-path", "/w"}, {{"workdir", "/g/"}, {"writable", "/w/"}}},
    {{"-writable-path", "/g/cache", "-workdir", "/g"}, {{"workdir", "/g/"}, {"writable", "$(PROJDIR)/cache/"}}},
    {{"-entry", "src/main.lua"}, {{"entry", "$(PROJDIR)/src/main.lua"}}},
    {{"-entry", "-console", "disable"}, {{"entry", "$(PROJDIR)/-console"}}},
    // An option without its value, at the end, changes nothing.
    {{"-listen", "a", "-workdir"}, {{"listen", "a"}}},
    {{"-entry"}, {}},
    {{"-listen"}, {}},
    {{"-search-path"}, {}},
    {{"-resolution"}, {}},
    {{"-portrait"}, {{"resolution", "640x960"}}},
    {{"-portrait", "-landscape"}, {{"resolution", "960x640"}}},
    {{"-resolution", "1280x720"}, {{"resolution", "1280x720"}}},
    {{"-resolution", " 800x 600abc"}, {{"resolution", "800x600"}}},
    {{"-resolution", "+640x+960"}, {{"resolution", "640x960"}}},
    {{"-resolution", "1280x720x5"}, {{"resolution", "1280x720"}}},
    {{"-resolution", "x720"}, {}},
    {{"-resolution", "1280"}, {}},
    {{"-resolution", "0x720"}, {}},
    {{"-resolution", "abcx720"}, {}},
    {{"-resolution", "1280x0"}, {}},
    {{"-resolution", "-5x10"}, {}},
    {{"-resolution", "1280X720"}, {}},
    {{"-resolution", "800x600", "-resolution", "1024x768"}, {{"resolution", "1024x768"}}},
    {{"-scale", "0.5"}, {{"scale", "0.5"}}},
    {{"-scale", " 0.25xyz"}, {{"scale", "0.25"}}},
    {{"-scale", ".5"}, {{"scale", "0.5"}}},
    {{"-scale", "1e-1"}, {{"scale", "0.1"}}},
    {{"-scale", "0"}, {}},
    {{"-scale", "-1"}, {}},
    {{"-scale", "abc"}, {}},
    {{"-scale", "inf"}, {}},
    {{"-scale", "1e999"}, {}},
    {{"-scale", "1e300"}, {}},
    {{"-write-debug-log", "/tmp/out.log"}, {{"debugLog", "/tmp/out.log"}}},
    {{"-console", "enable"}, {}},
    {{"-console", "yes"}, {{"console", "off"}}},
    {{"-console", "Enable"}, {{"console", "off"}}},
    {{"-console", "disable", "-console", "enable"}, {}},
    {{"-position", "100,200"}, {{"position", "100,200"}}},
    {{"-position", "-5,abc"}, {{"position", "-5,0"}}},
    {{"-position", ",200"}, {}},
    {{"-position", "100"}, {}},
    {{"-debugger", "codeide"}, {{"debugger", "2"}}},
    {{"-debugger", "studio"}, {{"debugger", "3"}}},
    {{"-debugger", "codeide", "-debugger", "ldt"}, {{"debugger", "2"}}},
    {{"-debugger", "codeide", "-debugger", "studio"}, {{"debugger", "3"}}},
    {{"-app-menu", "-resize-window", "-retina-display"}, {{"resizeWindow", "on"}, {"retina", "on"}}},
    {{"-listen", "127.0.0.1"}, {{"listen", "127.0.0.1"}}},
    {{"-search-path", "a;;b"}, {{"searchPaths", "[a][][b]"}}},
    {{"-search-path", "\"/x y\";c;"}, {{"searchPaths", "[\"/x y\"][c]"}}},
    {{"-search-path", "a", "-search-path", "b"}, {{"searchPaths", "[b]"}}},
    // Names match whole and case-sensitively.
    {{"-Workdir", "/g", "--listen", "x", "-listen=x"}, {}},
};

// Brackets show where each argument starts and ends, which matters for those holding blanks.
void PrintTo(const ReadCase& c, std::ostream* out) {
    for (auto& arg : c.args) *out << "[" << arg << "]";
}

class ReadingCommandLine : public ::testing::TestWithParam<ReadCase> {};

} // namespace

// Compares the whole record, so an option that also disturbs another field fails. A misspelt field
// name in a row fails too, because it adds a key that the actual map lacks.
TEST_P(ReadingCommandLine, ChangesOnlyWhatTheOptionsSay) {
    const ReadCase& c = GetParam();
    auto expected = fieldsOf(ProjectConfig());
    for (auto& [field, value] : c.changed) expected[field] = value;
    ProjectConfig config;
    config.parseCommandLine(c.args);
    EXPECT_EQ(fieldsOf(config), expected);
}

// Without a name generator the cases are numbered by position, so a row inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, ReadingCommandLine, ::testing::ValuesIn(kReadCases));

// Read as often as the shell reads its arguments, "-port" is told of once, by the dump of the
// configuration, as what it is: an option that changes nothing.
TEST(CommandLine, PortIsAcceptedWithoutAValueAndToldOfOnce) {
    LogCapture capture;
    ProjectConfig config;
    for (int i = 0; i < 4; ++i) config.parseCommandLine({"-port", "6010", "-listen", "x"});
    // Parsing itself must stay silent, however often it runs. The notice is due only in the dump
    // further down.
    EXPECT_EQ(capture.lines(), Args{});
    auto expected = fieldsOf(ProjectConfig());
    expected["listen"] = "x";
    EXPECT_EQ(fieldsOf(config), expected);
    EXPECT_EQ(config.getConsolePort(), 6010);
    EXPECT_EQ(config.getUploadPort(), 6020);
    config.dump();
    size_t told = 0;
    // The comparison adds 1 for each line that holds the text and 0 otherwise, so the sum counts
    // matching lines.
    for (const std::string& line : capture.lines()) told += line.find("-port: ignored") != std::string::npos;
    EXPECT_EQ(told, 1u);
    EXPECT_FALSE(capture.contains("TODO"));
}

// Resolution, scale and console are written even at their defaults; the other options are left out
// while unset. The list form keeps an option and its value as separate elements.
TEST(CommandLine, DefaultRecordWritesResolutionScaleAndConsole) {
    ProjectConfig config;
    EXPECT_EQ(config.makeCommandLine(kOptionAll), "-resolution 960x640 -scale 1 -console enable");
    EXPECT_EQ(config.makeCommandLineArgs(kOptionAll),
              (Args{"-resolution", "960x640", "-scale", "1", "-console", "enable"}));
}

// With a working directory set, entry and writable path appear although neither was given, since
// both resolve to that folder. Backslashes in it come out as slashes.
TEST(CommandLine, WritesSelectedOptionsInTheFixedOrder) {
    ProjectConfig config;
    config.setWorkdir("D:\\game\\");
    config.setScale(0.5f);
    config.setConsoleEnabled(false);
    config.setDebuggerKind(kDebuggerCodeIde);
    EXPECT_EQ(config.makeCommandLine(kOptionAll),
              "-workdir D:/game/ -entry D:/game/ -writable-path D:/game/ -resolution 960x640 -scale 0.5 "
              "-console disable -debugger codeide");
}

// All options are set first, so an empty result can only come from the mask. The bits 4 and 128
// belong to no option and give an empty text. Two bits together write in the fixed order, the
// working directory before the debugger. A relative log path is written resolved, as /g/d.log, but
// the relative search path stays "b".
TEST(CommandLine, EachMaskBitSelectsItsOption) {
    ProjectConfig config;
    config.parseCommandLine({"-workdir", "/g", "-entry", "src/main.lua", "-writable-path", "/w", "-resolution",
                             "640x960", "-scale", "0.75", "-write-debug-log", "d.log", "-console", "off", "-position",
                             "120,80", "-debugger", "studio", "-listen", "127.0.0.1", "-search-path", "/a/;b"});
    const std::pair<int, const char*> cases[] = {
        {kOptionWorkdir, "-workdir /g/"},
        {kOptionEntry, "-entry /g/src/main.lua"},
        {kOptionWritablePath, "-writable-path /w/"},
        {kOptionResolution, "-resolution 640x960"},
        {kOptionScale, "-scale 0.75"},
        {kOptionDebugLog, "-write-debug-log /g/d.log"},
        {kOptionConsole, "-console disable"},
        {kOptionPosition, "-position 120,80"},
        {kOptionDebugger, "-debugger studio"},
        {kOptionListen, "-listen 127.0.0.1"},
        {kOptionSearchPath, "-search-path \"/a/\";\"b\""},
        {4, ""},
        {128, ""},
        {0, ""},
        {kOptionDebugger | kOptionWorkdir, "-workdir /g/ -debugger studio"},
    };
    for (auto& [mask, text] : cases) EXPECT_EQ(config.makeCommandLine(mask), text) << mask;
    EXPECT_EQ(config.makeCommandLine(kOptionAll),
              "-workdir /g/ -entry /g/src/main.lua -writable-path /w/ -resolution 640x960 -scale 0.75 "
              "-write-debug-log /g/d.log -console disable -position 120,80 -debugger studio -listen 127.0.0.1 "
              "-search-path \"/a/\";\"b\"");
}

// A position is written only when both coordinates are nonzero: 0,300 and 300,0 are dropped,
// -10,20 is kept. The menu, resize and retina switches are read but not written back.
TEST(CommandLine, WhatARelaunchLeavesOut) {
    struct Case {
        Args args;
        const char* text;
    };
    const Case cases[] = {
        // The scale in effect, whatever it is, exactly: a new player given none fits its frame to
        // the screen anew.
        {{"-scale", "1.5"}, "-resolution 960x640 -scale 1.5 -console enable"},
        {{"-scale", "0.333"}, "-resolution 960x640 -scale 0.333 -console enable"},
        {{"-scale", "0.875"}, "-resolution 960x640 -scale 0.875 -console enable"},
        {{"-position", "0,300"}, "-resolution 960x640 -scale 1 -console enable"},
        {{"-position", "300,0"}, "-resolution 960x640 -scale 1 -console enable"},
        {{"-position", "-10,20"}, "-resolution 960x640 -scale 1 -console enable -position -10,20"},
        {{"-app-menu", "-resize-window", "-retina-display"}, "-resolution 960x640 -scale 1 -console enable"},
    };
    // A new record for each row, since parsing leaves unmentioned options as they were and values
    // would otherwise carry over.
    for (const Case& c : cases) {
        ProjectConfig config;
        config.parseCommandLine(c.args);
        EXPECT_EQ(config.makeCommandLine(kOptionAll), c.text) << c.args[0];
    }

    ProjectConfig config;
    // Neither this debugger kind nor the console port shows up in the text. Fractions are cut off,
    // not rounded: 120.7 becomes 120 and 1080.9 becomes 1080.
    config.setDebuggerKind(kDebuggerLdt);
    config.setConsolePort(7000);
    config.setPosition(FramePoint(120.7f, 80.2f));
    config.setResolution(FrameSize(1080.9f, 1920.2f));
    EXPECT_EQ(config.makeCommandLine(kOptionAll), "-resolution 1080x1920 -scale 1 -console enable -position 120,80");
}

// The quotes belong to the value itself and are there even in the list form. The backslash that
// ends the first path is doubled so that it does not escape the closing quote, while those inside
// stay single.
TEST(CommandLine, SearchPathsAreWrittenQuotedAndJoined) {
    ProjectConfig config;
    config.setSearchPathList({"D:\\a\\", "D:\\b"});
    EXPECT_EQ(config.makeCommandLineArgs(kOptionSearchPath), (Args{"-search-path", "\"D:\\a\\\\\";\"D:\\b\""}));
}

// List elements need no quoting, as each is already one argument. Only the joined text adds
// quotes, so that splitting at blanks gives the same elements back.
TEST(CommandLine, PathsHoldingBlanksAreQuoted) {
    ProjectConfig config;
    config.setWorkdir("/my games/demo");
    EXPECT_EQ(config.makeCommandLineArgs(kOptionWorkdir), (Args{"-workdir", "/my games/demo/"}));
    EXPECT_EQ(config.makeCommandLine(kOptionWorkdir), "-workdir \"/my games/demo/\"");
    // A folder name cannot smuggle options into the relaunch.
    config.setListenAddress("x -debugger studio");
    EXPECT_EQ(splitCommandLine(config.makeCommandLine(kOptionListen)), (Args{"-listen", "x -debugger studio"}));
}

// Backslashes are doubled only where a quote follows, be it one in the text or the closing one.
// One backslash before an inner quote therefore becomes three: two for itself and one to escape
// the quote.
TEST(CommandLine, QuotePath) {
    const std::pair<const char*, const char*> cases[] = {
        {"D:\\a\\", "\"D:\\a\\\\\""}, {"D:\\b", "\"D:\\b\""},       {"/a/", "\"/a/\""},
        {"", "\"\""},                 {"a\\\\", "\"a\\\\\\\\\""},   {"a\"b", "\"a\\\"b\""},
        {"a\\\"b", "\"a\\\\\\\"b\""}, {"with blank", "\"with blank\""},
    };
    for (auto& [text, quoted] : cases) {
        EXPECT_EQ(quotePath(text), quoted);
        // Splitting must undo the quoting and give exactly one argument, even for the empty text.
        EXPECT_EQ(splitCommandLine(quotePath(text)), Args{text});
    }
}

// The separator ends a piece, so nothing is reported after a final one: "a;" gives one piece and
// "a;;" gives two, the second empty. An empty text gives none.
TEST(CommandLine, SplitText) {
    const std::pair<const char*, Args> cases[] = {
        {"a;;b", {"a", "", "b"}}, {"a;", {"a"}}, {"", {}},       {";", {""}},
        {";a", {"", "a"}},        {"a;;", {"a", ""}}, {"abc", {"abc"}},
    };
    for (auto& [text, pieces] : cases) EXPECT_EQ(splitText(text, ';'), pieces) << text;
}

// Quotes may open in the middle of a word and join on to it, so two quoted paths with a semicolon
// between them form one argument. A backslash is special only in front of a quote and otherwise
// stays as it is, doubled or not. An empty pair of quotes still counts as an argument, and tabs
// separate like blanks.
TEST(CommandLine, SplitCommandLine) {
    const std::pair<const char*, Args> cases[] = {
        {"", {}},
        {"a b", {"a", "b"}},
        {"  a \t  b  ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"\"\"", {""}},
        {"a\\b", {"a\\b"}},
        {"a\\\\b", {"a\\\\b"}},
        {"\\\"x", {"\"x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"D:\\a\\\\\";\"D:\\b\"", {"D:\\a\\;D:\\b"}},
        {"x\\", {"x\\"}},
    };
    for (auto& [text, args] : cases) EXPECT_EQ(splitCommandLine(text), args) << text;
}

// Writes each record, splits the text, parses it into a new record and writes that again.
// Splitting and quoting must therefore agree with each other as well as parsing with writing.
TEST(CommandLine, WrittenConfigurationReadsBackToTheSameText) {
    // The first record stays at its defaults, so the shortest command line is covered too.
    std::vector<ProjectConfig> configs(3);
    configs[1].setWorkdir("D:\\game\\");
    configs[1].setScale(0.5f);
    configs[1].setConsoleEnabled(false);
    configs[1].setDebuggerKind(kDebuggerCodeIde);

    // Chosen for the hard spots: a blank in the working directory, a relative log path, and search
    // paths with a blank, an empty entry and a final backslash.
    configs[2].parseCommandLine({"-workdir", "/tmp/my game", "-entry", "src/main.lua", "-writable-path",
                                 "/var/cache/sim", "-resolution", "640x960", "-scale", "0.75", "-write-debug-log",
                                 "logs/d.log", "-console", "disable", "-position", "120,80", "-debugger", "studio",
                                 "-listen", "127.0.0.1", "-search-path", "/a/;/b c;rel;;x\\"});

    for (const ProjectConfig& config : configs) {
        std::string text = config.makeCommandLine(kOptionAll);
        Args args = splitCommandLine(text);
        // Stands in front as a program name does in an argument list; parsing takes it for no
        // option and moves on.
        args.insert(args.begin(), "/usr/bin/simulator");
        ProjectConfig fresh;
        fresh.parseCommandLine(args);
        EXPECT_EQ(fresh.makeCommandLine(kOptionAll), text);
        EXPECT_EQ(fresh.getWorkdir(), config.getWorkdir());
        // Entry, writable path and log are compared in resolved form. The text carries full paths,
        // so "logs/d.log" reads back as a path below the working directory and need not be stored
        // in the same form.
        EXPECT_EQ(fresh.getResolvedEntryPath(), config.getResolvedEntryPath());
        EXPECT_EQ(fresh.getResolvedWritablePath(), config.getResolvedWritablePath());
        EXPECT_EQ(fresh.getResolvedDebugLogPath(), config.getResolvedDebugLogPath());
        EXPECT_EQ(fresh.getSearchPathList(), config.getSearchPathList());
    }
}
