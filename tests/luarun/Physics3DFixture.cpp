// The "physics3d" fixture: runs the 3D physics module's set-up on the runner's state, as the
// player's module set-ups do, and gives tests luarun.physics3d: setup() runs the set-up again and
// returns its result and how much it left on the stack, handlers(object) lists the handler kinds
// kept under an object, children(shape) counts a compound shape's children, and setupGrowth is
// what the first set-up left on the stack.
#include "tests/luarun/Fixtures.h"

#include "bindings/3d/Module3D.h"
#include "bindings/physics3d/Physics3DManual.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/tolua/Tolua.h"
#include "engine/physics3d/Physics3DShape.h"

namespace luarun {

namespace {

using namespace tavik2d;

int setup(lua_State* L) {
    const int top = lua_gettop(L);
    const int result = lua_tavik_physics3d_setup(L);
    const int growth = lua_gettop(L) - top;
    lua_settop(L, top);
    lua_pushinteger(L, result);
    lua_pushinteger(L, growth);
    return 2;
}

int handlers(lua_State* L) {
    const auto* pairs = ScriptHandlerMgr::getInstance()->handlersOf(tolua_tousertype(L, 1, nullptr));
    lua_newtable(L);  // [-1] kinds
    int i = 1;
    if (pairs) {
        for (const auto& pair : *pairs) {
            lua_pushinteger(L, static_cast<lua_Integer>(pair.first));
            lua_rawseti(L, -2, i++);
        }
    }
    return 1;
}

int children(lua_State* L) {
    auto* shape = static_cast<Physics3DShape*>(tolua_tousertype(L, 1, nullptr));
    lua_pushinteger(L, shape ? static_cast<lua_Integer>(shape->getCompoundChildren().size()) : -1);
    return 1;
}

} // namespace

void installPhysics3DFixture(lua_State* L) {
    // The 3D module comes first, as in the player's list: its tv.Sprite3D is a base here.
    const int top = lua_gettop(L);
    lua_tavik_3d_setup(L);
    lua_settop(L, top);
    lua_tavik_physics3d_setup(L);
    const int growth = lua_gettop(L) - top;
    lua_settop(L, top);

    lua_getglobal(L, "luarun");  // [-1] luarun
    lua_newtable(L);             // [-1] luarun.physics3d
    lua_pushcfunction(L, setup);
    lua_setfield(L, -2, "setup");
    lua_pushcfunction(L, handlers);
    lua_setfield(L, -2, "handlers");
    lua_pushcfunction(L, children);
    lua_setfield(L, -2, "children");
    lua_pushinteger(L, growth);
    lua_setfield(L, -2, "setupGrowth");
    lua_setfield(L, -2, "physics3d");
    lua_pop(L, 1);
}

void closePhysics3DFixture() {}

} // namespace luarun
