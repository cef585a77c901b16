// Console commands end to end: "sendrequest" lines through the console's TCP port, requests run
// when the test drives the main-thread queue, framed JSON replies read back from the socket.
#include "lib/runtime/ConsoleCommand.h"

#include "engine/app/Director.h"
#include "engine/base/Console.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "lib/ConfigJsonReader.h"
#include "lib/runtime/FileServer.h"
#include "lib/runtime/RuntimeEngine.h"
#include "lib/runtime/ShellServices.h"
#include "tests/lib/TempFolder.h"
#include "tests/network/LoopbackSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using tavik2d::Director;

namespace {

// The tests act as a TCP client of the console and also take the main thread's part. A request
// waits in the scheduler's queue until runMainThreadQueue() runs it, so readFrame() drives that
// queue while it waits; a plain blocking read would wait for a reply nobody produces. A reply is a
// byte of value 1, the JSON's length in decimal, a colon and the JSON, which json() verifies and
// unwraps. SetUp() starts the console and the file server on free ports and connects `client`;
// TearDown() takes this down, since these services are singletons shared between tests.
void runMainThreadQueue() { Director::getInstance()->getScheduler()->runFunctionsInCodeThread(); }

// One upload packet, as the file-push protocol frames it.
std::string uploadPacket(const std::string& name, const std::string& content, uint64_t time) {
    runtime::FileSendProtos header;
    header.set_filename(name);
    header.set_packetindex(1);
    header.set_packetcount(1);
    // The content follows the header directly, and this count says where it ends: 8 for "return
    // 1", 0 for an empty file.
    header.set_contentlength(content.size());
    header.set_compresstype(runtime::FileSendProtos::NO_COMPRESS);
    header.set_modifiedtime(time);
    std::string bytes;
    header.SerializeToString(&bytes);
    // The explicit 14 keeps the zero byte of the opening, where a plain C string would stop at 13.
    // One byte carries the header's size, so name and fields together must stay below 256 bytes.
    return std::string("RuntimeSend:\x01\x00", 14) + char(bytes.size()) + '\0' + bytes + content;
}

// The console commands on their ports, in front of a fresh writable folder.
class ConsoleCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before init() starts the services, so that pushed files land in the temporary
        // folder.
        tavik2d::FileUtils::getInstance()->setWritablePath(folder->folder("writable"));
        ConfigJsonReader::getInstance()->setListenAddress("127.0.0.1");
        // Zero for both ports lets the system choose free ones, so the tests ask the console and
        // the file server for their real ports.
        ConsoleCommand::getInstance()->init(0, 0);
        consolePort = Director::getInstance()->getConsole()->getPort();
        ASSERT_TRUE(Director::getInstance()->getConsole()->isListening());
        client = loopback::connectTo(consolePort);
        ASSERT_GE(client, 0);
    }
    void TearDown() override {
        // A failed assertion in SetUp() skips the test but still leads here, possibly without a
        // connection. Tests that reconnect store the new descriptor in `client`, so this closes
        // the current one.
        if (client >= 0) ::close(client);
        ConsoleCommand::destroyInstance();
        // The file server is a singleton of its own and is stopped separately from the console
        // commands.
        FileServer::getInstance()->stop();
    }

    // Sends one request line; returns the whole reply frame, driving the main-thread queue
    // while it waits.
    std::string exchange(const std::string& json) {
        // The newline completes the request line. EXPECT is used because ASSERT cannot return from
        // a function that yields a string.
        EXPECT_TRUE(loopback::sendText(client, "sendrequest " + json + "\n"));
        return readFrame();
    }

    std::string readFrame() {
        std::string frame, byte;
        // The length of the JSON is unknown until the colon arrives, so the prefix is read byte by
        // byte, running queued requests in the meantime.
        while (loopback::readExactly(client, 1, byte, runMainThreadQueue)) {
            frame += byte;
            if (byte == ":") break;
        }
        // The shortest prefix is three characters: the byte 1, one digit and the colon. Anything
        // else goes back as it came, so the caller's comparison fails and shows it.
        if (frame.size() < 3 || frame[0] != '\x01') return frame;
        std::string json;
        // stoul() skips nothing but the first byte, cut off here, and stops at the colon: a prefix
        // with "62:" asks for 62 more bytes.
        loopback::readExactly(client, std::stoul(frame.substr(1)), json, runMainThreadQueue);
        return frame + json;
    }

    // The JSON text of a reply frame, checking the frame's length prefix.
    static std::string json(const std::string& frame) {
        // Without a colon, npos + 1 wraps to 0: the text becomes the whole frame, the compared
        // prefix is empty, and the check below fails instead of throwing.
        const size_t colon = frame.find(':');
        const std::string text = frame.substr(colon + 1);
        EXPECT_EQ(frame.substr(0, colon + 1), "\x01" + std::to_string(text.size()) + ":");
        return text;
    }

    // As a member it outlives TearDown(), so the folder is still there while the services shut
    // down.
    std::unique_ptr<TempFolder> folder = std::make_unique<TempFolder>();
    int consolePort = 0;
    // -1 means not connected.
    int client = -1;
};

} // namespace

