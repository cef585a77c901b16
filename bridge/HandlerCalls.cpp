// Reaching the script engine's Lua stack from engine callbacks.
#include "bridge/HandlerCalls.h"

#include "bridge/LuaEngine.h"

namespace tavik2d {

LuaStack* currentLuaStack(lua_State* L) {
    auto* engine = dynamic_cast<LuaEngine*>(ScriptEngineManager::currentScriptEngine());
    LuaStack* stack = engine ? engine->getStack() : nullptr;
    if (!stack || !stack->getState()) return nullptr;
    if (L && stack->getState() != L) return nullptr;
    return stack;
}

} // namespace tavik2d
