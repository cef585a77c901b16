// The native functions behind the Lua names of the global gl table, one per name.
#pragma once

#include <lua.hpp>

// Global state, clearing and fragment operations.
int lua_gl_getSupportedExtensions(lua_State* L);
int lua_gl_enable(lua_State* L);
int lua_gl_disable(lua_State* L);
int lua_gl_isEnabled(lua_State* L);
int lua_gl_blendColor(lua_State* L);
int lua_gl_blendEquation(lua_State* L);
int lua_gl_blendEquationSeparate(lua_State* L);
// Sets the color and alpha factors together, where blendFuncSeparate splits them. GL applies them
// only while GL_BLEND is enabled.
int lua_gl_blendFunc(lua_State* L);
int lua_gl_blendFuncSeparate(lua_State* L);
// GL clears with the values set earlier by clearColor, clearDepthf and clearStencil, and the
// scissor box and write masks limit what it touches.
int lua_gl_clear(lua_State* L);
int lua_gl_clearColor(lua_State* L);
int lua_gl_clearDepthf(lua_State* L);
int lua_gl_clearStencil(lua_State* L);
int lua_gl_colorMask(lua_State* L);
int lua_gl_cullFace(lua_State* L);
int lua_gl_frontFace(lua_State* L);
int lua_gl_depthFunc(lua_State* L);
int lua_gl_depthMask(lua_State* L);
int lua_gl_depthRangef(lua_State* L);
int lua_gl_hint(lua_State* L);
int lua_gl_lineWidth(lua_State* L);
int lua_gl_polygonOffset(lua_State* L);
int lua_gl_sampleCoverage(lua_State* L);
// The box has no effect until GL_SCISSOR_TEST is enabled.
int lua_gl_scissor(lua_State* L);
int lua_gl_viewport(lua_State* L);
// These settings stay in force for later uploads and reads, and imageBytes reads them to size
// client memory, so they have to be set before the transfer.
int lua_gl_pixelStorei(lua_State* L);
int lua_gl_stencilFunc(lua_State* L);
int lua_gl_stencilFuncSeparate(lua_State* L);
int lua_gl_stencilMask(lua_State* L);
int lua_gl_stencilMaskSeparate(lua_State* L);
int lua_gl_stencilOp(lua_State* L);
int lua_gl_stencilOpSeparate(lua_State* L);
// Waits until GL has completed the earlier commands; flush only gets them started.
int lua_gl_finish(lua_State* L);
int lua_gl_flush(lua_State* L);
// GL never saw a refused call and has no error for it, so the one kept by noteRefused comes out
// here first.
int lua_gl_getError(lua_State* L);

// Buffers.
int lua_gl_createBuffer(lua_State* L);
int lua_gl_bindBuffer(lua_State* L);
int lua_gl_bufferData(lua_State* L);
// Writes inside storage that bufferData has already created and cannot enlarge it.
int lua_gl_bufferSubData(lua_State* L);
int lua_gl_deleteBuffer(lua_State* L);
int lua_gl_isBuffer(lua_State* L);

// Textures.
int lua_gl_activeTexture(lua_State* L);
int lua_gl_createTexture(lua_State* L);
int lua_gl_bindTexture(lua_State* L);
int lua_gl_texImage2D(lua_State* L);
// The level has to exist already, for instance from texImage2D; this replaces only a region of it.
int lua_gl_texSubImage2D(lua_State* L);
int lua_gl_compressedTexImage2D(lua_State* L);
int lua_gl_compressedTexSubImage2D(lua_State* L);
int lua_gl_copyTexImage2D(lua_State* L);
int lua_gl_copyTexSubImage2D(lua_State* L);
int lua_gl_texParameterf(lua_State* L);
int lua_gl_texParameteri(lua_State* L);
int lua_gl_getTexParameter(lua_State* L);
// Derives the smaller levels from the base level, so it has to follow the upload and be repeated
// when the base changes.
int lua_gl_generateMipmap(lua_State* L);
int lua_gl_deleteTexture(lua_State* L);
// A generated name counts as a texture only once it has been bound.
int lua_gl_isTexture(lua_State* L);

// Framebuffers and renderbuffers.
int lua_gl_createFramebuffer(lua_State* L);
int lua_gl_bindFramebuffer(lua_State* L);
// Belongs after the attachments are made and before drawing, since GL rejects draws to an
// incomplete frame buffer.
int lua_gl_checkFramebufferStatus(lua_State* L);
int lua_gl_framebufferRenderbuffer(lua_State* L);
int lua_gl_framebufferTexture2D(lua_State* L);
int lua_gl_deleteFramebuffer(lua_State* L);
int lua_gl_isFramebuffer(lua_State* L);
int lua_gl_createRenderbuffer(lua_State* L);
int lua_gl_bindRenderbuffer(lua_State* L);
int lua_gl_renderbufferStorage(lua_State* L);
int lua_gl_deleteRenderbuffer(lua_State* L);
int lua_gl_isRenderbuffer(lua_State* L);

