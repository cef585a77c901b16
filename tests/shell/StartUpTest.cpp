// The simulator executable started on a project: window, frame, script, log lines and its end.
#include "tests/shell/SimulatorProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace {

using shell_test::Exit;
using shell_test::SimulatorProcess;
using shell_test::TestProject;
using shell_test::hasLine;
using shell_test::intList;

// Reports after a few frames, then ends through File > Exit's path.
const char* const kReportThenExit = "5:report;1:exit";

// Setting QT_FONT_DPI to 96 fixes the scale at 1.00, so the title and the GL size can be compared
// as exact numbers: a 480 x 320 frame must give a GL area of 480 x 320 and a title of 100%. The
// test joins three sources: the exit code, the report file and the captured text. A failure in one
// of them therefore doesn't hide behind the others.
TEST(StartUp, OpensTheProjectsFrameInATitledGLWindowAndRunsItsScript) {
    TestProject project(480, 320, "release_print('main.lua runs')");
    SimulatorProcess simulator(project, {"-workdir", project.dir()}, kReportThenExit,
                               {{"QT_FONT_DPI", "96"}});
    // The process has to end before output() is read, because output() returns only what has been
    // written up to that moment.
    const Exit exit = simulator.wait();
    const std::string output = simulator.output();
    ASSERT_TRUE(exit.exited) << output;
    EXPECT_EQ(exit.code, 0) << output;

    const auto reports = simulator.reports();
    // This is an assertion and not an expectation because the lines below index reports[0], which
    // would read past an empty list.
    ASSERT_EQ(reports.size(), 1u) << output;
    EXPECT_EQ(reports[0]["title"].toString().toStdString(), "Tavik Simulator (100%)");
    EXPECT_EQ(intList(reports[0], "gl"), (std::vector<int>{480, 320}));
    EXPECT_TRUE(reports[0]["openGLReady"].toBool());

    // hasLine looks for a complete line, so the "[LUA-print] " tag and the absence of anything
    // after the text are checked too.
    EXPECT_TRUE(hasLine(output, "[LUA-print] main.lua runs")) << output;
    EXPECT_TRUE(hasLine(output, "SCREEN DPI = 96, SCREEN SCALE = 1.00")) << output;
    EXPECT_TRUE(hasLine(output, "FRAME SCALE = 1.00")) << output;
    // The configuration dump, in its order.
    const std::string dump = "Project Config:\n"
                             "    project dir: " + project.dir() + "/\n"
                             "    writable path: $(PROJDIR)/\n"
                             "    script file: $(PROJDIR)/src/main.lua\n"
                             "    frame size: 480 x 320\n"
                             "    frame scale: 1.00\n"
                             "    show console: YES\n"
                             "    write debug log: NO ()\n"
                             "    listen: \n"
                             "    debugger: none\n"
                             "    add searching path:\n";
    // The dump is searched as one string, so its lines must stand next to each other and in this
    // order. Separate hasLine calls would accept them scattered or shuffled. The fields show the
    // project folder as $(PROJDIR), while the first line gives it in full with a slash added.
    EXPECT_NE(output.find(dump), std::string::npos) << output;
}

