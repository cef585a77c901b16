// The Lua state the tests run in, created the way the player creates its own.
#pragma once

#include <lua.hpp>

namespace luarun {

// A new state with the standard libraries, the tolua runtime and the core module `tv`.
lua_State* createPlayerState();

} // namespace luarun
