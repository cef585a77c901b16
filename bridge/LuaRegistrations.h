// The Lua registrations that every new Lua state runs, in their fixed order.
//
// The list is fixed; its functions live in the binding modules, which are built after the
// bridge and link against it. Each entry is a weak reference, so a state can be built before a
// module exists: a missing entry is skipped. A module that defines one of these functions adds
// one line to its CMakeLists.txt so the linker takes the definition in whenever the module is
// linked (a weak reference alone does not pull a member out of a static library):
//
//     sim_lua_registration(<module target> lua_tavik_register)
#pragma once

struct lua_State;

// One declaration per entry, in the order the state runs them.
int lua_tavik_register(lua_State* L) __attribute__((weak));
int lua_tavik_opengl_register(lua_State* L) __attribute__((weak));
int lua_tavik_manual_register(lua_State* L) __attribute__((weak));
int lua_tavik_utils_register(lua_State* L) __attribute__((weak));
int lua_tavik_math_register(lua_State* L) __attribute__((weak));
int lua_tavik_experimental_register(lua_State* L) __attribute__((weak));
int lua_tavik_experimental_manual_register(lua_State* L) __attribute__((weak));
int lua_tavik_GLNode_extend(lua_State* L) __attribute__((weak));
int lua_tavik_physics_register(lua_State* L) __attribute__((weak));
int lua_tavik_physics_manual_register(lua_State* L) __attribute__((weak));
int lua_tavik_deprecated_register(lua_State* L) __attribute__((weak));
int lua_tavik_deprecated_manual_register(lua_State* L) __attribute__((weak));
int lua_tavik_ScriptHandlerMgr_register(lua_State* L) __attribute__((weak));

namespace tavik2d {

struct LuaRegistration {
    const char* name;
    int (*function)(lua_State*);  // null while its module is not linked in
};

// The thirteen registrations, in order, ending with a null pair.
const LuaRegistration* luaRegistrations();

// Runs every present registration on the state, in order; their results are ignored. The
// caller leaves the table that the modules are created in (the globals) on top of the stack.
void runLuaRegistrations(lua_State* L);

} // namespace tavik2d
