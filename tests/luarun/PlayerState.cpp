// Creation of the test runner's Lua state; the one place to change when the player's own state
// factory arrives.
#include "tests/luarun/PlayerState.h"

#include "bridge/tolua/Tolua.h"

namespace luarun {

lua_State* createPlayerState() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_open(L);
    return L;
}

} // namespace luarun