// Drawing and pixel reads.
int lua_gl_drawArrays(lua_State* L);
int lua_gl_drawElements(lua_State* L);
int lua_gl_readPixels(lua_State* L);

// Shaders.
int lua_gl_createShader(lua_State* L);
int lua_gl_shaderSource(lua_State* L);
// GL raises no error for bad source; the compile status and the info log tell.
int lua_gl_compileShader(lua_State* L);
int lua_gl_getShaderParameter(lua_State* L);
int lua_gl_getShaderInfoLog(lua_State* L);
int lua_gl_getShaderSource(lua_State* L);
// GL keeps a shader that is still attached to a program until it is detached.
int lua_gl_deleteShader(lua_State* L);
int lua_gl_isShader(lua_State* L);
int lua_gl_releaseShaderCompiler(lua_State* L);

// Programs.
int lua_gl_createProgram(lua_State* L);
int lua_gl_attachShader(lua_State* L);
int lua_gl_detachShader(lua_State* L);
int lua_gl_getAttachedShaders(lua_State* L);
// Takes effect at the next linkProgram, not on a program already linked.
int lua_gl_bindAttribLocation(lua_State* L);
// Linking again resets the uniforms and may move their locations, so those read earlier have to be
// fetched anew.
int lua_gl_linkProgram(lua_State* L);
int lua_gl_validateProgram(lua_State* L);
int lua_gl_useProgram(lua_State* L);
int lua_gl_getProgramParameter(lua_State* L);
int lua_gl_getProgramInfoLog(lua_State* L);
int lua_gl_deleteProgram(lua_State* L);
int lua_gl_isProgram(lua_State* L);

// Active variables and locations.
int lua_gl_getActiveAttrib(lua_State* L);
int lua_gl_getActiveUniform(lua_State* L);
int lua_gl_getAttribLocation(lua_State* L);
// GL gives -1 for a name that is not an active uniform, and uniform calls ignore that location.
int lua_gl_getUniformLocation(lua_State* L);
int lua_gl_getUniform(lua_State* L);

// Uniforms.
int lua_gl_uniform1f(lua_State* L);
// Uniform calls write to the program in use, so useProgram comes first; guardProgramInUse refuses
// when that program is the engine's.
int lua_gl_uniform2f(lua_State* L);
int lua_gl_uniform3f(lua_State* L);
int lua_gl_uniform4f(lua_State* L);
int lua_gl_uniform1i(lua_State* L);
int lua_gl_uniform2i(lua_State* L);
int lua_gl_uniform3i(lua_State* L);
int lua_gl_uniform4i(lua_State* L);
int lua_gl_uniform1fv(lua_State* L);
int lua_gl_uniform2fv(lua_State* L);
int lua_gl_uniform3fv(lua_State* L);
// GL counts vectors here, not numbers: a count of 2 reads 8 floats.
int lua_gl_uniform4fv(lua_State* L);
int lua_gl_uniform1iv(lua_State* L);
int lua_gl_uniform2iv(lua_State* L);
int lua_gl_uniform3iv(lua_State* L);
int lua_gl_uniform4iv(lua_State* L);
int lua_gl_uniformMatrix2fv(lua_State* L);
int lua_gl_uniformMatrix3fv(lua_State* L);
int lua_gl_uniformMatrix4fv(lua_State* L);

// Vertex attributes.
int lua_gl_vertexAttrib1f(lua_State* L);
int lua_gl_vertexAttrib2f(lua_State* L);
int lua_gl_vertexAttrib3f(lua_State* L);
int lua_gl_vertexAttrib4f(lua_State* L);
int lua_gl_vertexAttrib1fv(lua_State* L);
int lua_gl_vertexAttrib2fv(lua_State* L);
int lua_gl_vertexAttrib3fv(lua_State* L);
int lua_gl_vertexAttrib4fv(lua_State* L);
// GL remembers the buffer bound to GL_ARRAY_BUFFER at this call, so binding another one later does
// not redirect the attribute.
int lua_gl_vertexAttribPointer(lua_State* L);
int lua_gl_enableVertexAttribArray(lua_State* L);
// With its array disabled, an attribute takes the constant value set by the vertexAttrib calls.
int lua_gl_disableVertexAttribArray(lua_State* L);
int lua_gl_glEnableVertexAttribs(lua_State* L);

// Registers the 128 functions, in their fixed order, into the table on top of the stack.
void lua_gl_register_functions(lua_State* L);
