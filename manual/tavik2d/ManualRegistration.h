// The hand-written methods of the core classes. Each is named once, by a hand= row in the table of
// its class (bindings/core/*.bind); tools/bindgen declares them in namespace tavik2d::manual and
// writes lua_tavik_manual_register, which stores them, class by class and row by row in the
// tables' order, into the class metatables the core registration made.
#pragma once

#include <lua.hpp>

// Stores every hand-written row into its class metatable when the registry holds one (a class
// this state does not know is skipped); leaves the stack as it was. 0, at once for a null state.
// Runs after the core module registration.
int lua_tavik_manual_register(lua_State* L);
