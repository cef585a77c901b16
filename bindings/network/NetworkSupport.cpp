// What the network module's two classes share: calling an object's handler as a named event.
#include "bindings/network/NetworkSupport.h"

#include "bridge/LuaEngine.h"

namespace tavik2d {

void callHandlerWithEmptyName(void* object, ScriptHandlerKind kind) {
    const int handler = ScriptHandlerMgr::getInstance()->findScriptHandler(object, kind);
    ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine();
    if (!handler || !engine) return;
    CommonEventPayload payload = CommonEventPayload::make(handler, "", nullptr, "");
    ScriptEventRecord record{ScriptEventKind::NamedEvent, &payload};
    engine->deliverScriptEvent(&record);
}

} // namespace tavik2d
