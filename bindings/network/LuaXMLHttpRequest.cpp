// tv.XMLHttpRequest: the request object over the engine's HTTP client, and its hand-written
// Lua class with properties.
#include "bindings/network/LuaXMLHttpRequest.h"
#include "bridge/StackCheck.h"

#include "bindings/network/NetworkSupport.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/network/HttpClient.h"

#include <cmath>
#include <vector>

namespace tavik2d {

using network::HttpClient;
using network::HttpRequest;
using network::HttpResponse;

// The engine request is made here already, so the first open finds one to configure. The integer
// behind _alive has no meaning of its own. This object is its one lasting holder, and the callback
// that send installs keeps only a weak pointer, which expires with the object.
LuaMinXmlHttpRequest::LuaMinXmlHttpRequest() : _httpRequest(new HttpRequest()), _alive(std::make_shared<int>(0)) {}

// This releases a request that was configured but not sent. After a send the pointer is already
// null, because send gives up its reference at once.
LuaMinXmlHttpRequest::~LuaMinXmlHttpRequest() { safeRelease(_httpRequest); }

void LuaMinXmlHttpRequest::open(const std::string& method, const std::string& url, bool asynchronous) {
    _url = url;
    _method = method;
    _readyState = 1;
    _isAsync = asynchronous;
    // The test is case-sensitive and needs at least one character before the suffix: "data.json"
    // selects JSON, while ".json", "data.JSON" and "data.json?v=2" leave the response type as it
    // was. It replaces a type chosen before open, so a script that wants another type for such a
    // URL has to set it afterwards.
    if (url.size() > 5 && url.compare(url.size() - 5, 5, ".json") == 0) _responseType = kResponseJson;
    // A sent request is used up: opening again starts a new one.
    if (!_httpRequest) _httpRequest = new HttpRequest();
    // Only the all-lower and all-upper spellings match, so "Post" stays UNKNOWN. send compares
    // _method with the same spellings when it decides about the body, so a change to the spellings
    // accepted for post or put belongs in both places.
    HttpRequest::Type type = HttpRequest::Type::UNKNOWN;
    if (method == "post" || method == "POST") type = HttpRequest::Type::POST;
    else if (method == "get" || method == "GET") type = HttpRequest::Type::GET;
    else if (method == "put" || method == "PUT") type = HttpRequest::Type::PUT;
    else if (method == "delete" || method == "DELETE") type = HttpRequest::Type::DELETE;
    _httpRequest->setRequestType(type);
    _httpRequest->setUrl(url);
    // The result fields go back to their starting values from here on. Request headers, timeout
    // and the credentials flag are kept, so they can be set before open and apply to later sends
    // too.
    _status = 0;
    _isAborted = false;
    // What an earlier request received is not this one's.
    _data.clear();
    // _dataSize mirrors the size of _data. The Lua getters read as many bytes as it says, so the
    // two must change together.
    _dataSize = 0;
    _statusText.clear();
    _responseHeaders.clear();
    _errorFlag = false;
}

bool LuaMinXmlHttpRequest::send(const char* body, size_t length) {
    // A null pointer means that the last send used the request up; sendRequest turns this false
    // into a Lua error.
    if (!_httpRequest) return false;
    _errorFlag = false;
    // A body is passed on only for POST and PUT; with GET or DELETE it is dropped without an
    // error. The explicit length lets the body hold zero bytes.
    if (body && length > 0 && (_method == "post" || _method == "POST" || _method == "put" || _method == "PUT"))
        _httpRequest->setRequestData(body, length);
    if (!_requestHeaders.empty()) {
        std::vector<std::string> lines;
        // Each entry becomes one line, such as "Accept: text/html". The lines follow the map's
        // ascending order of names, not the order in which the script set them.
        for (const auto& header : _requestHeaders) lines.push_back(header.first + ": " + header.second);
        _httpRequest->setHeaders(lines);
    }
    // Zero, the initial value, sets nothing here, so the engine request keeps the timeout it has.
    if (_timeout > 0) _httpRequest->setTimeoutMilliseconds(static_cast<long>(_timeout));
    // The callback captures this as a bare pointer, so it must test the weak pointer before it
    // touches a member. The hold taken below does not make the test needless: collect deletes the
    // object outright, whatever its reference count.
    std::weak_ptr<int> alive = _alive;
    _httpRequest->setResponseCallback([alive, this](HttpClient* client, HttpResponse* response) {
        if (alive.lock()) handleResponse(client, response);
    });
    HttpClient::getInstance()->sendImmediate(_httpRequest);
    // This also leaves _httpRequest null, which marks the request as used up for the next send and
    // makes open create a new one. It has to follow the hand-over to the client, since until then
    // this may be the only reference.
    safeRelease(_httpRequest);
    retain();  // until the response has been handled
    return true;
}

// The transfer itself is not stopped. The flag makes handleResponse discard the response without
// calling the handler, and the hold that send took lasts until then.
void LuaMinXmlHttpRequest::abort() {
    _readyState = 0;
    _isAborted = true;
}

void LuaMinXmlHttpRequest::setRequestHeader(const std::string& name, const std::string& value) {
    // No blank follows the comma: "a" and then "b" give "a,b". "Accept" and "accept" are separate
    // entries, and both are sent.
    auto found = _requestHeaders.find(name);
    if (found != _requestHeaders.end()) found->second += "," + value;
    else _requestHeaders[name] = value;
}

std::string LuaMinXmlHttpRequest::getAllResponseHeaders() const {
    std::string all;
    // Stored values still have their leading blank and carriage return, so a received "Server: x"
    // comes out with two blanks after the colon and ends in "\r\n".
    for (const auto& header : _responseHeaders) all += header.first + ": " + header.second + "\n";
    return all;
}

// The pointer leads into the map, so it holds only until open clears the headers or the object
// goes; copy the text before either can happen.
const std::string* LuaMinXmlHttpRequest::getResponseHeader(const std::string& name) const {
    auto found = _responseHeaders.find(name);
    return found == _responseHeaders.end() ? nullptr : &found->second;
}

void LuaMinXmlHttpRequest::readHeaderLine(const std::string& line) {
    // Values are kept as the peer sent them: the blank after the colon and the carriage return
    // that ends the line stay, as scripts written against this interface expect.
    const size_t colon = line.find(':');
    // The first colon splits the line: "X-Range: 1:2\r" stores " 1:2\r" under "X-Range". A name
    // that comes again replaces the earlier value.
    if (colon != std::string::npos) {
        _responseHeaders[line.substr(0, colon)] = line.substr(colon + 1);
        return;
    }
    // A status line: the word after the first word holding "HTTP" is the code, the rest of the
    // line (its carriage return included) the reason.
    size_t at = 0;
    // For "HTTP/1.1 404 Not Found\r" the first word sets this flag, the second is "404", and the
    // status text becomes "404 Not Found\r". The numeric _status is not touched here;
    // handleResponse sets it.
    bool afterHttp = false;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(' ', at);
        if (start == std::string::npos) return;
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(start, end - start);
        if (afterHttp) {
            _statusText = end < line.size() ? word + " " + line.substr(end + 1) : word;
            return;
        }
        // A line without such a word, like the lone "\r" that ends a header block, runs through
        // the loop and changes nothing. If the block holds several status lines, the text of the
        // last one remains.
        afterHttp = word.find("HTTP") != std::string::npos;
        at = end;
    }
}

