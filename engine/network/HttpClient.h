// The engine's asynchronous HTTP client: transfers on worker threads, responses on the main
// thread through the scheduler's main-thread queue.
#pragma once

#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

#include <memory>

namespace tavik2d {
namespace network {

// Only http:// and https:// URLs are fetched (redirects included; at most 10 are followed);
// server certificates are verified. A request's callback runs once, on the main thread, at the
// end of the frame in which its transfer finished; the client holds the request until then.
class HttpClient {
public:
    static HttpClient* getInstance();
    // Stops the transfers still running (their callbacks never run) and deletes the client.
    static void destroyInstance();

    // Queues the request for the client's worker thread, which runs one transfer at a time.
    void send(HttpRequest* request);
    // Runs the request at once on a thread of its own.
    void sendImmediate(HttpRequest* request);

    // Requests sent whose callbacks have not run yet.
    int getPendingCount() const;

    // Seconds allowed for connecting and for the whole transfer of a request that sets no limit
    // of its own (defaults 30 and 60; the environment's SIM_HTTP_TIMEOUT, when it holds a number
    // of seconds, gives the second).
    void setTimeoutForConnect(int seconds);
    int getTimeoutForConnect() const;
    void setTimeoutForRead(int seconds);
    int getTimeoutForRead() const;

    struct Shared;

private:
    HttpClient();
    ~HttpClient();
    void start(HttpRequest* request, bool immediate);

    std::shared_ptr<Shared> _shared;
};

} // namespace network
} // namespace tavik2d
