// HTTP request: transfers against a local server, completion through the per-frame update,
// cancellation and the precondition texts.
#include "lib/network/HTTPRequest.h"

#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "tests/network/LoopbackSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using tavik2d::Director;
using tavik2d::extra::HTTPRequest;
using tavik2d::extra::HTTPRequestListener;

namespace {

// Runs HTTP requests against a server thread on the loopback interface and compares what the
// listener, the request's getters and the server each saw. A transfer reports its end while the
// Director steps frames, so the tests drive frames themselves until a counter in the listener
// moves, and only then read the results. Tests that still use the request after those frames hold
// a reference with retain() and give it up with release(). The server records a request before it
// answers, so its copy can be fetched once the listener has been called.
struct RecordingListener : HTTPRequestListener {
    int completed = 0;
    int failed = 0;
    void onRequestCompleted(HTTPRequest*) override { ++completed; }
    void onRequestFailed(HTTPRequest*) override { ++failed; }
};

// A request that reports its own destruction.
class ObservedRequest : public HTTPRequest {
public:
    ObservedRequest(HTTPRequestListener* listener, bool* destroyed) : HTTPRequest(listener), destroyed(destroyed) {}
    ~ObservedRequest() override { *destroyed = true; }

private:
    // Points at a flag on the test's stack that the destructor writes to, so the flag has to
    // outlive the request.
    bool* destroyed;
};

// Advances the engine by a fixed 1/60 s whatever the real time spent; waitUntil() calls it between
// tries and sleeps 1 ms after each.
void frame() { Director::getInstance()->stepFrame(1.0f / 60); }

// Steps frames until the listener heard of the request.
bool runUntilReported(const RecordingListener& listener) {
    // Counting both outcomes lets an unexpected failure end the wait at once instead of running
    // into the 60-second limit; the caller then checks which counter moved.
    return loopback::waitUntil([&] { return listener.completed + listener.failed > 0; }, frame);
}

} // namespace

TEST(HTTPRequest, PostValuesAreSentFormEncodedInKeyOrderAndTheReplyIsReported) {
    // Extra header lines must each bring their own CRLF, because the server writes the blank line
    // that ends the head straight after them.
    loopback::TinyHttpServer server(201, "hello", "Set-Cookie: token=abc; Path=/\r\n");
    RecordingListener listener;
    HTTPRequest* request = HTTPRequest::create(&listener, server.url("/collect").c_str(), HTTPRequest::kMethodPost);
    request->retain();
    // Added in the order b, a, so that the body expected below can only come from sorting by key.
    request->addPOSTValue("b", "x y");
    request->addPOSTValue("a", "1");
    request->addRequestHeader("X-Probe: 1");
    ASSERT_TRUE(request->start());

    ASSERT_TRUE(runUntilReported(listener));
    EXPECT_EQ(listener.completed, 1);
    EXPECT_EQ(listener.failed, 0);
    loopback::HttpRequestSeen seen;
    ASSERT_TRUE(server.waitForRequest(1, seen));
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/collect");
    // A space becomes %20 rather than a plus sign, and each pair is followed by an ampersand, the
    // last one included.
    EXPECT_EQ(seen.body, "a=1&b=x%20y&");
    EXPECT_NE(seen.head.find("X-Probe: 1"), std::string::npos);
    EXPECT_NE(seen.head.find("User-Agent: libcurl"), std::string::npos);

    EXPECT_EQ(request->getState(), HTTPRequest::kStateCompleted);
    EXPECT_EQ(request->getResponseStatusCode(), 201);
    EXPECT_EQ(request->getResponseString(), "hello");
    EXPECT_EQ(request->getResponseDataLength(), 5);
    EXPECT_EQ(request->getErrorCode(), 0);
    EXPECT_EQ(request->getErrorMessage(), "");
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the first stored header is the status line.
    EXPECT_EQ(request->getResponseHeaders().front().rfind("HTTP/1.1 201", 0), 0u);
    EXPECT_NE(request->getResponseHeadersString().find("Content-Length: 5\r\n"), std::string::npos);
    // Cookies come back as tab-separated fields rather than as the header's text, so token=abc is
    // found with a tab between name and value.
    EXPECT_NE(request->getResponseCookies().find("token\tabc"), std::string::npos);
    // The caller owns this buffer and has to free() it. Comparing it as a C string also relies on
    // a terminating zero after the 5 body bytes.
    char* data = static_cast<char*>(request->getResponseData());
    EXPECT_STREQ(data, "hello");
    std::free(data);
    request->release();
}

TEST(HTTPRequest, MethodZeroWithoutValuesPerformsAGet) {
    loopback::TinyHttpServer server;
    RecordingListener listener;
    // The query string is part of the URL here and has to reach the server unchanged in the
    // request target.
    HTTPRequest* request = HTTPRequest::create(&listener, server.url("/page?q=1").c_str(), HTTPRequest::kMethodGet);
    request->start();
    ASSERT_TRUE(runUntilReported(listener));
    loopback::HttpRequestSeen seen;
    ASSERT_TRUE(server.waitForRequest(1, seen));
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/page?q=1");
    EXPECT_EQ(listener.completed, 1);
}

