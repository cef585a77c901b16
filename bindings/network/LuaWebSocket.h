// tv.WebSocket: the engine's web socket as a Lua class whose notifications call Lua handlers.
#pragma once

#include "engine/network/WebSocket.h"

struct lua_State;

namespace tavik2d {

// A web socket that is its own delegate: each notification calls the socket's Lua handler of
// its kind (open 16, message 17, close 18, error 19). Lua owns it: the userdata's collector
// deletes it, and deleting it first drops its handlers.
class LuaWebSocket : public network::WebSocket, public network::WebSocket::Delegate {
public:
    ~LuaWebSocket() override;

    void onOpen(network::WebSocket* socket) override;
    void onMessage(network::WebSocket* socket, const network::WebSocket::Data& data) override;
    void onClose(network::WebSocket* socket) override;
    void onError(network::WebSocket* socket, const network::WebSocket::ErrorCode& error) override;
};

} // namespace tavik2d

// Registers the class "tv.WebSocket" (create, createByAProtocol, createByProtocolArray,
// getReadyState, close, sendString) into the module tv of the table on top. Returns 1.
int lua_tavik_network_WebSocket_register(lua_State* L);

// Adds registerScriptHandler and unregisterScriptHandler to the class. Returns 1 (0 for a null
// state).
int lua_tavik_network_WebSocket_extend(lua_State* L);