// Both cases run at 144 DPI, a screen scale of 1.50, and end with the same GL area: 480 * 1.5 =
// 720 by 320 * 1.5 = 480. They differ in the title. Without the option the factor counts as zoom
// and reads 150%; with -retina-display the area is enlarged but the zoom stays 100%. Checking only
// the size could not tell the two apart.
TEST(StartUp, ScalesTheFrameByTheScreensDpiOrEnlargesItOnRetina) {
    const struct {
        std::vector<std::string> extra;
        const char* title;
        std::vector<int> gl;
    } cases[] = {
        {{}, "Tavik Simulator (150%)", {720, 480}},
        {{"-retina-display"}, "Tavik Simulator (100%)", {720, 480}},
    };
    for (const auto& c : cases) {
        // The empty script means no src/main.lua is written. The player still opens its window and
        // reports, which is enough for a test of sizes.
        TestProject project(480, 320, "");
        std::vector<std::string> args{"-workdir", project.dir()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        SimulatorProcess simulator(project, args, kReportThenExit, {{"QT_FONT_DPI", "144"}});
        ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
        const std::string output = simulator.output();
        EXPECT_TRUE(hasLine(output, "SCREEN DPI = 144, SCREEN SCALE = 1.50")) << output;
        const auto reports = simulator.reports();
        ASSERT_EQ(reports.size(), 1u) << output;
        EXPECT_EQ(reports[0]["title"].toString().toStdString(), c.title);
        EXPECT_EQ(intList(reports[0], "gl"), c.gl);
    }
}

// A relative log name is resolved against the project folder, and a log that cannot be created
// must not stop the player. Both runs have to end with code 0; only the second must print the
// complaint.
TEST(StartUp, WritesTheDebugLogWhenAskedAndGoesOnWhenItCannot) {
    TestProject project(480, 320, "");
    {
        // The braces around each run destroy the first simulator before the second one starts, so
        // the two players don't overlap.
        SimulatorProcess simulator(project, {"-workdir", project.dir(), "-write-debug-log", "sim-debug.log"},
                                   kReportThenExit);
        ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
        // No working directory is passed to the simulator, so finding the file here shows that the
        // name was taken relative to the project and not to the folder the test runs in.
        EXPECT_TRUE(std::filesystem::is_regular_file(project.dir() + "/sim-debug.log"));
        EXPECT_TRUE(hasLine(simulator.output(), "    write debug log: YES (" + project.dir() + "/sim-debug.log)"))
            << simulator.output();
    }
    {
        // Nothing creates the folder "no-such-folder", so opening a file inside it fails whatever
        // rights the user running the test has.
        const std::string unwritable = project.scratch("no-such-folder") + "/debug.log";
        SimulatorProcess simulator(project, {"-workdir", project.dir(), "-write-debug-log", unwritable},
                                   kReportThenExit);
        ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
        EXPECT_TRUE(hasLine(simulator.output(), "Cannot create debug log file " + unwritable)) << simulator.output();
        // The report is written some frames after start-up, so having one proves that the loop ran
        // on after the log failed. An exit code of 0 alone would not show that.
        EXPECT_EQ(simulator.reports().size(), 1u) << "the player kept running";
    }
}

// The error must be logged as one unbroken block of six lines. The test finds the first of them in
// the output, then compares the six lines from there with the expected list in a single step. Log
// lines before and after the block don't matter, but a line in between or a changed order fails.
TEST(StartUp, AScriptErrorIsLoggedWithItsFileLineAndTracebackAndThePlayerKeepsRunning) {
    // No __G__TRACKBACK__ of the game's: the player's log says where, and through which calls.
    TestProject project(480, 320,
                        "release_print('before')\n"
                        "local function inner() error('boom in main') end\n"
                        "local function outer() inner() end\n"
                        "outer()\n");
    SimulatorProcess simulator(project, {"-workdir", project.dir()}, kReportThenExit);
    const Exit exit = simulator.wait();
    const std::string output = simulator.output();
    EXPECT_EQ(exit.code, 0) << output;
    EXPECT_TRUE(hasLine(output, "[LUA-print] before")) << output;
    const std::string main = project.dir() + "/src/main.lua";
    const std::vector<std::string> expected = {
        "[LUA ERROR] " + main + ":2: boom in main",
        "stack traceback:",
        "\t[C]: in function 'error'",
        "\t" + main + ":2: in function 'inner'",
        "\t" + main + ":3: in function 'outer'",
        "\t" + main + ":4: in main chunk",
    };
    const std::vector<std::string> all = shell_test::lines(output);
    const auto first = std::find(all.begin(), all.end(), expected[0]);
    // The search result is used as the start of a range below, so it must not be the end of the
    // list.
    ASSERT_TRUE(first != all.end()) << "the error with the script's path and line:\n" << output;
    // At least six lines must remain from the match on; otherwise building the slice below would
    // run past the end of the list.
    ASSERT_GE(all.end() - first, static_cast<long>(expected.size())) << output;
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<long>(expected.size())), expected) << output;
    EXPECT_EQ(simulator.reports().size(), 1u) << output;
}

