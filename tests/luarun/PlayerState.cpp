// Creation of the test runner's Lua state; the one place to change when the player's own state
// factory arrives.
#include "tests/luarun/PlayerState.h"

#include "bindings/core/GeneratedBindings.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"

namespace luarun {

lua_State* createPlayerState() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_open(L);
    toluafix_create_tables(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);  // [-1] globals: the core module becomes the global tv
    lua_tavik_register(L);
    lua_pop(L, 1);
    return L;
}

} // namespace luarun
