// The "physics" fixture: luarun.frames(n, dt) runs n director frames of dt seconds (1/60 by
// default), the frames the player's main loop runs, and luarun.registerPhysics(t) runs both
// physics registrations with the table t on top and returns their results and how much the stack
// grew. Scenes, bodies and listeners are the script's own, made through the bindings.
#include "tests/luarun/Fixtures.h"

#include "bindings/physics/GeneratedBindings.h"
#include "engine/app/Director.h"
#include "manual/tavik2d/PhysicsManualBindings.h"

namespace luarun {

namespace {

using namespace tavik2d;

int frames(lua_State* L) {
    const int count = static_cast<int>(luaL_checkinteger(L, 1));
    stepFrames(L, count, static_cast<float>(luaL_optnumber(L, 2, 1.0 / 60)));
    return 0;
}

int registerPhysics(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);  // [-1] the table that receives tv and the constant
    const int top = lua_gettop(L);
    const int generated = lua_tavik_physics_register(L);
    const int manual = lua_tavik_physics_manual_register(L);
    const int grown = lua_gettop(L) - top;
    lua_pushinteger(L, generated);
    lua_pushinteger(L, manual);
    lua_pushinteger(L, grown);
    return 3;
}

} // namespace

void installPhysicsFixture(lua_State* L) {
    lua_getglobal(L, "luarun");  // [-1] luarun
    lua_pushcfunction(L, frames);
    lua_setfield(L, -2, "frames");
    lua_pushcfunction(L, registerPhysics);
    lua_setfield(L, -2, "registerPhysics");
    lua_pop(L, 1);
}

void closePhysicsFixture() {
    // The scenes end with the director, before the script engine and its state go.
}

} // namespace luarun
