// The scene-editor module's set-up and the five registrations it runs, in their order.
//
// The scene loader tv.TSLoader is a module of its own (Lua table tv, functions
// lua_tavik_tsloader_..., bindings/tsloader/). This module refers to its two registrations
// weakly, so the set-up runs with or without it: a missing one is skipped. The loader's library
// links itself into this one and declares both registrations, so whoever links this module takes
// them in.
//
// Both are called with the table that receives the modules (the globals) on top of the stack.
#pragma once

struct lua_State;

// The set-up of the application's list (fourth) and of the Lua runtime's copy: with the global
// "_G" on top, runs the five registrations below in order; does nothing else when "_G" is not a
// table. Leaves the stack as it found it and returns 1.
int lua_tavik_studio_setup(lua_State* L);

// 1. The 58 generated classes of tvs (bindings/studio/*.bind).
int lua_tavik_studio_register(lua_State* L);
// 2. tv.TSLoader and its generated methods (the scene loader's module). Returns 1.
int lua_tavik_tsloader_register(lua_State* L) __attribute__((weak));
// 3. The hand-written methods that take Lua functions (StudioManual.cpp). Returns 0.
int lua_tavik_studio_manual_register(lua_State* L);
// 4. createTimeline and createNode on tv.TSLoader (the scene loader's module). Returns 0.
int lua_tavik_tsloader_manual_register(lua_State* L) __attribute__((weak));
// 5. tvs.CustomGUIReader (CustomGUIReader.cpp). Returns 1.
int lua_tavik_studio_CustomGUIReader_register(lua_State* L);
