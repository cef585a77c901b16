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

    // The most body bytes taken; a longer body fails the transfer. 0 (the default) for no limit.
    void setMaxResponseBytes(size_t bytes) { _maxResponseBytes = bytes; }
    size_t getMaxResponseBytes() const { return _maxResponseBytes; }

private:
    Type _type = Type::GET;
    std::string _url;
    std::string _data;
    std::vector<std::string> _headers;
    std::string _tag;
    Callback _callback;
    long _timeoutMilliseconds = 0;
    size_t _maxResponseBytes = 0;
};

} // namespace network
} // namespace tavik2d
