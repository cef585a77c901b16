// Creation of the test runner's Lua state through the player's own script engine and stack.
#include "tests/luarun/PlayerState.h"

#include "bridge/LuaEngine.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/AutoreleasePool.h"

namespace luarun {

lua_State* createPlayerState() {
    tavik2d::LuaEngine* engine = nullptr;
    {
        tavik2d::AutoreleasePool pool;
        engine = tavik2d::LuaEngine::getInstance();
    }
    tavik2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getStack()->getState();
    tolua_open(L);
    lua_settop(L, 0);  // the globals table that set-up leaves on top
    return L;
}

void closePlayerState() {
    // The manager deletes the engine, which releases the stack, which closes the state.
    tavik2d::ScriptEngineManager::destroyInstance();
    tavik2d::ScriptHandlerMgr::destroyInstance();
}

} // namespace luarun
