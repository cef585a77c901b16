// The navigation module's set-up and its hand-written registration.
#pragma once

struct lua_State;

// The module set-up the application's list runs (eleventh and last): with the globals table
// "_G", the generated classes, then the hand-written NavMeshAgent:move. Returns 1.
int lua_tavik_navmesh_setup(lua_State* L);

// Sets move into tv.NavMeshAgent when that class is registered. Returns 0.
int lua_tavik_navmesh_manual_register(lua_State* L);
