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

lua_State* handlerState(lua_State* L) {
    LuaStack* stack = currentLuaStack();
    if (!stack || !L) return L;
    lua_State* main = stack->getState();
    // The threads of one state share its registry.
    return lua_topointer(main, LUA_REGISTRYINDEX) == lua_topointer(L, LUA_REGISTRYINDEX) ? main : L;
}

} // namespace tavik2d
