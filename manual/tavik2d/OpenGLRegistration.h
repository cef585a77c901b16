// Registration of tv.GLNode, tv.DrawPrimitives and the global gl table.
#pragma once

#include <lua.hpp>

// With the globals on top: tv.GLNode (create, setShaderProgram), tv.DrawPrimitives and gl.
// Runs after the core module (tv.GLNode derives from tv.Node). Returns 1.
int lua_tavik_opengl_register(lua_State* L);
// Adds registerScriptDrawHandler and unregisterScriptDrawHandler to tv.GLNode; nothing when
// tv.GLNode is not registered. Returns 1 (0 for a null state).
int lua_tavik_GLNode_extend(lua_State* L);

// The parts, each filling the table on top of the stack (a module or class metatable); the gl
// table's, lua_gl_register_functions, is generated from gl.functions (bindings/gl/GeneratedFunctions.h).
void lua_tavik_GLNode_register_class(lua_State* L);
void lua_tavik_DrawPrimitives_register_functions(lua_State* L);