// The handler is looked up by this object's address and the kind, the pair under which
// registerScriptHandler stores it. Both convert a LuaMinXmlHttpRequest pointer to void*;
// converting a base-class pointer could give another address and miss the handler.
void LuaMinXmlHttpRequest::callHandler() {
    callHandlerWithEmptyName(static_cast<void*>(this), ScriptHandlerKind::HttpRequestReply);
}

// The fields are filled before callHandler because the handler is given no response data and reads
// the properties instead. The release has to be last since it can drop the final reference and
// destroy this object.
void LuaMinXmlHttpRequest::handleResponse(HttpClient*, HttpResponse* response) {
    // Every path lets go of the hold that send took, as its last act.
    if (_isAborted || !response) {
        release();
        return;
    }
    if (!response->isSucceed()) {
        // Code 0 means that no HTTP answer came, and the error flag then keeps getResponse from
        // treating the request as complete. The handler is called for every failure, so scripts
        // must check the outcome themselves.
        if (response->getResponseCode() == 0) {
            _errorFlag = true;
            _status = 0;
            _statusText.clear();
        }
        callHandler();
        release();
        return;
    }
    // The block is cut at each newline: "A: 1\r\nB: 2\r\n" gives "A: 1\r" and "B: 2\r". A last
    // line without a newline is read too, because the scan also stops at the end of the block.
    const std::vector<char>& header = *response->getResponseHeader();
    size_t start = 0;
    while (start < header.size()) {
        size_t end = start;
        while (end < header.size() && header[end] != '\n') ++end;
        readHeaderLine(std::string(header.data() + start, end - start));
        start = end + 1;
    }
    // Only code 200 moves the ready state to 4 and keeps the body. For another code the status is
    // 0, and the code can still be read at the start of the status text.
    if (response->getResponseCode() == 200) {
        const std::vector<char>& body = *response->getResponseData();
        _status = 200;
        _readyState = 4;
        _data.assign(body.begin(), body.end());
        _dataSize = static_cast<uint32_t>(body.size());
    } else {
        _status = 0;
    }
    callHandler();
    release();
}

} // namespace tavik2d

