// The "experimental" fixture: the experimental tile maps are registered by the state itself, so
// this only gives tests luarun.experimental:
//   typeByClassName(short name) -> the Lua type the type-name map holds for it, or nil
//   registerAgain() -> the stack growth of running both registrations once more on the globals
#include "tests/luarun/Fixtures.h"

#include "bindings/experimental/ExperimentalManual.h"
#include "bindings/experimental/GeneratedBindings.h"
#include "bridge/conversions/TypeNames.h"

namespace luarun {

namespace {

int typeByClassName(lua_State* L) {
    auto it = luaTypeByClassName.find(luaL_checkstring(L, 1));
    if (it == luaTypeByClassName.end()) return 0;
    lua_pushstring(L, it->second.c_str());
    return 1;
}

int registerAgain(lua_State* L) {
    const int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);  // [-1] the globals, where tvexp lives
    lua_tavik_experimental_register(L);
    lua_tavik_experimental_manual_register(L);
    const int growth = lua_gettop(L) - top - 1;
    lua_settop(L, top);
    lua_pushinteger(L, growth);
    return 1;
}

} // namespace

void installExperimentalFixture(lua_State* L) {
    lua_getglobal(L, "luarun");  // [-1] luarun
    lua_newtable(L);             // [-1] luarun.experimental
    lua_pushcfunction(L, typeByClassName);
    lua_setfield(L, -2, "typeByClassName");
    lua_pushcfunction(L, registerAgain);
    lua_setfield(L, -2, "registerAgain");
    lua_setfield(L, -2, "experimental");
    lua_pop(L, 1);
}

void closeExperimentalFixture() {}

} // namespace luarun
