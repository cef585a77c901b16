// One request of the HTTP client: method, URL, body, header lines and the response callback.
#pragma once

#include "engine/base/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace tavik2d {
namespace network {

class HttpClient;
class HttpResponse;

// Configured on the main thread; the client reads it while the transfer runs, so it must not
// be changed after it was sent.
class HttpRequest : public Ref {
public:
    enum class Type : int { GET = 0, POST = 1, PUT = 2, DELETE = 3, UNKNOWN = 4 };
    // Called on the main thread with the finished (or failed) response.
    using Callback = std::function<void(HttpClient* client, HttpResponse* response)>;

    HttpRequest() = default;
    static HttpRequest* create() { return makeAutoreleased<HttpRequest>(); }

    void setRequestType(Type type) { _type = type; }
    Type getRequestType() const { return _type; }

    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    // The body (POST and PUT; DELETE sends one when given); binary-safe.
    void setRequestData(const char* data, size_t length) {
        _data.assign(data && length ? data : "", data ? length : 0);
    }
    const std::string& getRequestData() const { return _data; }

    // Whole header lines ("Name: value"); lines holding a line break are not sent.
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    void setResponseCallback(const Callback& callback) { _callback = callback; }
    const Callback& getResponseCallback() const { return _callback; }

    // A limit for the whole transfer in milliseconds; 0 leaves the client's time-outs.
    void setTimeoutMilliseconds(long milliseconds) { _timeoutMilliseconds = milliseconds; }
    long getTimeoutMilliseconds() const { return _timeoutMilliseconds; }

    // Seconds allowed for connecting; 0 leaves the client's.
    void setConnectTimeoutSeconds(long seconds) { _connectTimeoutSeconds = seconds; }
    long getConnectTimeoutSeconds() const { return _connectTimeoutSeconds; }

    // Seconds without a byte received after which the transfer fails. A request that sets it
    // has no limit on its whole time: a body that keeps arriving, however slowly, arrives whole
    // (the limit in milliseconds is not used). 0 (the default) for none.
    void setStallTimeoutSeconds(long seconds) { _stallTimeoutSeconds = seconds; }
    long getStallTimeoutSeconds() const { return _stallTimeoutSeconds; }

    // Called on the main thread while the body arrives, at most once a frame, with the bytes
    // received so far and the length the server announced (0 when it announced none).
    using ProgressCallback = std::function<void(long long received, long long total)>;
    void setProgressCallback(const ProgressCallback& callback) { _progressCallback = callback; }
    const ProgressCallback& getProgressCallback() const { return _progressCallback; }

    // The most body bytes taken; a longer body fails the transfer. 0 (the default) for no limit.
    void setMaxResponseBytes(size_t bytes) { _maxResponseBytes = bytes; }
    size_t getMaxResponseBytes() const { return _maxResponseBytes; }

    // Where the body goes as it arrives, instead of into the response (whose data then stays
    // empty): called on the transfer's thread with each piece, in order, within the most body
    // bytes; false fails the transfer as a write error. None (the default): the body is kept.
    using BodySink = std::function<bool(const char* data, size_t size)>;
    void setBodySink(const BodySink& sink) { _bodySink = sink; }
    const BodySink& getBodySink() const { return _bodySink; }

private:
    Type _type = Type::GET;
    std::string _url;
    std::string _data;
    std::vector<std::string> _headers;
    std::string _tag;
    Callback _callback;
    long _timeoutMilliseconds = 0;
    long _connectTimeoutSeconds = 0;
    long _stallTimeoutSeconds = 0;
    ProgressCallback _progressCallback;
    size_t _maxResponseBytes = 0;
    BodySink _bodySink;
};

} // namespace network
} // namespace tavik2d
