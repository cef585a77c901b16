// The preload of the embedded script debugger: the Lua module "debugger" in package.preload.
#pragma once

#include <lua.hpp>

// Compiles (does not run) the debugger's text as the chunk "debugger" and leaves the result on
// the stack: the chunk, or the compiler's message when it fails. Returns 1 in every case.
// [-0, +1]
int luaopen_debugger(lua_State* L);

// The preloaded modules: (name, open function) pairs, ended by a pair whose function is null.
extern const luaL_Reg debugger_lua_module_table[];

// Stores the value each open function of debugger_lua_module_table leaves as
// package.preload[name]; a second call replaces the entries with freshly compiled chunks.
// Does nothing when the state has no package.preload table. [-0, +0]
void register_debugger_modules(lua_State* L);
