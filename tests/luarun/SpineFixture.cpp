// The "spine" fixture: runs the skeletal animation module's set-up on the runner's state, as the
// player's module set-ups do, and gives tests luarun.spine:
//   blend(node) -> src, dst   the node's blend function
//   handler(node, kind)       the handler id the registry keeps for the node under a kind, or 0
//   scale(node)               the scale the node was made with
//   setupGrowth               how much the set-up left on the stack
#include "tests/luarun/Fixtures.h"

#include "bindings/spine/SpineModule.h"
#include "bridge/ScriptHandlerMgr.h"
#include "bridge/tolua/Tolua.h"

namespace luarun {

namespace {

spine::SkeletonAnimation* nodeAt(lua_State* L) {
    auto* node = dynamic_cast<spine::SkeletonAnimation*>(static_cast<tavik2d::Ref*>(tolua_tousertype(L, 1, nullptr)));
    if (!node) luaL_error(L, "luarun.spine: an animation node expected");
    return node;
}

int blend(lua_State* L) {
    const tavik2d::BlendFunc& f = nodeAt(L)->getBlendFunc();
    lua_pushinteger(L, f.src);
    lua_pushinteger(L, f.dst);
    return 2;
}

int handler(lua_State* L) {
    const auto kind = static_cast<tavik2d::ScriptHandlerKind>(luaL_checkinteger(L, 2));
    lua_pushinteger(L, tavik2d::ScriptHandlerMgr::getInstance()->findScriptHandler(static_cast<void*>(nodeAt(L)), kind));
    return 1;
}

int scale(lua_State* L) {
    lua_pushnumber(L, nodeAt(L)->getSkeletonScale());
    return 1;
}

} // namespace

void installSpineFixture(lua_State* L) {
    const int top = lua_gettop(L);
    lua_tavik_spine_setup(L);
    const int growth = lua_gettop(L) - top;
    lua_settop(L, top);

    lua_getglobal(L, "luarun");  // [-1] luarun
    static const luaL_Reg functions[] = {
        {"blend", blend}, {"handler", handler}, {"scale", scale}, {nullptr, nullptr},
    };
    lua_newtable(L);             // [-1] luarun.spine
    for (const luaL_Reg* f = functions; f->name; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    lua_pushinteger(L, growth);
    lua_setfield(L, -2, "setupGrowth");
    lua_setfield(L, -2, "spine");
    lua_pop(L, 1);
}

void closeSpineFixture() {}

} // namespace luarun
