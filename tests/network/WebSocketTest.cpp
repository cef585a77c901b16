// The engine's web socket against an echo server on 127.0.0.1: what the delegate hears, and when.
#include "engine/network/WebSocket.h"

#include "engine/app/Director.h"
#include "tests/network/TlsEchoServer.h"
#include "tests/network/WebSocketTestServer.h"

#include <gtest/gtest.h>

namespace {

using tavik2d::network::WebSocket;

// Records every notification as a line: "open", "text:<bytes>", "binary:<n>", "error:<code>",
// "close".
class Recorder : public WebSocket::Delegate {
public:
    void onOpen(WebSocket*) override { events.push_back("open"); }
    void onMessage(WebSocket*, const WebSocket::Data& data) override {
        // The text is built from pointer and length, so a message holding zero bytes is recorded
        // whole; for binary data only the size is kept.
        events.push_back((data.isBinary ? "binary:" + std::to_string(data.len) : "text:" + std::string(data.bytes, data.len)));
    }
    void onClose(WebSocket*) override { events.push_back("close"); }
    void onError(WebSocket*, const WebSocket::ErrorCode& code) override {
        // The numeric value of the enum goes into the line, so the tests below compare against
        // "error:0" or "error:1" and depend on the order of the ErrorCode values.
        events.push_back("error:" + std::to_string(static_cast<int>(code)));
    }
    std::vector<std::string> events;
};

void frame() { tavik2d::Director::getInstance()->stepFrame(1.f / 60); }

// Passing frame to the wait keeps the main thread's queue running, without which no event would
// ever reach the recorder. The test is for at least n events, so callers compare the whole list
// afterwards to catch extra ones.
bool waitForEvents(const Recorder& recorder, size_t n) {
    return loopback::waitUntil([&] { return recorder.events.size() >= n; }, frame);
}

// TLS set-up (the certificate store above all) is slow under the sanitizers on a loaded machine.
bool waitForSecureEvents(const Recorder& recorder, size_t n) {
    return loopback::waitUntil([&] { return recorder.events.size() >= n; }, frame, std::chrono::seconds(60));
}

TEST(WebSocket, NotificationsArriveOnlyWhenTheMainThreadRunsItsQueue) {
    wstest::EchoServer server;
    Recorder recorder;
    WebSocket socket;
    ASSERT_TRUE(socket.init(recorder, server.url()));
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CONNECTING);
    // This wait blocks on the server's condition variable and steps no frame. The handshake
    // request has therefore reached the server while the delegate has had no chance to be called,
    // which is what the next check relies on.
    ASSERT_TRUE(server.waitFor([](const wstest::EchoServer& s) { return !s.requestHeads.empty(); }));
    EXPECT_TRUE(recorder.events.empty());  // nothing before a frame runs the queue
    ASSERT_TRUE(waitForEvents(recorder, 1));
    EXPECT_EQ(recorder.events[0], "open");
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::OPEN);

    const std::string head = server.requestHeads[0];
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /echo HTTP/1.1");
    EXPECT_EQ(wstest::EchoServer::headerValue(head, "Host"), "127.0.0.1:" + server.url().substr(15, server.url().find('/', 15) - 15));
    EXPECT_EQ(wstest::EchoServer::headerValue(head, "Sec-WebSocket-Version"), "13");
    // No protocols were passed to init, and headerValue gives "" for a header that is absent.
    EXPECT_EQ(wstest::EchoServer::headerValue(head, "Sec-WebSocket-Protocol"), "");

    // The reply is above 65535 bytes, so the server writes the length marker 127 followed by eight
    // length bytes.
    socket.send("big-me");  // 70000 bytes: a frame with a 64-bit length
    ASSERT_TRUE(waitForEvents(recorder, 2));
    EXPECT_EQ(recorder.events[1], "binary:70000");
    const std::string large(300, 'L');  // a frame with a 16-bit length, echoed
    // The pointer-and-length overload sends binary, and the server echoes with the same opcode,
    // hence "binary:300". A length of 300 is above 125, so it travels as the marker 126 and the
    // bytes 01 2C.
    socket.send(reinterpret_cast<const unsigned char*>(large.data()), large.size());
    ASSERT_TRUE(waitForEvents(recorder, 3));
    EXPECT_EQ(recorder.events[2], "binary:300");
}

