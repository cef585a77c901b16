// The entry table of the hand-written drawing, shader-program, blend-function and texture bindings.
#include "manual/tavik2d/ManualRegistration.h"

#include "manual/tavik2d/DrawingBindings.h"

namespace tavik2d::manual {

const ClassEntry* drawingEntries() {
    static const ClassEntry entries[] = {
        {"tv.DrawNode", "drawPolygon", lua_tavik_DrawNode_drawPolygon},
        {"tv.DrawNode", "drawSolidPoly", lua_tavik_DrawNode_drawSolidPoly},
        {"tv.DrawNode", "drawPoly", lua_tavik_DrawNode_drawPoly},
        {"tv.DrawNode", "drawCardinalSpline", lua_tavik_DrawNode_drawCardinalSpline},
        {"tv.DrawNode", "drawCatmullRom", lua_tavik_DrawNode_drawCatmullRom},
        {"tv.DrawNode", "drawPoints", lua_tavik_DrawNode_drawPoints},
        {"tv.DrawNode", "setBlendFunc", lua_tavik_DrawNode_setBlendFunc_manual},
        {"tv.Sprite", "setBlendFunc", lua_tavik_Sprite_setBlendFunc_manual},
        {"tv.LayerColor", "setBlendFunc", lua_tavik_LayerColor_setBlendFunc_manual},
        {"tv.ParticleSystem", "setBlendFunc", lua_tavik_ParticleSystem_setBlendFunc_manual},
        {"tv.GLProgram", "create", lua_tavik_GLProgram_create},
        {"tv.GLProgram", "getProgram", lua_tavik_GLProgram_getProgram},
        {"tv.GLProgram", "setUniformLocationF32", lua_tavik_GLProgram_setUniformLocationF32},
        {"tv.GLProgram", "getUniform", lua_tavik_GLProgram_getUniform},
        {"tv.GLProgram", "setUniformLocationWithMatrix2fv", lua_tavik_GLProgram_setUniformLocationWithMatrix2fv},
        {"tv.GLProgram", "setUniformLocationWithMatrix3fv", lua_tavik_GLProgram_setUniformLocationWithMatrix3fv},
        {"tv.GLProgram", "setUniformLocationWithMatrix4fv", lua_tavik_GLProgram_setUniformLocationWithMatrix4fv},
        {"tv.GLProgram", "setUniformLocationWith2iv", lua_tavik_GLProgram_setUniformLocationWith2iv},
        {"tv.GLProgram", "setUniformLocationWith3iv", lua_tavik_GLProgram_setUniformLocationWith3iv},
        {"tv.GLProgram", "setUniformLocationWith4iv", lua_tavik_GLProgram_setUniformLocationWith4iv},
        {"tv.GLProgram", "getVertexAttrib", lua_tavik_GLProgram_getVertexAttrib},
        {"tv.Texture2D", "setTexParameters", lua_tavik_Texture2D_setTexParameters},
        {"tv.SpriteBatchNode", "getDescendants", lua_tavik_SpriteBatchNode_getDescendants},
        {"tv.SpriteBatchNode", "setBlendFunc", lua_tavik_SpriteBatchNode_setBlendFunc_manual},
        {"tv.MotionStreak", "setBlendFunc", lua_tavik_MotionStreak_setBlendFunc_manual},
        {"tv.AtlasNode", "setBlendFunc", lua_tavik_AtlasNode_setBlendFunc_manual},
        {"tv.ParticleBatchNode", "setBlendFunc", lua_tavik_ParticleBatchNode_setBlendFunc_manual},
        {"tv.GLProgramState", "setVertexAttribPointer", lua_tavik_GLProgramState_setVertexAttribPointer},
        {nullptr, nullptr, nullptr},
    };
    return entries;
}

} // namespace tavik2d::manual