// An empty script makes TestProject leave out src/main.lua. The message names the entry without
// its extension, as 'src/main', and the player must still reach its report and exit with code 0.
TEST(StartUp, AProjectWithoutAMainScriptIsReportedAndKeepsRunning) {
    TestProject project(480, 320, "");
    SimulatorProcess simulator(project, {"-workdir", project.dir()}, kReportThenExit);
    const Exit exit = simulator.wait();
    const std::string output = simulator.output();
    EXPECT_EQ(exit.code, 0) << output;
    EXPECT_TRUE(hasLine(output, "[LUA ERROR] cannot read script file 'src/main'")) << output;
    EXPECT_EQ(simulator.reports().size(), 1u) << output;
}

// The order of the start-up's lines is the point here: the message about the folder must come
// after the copy-data line, and only menu lines may follow it. The test drops its own "test
// action:" lines, finds the message, then checks the stretch before it and the stretch after it.
TEST(StartUp, AMissingProjectFolderIsSaidLastBeforeTheWindowAndInItsTitle) {
    TestProject scratch(480, 320, "");
    // The parent is an existing project, so only the last part of the path is missing, as with a
    // mistyped name.
    const std::string missing = scratch.dir() + "/misspelled";
    SimulatorProcess simulator(scratch, {"-workdir", missing}, kReportThenExit);
    const Exit exit = simulator.wait();
    const std::string output = simulator.output();
    EXPECT_EQ(exit.code, 0) << output;
    // The player adds a slash to the folder it was given, so the expected text has one after the
    // path although the argument has none.
    const std::string said = "SimulatorWin: cannot open the project folder " + missing +
                             "/ (No such file or directory); the window stays empty (File > Open Project opens another)";
    // The last of the start-up's lines (the test's own lines aside), and no script is run.
    const std::vector<std::string> all = shell_test::lines(output);
    // The actions run after start-up and write their own lines to the same output. Left in, they
    // would stand after the message and break the check that it comes last.
    std::vector<std::string> own;
    for (const std::string& line : all)
        if (line.rfind("test action:", 0) != 0) own.push_back(line);
    const auto line = std::find(own.begin(), own.end(), said);
    ASSERT_TRUE(line != own.end()) << output;
    // The search covers only the lines before the message and returns `line` when it finds
    // nothing, so a result other than `line` means the copy-data line came earlier.
    EXPECT_TRUE(std::find_if(own.begin(), line, [](const std::string& l) {
                    return l.find("copy-data channel at") != std::string::npos;
                }) != line)
        << "after the copy-data line:\n" << output;
    const auto after = std::find_if(line + 1, own.end(), [](const std::string& l) {
        return l.rfind("PlayerMenuItemWin::", 0) != 0;  // the menus taken down at the end
    });
    // The streamed *after is evaluated only when the expectation fails, which is when it points at
    // a real line. On success it equals own.end() and must not be dereferenced.
    EXPECT_TRUE(after == own.end()) << "followed by: " << *after;
    const auto reports = simulator.reports();
    ASSERT_EQ(reports.size(), 1u) << output;
    EXPECT_EQ(reports[0]["title"].toString().toStdString(),
              "Tavik Simulator (100%) - no project folder " + missing + "/");
}

