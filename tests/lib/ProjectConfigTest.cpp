// ProjectConfig: stored path forms, resolving, orientation, checks and the dump text.
#include "lib/ProjectConfig.h"

#include "engine/base/Log.h"
#include "tests/lib/CaseName.h"
#include "tests/lib/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using tavik2d::LogCapture;

namespace {

// Checks ProjectConfig through its public setters and getters, comparing the text it stores with
// the path it resolves to. A table of path cases feeds one parameterized test, where the workdir
// is set before the writable path and the entry, so those two meet a record that already has its
// project folder. The other tests cover what a single row cannot: repeated or late workdir
// changes, search path lists, rejected values, real folders and the logged dump. Each test builds
// its own records, so no settings pass from one to another.
struct PathCase {
    const char* name;
    const char* workdir;  // applied first when not null
    const char* writable; // then this
    const char* entry;    // then this
    // In the expected texts, the stored form writes the project folder as $(PROJDIR)/ and the
    // resolved form puts the workdir in its place. Without a workdir the prefix resolves to
    // nothing, so "$(PROJDIR)/src/main.lua" becomes "src/main.lua".
    const char* storedWorkdir;
    const char* storedWritable;
    const char* resolvedWritable;
    const char* storedEntry;
    const char* resolvedEntry;
};

// Folders are expected with forward slashes and a trailing one. That slash matters in the sibling
// row: "/a/bc/main.lua" starts with "/a/b" but not with "/a/b/", so it must stay absolute.
const PathCase kPathCases[] = {
    {"fresh record", nullptr, nullptr, nullptr, "", "$(PROJDIR)/", "", "$(PROJDIR)/", ""},
    {"drive workdir gains a trailing separator", "D:/game", nullptr, nullptr, "D:/game/", "$(PROJDIR)/", "D:/game/",
     "$(PROJDIR)/", "D:/game/"},
    {"backslashes become slashes", "D:\\a\\b", nullptr, nullptr, "D:/a/b/", "$(PROJDIR)/", "D:/a/b/", "$(PROJDIR)/",
     "D:/a/b/"},
    {"rooted workdir", "/home/u/game", nullptr, nullptr, "/home/u/game/", "$(PROJDIR)/", "/home/u/game/",
     "$(PROJDIR)/", "/home/u/game/"},
    {"absolute entry inside the workdir", "/home/u/game", nullptr, "/home/u/game/src/main.lua", "/home/u/game/",
     "$(PROJDIR)/", "/home/u/game/", "$(PROJDIR)/src/main.lua", "/home/u/game/src/main.lua"},
    {"drive entry inside the workdir", "D:/game", nullptr, "D:\\game\\src\\main.lua", "D:/game/", "$(PROJDIR)/",
     "D:/game/", "$(PROJDIR)/src/main.lua", "D:/game/src/main.lua"},
    {"relative entry is project-relative", "/g", nullptr, "src/main.lua", "/g/", "$(PROJDIR)/", "/g/",
     "$(PROJDIR)/src/main.lua", "/g/src/main.lua"},
    {"entry on another drive stays absolute", "D:/game", nullptr, "E:/other/main.lua", "D:/game/", "$(PROJDIR)/",
     "D:/game/", "E:/other/main.lua", "E:/other/main.lua"},
    {"entry outside the workdir stays absolute", "/g", nullptr, "/opt/x/main.lua", "/g/", "$(PROJDIR)/", "/g/",
     "/opt/x/main.lua", "/opt/x/main.lua"},
    {"a sibling folder sharing the prefix is outside", "/a/b", nullptr, "/a/bc/main.lua", "/a/b/", "$(PROJDIR)/",
     "/a/b/", "/a/bc/main.lua", "/a/bc/main.lua"},
    {"project-relative entry is kept", "/g", nullptr, "$(PROJDIR)/src/a.lua", "/g/", "$(PROJDIR)/", "/g/",
     "$(PROJDIR)/src/a.lua", "/g/src/a.lua"},
    {"writable folder inside the workdir", "/home/u/game", "/home/u/game/tmp", nullptr, "/home/u/game/",
     "$(PROJDIR)/tmp/", "/home/u/game/tmp/", "$(PROJDIR)/", "/home/u/game/"},
    {"writable folder elsewhere", "/g", "/var/cache/w", nullptr, "/g/", "/var/cache/w/", "/var/cache/w/",
     "$(PROJDIR)/", "/g/"},
    {"writable folder without workdir", nullptr, "C:\\w", nullptr, "", "C:/w/", "C:/w/", "$(PROJDIR)/", ""},
    {"relative entry without workdir stays relative", nullptr, nullptr, "src/main.lua", "", "$(PROJDIR)/", "",
     "$(PROJDIR)/src/main.lua", "src/main.lua"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PathCase. Without it, a failing row would be printed as raw bytes.
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class ProjectPaths : public ::testing::TestWithParam<PathCase> {};

} // namespace

TEST_P(ProjectPaths, AreStoredProjectRelativeAndResolveBack) {
    const PathCase& c = GetParam();
    ProjectConfig config;
    // A null field skips the setter altogether, so the row checks the default value rather than
    // the effect of setting an empty text.
    if (c.workdir) config.setWorkdir(c.workdir);
    if (c.writable) config.setWritablePath(c.writable);
    if (c.entry) config.setEntry(c.entry);
    // EXPECT rather than ASSERT lets one run report every form that is wrong for the row.
    EXPECT_EQ(config.getWorkdir(), c.storedWorkdir);
    EXPECT_EQ(config.getWritablePath(), c.storedWritable);
    EXPECT_EQ(config.getResolvedWritablePath(), c.resolvedWritable);
    EXPECT_EQ(config.getEntry(), c.storedEntry);
    EXPECT_EQ(config.getResolvedEntryPath(), c.resolvedEntry);
}

// The last argument supplies the name of each case, and GoogleTest requires those names to be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, ProjectPaths, ::testing::ValuesIn(kPathCases), CaseName());

TEST(ProjectConfig, PathHelpers) {
    EXPECT_TRUE(isAbsolutePath("/"));
    EXPECT_TRUE(isAbsolutePath("/home"));
    EXPECT_TRUE(isAbsolutePath("D:/"));
    EXPECT_TRUE(isAbsolutePath("D:\\x"));
    // A drive letter and colon count as absolute only when a separator follows.
    EXPECT_FALSE(isAbsolutePath("D:"));
    EXPECT_FALSE(isAbsolutePath(""));
    EXPECT_FALSE(isAbsolutePath("src/main.lua"));
    EXPECT_FALSE(isAbsolutePath("$(PROJDIR)/a"));
    EXPECT_EQ(convertPathSeparators("a\\b/c"), "a/b/c");
    // The second argument replaces both kinds of slash, and it may be longer than one character,
    // as the next check shows.
    EXPECT_EQ(convertPathSeparators("a\\b/c", "\\"), "a\\b\\c");
    EXPECT_EQ(convertPathSeparators("a/b", "::"), "a::b");
}

TEST(ProjectConfig, SettingTheStoredWorkdirAgainKeepsIt) {
    ProjectConfig config;
    config.setWorkdir("D:/a/b");
    std::string stored = config.getWorkdir();
    // The stored text already ends in a slash, so feeding it back must not add a second one.
    config.setWorkdir(stored);
    EXPECT_EQ(config.getWorkdir(), "D:/a/b/");
}

TEST(ProjectConfig, RelativeWorkdirIsAnchoredToTheCurrentDirectory) {
    std::string cwd = std::filesystem::current_path().string();
    ProjectConfig config;
    config.setWorkdir("games/demo");
    EXPECT_EQ(config.getWorkdir(), cwd + "/games/demo/");
    // No writable path was set, so its default $(PROJDIR)/ resolves to the workdir itself.
    EXPECT_EQ(config.getResolvedWritablePath(), cwd + "/games/demo/");
    // Dot segments are folded: "x/.." cancels out and leaves "y". The result hangs on the current
    // directory, not on the previous workdir, which would have given "games/demo/y".
    config.setWorkdir("./x/../y");
    EXPECT_EQ(config.getWorkdir(), cwd + "/y/");
}

TEST(ProjectConfig, ProjectRelativePathsFollowALaterWorkdir) {
    ProjectConfig config;
    // The entry is set while there is no workdir yet. It has to stay project-relative and be
    // resolved on reading; a folder fixed at this point could not follow the moves to /p and then
    // /q.
    config.setEntry("src/main.lua");
    config.setWorkdir("/p");
    EXPECT_EQ(config.getResolvedEntryPath(), "/p/src/main.lua");
    EXPECT_EQ(config.getResolvedWritablePath(), "/p/");
    config.setWorkdir("/q");
    EXPECT_EQ(config.getResolvedEntryPath(), "/q/src/main.lua");
}

TEST(ProjectConfig, SearchPathTextIsNormalizedPieceByPiece) {
    ProjectConfig config;
    config.setWorkdir("/g");
    // Empty text adds neither a piece nor a stray semicolon.
    config.addSearchPathText("");
    EXPECT_EQ(config.getSearchPathText(), "");
    config.addSearchPathText("a");
    config.addSearchPathText("b\\c");
    EXPECT_EQ(config.getSearchPathText(), "$(PROJDIR)/a;$(PROJDIR)/b/c");
    // Splitting at the semicolons gives five pieces, three of them empty. Only "/g/res" and
    // "/elsewhere" are added, the first in project-relative form because it lies inside the
    // workdir.
    config.addSearchPathText(";/g/res;;/elsewhere;");
    EXPECT_EQ(config.getSearchPathText(), "$(PROJDIR)/a;$(PROJDIR)/b/c;$(PROJDIR)/res;/elsewhere");
    EXPECT_EQ(config.getSearchPathTextList(),
              (std::vector<std::string>{"$(PROJDIR)/a", "$(PROJDIR)/b/c", "$(PROJDIR)/res", "/elsewhere"}));

    // Set as given, without normalizing.
    config.setSearchPathText("x\\y;;");
    EXPECT_EQ(config.getSearchPathText(), "x\\y;;");
    // The list still drops empty pieces when the text was set raw, but it keeps the backslash as
    // given.
    EXPECT_EQ(config.getSearchPathTextList(), (std::vector<std::string>{"x\\y"}));
}

TEST(ProjectConfig, CheckedSettersRejectNonPositiveValues) {
    ProjectConfig config;
    // Each size has just one bad side, so width and height must both be checked. A rejected size
    // leaves the earlier value, here the default 960 x 640.
    for (FrameSize bad : {FrameSize(0, 100), FrameSize(100, 0), FrameSize(-5, 100), FrameSize(100, -1)}) {
        config.setResolution(bad);
        EXPECT_EQ(config.getResolution(), FrameSize(960, 640));
    }
    config.setResolution(FrameSize(1280, 720));
    EXPECT_EQ(config.getResolution(), FrameSize(1280, 720));

    config.setScale(0);
    config.setScale(-1);
    EXPECT_EQ(config.getScale(), 1.0f);
    // 0.5 and 1.0 have exact float values, so comparing with EXPECT_EQ is reliable here.
    config.setScale(0.5f);
    EXPECT_EQ(config.getScale(), 0.5f);
}

TEST(ProjectConfig, OrientationChanges) {
    struct Case {
        FrameSize start;
        bool landscape, portrait;
        FrameSize toPortrait, toLandscape;
    };
    // The square row is neither landscape nor portrait, and changing its orientation leaves it
    // alone.
    const Case cases[] = {
        {FrameSize(960, 640), true, false, FrameSize(640, 960), FrameSize(960, 640)},
        {FrameSize(640, 960), false, true, FrameSize(640, 960), FrameSize(960, 640)},
        {FrameSize(700, 700), false, false, FrameSize(700, 700), FrameSize(700, 700)},
    };
    for (const Case& c : cases) {
        ProjectConfig a;
        a.setResolution(c.start);
        EXPECT_EQ(a.isLandscape(), c.landscape);
        EXPECT_EQ(a.isPortrait(), c.portrait);
        // The copy is taken before a changes, so both conversions start from the same size.
        ProjectConfig b = a;
        a.changeToPortrait();
        EXPECT_EQ(a.getResolution(), c.toPortrait);
        b.changeToLandscape();
        EXPECT_EQ(b.getResolution(), c.toLandscape);
        b.swapResolution();
        // Unlike the two changes above, the swap is unconditional: b is at its landscape size by
        // now, so 960 x 640 turns into 640 x 960.
        EXPECT_EQ(b.getResolution(), FrameSize(c.toLandscape.height, c.toLandscape.width));
    }
}

TEST(ProjectConfig, DebugLogPathIsResolvedAgainstTheWorkdir) {
    ProjectConfig config;
    config.setWorkdir("/g");
    // With no file set, the name falls back to debug.log in the workdir. Relative names go under
    // the workdir too, while rooted and drive paths are used as they are.
    EXPECT_EQ(config.getResolvedDebugLogPath(), "/g/debug.log");
    config.setDebugLogFile("logs/run.log");
    EXPECT_EQ(config.getResolvedDebugLogPath(), "/g/logs/run.log");
    config.setDebugLogFile("/var/log/run.log");
    EXPECT_EQ(config.getResolvedDebugLogPath(), "/var/log/run.log");
    config.setDebugLogFile("D:/run.log");
    EXPECT_EQ(config.getResolvedDebugLogPath(), "D:/run.log");
}

TEST(ProjectConfig, ProjectIsValidWhenItsFoldersAndEntryExist) {
    TempFolder temp;
    // The validity check looks at the disk, so the project needs a real folder and entry file.
    temp.write("game/src/main.lua", "-- entry");
    ProjectConfig config;
    config.setWorkdir(temp.path("game"));
    config.setEntry("src/main.lua");
    EXPECT_TRUE(config.isProjectValid());
    config.setEntry("src/missing.lua");
    EXPECT_FALSE(config.isProjectValid());
    // The good entry is put back so that only the writable folder, which is never created, can
    // make the next check fail.
    config.setEntry("src/main.lua");
    config.setWritablePath(temp.path("nowhere"));
    EXPECT_FALSE(config.isProjectValid());
}

TEST(ProjectConfig, DumpOfTheDefaultRecord) {
    LogCapture capture;
    ProjectConfig().dump();
    // The closing "\n\n" arrives as one captured line. The parentheses after the debug log stay
    // empty while the log is off.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "Project Config:",
                                   "    project dir: ",
                                   "    writable path: $(PROJDIR)/",
                                   "    script file: $(PROJDIR)/",
                                   "    frame size: 960 x 640",
                                   "    frame scale: 1.00",
                                   "    show console: YES",
                                   "    write debug log: NO ()",
                                   "    listen: ",
                                   "    debugger: none",
                                   "    add searching path:",
                                   "\n\n",
                               }));
}

