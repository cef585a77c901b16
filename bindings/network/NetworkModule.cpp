// The network module's set-up and the preloading of the socket library's native and Lua
// modules, so that `require` finds them without any file on disk.
#include "bindings/network/NetworkModule.h"
#include "bridge/StackCheck.h"
#include "bridge/ModuleSetUps.h"

#include "bindings/network/LuaWebSocket.h"
#include "bindings/network/LuaXMLHttpRequest.h"
#include "bindings/network/SocketLuaText.h"

// The socket library's native openers (C symbols of liblua5.1-socket and liblua5.1-mime).
extern "C" {
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace {

// ---------------------------------------------------------------------------------------------
// Openers of the embedded Lua modules: each compiles its text and leaves one value, the chunk
// or the compiler's message. The chunk is named by its own text, as the standard string loader
// names it.

template <const char* text>
int compileText(lua_State* L) {
    luaL_loadstring(L, text);  // [-1] chunk or message; the status is not looked at
    return 1;
}

// Loader of a module stored under a second name: requires the first name (upvalue 1).
// [1] module name -> [-1] the module's value
int requireAlias(lua_State* L) {
    lua_getglobal(L, "require");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 1, 1);
    return 1;
}

struct Alias {
    const char* name;
    const char* target;
};

const Alias kAliases[] = {
    {"socket.socket", "socket"},
    {"socket.ltn12", "ltn12"},
    {"socket.mime", "mime"},
};

// Leaves package.preload on top, with package below it; false (nothing left) when either is
// missing.
bool pushPreload(lua_State* L) {
    lua_getglobal(L, "package");           // [-1] package
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, "preload");        // [-1] preload, [-2] package
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    return true;
}

} // namespace

const luaL_Reg socket_native_module_table[] = {
    {"socket.core", LUA_CHECKED(luaopen_socket_core)},
    {"mime.core", LUA_CHECKED(luaopen_mime_core)},
    {nullptr, nullptr},
};

const luaL_Reg socket_lua_module_table[] = {
    {"ltn12", compileText<socket_lua_ltn12>},
    {"mime", compileText<socket_lua_mime>},
    {"socket.ftp", compileText<socket_lua_ftp>},
    {"socket.headers", compileText<socket_lua_headers>},
    {"socket.http", compileText<socket_lua_http>},
    {"socket.mbox", compileText<socket_lua_mbox>},
    {"socket.smtp", compileText<socket_lua_smtp>},
    {"socket.tp", compileText<socket_lua_tp>},
    {"socket.url", compileText<socket_lua_url>},
    {"socket", compileText<socket_lua_socket>},
    {nullptr, nullptr},
};

void register_socket_modules(lua_State* L) {
    if (!pushPreload(L)) return;
    for (const luaL_Reg* entry = socket_native_module_table; entry->name; ++entry) {
        lua_pushcfunction(L, entry->func);       // [-1] opener, [-2] preload
        lua_setfield(L, -2, entry->name);
    }
    lua_pop(L, 2);
    register_socket_lua_modules(L);
}

void register_socket_lua_modules(lua_State* L) {
    if (!pushPreload(L)) return;
    // Every text is compiled now: the preload holds the chunk itself (or the compiler's
    // message), which require runs.
    for (const luaL_Reg* entry = socket_lua_module_table; entry->name; ++entry) {
        entry->func(L);                          // [-1] chunk or message, [-2] preload
        lua_setfield(L, -2, entry->name);
    }
    for (const Alias& alias : kAliases) {
        lua_pushstring(L, alias.target);
        lua_pushcclosure(L, requireAlias, 1);    // [-1] loader, [-2] preload
        lua_setfield(L, -2, alias.name);
    }
    lua_pop(L, 2);
}

int lua_tavik_network_setup(lua_State* L) {
    // The socket library's preload entries come first; it returns nothing.
    const auto socketModules = [](lua_State* state) { register_socket_modules(state); return 0; };
    return setUpModule(L, {+socketModules, lua_tavik_network_WebSocket_register,
                           lua_tavik_network_WebSocket_extend,
                           lua_tavik_network_XMLHttpRequest_register});
}