// With no arguments the player falls back to samples/hello in the source tree. The test project's
// folder is not passed on; the object only provides a place for the output and report files.
TEST(StartUp, WithoutAProjectOpensTheBundledSample) {
    TestProject scratch(480, 320, "");
    SimulatorProcess simulator(scratch, {}, kReportThenExit);
    const Exit exit = simulator.wait();
    const std::string output = simulator.output();
    EXPECT_EQ(exit.code, 0) << output;
    const std::string sample = shell_test::sourceDir() + "/samples/hello/";
    EXPECT_TRUE(hasLine(output, "    project dir: " + sample)) << output;
    EXPECT_TRUE(hasLine(output, "[LUA-print] Tavik sample: starting")) << output;
    // The sample's first print would appear even if a later part of its script failed, so the
    // whole output is searched for the error tag.
    EXPECT_EQ(output.find("[LUA ERROR]"), std::string::npos) << output;
}

// The simulator starts in a folder whose config.json differs from the project's defaults in size
// and in entry. If that file were picked up, the run would show 800 x 600 or print 'the wrong
// entry', so a mix-up in either setting is caught.
TEST(StartUp, AConfigJsonInTheStartingFolderDoesNotReplaceTheProjects) {
    // The project's file leaves the frame size and entry at their defaults (960 x 640, main).
    TestProject project(480, 320, "release_print('project entry')");
    // This overwrites the config.json that the constructor wrote with 480 x 320. Without that size
    // in it, the defaults come into play and can be told from both other sizes.
    project.write("config.json", R"({"init_cfg": {"name": "game"}})");
    const std::string elsewhere = project.scratchFolder("elsewhere");
    std::ofstream(elsewhere + "/config.json")
        << R"({"init_cfg": {"width": 800, "height": 600, "entry": "other.lua", "name": "stranger"}})";
    std::ofstream(elsewhere + "/other.lua") << "release_print('the wrong entry')";
    SimulatorProcess simulator(project, {"-workdir", project.dir()}, kReportThenExit, {{"QT_FONT_DPI", "96"}},
                               elsewhere);
    ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
    const std::string output = simulator.output();
    EXPECT_TRUE(hasLine(output, "[LUA-print] project entry")) << output;
    EXPECT_TRUE(hasLine(output, "    frame size: 960 x 640")) << output;
    const auto reports = simulator.reports();
    ASSERT_EQ(reports.size(), 1u) << output;
    EXPECT_EQ(intList(reports[0], "gl"), (std::vector<int>{960, 640}));
}

// A first argument that is not an option is taken as the project folder, and the options after it
// still apply. Both spellings must lead to the same absolute path in the dump, and the GL area
// must be the 400 x 300 of -resolution instead of the config's 480 x 320.
TEST(StartUp, AProjectFolderFollowedByOptionsRunsThatProject) {
    // The folder given as an absolute path, or relative to the folder the simulator starts in.
    TestProject project(480, 320, "release_print('main.lua runs')", "mygame");
    // Starting in the project's parent folder makes the bare name "mygame" a valid relative path.
    const std::string parent = std::filesystem::path(project.dir()).parent_path().string();
    const struct {
        std::string folder;
        std::string startIn;  // the test's own folder when empty
    } cases[] = {{project.dir(), ""}, {"mygame", parent}};
    for (const auto& c : cases) {
        SimulatorProcess simulator(project, {c.folder, "-resolution", "400x300"}, kReportThenExit, {}, c.startIn);
        ASSERT_EQ(simulator.wait().code, 0) << c.folder << ":\n" << simulator.output();
        const std::string output = simulator.output();
        EXPECT_TRUE(hasLine(output, "    project dir: " + project.dir() + "/")) << c.folder << ":\n" << output;
        EXPECT_TRUE(hasLine(output, "[LUA-print] main.lua runs")) << c.folder << ":\n" << output;
        EXPECT_TRUE(hasLine(output, "    debugger: none")) << c.folder << ":\n" << output;
        const auto reports = simulator.reports();
        ASSERT_EQ(reports.size(), 1u) << c.folder << ":\n" << output;
        EXPECT_EQ(intList(reports[0], "gl"), (std::vector<int>{400, 300})) << c.folder;
    }
}

