// tv.XMLHttpRequest: a browser-shaped HTTP request over the engine's HTTP client.
#pragma once

#include "engine/base/Ref.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct lua_State;

namespace tavik2d {

namespace network {
class HttpClient;
class HttpRequest;
class HttpResponse;
} // namespace network

// The object behind tv.XMLHttpRequest. open configures its engine request, send hands it to the
// client (and holds this object until the response), the response fills the fields and calls
// the Lua handler of kind HttpRequestReply once. Main thread only.
class LuaMinXmlHttpRequest : public Ref {
public:
    enum ResponseType { kResponseString = 0, kResponseArrayBuffer = 1, kResponseJson = 4 };

    LuaMinXmlHttpRequest();
    ~LuaMinXmlHttpRequest() override;

    void open(const std::string& method, const std::string& url, bool asynchronous);
    // False, doing nothing, when the engine request was used up by an earlier send and no open
    // came since.
    bool send(const char* body, size_t length);
    void abort();
    // A second value of the same name (names compared exactly) joins the first with a comma.
    void setRequestHeader(const std::string& name, const std::string& value);
    // "Name: value\n" per response header, in ascending order of the names.
    std::string getAllResponseHeaders() const;
    // Null when the response carried no header of that exact name.
    const std::string* getResponseHeader(const std::string& name) const;

    void handleResponse(network::HttpClient* client, network::HttpResponse* response);

    const std::string& getUrl() const { return _url; }
    const std::string& getMethod() const { return _method; }
    const std::string& getData() const { return _data; }
    uint32_t getDataSize() const { return _dataSize; }
    int getReadyState() const { return _readyState; }
    int getStatus() const { return _status; }
    const std::string& getStatusText() const { return _statusText; }
    int getResponseType() const { return _responseType; }
    void setResponseType(int type) { _responseType = type; }
    uint32_t getTimeout() const { return _timeout; }
    void setTimeout(uint32_t timeout) { _timeout = timeout; }
    bool isAsync() const { return _isAsync; }
    bool getWithCredentials() const { return _withCredentials; }
    void setWithCredentials(bool value) { _withCredentials = value; }
    bool hasErrorFlag() const { return _errorFlag; }
    bool isAborted() const { return _isAborted; }
    network::HttpRequest* getHttpRequest() const { return _httpRequest; }

private:
    void readHeaderLine(const std::string& line);
    void callHandler();

    std::string _url;
    std::string _method;
    std::string _data;
    uint32_t _dataSize = 0;
    int _readyState = 0;
    int _status = 0;
    std::string _statusText;
    int _responseType = kResponseString;
    uint32_t _timeout = 0;
    bool _isAsync = false;
    network::HttpRequest* _httpRequest = nullptr;
    bool _withCredentials = true;
    std::map<std::string, std::string> _responseHeaders;
    std::map<std::string, std::string> _requestHeaders;
    bool _errorFlag = false;
    bool _isAborted = false;
    // A response that arrives after the object is gone finds this expired.
    std::shared_ptr<int> _alive;
};

} // namespace tavik2d

// Registers the class "tv.XMLHttpRequest" (base tv.Ref) with its properties and functions into
// the module tv of the table on top. Returns 1.
int lua_tavik_network_XMLHttpRequest_register(lua_State* L);
