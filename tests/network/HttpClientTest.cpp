// The engine's HTTP client against the tiny HTTP server on 127.0.0.1: methods, bodies, headers,
// failures, and callbacks on the main thread.
#include "engine/network/HttpClient.h"

#include "engine/app/Director.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "tests/network/LoopbackSupport.h"

#include <gtest/gtest.h>

namespace {

using tavik2d::network::HttpClient;
using tavik2d::network::HttpRequest;
using tavik2d::network::HttpResponse;

// Sends requests through the shared HttpClient to a loopback server and checks both the response
// and the bytes the server received. A request's callback copies the response into an Outcome on
// the test's stack, and waitFor() steps Director frames until that has happened. Outcomes are
// captured by reference, so each must live until its callback has run or the client is destroyed.
// Requests go out either through the queue with send() or directly with sendImmediate(), and both
// ways are expected to call back on the thread that steps the frames.
struct Outcome {
    bool called = false;
    bool succeeded = false;
    long code = 0;
    std::string body;
    std::string header;
    std::string error;
    std::thread::id thread;
};

class HttpClientTest : public ::testing::Test {
protected:
    // Ends the shared client after each test so that no transfer carries over into the next one.
    // The last test has already destroyed it by then, so a repeated call has to be accepted.
    void TearDown() override { HttpClient::destroyInstance(); }

    // A request whose callback fills `outcome`.
    static HttpRequest* request(HttpRequest::Type type, const std::string& url, Outcome& outcome) {
        auto* r = new HttpRequest();
        // The reference from new goes to the autorelease pool, so callers pass the pointer on
        // without releasing it.
        r->autorelease();
        r->setRequestType(type);
        r->setUrl(url);
        r->setResponseCallback([&outcome](HttpClient*, HttpResponse* response) {
            // Set before the other fields, which works because the callback runs inside
            // stepFrame() and waitFor() looks at the flag only after that returns.
            outcome.called = true;
            outcome.succeeded = response->isSucceed();
            outcome.code = response->getResponseCode();
            // Copying by iterators keeps zero bytes that a C string copy would cut off.
            outcome.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
            outcome.header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
            outcome.error = response->getErrorBuffer();
            outcome.thread = std::this_thread::get_id();
        });
        return r;
    }

    static bool waitFor(const Outcome& outcome) {
        return loopback::waitUntil([&] { return outcome.called; },
                                   [] { tavik2d::Director::getInstance()->stepFrame(1.f / 60); });
    }
};

TEST_F(HttpClientTest, EachMethodReachesTheServerWithItsBodyAndHeaders) {
    struct Case {
        HttpRequest::Type type;
        const char* method;
        std::string body;
        std::string expectedBody;
        // Chooses sendImmediate() over the queue; the cases alternate so that both ways are
        // covered.
        bool immediate;
    };
    const Case cases[] = {
        {HttpRequest::Type::GET, "GET", "", "", false},
        {HttpRequest::Type::POST, "POST", std::string("a\0b", 3), std::string("a\0b", 3), true},
        {HttpRequest::Type::PUT, "PUT", "put body", "put body", false},
        {HttpRequest::Type::DELETE, "DELETE", "", "", true},
    };
    for (const Case& c : cases) {
        // A new server for each case makes request number 1 the one this case sent.
        loopback::TinyHttpServer server(201, "made", "X-Reply: yes\r\n");
        Outcome outcome;
        HttpRequest* r = request(c.type, server.url("/thing"), outcome);
        // The size is passed separately, so the POST body of 3 bytes with a zero in the middle
        // arrives whole.
        r->setRequestData(c.body.data(), c.body.size());
        r->setHeaders({"X-One: 1", "X-Two: 2"});
        if (c.immediate) HttpClient::getInstance()->sendImmediate(r);
        else HttpClient::getInstance()->send(r);
        ASSERT_TRUE(waitFor(outcome)) << c.method;
        // Callbacks have to arrive on the test's own thread, not on a worker that performs the
        // transfer.
        EXPECT_EQ(outcome.thread, std::this_thread::get_id()) << c.method;
        EXPECT_TRUE(outcome.succeeded) << c.method;
        EXPECT_EQ(outcome.code, 201) << c.method;
        EXPECT_EQ(outcome.body, "made") << c.method;
        EXPECT_NE(outcome.header.find("HTTP/1.1 201 Status\r\n"), std::string::npos) << c.method;
        EXPECT_NE(outcome.header.find("X-Reply: yes\r\n"), std::string::npos) << c.method;
        loopback::HttpRequestSeen seen;
        ASSERT_TRUE(server.waitForRequest(1, seen)) << c.method;
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.target, "/thing") << c.method;
        EXPECT_EQ(seen.body, c.expectedBody) << c.method;
        // The leading line break proves that X-One starts a line of its own. Nothing follows
        // X-Two: 2 in the pattern, since the recorded head is cut before the blank line and this
        // may be its end.
        EXPECT_NE(seen.head.find("\r\nX-One: 1\r\nX-Two: 2"), std::string::npos) << c.method;
        EXPECT_EQ(HttpClient::getInstance()->getPendingCount(), 0) << c.method;
    }
}