// Two lines that arise before the -console setting is applied, and one script line that comes
// later, must all follow the setting. Each check compares "is it there" with c.shown, so the same
// code demands the lines with "enable" and forbids them with "disable".
TEST(StartUp, TheConsoleSettingHoldsForLinesLoggedBeforeItIsKnown) {
    // A malformed config.json is reported while it is read, before the console is set up; Qt
    // warns about a runtime folder others may read while the application object is made.
    TestProject project(480, 320, "release_print('script line')");
    project.write("config.json", "{ not json");
    const std::string runtime = project.scratchFolder("runtime");
    // The mode is set explicitly because the one a new folder gets depends on the umask. Qt
    // expects 0700 for the runtime folder, and 0755 lets others read it, which triggers the
    // warning.
    std::filesystem::permissions(runtime, std::filesystem::perms(0755));
    const struct {
        const char* console;
        bool shown;
    } cases[] = {{"enable", true}, {"disable", false}};
    for (const auto& c : cases) {
        SimulatorProcess simulator(project, {"-workdir", project.dir(), "-console", c.console}, kReportThenExit,
                                   {{"XDG_RUNTIME_DIR", runtime}});
        ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
        const std::string output = simulator.output();
        EXPECT_EQ(output.find("read json file " + project.dir() + "/config.json failed") != std::string::npos, c.shown)
            << c.console << ":\n" << output;
        EXPECT_EQ(output.find("QStandardPaths:") != std::string::npos, c.shown) << c.console << ":\n" << output;
        EXPECT_EQ(hasLine(output, "[LUA-print] script line"), c.shown) << c.console << ":\n" << output;
        // Reports go to a file of their own, so they are there even when the console is off. This
        // shows that the missing lines were held back and that the player did run.
        EXPECT_EQ(simulator.reports().size(), 1u) << output;
    }
}

// The module fails to load in both spellings of its file, and the script catches the error with
// pcall and prints it quoted. The text must be the decryption message and not a syntax error from
// reading the bytes as Lua source.
TEST(StartUp, AModuleThatCannotBeDecryptedIsAnErrorThatSaysSo) {
    // The sign followed by a single word cannot be decrypted under any key; a ".lua" one is also
    // a file that Lua's own loader would read as plain text.
    for (const char* file : {"src/broken.luac", "src/broken.lua"}) {
        SCOPED_TRACE(file);
        TestProject project(480, 320,
                            "local ok, message = pcall(require, 'src.broken')\n"
                            "release_print('require says: ' .. string.format('%q', message))\n");
        // The file is the 8 bytes of the sign followed by 4 bytes of data, which make one 32-bit
        // word.
        project.write(file, std::string("TESTSIGN") + "\x01\x02\x03\x04");
        SimulatorProcess simulator(project, {"-workdir", project.dir()}, kReportThenExit,
                                   {{"SIM_CHUNK_KEY", "testkey"}, {"SIM_CHUNK_SIGN", "TESTSIGN"}});
        ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
        // %q writes a line break as a backslash and a real line break, a tab as itself.
        EXPECT_TRUE(hasLine(simulator.output(), "[LUA-print] require says: \"error loading module 'src.broken' from file '" +
                                                    std::string(file) + "':\\"))
            << simulator.output();
        // The second half of the same quoted message: after the line break it continues with a
        // tab, the file name and the reason, and ends with the closing quote.
        EXPECT_TRUE(hasLine(simulator.output(), "\t" + std::string(file) + ": encrypted chunk cannot be decrypted\""))
            << simulator.output();
    }
}