TEST_F(ConsoleCommandTest, GetversionIsFramedWithItsByteLength) {
    // The raw frame is compared, prefix included; its JSON is 62 bytes long. The literal is split
    // after "\x01" because the hex escape would otherwise swallow the digits that follow.
    EXPECT_EQ(exchange(R"({"cmd":"getversion","seq":7})"),
              "\x01" "62:" R"({"cmd":"getversion","seq":7,"body":{"version":"2.0"},"code":0})");
}

TEST_F(ConsoleCommandTest, RepliesCarryCmdThenSeqThenWhatTheCommandAdds) {
    // This is the value the getEntryfile case expects back; the getIP case relies on the address
    // from SetUp().
    ConfigJsonReader::getInstance()->setEntry("src/main.lua");
    const std::pair<const char*, const char*> cases[] = {
        {R"({"cmd":"getversion"})", R"({"cmd":"getversion","body":{"version":"2.0"},"code":0})"},
        {R"({"seq":{"id":[1,"x"]},"cmd":"getplatform"})",
         R"({"cmd":"getplatform","seq":{"id":[1,"x"]},"body":{"platform":"WIN32"},"code":0})"},
        {R"({"cmd":"no-such-command","seq":"s"})", R"({"cmd":"no-such-command","seq":"s"})"},
        {R"({"cmd":"usewritablepath","seq":2})", R"({"cmd":"usewritablepath","seq":2,"code":0})"},
        {R"({"cmd":"workdir"})", R"({"cmd":"workdir","code":0})"},
        {R"({"cmd":"writablePath","path":5})", R"({"cmd":"writablePath","code":0})"},
        {R"({"cmd":"getEntryfile"})", R"({"cmd":"getEntryfile","body":{"entryfile":"src/main.lua"},"code":0})"},
        {R"({"cmd":"getIP"})", R"({"cmd":"getIP","body":{"IP":"127.0.0.1"},"code":0})"},
        {R"({"cmd":"remove","seq":9})", R"({"cmd":"remove","seq":9,"code":0})"},
    };
    // Together the cases fix these rules: cmd comes first whatever the request's order, seq is
    // echoed with its JSON type and left out when absent, an unknown command gets no code, and a
    // missing or non-text path still gives code 0 but no body.
    for (const auto& [request, reply] : cases) EXPECT_EQ(json(exchange(request)), reply) << request;
}

TEST_F(ConsoleCommandTest, RequestsThatAreNotObjectsWithATextCmdGetNoReply) {
    // Silence cannot be waited for, so a valid request follows. A reply to one of these four would
    // reach the socket ahead of it and break the comparison.
    for (const char* request : {"not json", "[1,2]", R"({"cmd":3})", R"({"seq":1})"})
        ASSERT_TRUE(loopback::sendText(client, std::string("sendrequest ") + request + "\n"));
    // The first frame to arrive answers the request sent after them.
    EXPECT_EQ(json(exchange(R"({"cmd":"getversion","seq":"after"})")),
              R"({"cmd":"getversion","seq":"after","body":{"version":"2.0"},"code":0})");
}

TEST_F(ConsoleCommandTest, WorkdirAndWritablePathApplyAndEchoThePath) {
    // The root is sent with its closing slash and expected back unchanged.
    const std::string root = folder->folder("root") + "/";
    EXPECT_EQ(json(exchange(R"({"cmd":"workdir","path":")" + root + R"("})")),
              R"({"cmd":"workdir","body":{"path":")" + root + R"("},"code":0})");
    EXPECT_EQ(tavik2d::FileUtils::getInstance()->getDefaultResourceRootPath(), root);

    const std::string writable = folder->folder("writable");
    // The reply is not compared, but waiting for it is what gets the request run before the path
    // is read.
    exchange(R"({"cmd":"writablePath","path":")" + writable + R"("})");
    // The path was sent without a closing slash and is stored with one.
    EXPECT_EQ(tavik2d::FileUtils::getInstance()->getWritablePath(), writable + "/");
}

