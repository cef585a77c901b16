// The "network" fixture: runs the network module's set-up on the runner's state, as the player's
// module set-ups do, and gives tests luarun.network:
//   step()                    one engine frame (the main-thread queue delivers notifications)
//   waitFor(fn [, seconds])   steps frames until fn() is true; false when the time (60 s, a hang guard) ran out
//   echoServer([accept [, protocol]]) -> url, id: a web-socket echo server on 127.0.0.1 (see
//                             tests/network/WebSocketTestServer.h for its command messages)
//   tlsEchoServer(trusted) -> url: a wss:// echo server on 127.0.0.1 with a certificate of its
//                             own; the process trusts (SSL_CERT_FILE) that certificate when
//                             `trusted` is true, else only another one
//   frames(id)                the frames the server received: {opcode, payload, masked, final}
//   requestHeader(id, name)   a header of the server's first handshake request
//   httpServer(status, body [, extra header lines]) -> url, id: a tiny HTTP server
//   hold(id)                  the HTTP server stops answering (it keeps connections open)
//   httpRequest(id, n)        the n-th request it received: {method, target, head, body}
//   protocolArray(...)        a TVArray of the given strings
//   pendingTransfers()        how many HTTP requests still wait for their response handling
//   handlerCount(object)      how many handler pairs the registry keeps for the object
//   setupGrowth               how much the set-up left on the stack
#include "tests/luarun/Fixtures.h"

#include "bindings/network/NetworkModule.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/app/Director.h"
#include "engine/base/RefBoxes.h"
#include "engine/base/RefContainers.h"
#include "engine/network/HttpClient.h"
#include "tests/network/LoopbackSupport.h"
#include "tests/network/TlsEchoServer.h"
#include "tests/network/WebSocketTestServer.h"

#include <memory>
#include <vector>

