// The module set-ups that bind the add-on modules into the player's Lua state, in their fixed
// order, after the state's own registrations and before any game script.
//
// This is the one list of them. Each entry is a weak reference, so the player builds and runs
// before a module exists: a missing set-up is skipped. A module that defines one of these
// functions adds one line to its CMakeLists.txt so that every program linking the module takes
// the definition in (a weak reference alone does not pull a member out of a static library):
//
//     sim_lua_registration(<module target> lua_tavik_ui_setup)
//
// The simulator links every bindings_* library there is (shell/CMakeLists.txt).
#pragma once

#include <initializer_list>

struct lua_State;

int lua_tavik_taviksonara_setup(lua_State* L) __attribute__((weak));
int lua_tavik_network_setup(lua_State* L) __attribute__((weak));
int lua_tavik_tavikbuilder_setup(lua_State* L) __attribute__((weak));
int lua_tavik_studio_setup(lua_State* L) __attribute__((weak));
int lua_tavik_ui_setup(lua_State* L) __attribute__((weak));
int lua_tavik_extension_setup(lua_State* L) __attribute__((weak));
int lua_tavik_spine_setup(lua_State* L) __attribute__((weak));
int lua_tavik_3d_setup(lua_State* L) __attribute__((weak));
int lua_tavik_audioengine_setup(lua_State* L) __attribute__((weak));
int lua_tavik_physics3d_setup(lua_State* L) __attribute__((weak));
int lua_tavik_navmesh_setup(lua_State* L) __attribute__((weak));

struct ScriptModuleSetUp {
    const char* name;
    int (*function)(lua_State*);  // null while its module is not linked in
};

// The eleven set-ups in order, ending with a null pair.
const ScriptModuleSetUp* scriptModuleSetUps();

// Runs every present set-up on the state, in order (their results are ignored, the stack is left
// as found); returns 1. The launch hook runs it, and the Lua runtime again on every start.
int setUpScriptModules(lua_State* L);

// The common body of a module's set-up: with the globals table on top as the module's parent, runs
// each registration in order (generated classes first, then the hand-written parts); a null one
// (a weak reference to a library not linked in) is skipped, and nothing runs when the globals
// table is missing. The stack is left as found; returns 1.
int setUpModule(lua_State* L, std::initializer_list<int (*)(lua_State*)> registrations);
