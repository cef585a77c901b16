// What the network module's two classes share: calling an object's handler as a named event.
#pragma once

#include "bridge/HandlerCalls.h"
#include "bridge/ScriptHandlerMgr.h"

namespace tavik2d {

// Calls the object's handler of the kind with one argument, the empty string, through the
// script engine's named event; nothing when the object has no such handler or there is no
// script engine.
void callHandlerWithEmptyName(void* object, ScriptHandlerKind kind);

} // namespace tavik2d
