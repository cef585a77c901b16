// tv.WebSocket: the hand-written Lua class over the engine's web socket, and the delegate that
// turns the socket's notifications into calls of its Lua handlers.
#include "bindings/network/LuaWebSocket.h"
#include "bridge/StackCheck.h"

#include "bindings/network/NetworkSupport.h"
#include "bridge/ClassExtension.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/conversions/ConversionSupport.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/RefBoxes.h"
#include "engine/base/RefContainers.h"

#include <cstring>
#include <string>
#include <vector>

namespace tavik2d {

namespace {

// Calls the socket's handler of the kind, when the socket is a Lua one.
void sendNamedEvent(network::WebSocket* socket, ScriptHandlerKind kind) {
    if (auto* lua = dynamic_cast<LuaWebSocket*>(socket)) callHandlerWithEmptyName(static_cast<void*>(lua), kind);
}

} // namespace

LuaWebSocket::~LuaWebSocket() {
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(static_cast<void*>(this));
}

void LuaWebSocket::onOpen(network::WebSocket* socket) { sendNamedEvent(socket, ScriptHandlerKind::SocketConnected); }

void LuaWebSocket::onClose(network::WebSocket* socket) {
    sendNamedEvent(socket, ScriptHandlerKind::SocketDisconnected);
}

void LuaWebSocket::onError(network::WebSocket* socket, const network::WebSocket::ErrorCode&) {
    sendNamedEvent(socket, ScriptHandlerKind::SocketFailed);
}

void LuaWebSocket::onMessage(network::WebSocket* socket, const network::WebSocket::Data& data) {
    auto* lua = dynamic_cast<LuaWebSocket*>(socket);
    if (!lua) return;
    const int handler =
        ScriptHandlerMgr::getInstance()->findScriptHandler(static_cast<void*>(lua), ScriptHandlerKind::SocketReceived);
    if (handler <= 0) return;
    if (!data.isBinary) {
        callScriptHandler(handler, 1, [&](LuaStack& stack) {
            stack.putString(data.bytes ? data.bytes : "", data.bytes ? static_cast<int>(data.len) : 0);  // [-1] message
        });
        return;
    }
    if (!data.bytes) return;
    // The bytes go straight into the table the handler receives, sized at once: a large message
    // costs that table and nothing besides.
    callScriptHandler(handler, 1, [&](LuaStack& stack) {
        lua_State* L = stack.getState();
        lua_createtable(L, static_cast<int>(data.len), 0);  // [-1] {byte, ...}
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.bytes);
        for (size_t i = 0; i < data.len; ++i) {
            lua_pushinteger(L, bytes[i]);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
    });
}

} // namespace tavik2d

using tavik2d::LuaWebSocket;

namespace {

constexpr const char* kType = "tv.WebSocket";

LuaWebSocket* socketAt(lua_State* L) { return static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr)); }

// A new socket started on the URL, pushed as a Lua-owned "tv.WebSocket". [-0, +1]
int pushNewSocket(lua_State* L, const char* url, const std::vector<std::string>* protocols) {
    auto* socket = new LuaWebSocket();
    // The result does not matter: a socket that cannot start reports an error and a close.
    socket->init(*socket, url ? url : "", protocols);
    tolua_pushusertype(L, static_cast<void*>(socket), kType);  // [-1] socket
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

// [1] class, [2] URL
int create(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kType, 0, &err) || !tolua_isstring(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        tolua_error(L, "#ferror in function 'create'.", &err);
    return pushNewSocket(L, tolua_tostring(L, 2, ""), nullptr);
}

// [1] class, [2] URL, [3] protocol
int createByAProtocol(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        tolua_error(L, "#ferror in function 'createByAProtocol'.", &err);
    const char* protocol = tolua_tostring(L, 3, "");
    std::vector<std::string> protocols{protocol ? protocol : ""};
    return pushNewSocket(L, tolua_tostring(L, 2, ""), &protocols);
}

// [1] class, [2] URL, [3] TVArray of protocol strings
int createByProtocolArray(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isusertype(L, 3, "TVArray", 0, &err) || !tolua_isnoobj(L, 4, &err))
        tolua_error(L, "#ferror in function 'createByProtocolArray'.", &err);
    std::vector<std::string> protocols;
    if (auto* array = static_cast<tavik2d::Array*>(tolua_tousertype(L, 3, nullptr))) {
        for (ssize_t i = 0; i < array->count(); ++i) {
            // Only the array's strings name protocols; other objects are passed over.
            if (auto* text = dynamic_cast<tavik2d::String*>(array->getObjectAtIndex(i)))
                protocols.push_back(text->getCString());
        }
    }
    return pushNewSocket(L, tolua_tostring(L, 2, ""), &protocols);
}

