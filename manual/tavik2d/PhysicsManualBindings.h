// lua_tavik_physics_manual_register: the hand-written 2D physics methods and constants.
#pragma once

struct lua_State;

// Adds the point-list, query, joint-list, scene and contact-handler methods to the physics
// class metatables that the generated registration made (skipping a class that is missing),
// the DEBUGDRAW_* numbers to tv.PhysicsWorld and PHYSICS_INFINITY to the table on top of the
// stack; returns 0. Also empties what scripts hold of a world, joint or solver record once the
// engine ends it.
int lua_tavik_physics_manual_register(lua_State* L);