TEST(ProjectConfig, DumpOfAFilledRecord) {
    ProjectConfig config;
    // The entry lies inside /g and is dumped project-relative, but the search path pieces appear
    // as typed: "b" gets no $(PROJDIR)/ prefix, unlike text passed to addSearchPathText.
    config.parseCommandLine({"-workdir", "/g", "-entry", "/g/src/main.lua", "-resolution", "1280x720", "-scale",
                             "0.75", "-console", "no", "-write-debug-log", "out.log", "-listen", "0.0.0.0",
                             "-debugger", "studio", "-search-path", "/a;b"});
    // Capturing starts after the parsing, so the comparison covers the dump alone.
    LogCapture capture;
    config.dump();
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "Project Config:",
                                   "    project dir: /g/",
                                   "    writable path: $(PROJDIR)/",
                                   "    script file: $(PROJDIR)/src/main.lua",
                                   "    frame size: 1280 x 720",
                                   "    frame scale: 0.75",
                                   "    show console: NO",
                                   "    write debug log: YES (/g/out.log)",
                                   "    listen: 0.0.0.0",
                                   "    debugger: Tavik Studio",
                                   "    add searching path:",
                                   "        /a",
                                   "        b",
                                   "\n\n",
                               }));
}

TEST(ProjectConfig, DumpNamesEachDebuggerKind) {
    // Kinds outside 1 to 3, negative ones included, are dumped as none.
    const std::pair<int, const char*> cases[] = {
        {0, "    debugger: none"},          {1, "    debugger: Eclipse LDT"}, {2, "    debugger: Tavik Code IDE"},
        {3, "    debugger: Tavik Studio"}, {4, "    debugger: none"},        {-1, "    debugger: none"},
    };
    for (auto& [kind, line] : cases) {
        ProjectConfig config;
        config.setDebuggerKind(kind);
        LogCapture capture;
        config.dump();
        // Index 9 is the debugger line, the tenth of the dump, so a line added above it shifts
        // this number. at() throws if the dump is too short.
        EXPECT_EQ(capture.lines().at(9), line) << kind;
    }
}