using tavik2d::LuaMinXmlHttpRequest;

namespace {

constexpr const char* kType = "tv.XMLHttpRequest";

// A number truncated toward zero; 0 for what no 64-bit integer holds.
int64_t truncated(lua_Number value) {
    // The negated comparison also catches NaN, for which every comparison is false. The bound lies
    // just below 2^63, beyond which the cast would be undefined; -2.7 gives -2.
    if (!(std::fabs(value) < 9.2e18)) return 0;
    return static_cast<int64_t>(value);
}

// Nothing is checked or raised here, unlike in self. The property functions use it directly: for a
// null request the getters return no value and the setters do nothing.
LuaMinXmlHttpRequest* requestAt(lua_State* L) {
    return static_cast<LuaMinXmlHttpRequest*>(tolua_tousertype(L, 1, nullptr));
}

// The request in argument 1 of the function `name`; raises unless it is a live request.
LuaMinXmlHttpRequest* self(lua_State* L, const char* name) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kType, 0, &err)) {
        const std::string message = std::string("#ferror in function '") + name + "'.";
        tolua_error(L, message.c_str(), &err);
    }
    LuaMinXmlHttpRequest* request = requestAt(L);
    if (!request) luaL_error(L, "invalid 'cobj' in function '%s'", name);
    return request;
}

// A text argument; the empty string for a value that has no text.
std::string textAt(lua_State* L, int index) {
    // The text ends at its first zero byte, since only a C string is taken. The body in
    // sendRequest and the name in getResponseHeader are read with their lengths instead.
    const char* text = tolua_tostring(L, index, "");
    return text ? text : "";
}

// ---------------------------------------------------------------------------------------------
// Properties: getters get [1] request; setters [1] request, [2] value.

int getResponseType(lua_State* L) {
    LuaMinXmlHttpRequest* request = requestAt(L);
    if (!request) return 0;
    tolua_pushnumber(L, request->getResponseType());
    return 1;
}

int setResponseType(lua_State* L) {
    LuaMinXmlHttpRequest* request = requestAt(L);
    // Any integer is stored, and a value that is no number counts as 0. getResponse treats a type
    // it does not single out like the plain string type.
    if (request && lua_gettop(L) == 2) request->setResponseType(static_cast<int>(truncated(tolua_tonumber(L, 2, 0))));
    return 0;
}

int getWithCredentials(lua_State* L) {
    LuaMinXmlHttpRequest* request = requestAt(L);
    if (!request) return 0;
    tolua_pushboolean(L, request->getWithCredentials());
    return 1;
}

int setWithCredentials(lua_State* L) {
    LuaMinXmlHttpRequest* request = requestAt(L);
    if (request && lua_gettop(L) == 2) request->setWithCredentials(tolua_toboolean(L, 2, 0) != 0);
    return 0;
}

int getTimeout(lua_State* L) {
    LuaMinXmlHttpRequest* request = requestAt(L);
    if (!request) return 0;
    tolua_pushnumber(L, request->getTimeout());
    return 1;
}

int setTimeout(lua_State* L) {
    LuaMinXmlHttpRequest* request = requestAt(L);
    // The fraction is cut off before narrowing, so 1500.7 becomes 1500; send passes the value on
    // as milliseconds.
    if (request && lua_gettop(L) == 2) request->setTimeout(static_cast<uint32_t>(truncated(tolua_tonumber(L, 2, 0))));
    return 0;
}

