// The hand-written drawing, shader-program, blend-function and texture bindings; the hand= rows of
// their classes' tables name them for the core registration.
#pragma once

#include "bridge/conversions/ScalarConversions.h"
#include "engine/base/Color.h"
#include "manual/tavik2d/ManualSupport.h"

#include <lua.hpp>

#include <string>

namespace tavik2d::manual {

// setBlendFunc(src, dst), shared by the classes that carry a blend function: two numbers that
// fail to convert return nothing and raise nothing, and the form returns no result either way
// (the table form, which each class's generated binding serves, returns self).
template <class T>
int lua_tavik_setBlendFunc(lua_State* L, const char* luaType, const char* binding) {
    if (!L || !luaType || !*luaType) return 0;
    T* object = self<T>(L, luaType, binding);
    const std::string name = std::string(luaType) + ":setBlendFunc";
    int src = 0;
    int dst = 0;
    if (!lua_read_int32(L, 2, &src, name.c_str()) || !lua_read_int32(L, 3, &dst, name.c_str())) return 0;
    object->setBlendFunc(BlendFunc{static_cast<unsigned int>(src), static_cast<unsigned int>(dst)});
    return 0;
}

// The entry of a class: two arguments take the form above, any other count goes to the class's
// generated binding unchanged.
template <class T>
int dispatchBlendFunc(lua_State* L, const char* luaType, const char* binding, lua_CFunction generated) {
    if (argumentCount(L) == 2) return lua_tavik_setBlendFunc<T>(L, luaType, binding);
    return generated(L);
}

// setBlendFunc of each class: (src, dst) as two numbers here, every other call handed to the
// class's generated binding (the {src, dst} table form).
int lua_tavik_DrawNode_setBlendFunc_manual(lua_State* L);
int lua_tavik_LayerColor_setBlendFunc_manual(lua_State* L);
int lua_tavik_MotionStreak_setBlendFunc_manual(lua_State* L);
int lua_tavik_ParticleSystem_setBlendFunc_manual(lua_State* L);
int lua_tavik_ParticleBatchNode_setBlendFunc_manual(lua_State* L);
int lua_tavik_Sprite_setBlendFunc_manual(lua_State* L);
int lua_tavik_SpriteBatchNode_setBlendFunc_manual(lua_State* L);
int lua_tavik_AtlasNode_setBlendFunc_manual(lua_State* L);

int lua_tavik_DrawNode_drawPolygon(lua_State* L);
int lua_tavik_DrawNode_drawSolidPoly(lua_State* L);
int lua_tavik_DrawNode_drawPoly(lua_State* L);
int lua_tavik_DrawNode_drawPoints(lua_State* L);
int lua_tavik_DrawNode_drawCardinalSpline(lua_State* L);
int lua_tavik_DrawNode_drawCatmullRom(lua_State* L);

int lua_tavik_GLProgram_create(lua_State* L);
int lua_tavik_GLProgram_getProgram(lua_State* L);
int lua_tavik_GLProgram_setUniformLocationF32(lua_State* L);
int lua_tavik_GLProgram_getUniform(lua_State* L);
int lua_tavik_GLProgram_setUniformLocationWithMatrix2fv(lua_State* L);
int lua_tavik_GLProgram_setUniformLocationWithMatrix3fv(lua_State* L);
int lua_tavik_GLProgram_setUniformLocationWithMatrix4fv(lua_State* L);
int lua_tavik_GLProgram_setUniformLocationWith2iv(lua_State* L);
int lua_tavik_GLProgram_setUniformLocationWith3iv(lua_State* L);
int lua_tavik_GLProgram_setUniformLocationWith4iv(lua_State* L);
int lua_tavik_GLProgram_getVertexAttrib(lua_State* L);
int lua_tavik_GLProgramState_setVertexAttribPointer(lua_State* L);
int lua_tavik_Texture2D_setTexParameters(lua_State* L);
int lua_tavik_SpriteBatchNode_getDescendants(lua_State* L);

} // namespace tavik2d::manual
