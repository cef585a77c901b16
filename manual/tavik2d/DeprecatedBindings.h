// The deprecated interface of older scripts: its registrations and the tolua.cast replacement.
#pragma once

#include <lua.hpp>

// The globals TVPoint, TVRect, TVSize, TVArray and TVString, the classes tv.LabelBMFont and
// tv.LabelTTF, and kmGLPushMatrix, kmGLTranslatef, kmGLPopMatrix, kmGLLoadMatrix; 0 (at once for a
// null state). Runs with the globals on top of the stack.
int lua_tavik_deprecated_register(lua_State* L);

// The older class extensions and the tolua.cast replacement; 0 (at once for a null state). Runs
// right after lua_tavik_deprecated_register.
int lua_tavik_deprecated_manual_register(lua_State* L);

// One per class; called by lua_tavik_deprecated_register only. Each returns 1.
int lua_tavik_TVPoint_register(lua_State* L);
int lua_tavik_TVRect_register(lua_State* L);
int lua_tavik_TVSize_register(lua_State* L);
int lua_tavik_TVArray_register(lua_State* L);
int lua_tavik_TVString_register(lua_State* L);
int lua_tavik_LabelBMFont_register(lua_State* L);
int lua_tavik_LabelTTF_register(lua_State* L);

// Stores tolua_table_cast_deprecated as tolua.cast when the global tolua table exists.
void lua_tavik_tolua_deprecated_extend(lua_State* L);

// tolua.cast(object, typeName) that also takes the class names of the older interface: a bare
// class name ("Sprite") through luaTypeByClassName, a "TV" name with the prefix dropped.
int tolua_table_cast_deprecated(lua_State* L);