int getReadyState(lua_State* L) {
    LuaMinXmlHttpRequest* request = requestAt(L);
    if (!request) return 0;
    lua_pushinteger(L, request->getReadyState());
    return 1;
}

int getStatus(lua_State* L) {
    LuaMinXmlHttpRequest* request = requestAt(L);
    if (!request) return 0;
    lua_pushinteger(L, request->getStatus());
    return 1;
}

int getStatusText(lua_State* L) {
    LuaMinXmlHttpRequest* request = requestAt(L);
    if (!request) return 0;
    lua_pushlstring(L, request->getStatusText().data(), request->getStatusText().size());
    return 1;
}

int getResponseText(lua_State* L) {
    LuaMinXmlHttpRequest* request = requestAt(L);
    if (!request) return 0;
    // This gives the body as it stands, whatever the response type or state, so it is an empty
    // string before a response where the response property may be nil.
    lua_pushlstring(L, request->getData().data(), request->getDataSize());
    return 1;
}

int getResponse(lua_State* L) {
    LuaMinXmlHttpRequest* request = requestAt(L);
    if (!request) return 0;
    const int type = request->getResponseType();
    const bool complete = request->getReadyState() == 4 && !request->hasErrorFlag();
    const std::string& data = request->getData();
    if (type == LuaMinXmlHttpRequest::kResponseArrayBuffer) {
        if (!complete || !tavik2d::currentLuaStack()) {
            lua_pushnil(L);
            return 1;
        }
        // The table is a 1-based list of byte values: body byte 0 lands at index 1. The cast to
        // unsigned char keeps high bytes positive, so 0xFF arrives as 255 and not as -1.
        lua_createtable(L, static_cast<int>(request->getDataSize()), 0);  // [-1] bytes
        for (uint32_t i = 0; i < request->getDataSize(); ++i) {
            lua_pushinteger(L, static_cast<unsigned char>(data[i]));
            lua_rawseti(L, -2, static_cast<int>(i) + 1);
        }
        return 1;
    }
    // A complete JSON response falls through to the push below and reaches Lua as undecoded text;
    // parsing it is left to the script.
    if (type == LuaMinXmlHttpRequest::kResponseJson && !complete) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushlstring(L, data.data(), request->getDataSize());
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Functions: [1] the request (the class table for new), then the arguments.

int newRequest(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d \n", "XMLHttpRequest", argc, 0);
    auto* request = new LuaMinXmlHttpRequest();
    // The creator's reference goes to the autorelease pool, so this function keeps no ownership.
    // It is send's retain that carries the object across the wait for a response.
    request->autorelease();
    toluafix_push_object(L, request->_objectId, &request->_luaId, request, kType);  // [-1] request
    return 1;
}

int openRequest(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L, "open");
    const int argc = lua_gettop(L) - 1;
    if (argc < 2)
        return luaL_error(L, "'open' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n", argc, 2);
    // Slot 1 holds the request, so the third argument is in slot 4. Without it the request counts
    // as asynchronous.
    const bool asynchronous = argc > 2 ? tolua_toboolean(L, 4, 1) != 0 : true;
    request->open(textAt(L, 2), textAt(L, 3), asynchronous);
    return 0;
}

int sendRequest(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L, "send");
    const int argc = lua_gettop(L) - 1;
    size_t length = 0;
    // Only a single argument is taken as the body. A number is converted to text, while nil or a
    // table gives null and the request goes out without a body.
    const char* body = argc == 1 ? lua_tolstring(L, 2, &length) : nullptr;
    if (!request->send(body, body ? length : 0))
        return luaL_error(L, "'send' function of XMLHttpRequest: the request was sent before; open it again");
    return 0;
}

int abortRequest(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L, "abort");
    if (lua_gettop(L) - 1 == 0) request->abort();
    return 0;
}

int setRequestHeader(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L, "setRequestHeader");
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return luaL_error(L, "'setRequestHeader' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n",
                          argc, 2);
    request->setRequestHeader(textAt(L, 2), textAt(L, 3));
    return 0;
}

