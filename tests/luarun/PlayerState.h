// The Lua state the tests run in, created the way the player creates its own.
#pragma once

#include <lua.hpp>

namespace luarun {

// The state of the script engine's Lua stack (standard libraries, reference ids, print and
// release_print, the registrations that are linked in, the script loader), stack emptied. The
// engine is installed as the current script engine.
lua_State* createPlayerState();

// Removes the script engine, whose stack closes the state.
void closePlayerState();

} // namespace luarun
