// Relaunching: a new simulator process with the rebuilt command line, then the old one ends.
#include "tests/shell/SimulatorProcess.h"

#include "lib/ProjectConfig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using shell_test::Exit;
using shell_test::SimulatorProcess;
using shell_test::TestProject;
using shell_test::intList;
using shell_test::stringList;

// The options the relaunching player logged for the new one.
std::string loggedOptions(const std::string& output, const std::string& program) {
    const std::string marker = "SimulatorWin::openNewPlayerWithProjectConfig(): " + quotePath(program) + " ";
    const size_t at = output.find(marker);
    if (at == std::string::npos) return "";
    const size_t end = output.find('\n', at);
    return output.substr(at + marker.size(), end - at - marker.size());
}

bool follows(const std::vector<std::string>& args, const std::string& option, const std::string& value) {
    auto at = std::find(args.begin(), args.end(), option);
    return at != args.end() && at + 1 != args.end() && *(at + 1) == value;
}

TEST(Relaunch, StartsANewPlayerWithTheRebuiltArgumentListAndEndsTheOldOne) {
    // Blanks and a leading '-' in names from config.json stay inside their arguments.
    TestProject project(480, 320, "", "my game");
    project.write("config.json",
                  R"({"init_cfg": {"width": 480, "height": 320, "entry": "src/-debugger codeide.lua"}})");
    SimulatorProcess first(project, {"-workdir", project.dir(), "-position", "120,80"},
                           "5:report;2:restart;5:report;1:exit");
    const Exit firstExit = first.wait();
    ASSERT_TRUE(firstExit.exited) << first.output();
    EXPECT_EQ(firstExit.code, 0) << first.output();

    const pid_t second = shell_test::relaunchedPid(first.output());
    ASSERT_GT(second, 0) << first.output();
    const Exit secondExit = shell_test::waitForProcess(second);
    const std::string output = first.output();
    ASSERT_TRUE(secondExit.exited) << output;
    EXPECT_EQ(secondExit.code, 0) << output;

    const auto reports = first.reports();
    ASSERT_EQ(reports.size(), 2u) << output;
    EXPECT_EQ(reports[0]["pid"].toInt(), first.pid());
    EXPECT_EQ(reports[1]["pid"].toInt(), second);

    // The new process got exactly the list the logged command line splits into.
    const std::vector<std::string> args = stringList(reports[1], "args");
    ASSERT_FALSE(args.empty());
    const std::string options = loggedOptions(output, args[0]);
    ASSERT_FALSE(options.empty()) << output;
    EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()), splitCommandLine(options));

    EXPECT_TRUE(follows(args, "-workdir", project.dir() + "/")) << options;
    EXPECT_TRUE(follows(args, "-entry", project.dir() + "/src/-debugger codeide.lua")) << options;
    EXPECT_TRUE(follows(args, "-position", "120,80")) << options;
    EXPECT_TRUE(std::find(args.begin(), args.end(), "-debugger") == args.end()) << options;

    // Both windows stand where the command line put them.
    EXPECT_EQ(intList(reports[0], "window")[0], 120);
    EXPECT_EQ(intList(reports[0], "window")[1], 80);
    EXPECT_EQ(intList(reports[1], "window")[0], 120);
    EXPECT_EQ(intList(reports[1], "window")[1], 80);
}

} // namespace
