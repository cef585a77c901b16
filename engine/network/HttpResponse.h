// The outcome of one HTTP request: whether the transfer completed, the status code, the header
// bytes and the body.
#pragma once

#include "engine/base/Ref.h"
#include "engine/network/HttpRequest.h"

#include <string>
#include <vector>

namespace tavik2d {
namespace network {

// Made on the main thread when a transfer ends; it holds its request.
class HttpResponse : public Ref {
public:
    explicit HttpResponse(HttpRequest* request) : _request(request) { safeRetain(_request); }
    ~HttpResponse() override { safeRelease(_request); }

    HttpRequest* getHttpRequest() const { return _request; }

    // True when the transfer completed, whatever the status code; false when it failed
    // (no connection, a time-out, a refused URL or request type).
    bool isSucceed() const { return _succeeded; }
    void setSucceed(bool succeeded) { _succeeded = succeeded; }

    // The status code of the last response; 0 when none arrived.
    long getResponseCode() const { return _code; }
    void setResponseCode(long code) { _code = code; }

    // Every header line received, status lines included, each with its line break.
    const std::vector<char>* getResponseHeader() const { return &_header; }
    void setResponseHeader(const std::string& header) { _header.assign(header.begin(), header.end()); }

    const std::vector<char>* getResponseData() const { return &_data; }
    void setResponseData(const std::string& data) { _data.assign(data.begin(), data.end()); }

    // The transfer library's result code (0 after a completed transfer).
    int getCurlCode() const { return _curlCode; }
    void setCurlCode(int code) { _curlCode = code; }

    // Why the transfer failed ("" after a completed one).
    const char* getErrorBuffer() const { return _error.c_str(); }
    void setErrorBuffer(const std::string& error) { _error = error; }

private:
    HttpRequest* _request;
    bool _succeeded = false;
    int _curlCode = 0;
    long _code = 0;
    std::vector<char> _header;
    std::vector<char> _data;
    std::string _error;
};

} // namespace network
} // namespace tavik2d
