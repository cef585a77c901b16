// Reaching the script engine's Lua stack from engine callbacks.
#include "bridge/HandlerCalls.h"

#include "bridge/LuaEngine.h"
#include "bridge/refid/ReferenceIds.h"

#include <memory>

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

std::shared_ptr<KeptScriptFunction> KeptScriptFunction::store(lua_State* L, int index) {
    const int handler = toluafix_store_function(L, index);
    if (!handler) return nullptr;
    auto kept = std::make_shared<KeptScriptFunction>();
    // Called from the main thread's frames, whatever thread handed it over.
    kept->state_ = handlerState(L);
    kept->handler_ = handler;
    return kept;
}

KeptScriptFunction::~KeptScriptFunction() {
    // Not once the state is closed: its functions went with it.
    if (handler_ && currentLuaStack(state_)) toluafix_drop_function(state_, handler_);
}

std::function<void()> keptScriptCallback(lua_State* L, int index) {
    std::shared_ptr<KeptScriptFunction> kept = KeptScriptFunction::store(L, index);
    if (!kept) return nullptr;
    return [kept]() {
        // The function may set another callback in its place, which ends this one's copy.
        const std::shared_ptr<KeptScriptFunction> alive = kept;
        alive->call(0, [](LuaStack&) {});
    };
}

} // namespace tavik2d
