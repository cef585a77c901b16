// lua_tavik_opengl_register: tv.GLNode, tv.DrawPrimitives and the gl table, in their fixed order.
#include "manual/tavik2d/OpenGLRegistration.h"
#include "bridge/StackCheck.h"

#include "bridge/tolua/Tolua.h"
#include "manual/tavik2d/GLBindings.h"

namespace {

// The 128 names of gl in registration order.
const luaL_Reg glFunctions[] = {
    {"getSupportedExtensions", LUA_CHECKED(lua_gl_getSupportedExtensions)},
    {"activeTexture", LUA_CHECKED(lua_gl_activeTexture)},
    {"_attachShader", LUA_CHECKED(lua_gl_attachShader)},
    {"_bindAttribLocation", LUA_CHECKED(lua_gl_bindAttribLocation)},
    {"_bindBuffer", LUA_CHECKED(lua_gl_bindBuffer)},
    {"_bindFramebuffer", LUA_CHECKED(lua_gl_bindFramebuffer)},
    {"_bindRenderbuffer", LUA_CHECKED(lua_gl_bindRenderbuffer)},
    {"_bindTexture", LUA_CHECKED(lua_gl_bindTexture)},
    {"blendColor", LUA_CHECKED(lua_gl_blendColor)},
    {"blendEquation", LUA_CHECKED(lua_gl_blendEquation)},
    {"blendEquationSeparate", LUA_CHECKED(lua_gl_blendEquationSeparate)},
    {"blendFunc", LUA_CHECKED(lua_gl_blendFunc)},
    {"blendFuncSeparate", LUA_CHECKED(lua_gl_blendFuncSeparate)},
    {"bufferData", LUA_CHECKED(lua_gl_bufferData)},
    {"bufferSubData", LUA_CHECKED(lua_gl_bufferSubData)},
    {"checkFramebufferStatus", LUA_CHECKED(lua_gl_checkFramebufferStatus)},
    {"clear", LUA_CHECKED(lua_gl_clear)},
    {"clearColor", LUA_CHECKED(lua_gl_clearColor)},
    {"clearDepthf", LUA_CHECKED(lua_gl_clearDepthf)},
    {"clearStencil", LUA_CHECKED(lua_gl_clearStencil)},
    {"colorMask", LUA_CHECKED(lua_gl_colorMask)},
    {"_compileShader", LUA_CHECKED(lua_gl_compileShader)},
    {"compressedTexImage2D", LUA_CHECKED(lua_gl_compressedTexImage2D)},
    {"compressedTexSubImage2D", LUA_CHECKED(lua_gl_compressedTexSubImage2D)},
    {"copyTexImage2D", LUA_CHECKED(lua_gl_copyTexImage2D)},
    {"copyTexSubImage2D", LUA_CHECKED(lua_gl_copyTexSubImage2D)},
    {"_createProgram", LUA_CHECKED(lua_gl_createProgram)},
    {"_createShader", LUA_CHECKED(lua_gl_createShader)},
    {"cullFace", LUA_CHECKED(lua_gl_cullFace)},
    {"_deleteBuffer", LUA_CHECKED(lua_gl_deleteBuffer)},
    {"_deleteFramebuffer", LUA_CHECKED(lua_gl_deleteFramebuffer)},
    {"_deleteProgram", LUA_CHECKED(lua_gl_deleteProgram)},
    {"_deleteRenderbuffer", LUA_CHECKED(lua_gl_deleteRenderbuffer)},
    {"_deleteShader", LUA_CHECKED(lua_gl_deleteShader)},
    {"_deleteTexture", LUA_CHECKED(lua_gl_deleteTexture)},
    {"depthFunc", LUA_CHECKED(lua_gl_depthFunc)},
    {"depthMask", LUA_CHECKED(lua_gl_depthMask)},
    {"depthRangef", LUA_CHECKED(lua_gl_depthRangef)},
    {"detachShader", LUA_CHECKED(lua_gl_detachShader)},
    {"disable", LUA_CHECKED(lua_gl_disable)},
    {"disableVertexAttribArray", LUA_CHECKED(lua_gl_disableVertexAttribArray)},
    {"drawArrays", LUA_CHECKED(lua_gl_drawArrays)},
    {"drawElements", LUA_CHECKED(lua_gl_drawElements)},
    {"enable", LUA_CHECKED(lua_gl_enable)},
    {"enableVertexAttribArray", LUA_CHECKED(lua_gl_enableVertexAttribArray)},
    {"finish", LUA_CHECKED(lua_gl_finish)},
    {"flush", LUA_CHECKED(lua_gl_flush)},
    {"framebufferRenderbuffer", LUA_CHECKED(lua_gl_framebufferRenderbuffer)},
    {"framebufferTexture2D", LUA_CHECKED(lua_gl_framebufferTexture2D)},
    {"frontFace", LUA_CHECKED(lua_gl_frontFace)},
    {"_createBuffer", LUA_CHECKED(lua_gl_createBuffer)},
    {"_createFramebuffer", LUA_CHECKED(lua_gl_createFramebuffer)},
    {"_createRenderbuffer", LUA_CHECKED(lua_gl_createRenderbuffer)},
    {"_createTexture", LUA_CHECKED(lua_gl_createTexture)},
    {"generateMipmap", LUA_CHECKED(lua_gl_generateMipmap)},
    {"_getActiveAttrib", LUA_CHECKED(lua_gl_getActiveAttrib)},
    {"_getActiveUniform", LUA_CHECKED(lua_gl_getActiveUniform)},
    {"_getAttachedShaders", LUA_CHECKED(lua_gl_getAttachedShaders)},
    {"_getAttribLocation", LUA_CHECKED(lua_gl_getAttribLocation)},
    {"getError", LUA_CHECKED(lua_gl_getError)},
    {"_getProgramInfoLog", LUA_CHECKED(lua_gl_getProgramInfoLog)},
    {"_getProgramParameter", LUA_CHECKED(lua_gl_getProgramParameter)},
    {"_getShaderInfoLog", LUA_CHECKED(lua_gl_getShaderInfoLog)},
    {"_getShaderSource", LUA_CHECKED(lua_gl_getShaderSource)},
    {"_getShaderParameter", LUA_CHECKED(lua_gl_getShaderParameter)},
    {"getTexParameter", LUA_CHECKED(lua_gl_getTexParameter)},
    {"_getUniformLocation", LUA_CHECKED(lua_gl_getUniformLocation)},
    {"_getUniform", LUA_CHECKED(lua_gl_getUniform)},
    {"hint", LUA_CHECKED(lua_gl_hint)},
    {"isBuffer", LUA_CHECKED(lua_gl_isBuffer)},
    {"isEnabled", LUA_CHECKED(lua_gl_isEnabled)},
    {"isFramebuffer", LUA_CHECKED(lua_gl_isFramebuffer)},
    {"isProgram", LUA_CHECKED(lua_gl_isProgram)},
    {"isRenderbuffer", LUA_CHECKED(lua_gl_isRenderbuffer)},
    {"isShader", LUA_CHECKED(lua_gl_isShader)},
    {"isTexture", LUA_CHECKED(lua_gl_isTexture)},
    {"lineWidth", LUA_CHECKED(lua_gl_lineWidth)},
    {"_linkProgram", LUA_CHECKED(lua_gl_linkProgram)},
    {"pixelStorei", LUA_CHECKED(lua_gl_pixelStorei)},
    {"polygonOffset", LUA_CHECKED(lua_gl_polygonOffset)},
    {"readPixels", LUA_CHECKED(lua_gl_readPixels)},
    {"releaseShaderCompiler", LUA_CHECKED(lua_gl_releaseShaderCompiler)},
    {"renderbufferStorage", LUA_CHECKED(lua_gl_renderbufferStorage)},
    {"sampleCoverage", LUA_CHECKED(lua_gl_sampleCoverage)},
    {"scissor", LUA_CHECKED(lua_gl_scissor)},
    {"_shaderSource", LUA_CHECKED(lua_gl_shaderSource)},
    {"stencilFunc", LUA_CHECKED(lua_gl_stencilFunc)},
    {"stencilFuncSeparate", LUA_CHECKED(lua_gl_stencilFuncSeparate)},
    {"stencilMask", LUA_CHECKED(lua_gl_stencilMask)},
    {"stencilMaskSeparate", LUA_CHECKED(lua_gl_stencilMaskSeparate)},
    {"stencilOp", LUA_CHECKED(lua_gl_stencilOp)},
    {"stencilOpSeparate", LUA_CHECKED(lua_gl_stencilOpSeparate)},
    {"_texImage2D", LUA_CHECKED(lua_gl_texImage2D)},
    {"texParameterf", LUA_CHECKED(lua_gl_texParameterf)},
    {"texParameteri", LUA_CHECKED(lua_gl_texParameteri)},
    {"_texSubImage2D", LUA_CHECKED(lua_gl_texSubImage2D)},
    {"uniform1f", LUA_CHECKED(lua_gl_uniform1f)},
    {"uniform1fv", LUA_CHECKED(lua_gl_uniform1fv)},
    {"uniform1i", LUA_CHECKED(lua_gl_uniform1i)},
    {"uniform1iv", LUA_CHECKED(lua_gl_uniform1iv)},
    {"uniform2f", LUA_CHECKED(lua_gl_uniform2f)},
    {"uniform2fv", LUA_CHECKED(lua_gl_uniform2fv)},
    {"uniform2i", LUA_CHECKED(lua_gl_uniform2i)},
    {"uniform2iv", LUA_CHECKED(lua_gl_uniform2iv)},
    {"uniform3f", LUA_CHECKED(lua_gl_uniform3f)},
    {"uniform3fv", LUA_CHECKED(lua_gl_uniform3fv)},
    {"uniform3i", LUA_CHECKED(lua_gl_uniform3i)},
    {"uniform3iv", LUA_CHECKED(lua_gl_uniform3iv)},
    {"uniform4f", LUA_CHECKED(lua_gl_uniform4f)},
    {"uniform4fv", LUA_CHECKED(lua_gl_uniform4fv)},
    {"uniform4i", LUA_CHECKED(lua_gl_uniform4i)},
    {"uniform4iv", LUA_CHECKED(lua_gl_uniform4iv)},
    {"uniformMatrix2fv", LUA_CHECKED(lua_gl_uniformMatrix2fv)},
    {"uniformMatrix3fv", LUA_CHECKED(lua_gl_uniformMatrix3fv)},
    {"uniformMatrix4fv", LUA_CHECKED(lua_gl_uniformMatrix4fv)},
    {"_useProgram", LUA_CHECKED(lua_gl_useProgram)},
    {"_validateProgram", LUA_CHECKED(lua_gl_validateProgram)},
    {"vertexAttrib1f", LUA_CHECKED(lua_gl_vertexAttrib1f)},
    {"vertexAttrib1fv", LUA_CHECKED(lua_gl_vertexAttrib1fv)},
    {"vertexAttrib2f", LUA_CHECKED(lua_gl_vertexAttrib2f)},
    {"vertexAttrib2fv", LUA_CHECKED(lua_gl_vertexAttrib2fv)},
    {"vertexAttrib3f", LUA_CHECKED(lua_gl_vertexAttrib3f)},
    {"vertexAttrib3fv", LUA_CHECKED(lua_gl_vertexAttrib3fv)},
    {"vertexAttrib4f", LUA_CHECKED(lua_gl_vertexAttrib4f)},
    {"vertexAttrib4fv", LUA_CHECKED(lua_gl_vertexAttrib4fv)},
    {"vertexAttribPointer", LUA_CHECKED(lua_gl_vertexAttribPointer)},
    {"viewport", LUA_CHECKED(lua_gl_viewport)},
    {"glEnableVertexAttribs", LUA_CHECKED(lua_gl_glEnableVertexAttribs)},
    {nullptr, nullptr},
};

} // namespace

void lua_gl_register_functions(lua_State* L) {
    for (const luaL_Reg* entry = glFunctions; entry->name; ++entry)
        tolua_function(L, entry->name, entry->func);
}

int lua_tavik_opengl_register(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "tv.GLNode");
    tolua_module(L, "tv", 0);
    tolua_beginmodule(L, "tv");               // [-1] tv
    lua_tavik_GLNode_register_class(L);
    tolua_module(L, "DrawPrimitives", 0);
    tolua_beginmodule(L, "DrawPrimitives");   // [-1] tv.DrawPrimitives, [-2] tv
    lua_tavik_DrawPrimitives_register_functions(L);
    tolua_endmodule(L);
    tolua_endmodule(L);                       // back to the globals
    tolua_module(L, "gl", 0);
    tolua_beginmodule(L, "gl");               // [-1] gl
    lua_gl_register_functions(L);
    tolua_endmodule(L);
    return 1;
}