TEST(WebSocket, ASocketThatSendsBeforeOpeningOrAfterClosingSendsNothing) {
    wstest::EchoServer server;
    Recorder recorder;
    WebSocket socket;
    socket.init(recorder, server.url());
    // No frame has run since init, so the socket has not opened yet. The message must be dropped
    // and not kept for later, or it would show up among the server's frames below.
    socket.send("too early");
    ASSERT_TRUE(waitForEvents(recorder, 1));
    socket.close();
    socket.send("too late");
    socket.close();  // a second close changes nothing
    ASSERT_TRUE(waitForEvents(recorder, 2));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "close"}));
    // The server counts a connection as ended only after its read loop has finished, so the list
    // of frames is complete and no longer changes when it is read.
    ASSERT_TRUE(server.waitFor([](const wstest::EchoServer& s) { return s.connectionsEnded == 1; }));
    ASSERT_EQ(server.frames.size(), 1u);
    // The one frame is the close (opcode 8); either text message would have been recorded as a
    // further frame with opcode 1.
    EXPECT_EQ(server.frames[0].opcode, 0x8);
}

TEST(WebSocket, AHandshakeThatDoesNotProveTheServerFails) {
    struct Case {
        const char* what;
        std::string accept;
        std::string protocol;
    };
    // Each case breaks one thing only. With an empty accept the server computes the right key, and
    // with an empty protocol it picks the offered "chat".
    const Case cases[] = {
        {"wrong accept key", "dGhlIHNhbXBsZSBub25jZQ==", ""},
        {"protocol not offered", "", "other"},
    };
    for (const Case& c : cases) {
        wstest::EchoServer server(c.accept, c.protocol);
        Recorder recorder;
        WebSocket socket;
        const std::vector<std::string> protocols{"chat"};
        socket.init(recorder, server.url(), &protocols);
        ASSERT_TRUE(waitForEvents(recorder, 2)) << c.what;
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"error:1", "close"})) << c.what;
        EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED) << c.what;
    }
}

TEST(WebSocket, BadStartsReportAnErrorAndAClose) {
    const std::vector<std::string> badProtocol{"a b"};
    struct Case {
        const char* url;
        const std::vector<std::string>* protocols;
    };
    // The starts fail for different reasons: a port where no server is expected, with and without
    // TLS, a scheme that is not a web socket's, and a protocol name with a space. The delegate
    // must hear the same two events for each.
    const Case cases[] = {{"ws://127.0.0.1:1/", nullptr}, {"wss://127.0.0.1:1/", nullptr},
                          {"ftp://127.0.0.1/", nullptr}, {"ws://127.0.0.1:9/", &badProtocol}};
    for (const Case& c : cases) {
        Recorder recorder;
        WebSocket socket;
        socket.init(recorder, c.url, c.protocols);
        ASSERT_TRUE(waitForSecureEvents(recorder, 2)) << c.url;
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"error:1", "close"})) << c.url;
    }
    Recorder recorder;
    WebSocket socket;
    socket.init(recorder, "ws://127.0.0.1:1/");
    // No frame has run since the first init, so the second is refused before the outcome of the
    // first has been delivered.
    EXPECT_FALSE(socket.init(recorder, "ws://127.0.0.1:1/"));  // started once only
}

TEST(WebSocket, ClosingWhileConnectingGivesOnlyTheClose) {
    loopback::TinyHttpServer silent;  // accepts and never answers a handshake
    silent.setHold(true);
    Recorder recorder;
    WebSocket socket;
    socket.init(recorder, "ws://127.0.0.1:" + silent.url().substr(17));
    loopback::HttpRequestSeen seen;
    // Once the request has been seen, the connection stands and the handshake is under way, so
    // close() falls in the middle of it and not before the connect.
    ASSERT_TRUE(silent.waitForRequest(1, seen));
    socket.close();
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSING);
    ASSERT_TRUE(waitForEvents(recorder, 1));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"close"}));
}