// In the second case an option follows -workdir directly, and it must not be swallowed as the
// folder's name. The third case names a display that does not exist. Each run has to end by itself
// with code 1, before the actions or the script get their turn.
TEST(StartUp, CommandLinesThatCannotBeRunEndWithAMessageAndCodeOne) {
    TestProject project(480, 320, "release_print('main.lua runs')");
    const struct {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string message;
    } cases[] = {
        {{"-workdir"}, {}, "-workdir needs the project folder after it"},
        {{"-workdir", "-resolution", "400x300"}, {}, "-workdir needs the project folder after it"},
        {{"-workdir", project.dir()}, {{"DISPLAY", ":4711"}},
         "cannot open display \":4711\": the simulator needs an X display (set DISPLAY)"},
    };
    for (const auto& c : cases) {
        SimulatorProcess simulator(project, c.args, kReportThenExit, c.env);
        const Exit exit = simulator.wait();
        const std::string output = simulator.output();
        EXPECT_TRUE(exit.exited) << output;
        EXPECT_EQ(exit.code, 1) << output;
        EXPECT_TRUE(hasLine(output, c.message)) << output;
        // The project's script prints this text on a normal start, so its absence shows that the
        // player stopped before running it.
        EXPECT_EQ(output.find("main.lua runs"), std::string::npos) << "no project runs:\n" << output;
    }
}

// The requested frame is far larger than the display even at the lowest scale of 25%, where it
// would still be 25000 x 25000. The player must cut it down, keep its menu usable and still run
// the script.
TEST(StartUp, AFrameNoScreenCanShowIsCutToTheScreenWithItsMenuAndWayOut) {
    TestProject project(100000, 100000, "release_print('main.lua runs')");
    // Leaves through the File menu's exit: the menu is there and works.
    SimulatorProcess simulator(project, {"-workdir", project.dir()}, "5:report;1:menu=EXIT_MENU");
    ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
    const std::string output = simulator.output();
    // Only the start of the message is compared, because the size it ends with depends on how much
    // room the window's own parts leave.
    EXPECT_NE(output.find("SimulatorWin: the frame 100000 x 100000 does not fit the screen even at 25%; it is cut to "),
              std::string::npos)
        << output;
    EXPECT_TRUE(hasLine(output, "[LUA-print] main.lua runs")) << output;
    const auto reports = simulator.reports();
    ASSERT_EQ(reports.size(), 1u) << output;
    const std::vector<int> window = intList(reports[0], "window");
    ASSERT_EQ(window.size(), 4u);
    // The virtual display is 1920 x 1080.
    EXPECT_LE(window[2], 1920);
    EXPECT_LE(window[3], 1080);
    const std::vector<int> gl = intList(reports[0], "gl");
    ASSERT_EQ(gl.size(), 2u);
    // The lower limit rules out a frame that fits only because it has collapsed to almost nothing.
    EXPECT_GT(gl[0], 100);
    EXPECT_EQ(gl[0], gl[1]) << "the frame keeps its shape";
}

