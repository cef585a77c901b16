// lua_tavik_opengl_register: tv.GLNode, tv.DrawPrimitives and the gl table, in their fixed order.
#include "manual/tavik2d/OpenGLRegistration.h"

#include "bridge/tolua/Tolua.h"
#include "manual/tavik2d/GLBindings.h"

namespace {

// The 128 names of gl in registration order.
const luaL_Reg glFunctions[] = {
    {"getSupportedExtensions", lua_gl_getSupportedExtensions},
    {"activeTexture", lua_gl_activeTexture},
    {"_attachShader", lua_gl_attachShader},
    {"_bindAttribLocation", lua_gl_bindAttribLocation},
    {"_bindBuffer", lua_gl_bindBuffer},
    {"_bindFramebuffer", lua_gl_bindFramebuffer},
    {"_bindRenderbuffer", lua_gl_bindRenderbuffer},
    {"_bindTexture", lua_gl_bindTexture},
    {"blendColor", lua_gl_blendColor},
    {"blendEquation", lua_gl_blendEquation},
    {"blendEquationSeparate", lua_gl_blendEquationSeparate},
    {"blendFunc", lua_gl_blendFunc},
    {"blendFuncSeparate", lua_gl_blendFuncSeparate},
    {"bufferData", lua_gl_bufferData},
    {"bufferSubData", lua_gl_bufferSubData},
    {"checkFramebufferStatus", lua_gl_checkFramebufferStatus},
    {"clear", lua_gl_clear},
    {"clearColor", lua_gl_clearColor},
    {"clearDepthf", lua_gl_clearDepthf},
    {"clearStencil", lua_gl_clearStencil},
    {"colorMask", lua_gl_colorMask},
    {"_compileShader", lua_gl_compileShader},
    {"compressedTexImage2D", lua_gl_compressedTexImage2D},
    {"compressedTexSubImage2D", lua_gl_compressedTexSubImage2D},
    {"copyTexImage2D", lua_gl_copyTexImage2D},
    {"copyTexSubImage2D", lua_gl_copyTexSubImage2D},
    {"_createProgram", lua_gl_createProgram},
    {"_createShader", lua_gl_createShader},
    {"cullFace", lua_gl_cullFace},
    {"_deleteBuffer", lua_gl_deleteBuffer},
    {"_deleteFramebuffer", lua_gl_deleteFramebuffer},
    {"_deleteProgram", lua_gl_deleteProgram},
    {"_deleteRenderbuffer", lua_gl_deleteRenderbuffer},
    {"_deleteShader", lua_gl_deleteShader},
    {"_deleteTexture", lua_gl_deleteTexture},
    {"depthFunc", lua_gl_depthFunc},
    {"depthMask", lua_gl_depthMask},
    {"depthRangef", lua_gl_depthRangef},
    {"detachShader", lua_gl_detachShader},
    {"disable", lua_gl_disable},
    {"disableVertexAttribArray", lua_gl_disableVertexAttribArray},
    {"drawArrays", lua_gl_drawArrays},
    {"drawElements", lua_gl_drawElements},
    {"enable", lua_gl_enable},
    {"enableVertexAttribArray", lua_gl_enableVertexAttribArray},
    {"finish", lua_gl_finish},
    {"flush", lua_gl_flush},
    {"framebufferRenderbuffer", lua_gl_framebufferRenderbuffer},
    {"framebufferTexture2D", lua_gl_framebufferTexture2D},
    {"frontFace", lua_gl_frontFace},
    {"_createBuffer", lua_gl_createBuffer},
    {"_createFramebuffer", lua_gl_createFramebuffer},
    {"_createRenderbuffer", lua_gl_createRenderbuffer},
    {"_createTexture", lua_gl_createTexture},
    {"generateMipmap", lua_gl_generateMipmap},
    {"_getActiveAttrib", lua_gl_getActiveAttrib},
    {"_getActiveUniform", lua_gl_getActiveUniform},
    {"_getAttachedShaders", lua_gl_getAttachedShaders},
    {"_getAttribLocation", lua_gl_getAttribLocation},
    {"getError", lua_gl_getError},
    {"_getProgramInfoLog", lua_gl_getProgramInfoLog},
    {"_getProgramParameter", lua_gl_getProgramParameter},
    {"_getShaderInfoLog", lua_gl_getShaderInfoLog},
    {"_getShaderSource", lua_gl_getShaderSource},
    {"_getShaderParameter", lua_gl_getShaderParameter},
    {"getTexParameter", lua_gl_getTexParameter},
    {"_getUniformLocation", lua_gl_getUniformLocation},
    {"_getUniform", lua_gl_getUniform},
    {"hint", lua_gl_hint},
    {"isBuffer", lua_gl_isBuffer},
    {"isEnabled", lua_gl_isEnabled},
    {"isFramebuffer", lua_gl_isFramebuffer},
    {"isProgram", lua_gl_isProgram},
    {"isRenderbuffer", lua_gl_isRenderbuffer},
    {"isShader", lua_gl_isShader},
    {"isTexture", lua_gl_isTexture},
    {"lineWidth", lua_gl_lineWidth},
    {"_linkProgram", lua_gl_linkProgram},
    {"pixelStorei", lua_gl_pixelStorei},
    {"polygonOffset", lua_gl_polygonOffset},
    {"readPixels", lua_gl_readPixels},
    {"releaseShaderCompiler", lua_gl_releaseShaderCompiler},
    {"renderbufferStorage", lua_gl_renderbufferStorage},
    {"sampleCoverage", lua_gl_sampleCoverage},
    {"scissor", lua_gl_scissor},
    {"_shaderSource", lua_gl_shaderSource},
    {"stencilFunc", lua_gl_stencilFunc},
    {"stencilFuncSeparate", lua_gl_stencilFuncSeparate},
    {"stencilMask", lua_gl_stencilMask},
    {"stencilMaskSeparate", lua_gl_stencilMaskSeparate},
    {"stencilOp", lua_gl_stencilOp},
    {"stencilOpSeparate", lua_gl_stencilOpSeparate},
    {"_texImage2D", lua_gl_texImage2D},
    {"texParameterf", lua_gl_texParameterf},
    {"texParameteri", lua_gl_texParameteri},
    {"_texSubImage2D", lua_gl_texSubImage2D},
    {"uniform1f", lua_gl_uniform1f},
    {"uniform1fv", lua_gl_uniform1fv},
    {"uniform1i", lua_gl_uniform1i},
    {"uniform1iv", lua_gl_uniform1iv},
    {"uniform2f", lua_gl_uniform2f},
    {"uniform2fv", lua_gl_uniform2fv},
    {"uniform2i", lua_gl_uniform2i},
    {"uniform2iv", lua_gl_uniform2iv},
    {"uniform3f", lua_gl_uniform3f},
    {"uniform3fv", lua_gl_uniform3fv},
    {"uniform3i", lua_gl_uniform3i},
    {"uniform3iv", lua_gl_uniform3iv},
    {"uniform4f", lua_gl_uniform4f},
    {"uniform4fv", lua_gl_uniform4fv},
    {"uniform4i", lua_gl_uniform4i},
    {"uniform4iv", lua_gl_uniform4iv},
    {"uniformMatrix2fv", lua_gl_uniformMatrix2fv},
    {"uniformMatrix3fv", lua_gl_uniformMatrix3fv},
    {"uniformMatrix4fv", lua_gl_uniformMatrix4fv},
    {"_useProgram", lua_gl_useProgram},
    {"_validateProgram", lua_gl_validateProgram},
    {"vertexAttrib1f", lua_gl_vertexAttrib1f},
    {"vertexAttrib1fv", lua_gl_vertexAttrib1fv},
    {"vertexAttrib2f", lua_gl_vertexAttrib2f},
    {"vertexAttrib2fv", lua_gl_vertexAttrib2fv},
    {"vertexAttrib3f", lua_gl_vertexAttrib3f},
    {"vertexAttrib3fv", lua_gl_vertexAttrib3fv},
    {"vertexAttrib4f", lua_gl_vertexAttrib4f},
    {"vertexAttrib4fv", lua_gl_vertexAttrib4fv},
    {"vertexAttribPointer", lua_gl_vertexAttribPointer},
    {"viewport", lua_gl_viewport},
    {"glEnableVertexAttribs", lua_gl_glEnableVertexAttribs},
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