TEST(WebSocket, AServerThatNeverAnswersTheHandshakeTimesOut) {
    loopback::TinyHttpServer silent;
    silent.setHold(true);
    Recorder recorder;
    WebSocket socket;
    socket.setConnectTimeout(0.2f);
    socket.init(recorder, "ws://127.0.0.1:" + silent.url().substr(17));
    ASSERT_TRUE(waitForEvents(recorder, 2));
    // The code differs from the "error:1" of a failed connection, so a delegate can tell a timeout
    // apart.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"error:0", "close"}));  // timed out
}

TEST(WebSocket, DestroyingAnOpenSocketTellsTheServerAndDeliversNothingMore) {
    wstest::EchoServer server;
    Recorder recorder;
    {
        // The inner scope destroys the socket while the server and the recorder live on, so both
        // can be examined afterwards.
        WebSocket socket;
        socket.init(recorder, server.url());
        ASSERT_TRUE(waitForEvents(recorder, 1));
        socket.send("hello");
        // This wait steps no frame, so the echo of "hello" cannot have been delivered before the
        // socket is destroyed. It must not turn up later either.
        ASSERT_TRUE(server.waitFor([](const wstest::EchoServer& s) { return !s.frames.empty(); }));
    }
    ASSERT_TRUE(server.waitFor([](const wstest::EchoServer& s) { return s.connectionsEnded == 1; }));
    // The pointer leads into the server's vector; it stays valid because the connection has ended
    // and no more frames are added.
    const wstest::SeenFrame* close = server.firstOf(0x8);
    ASSERT_NE(close, nullptr);
    // The two bytes are the close code in network order: 0x03E9 is 1001.
    EXPECT_EQ(close->payload, std::string("\x03\xe9", 2));  // going away
    // Gives anything still queued for the dead socket several chances to reach the recorder.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open"}));
}

TEST(WebSocket, ASecureSocketTalksToAServerWhoseCertificateIsTrusted) {
    wstest::TlsEchoServer server;
    wstest::TrustedCertificates trust(server.certificatePath());
    Recorder recorder;
    WebSocket socket;
    ASSERT_TRUE(socket.init(recorder, server.url()));
    ASSERT_TRUE(waitForSecureEvents(recorder, 1));
    EXPECT_EQ(recorder.events[0], "open");
    socket.send("over tls");
    // The size also exceeds the echo server's receive buffer of 65536 bytes, so the server has to
    // gather the message from several callbacks before it echoes it.
    const std::string bytes(70000, 'b');  // more than one read of the library's buffer
    socket.send(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    ASSERT_TRUE(waitForSecureEvents(recorder, 3));
    EXPECT_EQ(recorder.events[1], "text:over tls");
    EXPECT_EQ(recorder.events[2], "binary:70000");
    socket.close();
    ASSERT_TRUE(waitForSecureEvents(recorder, 4));
    EXPECT_EQ(recorder.events[3], "close");
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
}

TEST(WebSocket, ASecureSocketRefusesAServerItCannotTrust) {
    wstest::TlsEchoServer server;
    wstest::TlsEchoServer misnamed("DNS:elsewhere.test");
    wstest::TestCertificate stranger;  // trusted, but not the one the server shows
    struct Case {
        const char* what;
        std::string trusted;
        std::string url;
    };
    const Case cases[] = {
        {"self-signed, only the system's certificates trusted", "", server.url()},
        {"another certificate trusted", stranger.certificatePath(), server.url()},
        {"trusted, but for a name that is not the server's", misnamed.certificatePath(), misnamed.url()},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that the trust of one case ends before the next begins, and
        // before the socket so that it outlasts it. An empty path leaves it null, and nothing is
        // added.
        std::unique_ptr<wstest::TrustedCertificates> trust;
        if (!c.trusted.empty()) trust = std::make_unique<wstest::TrustedCertificates>(c.trusted);
        Recorder recorder;
        WebSocket socket;
        socket.init(recorder, c.url);
        ASSERT_TRUE(waitForSecureEvents(recorder, 2)) << c.what;
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"error:1", "close"})) << c.what;
        EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED) << c.what;
    }
}

} // namespace
