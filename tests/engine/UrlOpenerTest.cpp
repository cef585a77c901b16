// Opening addresses: which schemes reach the desktop's handler, what it is given, and how its
// answer comes back. A fake handler named by SIM_URL_OPENER records its arguments.
#include "engine/platform/Application.h"
#include "engine/platform/UrlOpener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks which addresses are handed to the desktop's opener by replacing it with a shell script.
// SetUp writes the script and points SIM_URL_OPENER at it, openURL starts it, and the script
// appends its arguments to a record file that the tests read back. The script runs on its own, so
// tests that expect a record poll for it. TearDown restores the environment and removes the files.
class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs that go on at the same time out of each other's folder.
        folder = ::testing::TempDir() + "url-opener-" + std::to_string(::getpid());
        ::mkdir(folder.c_str(), 0700);
        record = folder + "/opened";
        // Writes each argument on a line of its own; an address containing "fail" is refused.
        writeOpener(folder + "/opener", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record +
                                            "'; done\ncase \"$1\" in *fail*) exit 4;; esac\nexit 0\n");
        // The variable belongs to the whole process, so its earlier value is kept for TearDown.
        // Unset and empty are both stored as an empty string, and both end up unset.
        const char* previous = std::getenv("SIM_URL_OPENER");
        saved = previous ? previous : "";
        ::setenv("SIM_URL_OPENER", (folder + "/opener").c_str(), 1);
    }
    void TearDown() override {
        if (saved.empty()) ::unsetenv("SIM_URL_OPENER");
        else ::setenv("SIM_URL_OPENER", saved.c_str(), 1);
        // The files go first because rmdir removes only an empty folder.
        std::remove(record.c_str());
        std::remove((folder + "/opener").c_str());
        ::rmdir(folder.c_str());
    }
    static void writeOpener(const std::string& path, const std::string& script) {
        // The temporary stream closes at the end of this statement, so the script is complete and
        // no longer open for writing when it is started.
        std::ofstream(path) << script;
        ::chmod(path.c_str(), 0700);
    }
    std::string opened() const {
        // A record that was never written reads as an empty string, which is how a test sees that
        // the handler did not run.
        std::ifstream in(record);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The handlers run on their own: the lines they recorded once `count` of them were, sorted.
    std::vector<std::string> openedLines(size_t count) const {
        std::vector<std::string> lines;
        // At most 1000 rounds of 10 ms, about ten seconds. The whole record is read afresh each
        // round, and running out of time returns the lines found so far.
        for (int i = 0; i < 1000 && lines.size() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lines.clear();
            std::istringstream in(opened());
            for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
        // Handlers started one after another may finish in any order.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    std::string folder;
    std::string record;
    std::string saved;
    tavik2d::Application application;
};

TEST_F(UrlOpenerTest, WebAndFileAddressesReachTheHandlerAsOneArgument) {
    // Spaces, "$(...)" and ";" would be split or run by a shell. The script writes one line for
    // each argument, so an address that comes back as a single line was passed on whole. The
    // scheme's letter case does not matter.
    const char* const addresses[] = {
        "http://example.test/a?b=1&c=two words",
        "HTTPS://example.test/$(touch x);rm -rf /",
        "file:///home/user/readme.txt",
    };
    std::vector<std::string> expected;
    for (const char* address : addresses) {
        EXPECT_TRUE(application.openURL(address)) << address;
        expected.push_back(address);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(openedLines(expected.size()), expected);
}

TEST_F(UrlOpenerTest, OtherSchemesAndMalformedAddressesAreRefusedWithoutTheHandler) {
    // The list covers missing schemes, schemes that are not allowed, addresses without the slashes
    // or the absolute path, one that starts like a command-line option and one with a line break.
    const char* const refused[] = {
        "", "example.test", "ftp://example.test/", "javascript:alert(1)", "mailto:a@example.test",
        "http:", "http:example.test", "file:relative/path", "-e http://example.test", "http://a\nb",
    };
    for (const char* address : refused) EXPECT_FALSE(application.openURL(address)) << address;
    EXPECT_EQ(opened(), "");
}

TEST_F(UrlOpenerTest, TheResultSaysWhetherTheHandlerCouldBeStarted) {
    // The handler is not waited for: one that fails later was still started.
    EXPECT_TRUE(application.openURL("http://example.test/fail"));
    // The script records its argument before it exits with 4, so the line shows that it did start.
    EXPECT_EQ(openedLines(1), std::vector<std::string>{"http://example.test/fail"});
    ::setenv("SIM_URL_OPENER", (folder + "/no-such-opener").c_str(), 1);
    EXPECT_FALSE(application.openURL("http://example.test/"));
}

TEST_F(UrlOpenerTest, WithoutASettingTheDesktopsOwnHandlerIsUsed) {
    ::unsetenv("SIM_URL_OPENER");
    // Only the program's name is asked for, so the test opens nothing on the desktop.
    EXPECT_EQ(tavik2d::urlOpenerProgram(), "xdg-open");
}

} // namespace