// [1] socket -> ready state (-1 without a socket)
int getReadyState(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kType, 0, &err) || !tolua_isnoobj(L, 2, &err))
        tolua_error(L, "#ferror in function 'getReadyState'.", &err);
    LuaWebSocket* socket = socketAt(L);
    tolua_pushnumber(L, socket ? static_cast<lua_Number>(socket->getReadyState()) : -1);
    return 1;
}

// [1] socket
int closeSocket(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kType, 0, &err) || !tolua_isnoobj(L, 2, &err))
        tolua_error(L, "#ferror in function 'close'.", &err);
    if (LuaWebSocket* socket = socketAt(L)) socket->close();
    return 0;
}

// [1] socket, [2] text: a text message, or a binary one when the text holds a zero byte
int sendString(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kType, 0, &err) || !tolua_isstring(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        tolua_error(L, "#ferror in function 'sendString'.", &err);
    LuaWebSocket* socket = socketAt(L);
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    if (!socket || !text) return 0;
    if (std::memchr(text, '\0', length)) socket->send(reinterpret_cast<const unsigned char*>(text), length);
    else socket->send(std::string(text, length));
    return 0;
}

// [1] socket, [2] function, [3] kind 0..3 (open, message, close, error)
int registerScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kType, 0, &err) || !toluafix_check_function(L, 2, "LUA_FUNCTION", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
    LuaWebSocket* socket = socketAt(L);
    int32_t kind = 0;
    // A number that is no kind at all (not finite, or beyond any kind) registers nothing.
    if (!socket || !luaconv::readSmallInt(tolua_tonumber(L, 3, 0), &kind)) return 0;
    const int handler = toluafix_store_function(L, 2);
    tavik2d::ScriptHandlerMgr::getInstance()->registerScriptHandler(
        static_cast<void*>(socket), handler, tavik2d::ScriptHandlerKind::SocketConnected + kind);
    return 0;
}

// [1] socket, [2] kind 0..3
int unregisterScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kType, 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err))
        tolua_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
    int32_t kind = 0;
    if (!luaconv::readSmallInt(tolua_tonumber(L, 2, 0), &kind)) return 0;
    tavik2d::ScriptHandlerMgr::getInstance()->unregisterScriptHandler(
        static_cast<void*>(socketAt(L)), tavik2d::ScriptHandlerKind::SocketConnected + kind);
    return 0;
}

// [1] userdata being collected
int collect(lua_State* L) {
    LuaWebSocket* socket = socketAt(L);
    if (socket) {
        *static_cast<void**>(lua_touserdata(L, 1)) = nullptr;
        delete socket;
    }
    return 0;
}

} // namespace

int lua_tavik_network_WebSocket_register(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, kType);
    tolua_module(L, "tv", 0);
    tolua_beginmodule(L, "tv");                        // [-1] tv
    tolua_cclass(L, "WebSocket", kType, "", collect);
    tolua_beginmodule(L, "WebSocket");                 // [-1] class metatable
    tolua_function(L, "create", LUA_CHECKED(create));
    tolua_function(L, "createByAProtocol", LUA_CHECKED(createByAProtocol));
    tolua_function(L, "createByProtocolArray", LUA_CHECKED(createByProtocolArray));
    tolua_function(L, "getReadyState", LUA_CHECKED(getReadyState));
    tolua_function(L, "close", LUA_CHECKED(closeSocket));
    tolua_function(L, "sendString", LUA_CHECKED(sendString));
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int lua_tavik_network_WebSocket_extend(lua_State* L) {
    if (!L) return 0;
    tavik2d::extendClass(L, kType, {{"registerScriptHandler", registerScriptHandler},
                                    {"unregisterScriptHandler", unregisterScriptHandler}});
    return 1;
}
