// The Lua state the tests run in, created the way the player creates its own.
#pragma once

#include <lua.hpp>

namespace luarun {

// A new state with the standard libraries and the tolua runtime opened.
lua_State* createPlayerState();

} // namespace luarun
