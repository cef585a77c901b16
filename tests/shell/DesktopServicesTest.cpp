// What a game's script gets from the desktop in the running simulator: the screen's DPI and
// addresses opened in the desktop's handler.
#include "tests/shell/SimulatorProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
    for (const char* line : {"[LUA-print] https://example.test/a b?c=1 -> true", "[LUA-print] file:///tmp/readme.txt -> true",
                             "[LUA-print] ftp://example.test/ -> false", "[LUA-print] https://example.test/fail -> false"})
        EXPECT_TRUE(hasLine(output, line)) << line << "\n" << output;
    EXPECT_EQ(readFile(record), "https://example.test/a b?c=1\nfile:///tmp/readme.txt\nhttps://example.test/fail\n");
}

} // namespace
