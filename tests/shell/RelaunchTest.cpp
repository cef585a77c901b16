// Relaunching: a new simulator process with the rebuilt command line, then the old one ends.
#include "tests/shell/SimulatorProcess.h"

#include "lib/ProjectConfig.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A port of 127.0.0.1 that nothing listens on now (bound and let go).
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

// The waiting screen's blue: its background and its PLAY drop.
bool isBlue(const QColor& colour) { return colour.blue() > 60 && colour.blue() > colour.red() + 30; }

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

// View > Portrait in a landscape project relaunches with the turned frame on the command line,
// and the remote-debug runtime hosted in the new player (as an IDE's player does) shows its
// waiting screen in portrait, filling the portrait window.
TEST(Relaunch, TheOrientationMenuReachesTheRemoteDebugRuntimeOfTheNewPlayer) {
    TestProject project(480, 320, "");
    project.write("config.json", R"({"init_cfg": {"width": 480, "height": 320, "isLandscape": true, "entry": "src/main.lua", )"
                                 R"("consolePort": )" + std::to_string(freePort()) + R"(, "uploadPort": )" +
                                     std::to_string(freePort()) + "}}");
    const std::string shot = project.scratch("waiting.png");
    SimulatorProcess first(project, {"-workdir", project.dir(), "-debugger", "codeide"},
                           "3:menu=DIRECTION_PORTRAIT_MENU;3:runtime;5:capture=" + shot + ";5:report;1:exit",
                           {{"QT_FONT_DPI", "96"}});
    const Exit firstExit = first.wait();
    ASSERT_TRUE(firstExit.exited) << first.output();
    EXPECT_EQ(firstExit.code, 0) << first.output();
    const pid_t second = shell_test::relaunchedPid(first.output());
    ASSERT_GT(second, 0) << first.output();
    EXPECT_EQ(shell_test::waitForProcess(second).code, 0) << first.output();
    const std::string output = first.output();

    const auto reports = first.reports();
    ASSERT_EQ(reports.size(), 1u) << output;
    EXPECT_EQ(reports[0]["pid"].toInt(), second);
    const std::vector<std::string> args = stringList(reports[0], "args");
    EXPECT_TRUE(follows(args, "-resolution", "320x480")) << output;
    EXPECT_TRUE(follows(args, "-debugger", "codeide")) << output;
    EXPECT_EQ(intList(reports[0], "gl"), (std::vector<int>{320, 480})) << output;

    // The portrait waiting screen (800 x 1280 design points, the height kept): its PLAY drop,
    // centred 58 points under the button's (400, 500), is at pixel (150, 165) from the bottom;
    // the landscape one would show the background there. Its background reaches both sides.
    QImage image(QString::fromStdString(shot));
    ASSERT_EQ(image.size(), QSize(320, 480)) << output;
    const QColor drop = image.pixelColor(150, 479 - 165);
    EXPECT_TRUE(drop.blue() > 180 && drop.blue() > drop.red() + 120) << "the PLAY drop: " << drop.name().toStdString();
    for (int x : {0, 319})
        for (int y = 0; y < 480; ++y)
            if (!isBlue(image.pixelColor(x, y))) {
                ADD_FAILURE() << "the background at " << x << "," << y << ": " << image.pixelColor(x, y).name().toStdString();
                break;
            }
}

} // namespace
