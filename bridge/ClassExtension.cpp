// Hand-written bindings added to a class that a registration made earlier.
#include "bridge/ClassExtension.h"

namespace tavik2d {

namespace {

template <typename Each>
void withClassMetatable(lua_State* L, const char* luaType, Each each) {
    if (!L || !luaType) return;
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);  // [-1] class metatable, or nil for a type not registered
    if (lua_istable(L, -1)) each();
    lua_pop(L, 1);
}

void setFunction(lua_State* L, const luaL_Reg& f) {
    // [-1] class metatable
    lua_pushstring(L, f.name);
    lua_pushcfunction(L, f.func);
    lua_rawset(L, -3);
}

} // namespace

void extendClass(lua_State* L, const char* luaType, const luaL_Reg* functions) {
    withClassMetatable(L, luaType, [&] {
        for (const luaL_Reg* f = functions; f && f->name; ++f) setFunction(L, *f);
    });
}

void extendClass(lua_State* L, const char* luaType, std::initializer_list<luaL_Reg> functions) {
    withClassMetatable(L, luaType, [&] {
        for (const luaL_Reg& f : functions) {
            if (!f.name) break;
            setFunction(L, f);
        }
    });
}

} // namespace tavik2d
