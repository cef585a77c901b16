// Hand-written bindings added to a class that a registration made earlier.
#pragma once

#include <lua.hpp>

#include <initializer_list>

namespace tavik2d {

// Raw-sets each function under its name into the class metatable that the registry holds under
// luaType, replacing a function of the same name; does nothing when the type is not registered.
// The list ends at the first entry without a name. Leaves the stack as it found it.
void extendClass(lua_State* L, const char* luaType, const luaL_Reg* functions);
void extendClass(lua_State* L, const char* luaType, std::initializer_list<luaL_Reg> functions);

} // namespace tavik2d