TEST(HTTPRequest, ARefusedConnectionEndsAsAFailureWithLibcurlsText) {
    int port;
    {
        loopback::TinyHttpServer closed;  // a port that was free a moment ago
        port = std::stoi(closed.url().substr(17));
    }
    RecordingListener listener;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    HTTPRequest* request = HTTPRequest::create(&listener, url.c_str(), HTTPRequest::kMethodGet);
    request->retain();
    request->start();
    ASSERT_TRUE(runUntilReported(listener));
    EXPECT_EQ(listener.failed, 1);
    EXPECT_EQ(request->getState(), HTTPRequest::kStateFailed);
    EXPECT_NE(request->getErrorCode(), 0);
    EXPECT_FALSE(request->getErrorMessage().empty());
    request->release();
}

TEST(HTTPRequest, ACancelledTransferCallsNoListenerAndIsReleasedOnceItsWorkerEnds) {
    loopback::TinyHttpServer server;
    // An unanswered connection keeps the transfer from completing before cancel() is called.
    server.setHold(true);
    RecordingListener listener;
    bool destroyed = false;
    // Built by hand because create() returns a plain HTTPRequest, while this test needs the
    // subclass that reports its destruction.
    auto* request = new ObservedRequest(&listener, &destroyed);
    request->initWithUrl(server.url().c_str(), HTTPRequest::kMethodGet);
    request->autorelease();
    request->start();
    loopback::HttpRequestSeen seen;
    // Once the server has recorded the request, the transfer is known to be under way, so cancel()
    // meets a running worker.
    ASSERT_TRUE(server.waitForRequest(1, seen));

    request->cancel();
    EXPECT_EQ(request->getListener(), nullptr);
    // The test holds no reference of its own, so destruction shows that the last one was dropped.
    // Checking the counters after that point also covers a late callback.
    ASSERT_TRUE(loopback::waitUntil([&] { return destroyed; }, frame));
    EXPECT_EQ(listener.completed + listener.failed, 0);
}

TEST(HTTPRequest, OperationsOutsideTheirStateLogTheirPreconditionAndDoNothing) {
    loopback::TinyHttpServer server;
    RecordingListener listener;
    HTTPRequest* request = HTTPRequest::create(&listener, server.url().c_str(), HTTPRequest::kMethodPost);
    request->retain();
    // Captures from here on; the comparison below is exact, so the first start(), which is
    // allowed, must log nothing.
    tavik2d::LogCapture log;
    EXPECT_EQ(request->getResponseString(), "");
    EXPECT_EQ(request->getResponseStatusCode(), 0);
    EXPECT_EQ(request->getResponseData(), nullptr);
    request->addPOSTValue(nullptr, "x");
    request->start();
    // After start() the request is no longer idle, whether or not the transfer has already
    // finished, so these refusals don't depend on timing.
    request->addPOSTValue("late", "1");
    request->setTimeout(3);
    EXPECT_FALSE(request->start());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "Assert failed: HTTPRequest::getResponseString() - request not completed",
                               "Assert failed: Request not completed",
                               "Assert failed: HTTPRequest::getResponseData() - request not completed",
                               "Assert failed: HTTPRequest::addPOSTValue() - invalid key",
                               "Assert failed: HTTPRequest::addPOSTValue() - request not idle",
                               "Assert failed: HTTPRequest::setTimeout() - request not idle",
                               "Assert failed: HTTPRequest::start() - request not idle",
                           }));
    ASSERT_TRUE(runUntilReported(listener));
    loopback::HttpRequestSeen seen;
    ASSERT_TRUE(server.waitForRequest(1, seen));
    EXPECT_EQ(seen.body, "");  // the late value was refused

    log.clear();
    EXPECT_EQ(request->saveResponseData("/nonexistent-folder/reply.bin"), 0u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Assert failed: HTTPRequest::saveResponseData() - open file failure"});
    request->release();
}

TEST(HTTPRequest, SaveResponseDataWritesTheBody) {
    // The explicit length keeps the zero byte in the body; a plain literal would end after "bin".
    loopback::TinyHttpServer server(200, std::string("bin\0ary", 7));
    RecordingListener listener;
    HTTPRequest* request = HTTPRequest::create(&listener, server.url().c_str(), HTTPRequest::kMethodGet);
    request->retain();
    request->start();
    ASSERT_TRUE(runUntilReported(listener));
    char path[] = "/tmp/httpreply-XXXXXX";
    // mkstemp() creates the file to reserve a unique name. Only the path is needed, so the
    // descriptor is closed and saveResponseData() writes over an existing empty file.
    const int fd = mkstemp(path);
    ::close(fd);
    EXPECT_EQ(request->saveResponseData(path), 7u);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, std::string("bin\0ary", 7));
    std::remove(path);
    request->release();
}
