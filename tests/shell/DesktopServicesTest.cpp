// What a game's script gets from the desktop in the running simulator: the screen's DPI and
// addresses opened in the desktop's handler.
#include "tests/shell/SimulatorProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <sstream>
#include <vector>
#include <sys/stat.h>

namespace {

using shell_test::SimulatorProcess;
using shell_test::TestProject;
using shell_test::hasLine;

const char* const kReportThenExit = "5:report;1:exit";

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DesktopServices, TheDpiIsTheScreens) {
    for (const char* dpi : {"96", "144"}) {
        TestProject project(480, 320, "release_print('dpi ' .. tv.Device:getDPI())");
        SimulatorProcess simulator(project, {"-workdir", project.dir()}, kReportThenExit, {{"QT_FONT_DPI", dpi}});
        ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
        EXPECT_TRUE(hasLine(simulator.output(), std::string("[LUA-print] dpi ") + dpi)) << simulator.output();
    }
}

TEST(DesktopServices, OpenUrlHandsWebAndFileAddressesToTheDesktopsHandler) {
    TestProject project(480, 320, R"(
        local app = tv.Application:getInstance()
        for _, url in ipairs({"https://example.test/a b?c=1", "file:///tmp/readme.txt", "ftp://example.test/",
                              "https://example.test/fail"}) do
          release_print(url .. " -> " .. tostring(app:openURL(url)))
        end
    )");
    // The handler records each address it is given; one containing "fail" it cannot open.
    const std::string record = project.scratch("opened.txt");
    const std::string opener = project.scratch("opener.sh");
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << record
                          << "'\ncase \"$1\" in *fail*) exit 3;; esac\n";
    ::chmod(opener.c_str(), 0700);
    SimulatorProcess simulator(project, {"-workdir", project.dir()}, kReportThenExit, {{"SIM_URL_OPENER", opener}});
    ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
    const std::string output = simulator.output();
    // The handler is started and left to itself: one that fails later was still started.
    for (const char* line : {"[LUA-print] https://example.test/a b?c=1 -> true", "[LUA-print] file:///tmp/readme.txt -> true",
                             "[LUA-print] ftp://example.test/ -> false", "[LUA-print] https://example.test/fail -> true"})
        EXPECT_TRUE(hasLine(output, line)) << line << "\n" << output;
    std::vector<std::string> opened;
    shell_test::waitFor([&] {
        opened.clear();
        std::istringstream in(readFile(record));
        for (std::string line; std::getline(in, line);) opened.push_back(line);
        return opened.size() >= 3;
    });
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"file:///tmp/readme.txt", "https://example.test/a b?c=1",
                                                "https://example.test/fail"}));
}

TEST(DesktopServices, OpenUrlReturnsWhileTheHandlerStillRuns) {
    // The handler waits for a go-ahead that the test gives only once the player has ended: the
    // player's frames went on to its end with the handler running, and the handler still runs to
    // its own end after the player has gone. A player that waited for the handler would wait
    // until the handler gave up, which the record would show.
    TestProject project(480, 320, R"(
        release_print("openURL -> " .. tostring(tv.Application:getInstance():openURL("https://example.test/slow")))
    )");
    const std::string record = project.scratch("opened.txt");
    const std::string goAhead = project.scratch("go");
    const std::string opener = project.scratch("slow-opener.sh");
    std::ofstream(opener) << "#!/bin/sh\n"
                          << "i=0\n"
                          << "while [ ! -e '" << goAhead << "' ]; do\n"
                          << "  i=$((i + 1)); if [ $i -gt 1200 ]; then echo 'gave up' > '" << record << "'; exit 1; fi\n"
                          << "  sleep 0.05\n"
                          << "done\n"
                          << "printf '%s\\n' \"$1\" > '" << record << "'\n";
    ::chmod(opener.c_str(), 0700);
    SimulatorProcess simulator(project, {"-workdir", project.dir()}, kReportThenExit, {{"SIM_URL_OPENER", opener}});
    ASSERT_EQ(simulator.wait().code, 0) << simulator.output();
    const std::string output = simulator.output();
    EXPECT_TRUE(hasLine(output, "[LUA-print] openURL -> true")) << output;
    EXPECT_EQ(simulator.reports().size(), 1u) << "the frames went on: " << output;
    EXPECT_EQ(readFile(record), "") << "the handler ended before the player did";
    std::ofstream(goAhead) << "go";
    shell_test::waitFor([&] { return !readFile(record).empty(); });
    EXPECT_EQ(readFile(record), "https://example.test/slow\n");
}

} // namespace