namespace luarun {

namespace {

std::vector<std::unique_ptr<wstest::EchoServer>> echoServers;
std::vector<std::unique_ptr<loopback::TinyHttpServer>> httpServers;

int step(lua_State* L) {
    stepFrames(L, 1, 1.f / 60);
    return 0;
}

// [1] function, [2] seconds -> whether the function returned true in time
int waitFor(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const double seconds = luaL_optnumber(L, 2, 60);  // a hang guard, not a bound on speed
    // Handlers that frames run empty the stack: the function waits in the registry.
    lua_pushvalue(L, 1);
    const int function = luaL_ref(L, LUA_REGISTRYINDEX);
    const bool done = loopback::waitUntil(
        [L, function] {
            lua_rawgeti(L, LUA_REGISTRYINDEX, function);
            lua_call(L, 0, 1);
            const bool result = lua_toboolean(L, -1);
            lua_pop(L, 1);
            return result;
        },
        [] { tavik2d::Director::getInstance()->stepFrame(1.f / 60); },
        std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
    luaL_unref(L, LUA_REGISTRYINDEX, function);
    lua_pushboolean(L, done);
    return 1;
}

template <class Server>
Server* serverAt(lua_State* L, std::vector<std::unique_ptr<Server>>& servers) {
    const lua_Integer id = luaL_checkinteger(L, 1);
    if (id < 1 || static_cast<size_t>(id) > servers.size()) luaL_error(L, "luarun.network: no server %d", static_cast<int>(id));
    return servers[static_cast<size_t>(id) - 1].get();
}

int echoServer(lua_State* L) {
    echoServers.push_back(std::make_unique<wstest::EchoServer>(luaL_optstring(L, 1, ""), luaL_optstring(L, 2, "")));
    const std::string url = echoServers.back()->url();
    lua_pushstring(L, url.c_str());
    lua_pushinteger(L, static_cast<lua_Integer>(echoServers.size()));
    return 2;
}

std::vector<std::unique_ptr<wstest::TlsEchoServer>> tlsServers;
std::unique_ptr<wstest::TestCertificate> stranger;

int tlsEchoServer(lua_State* L) {
    tlsServers.push_back(std::make_unique<wstest::TlsEchoServer>());
    if (!stranger) stranger = std::make_unique<wstest::TestCertificate>();
    const bool trusted = lua_toboolean(L, 1);
    ::setenv("SSL_CERT_FILE", (trusted ? tlsServers.back()->certificatePath() : stranger->certificatePath()).c_str(), 1);
    lua_pushstring(L, tlsServers.back()->url().c_str());
    return 1;
}

int frames(lua_State* L) {
    wstest::EchoServer* server = serverAt(L, echoServers);
    std::vector<wstest::SeenFrame> seen;
    server->waitFor([&](const wstest::EchoServer& s) {
        seen = s.frames;
        return true;
    });
    lua_createtable(L, static_cast<int>(seen.size()), 0);  // [-1] frames
    for (size_t i = 0; i < seen.size(); ++i) {
        lua_createtable(L, 0, 4);                          // [-1] frame
        lua_pushinteger(L, seen[i].opcode);
        lua_setfield(L, -2, "opcode");
        lua_pushlstring(L, seen[i].payload.data(), seen[i].payload.size());
        lua_setfield(L, -2, "payload");
        lua_pushboolean(L, seen[i].masked);
        lua_setfield(L, -2, "masked");
        lua_pushboolean(L, seen[i].final);
        lua_setfield(L, -2, "final");
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    return 1;
}

int requestHeader(lua_State* L) {
    wstest::EchoServer* server = serverAt(L, echoServers);
    const std::string name = luaL_checkstring(L, 2);
    std::string value;
    server->waitFor([&](const wstest::EchoServer& s) {
        value = s.requestHeader(0, name);
        return true;
    });
    lua_pushstring(L, value.c_str());
    return 1;
}

int httpServer(lua_State* L) {
    const int status = static_cast<int>(luaL_checkinteger(L, 1));
    size_t length = 0;
    const char* body = luaL_checklstring(L, 2, &length);
    httpServers.push_back(
        std::make_unique<loopback::TinyHttpServer>(status, std::string(body, length), luaL_optstring(L, 3, "")));
    const std::string url = httpServers.back()->url();
    lua_pushstring(L, url.c_str());
    lua_pushinteger(L, static_cast<lua_Integer>(httpServers.size()));
    return 2;
}

int hold(lua_State* L) {
    serverAt(L, httpServers)->setHold(true);
    return 0;
}

int httpRequest(lua_State* L) {
    loopback::TinyHttpServer* server = serverAt(L, httpServers);
    loopback::HttpRequestSeen seen;
    if (!server->waitForRequest(static_cast<size_t>(luaL_checkinteger(L, 2)), seen)) return 0;
    lua_createtable(L, 0, 4);  // [-1] request
    lua_pushlstring(L, seen.method.data(), seen.method.size());
    lua_setfield(L, -2, "method");
    lua_pushlstring(L, seen.target.data(), seen.target.size());
    lua_setfield(L, -2, "target");
    lua_pushlstring(L, seen.head.data(), seen.head.size());
    lua_setfield(L, -2, "head");
    lua_pushlstring(L, seen.body.data(), seen.body.size());
    lua_setfield(L, -2, "body");
    return 1;
}

int protocolArray(lua_State* L) {
    lua_pushstring(L, "TVArray");
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!registered) tolua_usertype(L, "TVArray");  // until the deprecated classes are linked in
    auto* array = tavik2d::Array::create();
    for (int i = 1; i <= lua_gettop(L); ++i) array->addObject(tavik2d::String::create(luaL_checkstring(L, i)));
    toluafix_push_object(L, array->_objectId, &array->_luaId, array, "TVArray");  // [-1] array
    return 1;
}

int pendingTransfers(lua_State* L) {
    lua_pushinteger(L, tavik2d::network::HttpClient::getInstance()->getPendingCount());
    return 1;
}

int handlerCount(lua_State* L) {
    const auto* pairs = tavik2d::ScriptHandlerMgr::getInstance()->handlersOf(tolua_tousertype(L, 1, nullptr));
    lua_pushinteger(L, pairs ? static_cast<lua_Integer>(pairs->size()) : 0);
    return 1;
}

} // namespace

void installNetworkFixture(lua_State* L) {
    const int top = lua_gettop(L);
    lua_tavik_network_setup(L);
    const int growth = lua_gettop(L) - top;
    lua_settop(L, top);

    lua_getglobal(L, "luarun");  // [-1] luarun
    static const luaL_Reg functions[] = {
        {"step", step},
        {"waitFor", waitFor},
        {"echoServer", echoServer},
        {"tlsEchoServer", tlsEchoServer},
        {"frames", frames},
        {"requestHeader", requestHeader},
        {"httpServer", httpServer},
        {"hold", hold},
        {"httpRequest", httpRequest},
        {"protocolArray", protocolArray},
        {"pendingTransfers", pendingTransfers},
        {"handlerCount", handlerCount},
        {nullptr, nullptr},
    };
    lua_newtable(L);             // [-1] luarun.network
    for (const luaL_Reg* f = functions; f->name; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    lua_pushinteger(L, growth);
    lua_setfield(L, -2, "setupGrowth");
    lua_setfield(L, -2, "network");
    lua_pop(L, 1);
}

void closeNetworkFixture() {
    // Transfers still running end first; then the servers they talk to.
    tavik2d::network::HttpClient::destroyInstance();
    echoServers.clear();
    httpServers.clear();
}

} // namespace luarun
