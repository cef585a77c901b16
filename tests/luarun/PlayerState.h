// The Lua state the tests run in, created the way the player creates its own.
#pragma once

#include <lua.hpp>

namespace luarun {

// The state of a new Lua stack (standard libraries, reference ids, print and release_print, the
// registrations that are linked in, the script loader), with the stack emptied.
lua_State* createPlayerState();

// Releases the stack, which closes the state.
void closePlayerState();

} // namespace luarun
