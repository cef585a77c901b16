// Creation of the test runner's Lua state through the player's own stack.
#include "tests/luarun/PlayerState.h"

#include "bridge/LuaStack.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/AutoreleasePool.h"

namespace luarun {

namespace {

tavik2d::LuaStack* playerStack = nullptr;

} // namespace

lua_State* createPlayerState() {
    {
        tavik2d::AutoreleasePool pool;
        playerStack = tavik2d::LuaStack::create();
        playerStack->retain();
    }
    lua_State* L = playerStack->getState();
    tolua_open(L);
    lua_settop(L, 0);  // the globals table that set-up leaves on top
    return L;
}

void closePlayerState() {
    if (playerStack) playerStack->release();
    playerStack = nullptr;
}

} // namespace luarun
