// What the callback bindings of the core classes (handlers, layer input, listeners, one-shot
// callbacks) share.
#pragma once

#include "bridge/LuaStack.h"

#include <cstdint>

namespace tavik2d::manual {

// The Lua stack of the current script engine when it owns L; null once the engine is gone, so
// callbacks and destructors that run late never touch a closed state.
LuaStack* liveStack(lua_State* L);

// Gives a handler id back through the current script engine.
void releaseHandler(int handler);

// The serial of the console connection last handed to a script command with the descriptor fd
// (0 when none was): what the script's answer on fd may reach.
unsigned long long commandConnection(int fd);

// A Lua number as the unsigned 32-bit value of the script interface (wrapping; 0 for NaN).
uint32_t toUint32(lua_Number number);

} // namespace tavik2d::manual