// The script tells an empty variable from a missing one: in Lua an empty string counts as true, so
// it prints "[]", while an unset variable gives nil and prints "none". Whatever the player does
// about the missing bus at start-up, the game must still see the empty value. Leaving through
// EXIT_MENU shows that the menus work without a bus.
TEST(StartUp, WithoutASessionBusTheGameSeesTheBusAddressAsItWasAndTheMenusStay) {
    // An empty address and no user bus in the runtime folder: no session bus to be found.
    TestProject project(480, 320,
                        "local address = os.getenv('DBUS_SESSION_BUS_ADDRESS')\n"
                        "release_print('bus address: ' .. (address and '[' .. address .. ']' or 'none'))");
    const std::string runtime = project.scratchFolder("runtime");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // Leaves through the File menu's exit.
    SimulatorProcess simulator(project, {"-workdir", project.dir()}, "5:report;1:menu=EXIT_MENU",
                               {{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", runtime}});
    ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
    const std::string output = simulator.output();
    EXPECT_TRUE(hasLine(output, "[LUA-print] bus address: []")) << output;
    EXPECT_EQ(simulator.reports().size(), 1u) << output;
}

// The player looks for the "lang" file next to its own executable, so the test gives it a folder
// of its own instead of writing into the build folder. LANGUAGE names the locale as fr_FR while
// the file's key is fr-FR, and the two must still match.
TEST(StartUp, ALanguageFileBesideTheExecutableTranslatesTheShell) {
    TestProject project(480, 320, "");
    // The simulator as installed in a folder of its own, with its language file beside it.
    const std::string installed = project.scratchFolder("installed");
    std::error_code error;
    // A hard link gives the same file a second path, and the process sees that path as its own. A
    // symbolic link would be resolved back to the build folder, where the language file is not.
    std::filesystem::create_hard_link(shell_test::simulatorPath(), installed + "/simulator", error);
    // Hard links cannot cross file systems, so a copy is the fallback. It reuses `error`, which a
    // successful copy clears, so the assertion below judges the last attempt.
    if (error) std::filesystem::copy_file(shell_test::simulatorPath(), installed + "/simulator", error);
    ASSERT_FALSE(error) << error.message();
    std::ofstream(installed + "/lang") << R"({"fr-FR": {"Simulator": "Simulateur"}})";
    SimulatorProcess simulator(project, {"-workdir", project.dir()}, kReportThenExit,
                               {{"LANGUAGE", "fr_FR"}, {"QT_FONT_DPI", "96"}}, "", installed + "/simulator");
    ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
    const auto reports = simulator.reports();
    ASSERT_EQ(reports.size(), 1u) << simulator.output();
    // Only the word "Simulator" has an entry in the file; the rest of the title stays as it is.
    EXPECT_EQ(reports[0]["title"].toString().toStdString(), "Tavik Simulateur (100%)") << simulator.output();
}

// No exit action follows the close, so the process can end in time only if closing the window
// stops the loop.
TEST(Quitting, ClosingTheWindowEndsTheProcessWithTheLoopsExitCode) {
    TestProject project(480, 320, "");
    SimulatorProcess simulator(project, {"-workdir", project.dir()}, "5:close");
    const Exit exit = simulator.wait();
    EXPECT_TRUE(exit.exited) << simulator.output();
    EXPECT_EQ(exit.code, 0) << simulator.output();
}

// The action list is empty because the loop that would run it is not reached; the exit has to come
// from the failed launch.
TEST(Quitting, AFailedLaunchHookEndsTheProcessWithCodeOne) {
    // An entry script that returns a true value fails the launch hook: the loop never starts.
    TestProject project(480, 320, "return true");
    SimulatorProcess simulator(project, {"-workdir", project.dir()}, "");
    const Exit exit = simulator.wait();
    EXPECT_TRUE(exit.exited) << simulator.output();
    EXPECT_EQ(exit.code, 1) << simulator.output();
}

// OpenGL is taken away in two ways: by turning off the GL integration of Qt's xcb platform, and by
// using the offscreen platform. Both must lead to the same message and to code 1 instead of an
// empty window.
TEST(Quitting, WithoutOpenGLSaysSoAndEndsWithCodeOne) {
    TestProject project(480, 320, "");
    const std::map<std::string, std::string> noGL[] = {{{"QT_XCB_GL_INTEGRATION", "none"}},
                                                       {{"QT_QPA_PLATFORM", "offscreen"}}};
    for (const auto& env : noGL) {
        SimulatorProcess simulator(project, {"-workdir", project.dir()}, "", env);
        const Exit exit = simulator.wait();
        EXPECT_TRUE(exit.exited) << simulator.output();
        EXPECT_EQ(exit.code, 1) << simulator.output();
        EXPECT_TRUE(hasLine(simulator.output(), "OpenGL is not available: the simulator cannot draw its window."))
            << simulator.output();
    }
}

} // namespace
