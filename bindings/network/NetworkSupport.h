// What the network module's two classes share: reaching the Lua stack and calling an object's
// handler as a named event.
#pragma once

#include "bridge/LuaStack.h"
#include "bridge/ScriptHandlerMgr.h"

namespace tavik2d {

// The current script engine's stack when it is the Lua engine with a state; null otherwise.
LuaStack* currentLuaStack();

// Calls the object's handler of the kind with one argument, the empty string, through the
// script engine's named event; nothing when the object has no such handler or there is no
// script engine.
void callHandlerWithEmptyName(void* object, ScriptHandlerKind kind);

} // namespace tavik2d