TEST_F(ConsoleCommandTest, PushedFilesAreListedAndRemovedWithPerFileResults) {
    FileServer* server = FileServer::getInstance();
    // Uploads use the file server's own port and connection, apart from the console's.
    const int upload = loopback::connectTo(server->getListenPort());
    ASSERT_GE(upload, 0);
    ASSERT_TRUE(loopback::sendText(upload, uploadPacket("a.lua", "return 1", 42)));
    ASSERT_TRUE(loopback::sendText(upload, uploadPacket("keep.lua", "", 43)));
    for (int i = 0; i < 2; ++i) {  // one result per file
        std::string head, message;
        ASSERT_TRUE(loopback::readExactly(upload, 16, head));
        // Byte 14 of the 16-byte head holds the message's length. The cast keeps a length above
        // 127 from turning negative where char is signed.
        ASSERT_TRUE(loopback::readExactly(upload, static_cast<unsigned char>(head[14]), message));
    }
    ::close(upload);

    // The modification times sent as the numbers 42 and 43 come back as text, and the empty file
    // is listed like the other.
    const std::string listed = R"({"cmd":"getfileinfo","body":{"a.lua":"42","keep.lua":"43"},"code":0})";
    EXPECT_EQ(json(exchange(R"({"cmd":"getfileinfo"})")), listed);
    EXPECT_EQ(json(exchange(R"({"cmd":"getfileinfo"})")), listed);  // reading leaves the list alone

    const std::string outside = folder->write("outside.lua", "x");
    // The body names failures alone: 1 for a file that is not there, 2 for a path leading out of
    // the folder. The removed a.lua and the entry 7, which is not text, do not appear.
    EXPECT_EQ(json(exchange(R"({"cmd":"remove","files":["a.lua","gone.lua","../outside.lua",7]})")),
              R"({"cmd":"remove","body":{"gone.lua":1,"../outside.lua":2},"code":0})");
    // The disk is checked as well as the reply: a.lua must be gone and the file outside untouched.
    EXPECT_FALSE(std::filesystem::exists(server->getWritePath() + "a.lua"));
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_EQ(json(exchange(R"({"cmd":"getfileinfo"})")),
              R"({"cmd":"getfileinfo","body":{"keep.lua":"43"},"code":0})");
}

TEST_F(ConsoleCommandTest, ShutdownappClosesTheMainWindowAndRepliesWithCmdAndSeq) {
    int closed = 0;
    // The handler refers to a local counter, so it has to be taken out again before the test
    // returns.
    setCloseMainWindowHandler([&] { ++closed; });
    EXPECT_EQ(json(exchange(R"({"cmd":"shutdownapp","seq":3})")), R"({"cmd":"shutdownapp","seq":3})");
    EXPECT_EQ(closed, 1);
    setCloseMainWindowHandler(nullptr);
}

TEST_F(ConsoleCommandTest, RuntimeCommandsGoToTheRuntimeChosenForTheEntry) {
    ProjectConfig config;
    // The entry decides which runtime serves the commands, so it is applied before the first
    // request; for this one the name checked below is "tvs".
    config.setEntry("scene.tsd");
    RuntimeEngine::getInstance()->applyProjectConfig(config);
    tavik2d::LogCapture log;
    // The scene-file runtime serves none of the four: its replies carry no "code".
    EXPECT_EQ(json(exchange(R"({"cmd":"start-logic","seq":5,"debugcfg":"'h',1"})")), R"({"cmd":"start-logic","seq":5})");
    EXPECT_EQ(json(exchange(R"({"cmd":"reload","modulefiles":[]})")), R"({"cmd":"reload"})");
    EXPECT_EQ(json(exchange(R"({"cmd":"clearcompile"})")), R"({"cmd":"clearcompile"})");
    EXPECT_EQ(json(exchange(R"({"cmd":"precompile"})")), R"({"cmd":"precompile"})");
    EXPECT_EQ(RuntimeEngine::getInstance()->getRuntimeName(), "tvs");
    EXPECT_TRUE(log.contains("RuntimeProtocol::onClearCompile: NOT SUPPRT"));
    EXPECT_TRUE(log.contains("RuntimeProtocol::onPrecompile: NOT SUPPRT"));
}

TEST_F(ConsoleCommandTest, WithoutARuntimeForTheEntryRuntimeCommandsReplyWithCmdAndSeqOnly) {
    ProjectConfig config;
    config.setEntry("game.js");  // type 2: no such runtime
    RuntimeEngine::getInstance()->applyProjectConfig(config);
    // The reply looks the same as from a runtime that does not serve the command, so a client
    // cannot tell the two apart.
    EXPECT_EQ(json(exchange(R"({"cmd":"reload","seq":1,"modulefiles":["a.lua"]})")), R"({"cmd":"reload","seq":1})");
}

