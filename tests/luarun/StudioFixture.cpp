// The "studio" fixture: runs the scene-editor module's set-up on the runner's state, as the
// player's module set-ups do, and gives tests luarun.studio: setupGrowth is how much the set-up
// left on the stack.
#include "tests/luarun/Fixtures.h"

#include "bindings/studio/StudioSetup.h"

namespace luarun {

void installStudioFixture(lua_State* L) {
    const int top = lua_gettop(L);
    lua_tavik_studio_setup(L);
    const int growth = lua_gettop(L) - top;
    lua_settop(L, top);

    lua_getglobal(L, "luarun");  // [-1] luarun
    lua_newtable(L);             // [-1] luarun.studio
    lua_pushinteger(L, growth);
    lua_setfield(L, -2, "setupGrowth");
    lua_setfield(L, -2, "studio");
    lua_pop(L, 1);
}

void closeStudioFixture() {}

} // namespace luarun