int getAllResponseHeaders(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L, "getAllResponseHeaders");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L,
                          "'getAllResponseHeaders' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n",
                          argc, 0);
    const std::string all = request->getAllResponseHeaders();
    lua_pushlstring(L, all.data(), all.size());
    return 1;
}

int getResponseHeader(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L, "getResponseHeader");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L, "'getResponseHeader' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n",
                          argc, 1);
    size_t length = 0;
    const char* name = lua_tolstring(L, 2, &length);
    // The name must match in case too, and the value keeps its leading blank and carriage return,
    // so scripts may have to trim it.
    const std::string* value = name ? request->getResponseHeader(std::string(name, length)) : nullptr;
    if (value) lua_pushlstring(L, value->data(), value->size());
    else lua_pushnil(L);
    return 1;
}

int registerScriptHandler(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L, "registerScriptHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaL_error(L,
                          "'registerScriptHandler' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n",
                          argc, 1);
    // The function is kept as an integer handle. callHandler looks it up only when the response is
    // handled, so a script may register it before or after send.
    const int handler = toluafix_store_function(L, 2);
    tavik2d::ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<void*>(request), handler,
                                                                    tavik2d::ScriptHandlerKind::HttpRequestReply);
    return 0;
}

int unregisterScriptHandler(lua_State* L) {
    LuaMinXmlHttpRequest* request = self(L, "unregisterScriptHandler");
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaL_error(L,
                          "'unregisterScriptHandler' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d",
                          argc, 0);
    // A response that is still on its way is processed as usual and fills the properties, but no
    // Lua function is called.
    tavik2d::ScriptHandlerMgr::getInstance()->unregisterScriptHandler(static_cast<void*>(request),
                                                                      tavik2d::ScriptHandlerKind::HttpRequestReply);
    return 0;
}

// [1] userdata of a Lua-owned request being collected
int collect(lua_State* L) {
    LuaMinXmlHttpRequest* request = requestAt(L);
    // The userdata's pointer is cleared before the delete, so a later use of the userdata finds
    // null, which self reports as an error, and not a dangling address.
    if (request) {
        *static_cast<void**>(lua_touserdata(L, 1)) = nullptr;
        delete request;
    }
    return 0;
}

} // namespace

int lua_tavik_network_XMLHttpRequest_register(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kType);
    tolua_module(L, "tv", 0);
    tolua_beginmodule(L, "tv");                        // [-1] tv
    tolua_cclass(L, "XMLHttpRequest", kType, "tv.Ref", collect);
    tolua_beginmodule(L, "XMLHttpRequest");            // [-1] class metatable
    // A null setter in this list makes a property read-only. The two tolua_beginmodule calls are
    // matched by two tolua_endmodule calls, which keeps the Lua stack balanced.
    tolua_variable(L, "responseType", LUA_CHECKED(getResponseType), LUA_CHECKED(setResponseType));
    tolua_variable(L, "withCredentials", LUA_CHECKED(getWithCredentials), LUA_CHECKED(setWithCredentials));
    tolua_variable(L, "timeout", LUA_CHECKED(getTimeout), LUA_CHECKED(setTimeout));
    tolua_variable(L, "readyState", LUA_CHECKED(getReadyState), nullptr);
    tolua_variable(L, "status", LUA_CHECKED(getStatus), nullptr);
    tolua_variable(L, "statusText", LUA_CHECKED(getStatusText), nullptr);
    tolua_variable(L, "responseText", LUA_CHECKED(getResponseText), nullptr);
    tolua_variable(L, "response", LUA_CHECKED(getResponse), nullptr);
    tolua_function(L, "new", LUA_CHECKED(newRequest));
    tolua_function(L, "open", LUA_CHECKED(openRequest));
    tolua_function(L, "send", LUA_CHECKED(sendRequest));
    tolua_function(L, "abort", LUA_CHECKED(abortRequest));
    tolua_function(L, "setRequestHeader", LUA_CHECKED(setRequestHeader));
    tolua_function(L, "getAllResponseHeaders", LUA_CHECKED(getAllResponseHeaders));
    tolua_function(L, "getResponseHeader", LUA_CHECKED(getResponseHeader));
    tolua_function(L, "registerScriptHandler", LUA_CHECKED(registerScriptHandler));
    tolua_function(L, "unregisterScriptHandler", LUA_CHECKED(unregisterScriptHandler));
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