TEST_F(ConsoleCommandTest, TheConsoleListsItsCommandsAndAnswersUnknownOnes) {
    // Console answers of this kind are plain text without a length prefix, so they are read by
    // their expected size and not through readFrame().
    const std::string help = "Available commands:\n\tsendrequest\tsend command to runtime.Args[json format]\n";
    const std::string unknown = "Unknown command frobnicate. Type 'help' for options\n";
    std::string text;
    ASSERT_TRUE(loopback::sendText(client, "help\n"));
    ASSERT_TRUE(loopback::readExactly(client, help.size(), text));
    EXPECT_EQ(text, help);
    // The answer names the first word alone: neither the argument nor the carriage return before
    // the newline shows up in it.
    ASSERT_TRUE(loopback::sendText(client, "frobnicate now\r\n"));
    ASSERT_TRUE(loopback::readExactly(client, unknown.size(), text));
    EXPECT_EQ(text, unknown);
    ASSERT_TRUE(loopback::sendText(client, "exit\n"));
    char byte;
    // recv() gives 0 for an orderly close, 1 if stray text were still waiting and -1 on an error.
    EXPECT_EQ(::recv(client, &byte, 1, 0), 0);  // closed by the console
}

TEST_F(ConsoleCommandTest, AReplyGoesToTheConnectionThatAskedOrNowhere) {
    // The first connection asks, then leaves before the main thread answers; the console closes
    // it, and the next connection gets the same descriptor number.
    ASSERT_TRUE(loopback::sendText(client, "sendrequest {\"cmd\":\"getversion\",\"seq\":1}\nexit\n"));
    char byte;
    // Nothing has run the main-thread queue yet, so the request is still unanswered when the close
    // is seen.
    ASSERT_EQ(::recv(client, &byte, 1, 0), 0);  // the console closed it, with the request queued
    ::close(client);
    client = loopback::connectTo(consolePort);
    ASSERT_GE(client, 0);
    const std::string help = "Available commands:\n\tsendrequest\tsend command to runtime.Args[json format]\n";
    std::string text;
    ASSERT_TRUE(loopback::sendText(client, "help\n"));
    ASSERT_TRUE(loopback::readExactly(client, help.size(), text));  // accepted and served
    // The old request's turn comes before the new one is asked; the first frame that arrives is
    // the new connection's own.
    runMainThreadQueue();
    // If the old reply were sent by descriptor number alone, a frame with seq 1 would arrive here
    // first and the search for seq 2 would fail.
    EXPECT_NE(json(exchange(R"({"cmd":"getversion","seq":2})")).find("\"seq\":2"), std::string::npos);
}

TEST_F(ConsoleCommandTest, AClientThatEndsItsInputAfterAskingGetsTheReplyThenTheClose) {
    ASSERT_TRUE(loopback::sendText(client, "sendrequest {\"cmd\":\"getversion\",\"seq\":4}\n"));
    // This ends the client's sending side and leaves its receiving side open. The queue runs in
    // readFrame(), after this call, so the console must keep the connection until the reply is
    // out.
    ASSERT_EQ(::shutdown(client, SHUT_WR), 0);
    EXPECT_NE(json(readFrame()).find("\"seq\":4"), std::string::npos);
    char byte;
    EXPECT_EQ(::recv(client, &byte, 1, 0), 0);  // closed by the console once it had answered
}

TEST_F(ConsoleCommandTest, AClientThatStopsInTheMiddleOfALineIsDisconnectedAfterTheLineLimit) {
    tavik2d::Console* console = Director::getInstance()->getConsole();
    // The console is restarted with the short limit on a newly chosen port, which is why the
    // connection made in SetUp() is replaced.
    console->stop();
    console->setLineLimit(1);
    ASSERT_TRUE(console->listenOnTCP(0));
    ::close(client);
    client = loopback::connectTo(console->getPort());
    ASSERT_GE(client, 0);
    tavik2d::LogCapture log;
    // Without a newline the line stays unfinished, which is what the limit is measured on.
    ASSERT_TRUE(loopback::sendText(client, "sendrequest {\"cmd\":"));
    // A close makes the socket readable too. Waiting with a bound of one minute keeps recv() from
    // blocking forever if the console does not disconnect.
    ASSERT_TRUE(loopback::readable(client, std::chrono::minutes(1)));
    char byte;
    EXPECT_EQ(::recv(client, &byte, 1, 0), 0);
    EXPECT_TRUE(log.contains("Console: a client took more than 1 s over one line"));
    // The limit is a setting of the director's console, which later tests use as well, so the
    // default is put back.
    console->setLineLimit(tavik2d::Console::kLineSeconds);
}
