// The entry table of the hand-written drawing, shader-program, blend-function and texture bindings.
#include "manual/tavik2d/ManualRegistration.h"
#include "bridge/StackCheck.h"

#include "manual/tavik2d/DrawingBindings.h"

namespace tavik2d::manual {

// Supplies the list that ties hand-written bindings to their Lua classes. Each row gives a class
// name, the method name scripts use and the C function to run, wrapped in LUA_CHECKED. The
// setBlendFunc rows point to the _manual entries, which handle two numbers themselves and pass
// other calls on to the generated binding, so both forms stay reachable through one name. The
// function only returns the table; registering the rows is left to its caller.
const ClassEntry* drawingEntries() {
    // Being static, the array outlives the call: every call returns the same address, and the
    // caller must neither free nor change it. No length is returned, so a reader has to stop at
    // the row of three nulls, and new rows must go above that one. Class and method names are
    // plain strings that the compiler cannot check against the function beside them, so a slip
    // there still builds.
    static const ClassEntry entries[] = {
        {"tv.DrawNode", "drawPolygon", LUA_CHECKED(lua_tavik_DrawNode_drawPolygon)},
        {"tv.DrawNode", "drawSolidPoly", LUA_CHECKED(lua_tavik_DrawNode_drawSolidPoly)},
        {"tv.DrawNode", "drawPoly", LUA_CHECKED(lua_tavik_DrawNode_drawPoly)},
        {"tv.DrawNode", "drawCardinalSpline", LUA_CHECKED(lua_tavik_DrawNode_drawCardinalSpline)},
        {"tv.DrawNode", "drawCatmullRom", LUA_CHECKED(lua_tavik_DrawNode_drawCatmullRom)},
        {"tv.DrawNode", "drawPoints", LUA_CHECKED(lua_tavik_DrawNode_drawPoints)},
        {"tv.DrawNode", "setBlendFunc", LUA_CHECKED(lua_tavik_DrawNode_setBlendFunc_manual)},
        {"tv.Sprite", "setBlendFunc", LUA_CHECKED(lua_tavik_Sprite_setBlendFunc_manual)},
        {"tv.LayerColor", "setBlendFunc", LUA_CHECKED(lua_tavik_LayerColor_setBlendFunc_manual)},
        {"tv.ParticleSystem", "setBlendFunc", LUA_CHECKED(lua_tavik_ParticleSystem_setBlendFunc_manual)},
        {"tv.GLProgram", "create", LUA_CHECKED(lua_tavik_GLProgram_create)},
        {"tv.GLProgram", "getProgram", LUA_CHECKED(lua_tavik_GLProgram_getProgram)},
        {"tv.GLProgram", "setUniformLocationF32", LUA_CHECKED(lua_tavik_GLProgram_setUniformLocationF32)},
        {"tv.GLProgram", "getUniform", LUA_CHECKED(lua_tavik_GLProgram_getUniform)},
        {"tv.GLProgram", "setUniformLocationWithMatrix2fv", LUA_CHECKED(lua_tavik_GLProgram_setUniformLocationWithMatrix2fv)},
        {"tv.GLProgram", "setUniformLocationWithMatrix3fv", LUA_CHECKED(lua_tavik_GLProgram_setUniformLocationWithMatrix3fv)},
        {"tv.GLProgram", "setUniformLocationWithMatrix4fv", LUA_CHECKED(lua_tavik_GLProgram_setUniformLocationWithMatrix4fv)},
        {"tv.GLProgram", "setUniformLocationWith2iv", LUA_CHECKED(lua_tavik_GLProgram_setUniformLocationWith2iv)},
        {"tv.GLProgram", "setUniformLocationWith3iv", LUA_CHECKED(lua_tavik_GLProgram_setUniformLocationWith3iv)},
        {"tv.GLProgram", "setUniformLocationWith4iv", LUA_CHECKED(lua_tavik_GLProgram_setUniformLocationWith4iv)},
        {"tv.GLProgram", "getVertexAttrib", LUA_CHECKED(lua_tavik_GLProgram_getVertexAttrib)},
        {"tv.Texture2D", "setTexParameters", LUA_CHECKED(lua_tavik_Texture2D_setTexParameters)},
        {"tv.SpriteBatchNode", "getDescendants", LUA_CHECKED(lua_tavik_SpriteBatchNode_getDescendants)},
        {"tv.SpriteBatchNode", "setBlendFunc", LUA_CHECKED(lua_tavik_SpriteBatchNode_setBlendFunc_manual)},
        {"tv.MotionStreak", "setBlendFunc", LUA_CHECKED(lua_tavik_MotionStreak_setBlendFunc_manual)},
        {"tv.AtlasNode", "setBlendFunc", LUA_CHECKED(lua_tavik_AtlasNode_setBlendFunc_manual)},
        {"tv.ParticleBatchNode", "setBlendFunc", LUA_CHECKED(lua_tavik_ParticleBatchNode_setBlendFunc_manual)},
        {"tv.GLProgramState", "setVertexAttribPointer", LUA_CHECKED(lua_tavik_GLProgramState_setVertexAttribPointer)},
        {nullptr, nullptr, nullptr},
    };
    return entries;
}

} // namespace tavik2d::manual
