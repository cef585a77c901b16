// The callback bindings of the core classes, by file: their entry tables and shared helpers.
#pragma once

#include "bridge/LuaStack.h"
#include "manual/tavik2d/ManualRegistration.h"

#include <cstdint>

namespace tavik2d::manual {

// Each ends with a null entry; callbackEntries() hands them to the registration as one table.
extern const ClassEntry kHandlerEntries[];   // node, menu-item, call-func and schedule handlers
extern const ClassEntry kLayerEntries[];     // layer script input
extern const ClassEntry kListenerEntries[];  // event listeners
extern const ClassEntry kOneShotEntries[];   // one-shot and console-command callbacks

// The Lua stack of the current script engine when it owns L; null once the engine is gone, so
// callbacks and destructors that run late never touch a closed state.
LuaStack* liveStack(lua_State* L);

// Gives a handler id back through the current script engine.
void releaseHandler(int handler);

// A Lua number as the unsigned 32-bit value of the script interface (wrapping; 0 for NaN).
uint32_t toUint32(lua_Number number);

} // namespace tavik2d::manual
