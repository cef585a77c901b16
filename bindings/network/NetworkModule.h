// The network module's set-up and the preloading of the socket library.
#pragma once

#include <lua.hpp>

// The module set-up the application's list runs (second): with the globals table "_G", the
// socket library's preloads, tv.WebSocket with its handler methods, then tv.XMLHttpRequest.
// Returns 1.
int lua_tavik_network_setup(lua_State* L);

// Puts the native modules ("socket.core", "mime.core") into package.preload, then the Lua
// modules (register_socket_lua_modules).
void register_socket_modules(lua_State* L);

// Stores a loader of every embedded Lua module of socket_lua_module_table as
// package.preload[name]; it compiles the module's text when the module is required. Also stores "socket.socket",
// "socket.ltn12" and "socket.mime" as loaders of "socket", "ltn12" and "mime", the names under
// which older copies of the library's modules require one another.
void register_socket_lua_modules(lua_State* L);

// (module name, opener) pairs, ended by a null pair: the native modules, then the Lua modules
// in their preload order (each opener compiles its text and leaves one value).
extern const luaL_Reg socket_native_module_table[];
extern const luaL_Reg socket_lua_module_table[];
