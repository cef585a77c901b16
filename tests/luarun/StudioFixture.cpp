// The "studio" fixture: runs the scene-editor module's set-up on the runner's state, as the
// player's module set-ups do, and gives tests luarun.studio: step(n) runs n frames of the
// director (animations and timelines report their events as they play through them),
// uiFile(path, text) writes a UI file, and setupGrowth is how much the set-up left on the stack.
#include "tests/luarun/Fixtures.h"

#include "bindings/studio/StudioSetup.h"
#include "engine/app/Director.h"

#include <fstream>

namespace luarun {

namespace {

int step(lua_State* L) {
    const lua_Integer frames = luaL_optinteger(L, 1, 1);
    stepFrames(L, frames, 1.f / 60);
    return 0;
}

int uiFile(lua_State* L) {
    std::ofstream(luaL_checkstring(L, 1), std::ios::binary) << luaL_checkstring(L, 2);
    return 0;
}

} // namespace

void installStudioFixture(lua_State* L) {
    const int top = lua_gettop(L);
    lua_tavik_studio_setup(L);
    const int growth = lua_gettop(L) - top;
    lua_settop(L, top);

    lua_getglobal(L, "luarun");  // [-1] luarun
    lua_newtable(L);             // [-1] luarun.studio
    lua_pushinteger(L, growth);
    lua_setfield(L, -2, "setupGrowth");
    const luaL_Reg helpers[] = {{"step", step}, {"uiFile", uiFile}};
    for (const luaL_Reg& helper : helpers) {
        lua_pushcfunction(L, helper.func);
        lua_setfield(L, -2, helper.name);
    }
    lua_setfield(L, -2, "studio");
    lua_pop(L, 1);
}

void closeStudioFixture() {}

} // namespace luarun
