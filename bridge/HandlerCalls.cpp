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

namespace {

struct KeptFunction {
    lua_State* L = nullptr;
    int handler = 0;
    ~KeptFunction() {
        // Not once the state is closed: its functions went with it.
        if (handler && currentLuaStack(L)) toluafix_drop_function(L, handler);
    }
};

} // namespace

std::function<void()> keptScriptCallback(lua_State* L, int index) {
    const int handler = toluafix_store_function(L, index);
    if (!handler) return nullptr;
    auto kept = std::make_shared<KeptFunction>();
    // Called from the main thread's frames, whatever thread set it.
    kept->L = handlerState(L);
    kept->handler = handler;
    return [kept]() {
        // The function may set another callback in its place, which ends this one's copy.
        const std::shared_ptr<KeptFunction> alive = kept;
        callScriptHandler(alive->handler, 0, [](LuaStack&) {}, alive->L);
    };
}

} // namespace tavik2d
