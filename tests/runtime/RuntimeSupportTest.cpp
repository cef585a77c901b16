// Shared runtime helpers: text replace and whole-buffer socket transfers.
#include "lib/runtime/RuntimeSupport.h"

#include "lib/ConfigJsonReader.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Checks the runtime's small helpers directly: in-place text replacement, the version string, the
// choice of local address, and the socket calls that move a whole buffer or fail. The address test
// works through the shared ConfigJsonReader and puts its setting back at the end. The socket tests
// use a connected local pair, so no network is needed.
TEST(ReplaceEachOccurrence, ReplacesLeftToRightWithoutRescanningInsertedText) {
    struct Case {
        std::string text, from, to, expected;
    } cases[] = {
        {"a\\b\\c", "\\", "/", "a/b/c"},
        {"aaa", "a", "aa", "aaaaaa"},  // inserted text is never searched again
        {"abab", "ab", "", ""},
        {"xyz", "", "-", "xyz"},       // an empty pattern changes nothing
        {"no match", "q", "r", "no match"},
        {"..", ".", "/", "//"},
    };
    for (Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(replaceEachOccurrence(text, c.from, c.to), c.expected) << c.text;
        // The helper edits its argument as well as returning the result, so both are checked.
        EXPECT_EQ(text, c.expected);
    }
}

TEST(RuntimeVersion, IsTwoPointZero) { EXPECT_STREQ(getRuntimeVersion(), "2.0"); }

TEST(LocalIPAddress, IsTheBoundAddressAndTheMachinesOwnForEveryInterface) {
    ConfigJsonReader::getInstance()->setListenAddress("10.1.2.3");
    EXPECT_EQ(getLocalIPAddress(), "10.1.2.3");
    ConfigJsonReader::getInstance()->setListenAddress("");
    EXPECT_EQ(runtimeBindAddress(), "127.0.0.1");
    EXPECT_EQ(getLocalIPAddress(), "127.0.0.1");
    ConfigJsonReader::getInstance()->setListenAddress("0.0.0.0");
    // rfind with position 0 can only match at the start, so 0 would mean the address begins with
    // "127.".
    EXPECT_NE(getLocalIPAddress().rfind("127.", 0), 0u);  // never a loopback address
    ConfigJsonReader::getInstance()->setListenAddress("");
}

class SocketPair : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    void TearDown() override {
        // Tests that close an end themselves set it to -1, which keeps a descriptor from being
        // closed twice.
        if (fds[0] >= 0) close(fds[0]);
        if (fds[1] >= 0) close(fds[1]);
    }
    int fds[2] = {-1, -1};
};

TEST_F(SocketPair, RecvAllJoinsPartialSendsInOrder) {
    std::thread sender([this] {
        for (const char* piece : {"Runt", "imeS", "end:"}) {
            // Each piece is sent as 4 characters without its terminator, so three pieces fill the
            // 12-byte buffer exactly.
            ASSERT_TRUE(sendAll(fds[1], piece, 4));
            std::this_thread::yield();
        }
    });
    char buffer[12];
    EXPECT_TRUE(recvAll(fds[0], buffer, sizeof buffer));
    sender.join();
    EXPECT_EQ(std::string(buffer, 12), "RuntimeSend:");
}

TEST_F(SocketPair, APeerThatClosesEarlyEndsRecvAllWithFalse) {
    ASSERT_TRUE(sendAll(fds[1], "abc", 3));
    close(fds[1]);
    fds[1] = -1;
    char buffer[8];
    // Only 3 of the 8 bytes arrive before the end of the stream, so the buffer can never be
    // filled.
    EXPECT_FALSE(recvAll(fds[0], buffer, sizeof buffer));
}

TEST_F(SocketPair, SendAllToAClosedPeerFailsInsteadOfRaisingASignal) {
    close(fds[0]);
    fds[0] = -1;
    const std::string big(1 << 20, 'x');
    EXPECT_FALSE(sendAll(fds[1], big.data(), big.size()));
}
