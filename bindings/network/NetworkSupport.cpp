// What the network module's two classes share: reaching the Lua stack and calling an object's
// handler as a named event.
#include "bindings/network/NetworkSupport.h"

#include "bridge/LuaEngine.h"

namespace tavik2d {

LuaStack* currentLuaStack() {
    auto* engine = dynamic_cast<LuaEngine*>(ScriptEngineManager::currentScriptEngine());
    if (!engine || !engine->getStack() || !engine->getStack()->getState()) return nullptr;
    return engine->getStack();
}

void callHandlerWithEmptyName(void* object, ScriptHandlerKind kind) {
    const int handler = ScriptHandlerMgr::getInstance()->findScriptHandler(object, kind);
    ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine();
    if (!handler || !engine) return;
    CommonEventPayload payload = CommonEventPayload::make(handler, "", nullptr, "");
    ScriptEventRecord record{ScriptEventKind::NamedEvent, &payload};
    engine->deliverScriptEvent(&record);
}

} // namespace tavik2d