TEST_F(HttpClientTest, RefusedRequestsFailWithoutAResponseCode) {
    loopback::TinyHttpServer server;
    struct Case {
        HttpRequest::Type type;
        std::string url;
    };
    // The four cases are a port where no listener is expected, a type that names no method, a
    // scheme other than HTTP and text that is no URL. Each must still call back, with code 0
    // because no HTTP response arrived.
    const Case cases[] = {
        {HttpRequest::Type::GET, "http://127.0.0.1:1/"},
        {HttpRequest::Type::UNKNOWN, server.url()},
        {HttpRequest::Type::GET, "file:///etc/hostname"},
        {HttpRequest::Type::GET, "not a url"},
    };
    for (const Case& c : cases) {
        Outcome outcome;
        HttpClient::getInstance()->sendImmediate(request(c.type, c.url, outcome));
        ASSERT_TRUE(waitFor(outcome)) << c.url;
        EXPECT_FALSE(outcome.succeeded) << c.url;
        EXPECT_EQ(outcome.code, 0) << c.url;
        EXPECT_FALSE(outcome.error.empty()) << c.url;
    }
    loopback::HttpRequestSeen seen;
    // All callbacks have come by now, so a wait of zero only looks at what is already recorded.
    EXPECT_FALSE(server.waitForRequest(1, seen, std::chrono::milliseconds(0)));  // the unknown type never went out
}

TEST_F(HttpClientTest, AHeaderLineWithALineBreakIsNotSent) {
    loopback::TinyHttpServer server;
    Outcome outcome;
    HttpRequest* r = request(HttpRequest::Type::GET, server.url(), outcome);
    // Sent as it stands, the second entry would become two header lines. The whole entry has to be
    // dropped, while the good header and the request itself still go out.
    r->setHeaders({"X-Good: 1", "X-Bad: 1\r\nX-Injected: 1"});
    // Opened after setHeaders() and checked before any frame is stepped, so the message must be
    // logged by the time send() returns.
    tavik2d::LogCapture log;
    HttpClient::getInstance()->send(r);
    EXPECT_TRUE(log.contains("[HttpClient] a header line holding a line break was not sent"));
    ASSERT_TRUE(waitFor(outcome));
    loopback::HttpRequestSeen seen;
    ASSERT_TRUE(server.waitForRequest(1, seen));
    EXPECT_NE(seen.head.find("X-Good: 1"), std::string::npos);
    EXPECT_EQ(seen.head.find("X-Injected"), std::string::npos);
    EXPECT_EQ(seen.head.find("X-Bad"), std::string::npos);
}

TEST_F(HttpClientTest, ARequestTimeoutEndsAHeldTransfer) {
    loopback::TinyHttpServer server;
    server.setHold(true);
    Outcome outcome;
    HttpRequest* r = request(HttpRequest::Type::GET, server.url(), outcome);
    // The held server never answers, so only this limit can end the transfer; without it the wait
    // would last until the 60-second bound.
    r->setTimeoutMilliseconds(100);
    HttpClient::getInstance()->sendImmediate(r);
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.code, 0);
}

TEST_F(HttpClientTest, DestroyingTheClientStopsItsTransfersAndDropsTheirCallbacks) {
    loopback::TinyHttpServer server;
    server.setHold(true);
    Outcome queued, immediate;
    HttpClient::getInstance()->send(request(HttpRequest::Type::GET, server.url("/a"), queued));
    HttpClient::getInstance()->sendImmediate(request(HttpRequest::Type::GET, server.url("/b"), immediate));
    loopback::HttpRequestSeen seen;
    // Waiting for two requests ensures that both transfers are running. Neither can finish, so
    // this also shows that a stuck queued request doesn't block an immediate one.
    ASSERT_TRUE(server.waitForRequest(2, seen));
    // The server lets go of held connections only in its own destructor, so the client has to
    // abort the transfers instead of waiting for replies.
    HttpClient::destroyInstance();
    // These frames give a callback that was already waiting for the main thread the chance to run,
    // which must not happen.
    for (int i = 0; i < 3; ++i) tavik2d::Director::getInstance()->stepFrame(1.f / 60);
    EXPECT_FALSE(queued.called);
    EXPECT_FALSE(immediate.called);
}

} // namespace
