-- The gl table's argument checks: every name, each argument of the wrong kind, one too few and
-- one too many, with the texts that name the GL function. No call here reaches GL.
local t = require "testing"

-- Lua name, argument kinds (u i f k: numbers; B boolean or nil; s string; t table; T optional
-- table), the GL function the messages name. In registration order.
local bindings = {
  {"getSupportedExtensions", "", "glGetSupportedExtensions"},
  {"activeTexture", "u", "glActiveTexture"},
  {"_attachShader", "uu", "glAttachShader"},
  {"_bindAttribLocation", "uus", "glBindAttribLocation"},
  {"_bindBuffer", "uu", "glBindBuffer"},
  {"_bindFramebuffer", "uu", "glBindFramebuffer"},
  {"_bindRenderbuffer", "uu", "glBindRenderbuffer"},
  {"_bindTexture", "uu", "glBindTexture"},
  {"blendColor", "ffff", "glBlendColor"},
  {"blendEquation", "u", "glBlendEquation"},
  {"blendEquationSeparate", "uu", "glBlendEquationSeparate"},
  {"blendFunc", "uu", "glBlendFunc"},
  {"blendFuncSeparate", "uuuu", "glBlendFuncSeparate"},
  {"bufferData", "uitu", "glBufferData"},
  {"bufferSubData", "uiit", "glBufferSubData"},
  {"checkFramebufferStatus", "u", "glCheckFramebufferStatus"},
  {"clear", "u", "glClear"},
  {"clearColor", "ffff", "glClearColor"},
  {"clearDepthf", "f", "glClearDepthf"},
  {"clearStencil", "u", "glClearStencil"},
  {"colorMask", "kkkk", "glColorMask"},
  {"_compileShader", "u", "glCompileShader"},
  {"compressedTexImage2D", "uiuiiiiit", "glCompressedTexImage2D"},
  {"compressedTexSubImage2D", "uiiiiiuiit", "glCompressedTexSubImage2D"},
  {"copyTexImage2D", "uiuiiiii", "glCopyTexImage2D"},
  {"copyTexSubImage2D", "uiiiiiii", "glCopyTexSubImage2D"},
  {"_createProgram", "", "glCreateProgram"},
  {"_createShader", "u", "glCreateShader"},
  {"cullFace", "u", "glCullFace"},
  {"_deleteBuffer", "u", "glDeleteBuffers"},
  {"_deleteFramebuffer", "u", "glDeleteFramebuffers"},
  {"_deleteProgram", "u", "glDeleteProgram"},
  {"_deleteRenderbuffer", "u", "glDeleteRenderbuffers"},
  {"_deleteShader", "u", "glDeleteShader"},
  {"_deleteTexture", "u", "glDeleteTextures"},
  {"depthFunc", "u", "glDepthFunc"},
  {"depthMask", "k", "glDepthMask"},
  {"depthRangef", "ff", "glDepthRangef"},
  {"detachShader", "uu", "glDetachShader"},
  {"disable", "u", "glDisable"},
  {"disableVertexAttribArray", "u", "glDisableVertexAttribArray"},
  {"drawArrays", "uuu", "glDrawArrays"},
  {"drawElements", "uiuuT", "glDrawElements"},
  {"enable", "u", "glEnable"},
  {"enableVertexAttribArray", "u", "glEnableVertexAttribArray"},
  {"finish", "", "glFinish"},
  {"flush", "", "glFlush"},
  {"framebufferRenderbuffer", "uuuu", "glFramebufferRenderbuffer"},
  {"framebufferTexture2D", "uuuui", "glFramebufferTexture2D"},
  {"frontFace", "u", "glFrontFace"},
  {"_createBuffer", "", "glGenBuffers"},
  {"_createFramebuffer", "u", "glGenFramebuffers"},
  {"_createRenderbuffer", "u", "glGenRenderbuffers"},
  {"_createTexture", "", "glGenTextures"},
  {"generateMipmap", "u", "glGenerateMipmap"},
  {"_getActiveAttrib", "uu", "glGetActiveAttrib"},
  {"_getActiveUniform", "uu", "glGetActiveUniform"},
  {"_getAttachedShaders", "u", "glGetAttachedShaders"},
  {"_getAttribLocation", "us", "glGetAttribLocation"},
  {"getError", "", "glGetError"},
  {"_getProgramInfoLog", "u", "glGetProgramInfoLog"},
  {"_getProgramParameter", "uu", "glGetProgramiv"},
  {"_getShaderInfoLog", "u", "glGetShaderInfoLog"},
  {"_getShaderSource", "u", "glGetShaderSource"},
  {"_getShaderParameter", "uu", "glGetShaderiv"},
  {"getTexParameter", "uu", "glGetTexParameterfv"},
  {"_getUniformLocation", "us", "glGetUniformLocation"},
  {"_getUniform", "uu", "glGetUniformfv"},
  {"hint", "uu", "glHint"},
  {"isBuffer", "u", "glIsBuffer"},
  {"isEnabled", "u", "glIsEnabled"},
  {"isFramebuffer", "u", "glIsFramebuffer"},
  {"isProgram", "u", "glIsProgram"},
  {"isRenderbuffer", "u", "glIsRenderbuffer"},
  {"isShader", "u", "glIsShader"},
  {"isTexture", "u", "glIsTexture"},
  {"lineWidth", "f", "glLineWidth"},
  {"_linkProgram", "u", "glLinkProgram"},
  {"pixelStorei", "ui", "glPixelStorei"},
  {"polygonOffset", "ff", "glPolygonOffset"},
  {"readPixels", "iiiiuui", "glReadPixels"},
  {"releaseShaderCompiler", "", "glReleaseShaderCompiler"},
  {"renderbufferStorage", "uuii", "glRenderbufferStorage"},
  {"sampleCoverage", "fk", "glSampleCoverage"},
  {"scissor", "iiii", "glScissor"},
  {"_shaderSource", "is", "glShaderSource"},
  {"stencilFunc", "uiu", "glStencilFunc"},
  {"stencilFuncSeparate", "uuiu", "glStencilFuncSeparate"},
  {"stencilMask", "u", "glStencilMask"},
  {"stencilMaskSeparate", "uu", "glStencilMaskSeparate"},
  {"stencilOp", "uuu", "glStencilOp"},
  {"stencilOpSeparate", "uuuu", "glStencilOpSeparate"},
  {"_texImage2D", "uiiiiiuuut", "glTexImage2D"},
  {"texParameterf", "uuf", "glTexParameterf"},
  {"texParameteri", "uui", "glTexParameteri"},
  {"_texSubImage2D", "uiiiiiuuu", "glTexSubImage2D"},
  {"uniform1f", "if", "glUniform1f"},
  {"uniform1fv", "iiit", "glUniform1fv"},
  {"uniform1i", "ii", "glUniform1i"},
  {"uniform1iv", "iiit", "glUniform1iv"},
  {"uniform2f", "iff", "glUniform2f"},
  {"uniform2fv", "iiit", "glUniform2fv"},
  {"uniform2i", "iii", "glUniform2i"},
  {"uniform2iv", "iiit", "glUniform2iv"},
  {"uniform3f", "ifff", "glUniform3f"},
  {"uniform3fv", "iiit", "glUniform3fv"},
  {"uniform3i", "iiii", "glUniform3i"},
  {"uniform3iv", "iiit", "glUniform3iv"},
  {"uniform4f", "iffff", "glUniform4f"},
  {"uniform4fv", "iiit", "glUniform4fv"},
  {"uniform4i", "iiiii", "glUniform4i"},
  {"uniform4iv", "iiit", "glUniform4iv"},
  {"uniformMatrix2fv", "ikit", "glUniformMatrix2fv"},
  {"uniformMatrix3fv", "ikit", "glUniformMatrix3fv"},
  {"uniformMatrix4fv", "iBit", "glUniformMatrix4fv"},
  {"_useProgram", "u", "glUseProgram"},
  {"_validateProgram", "u", "glValidateProgram"},
  {"vertexAttrib1f", "uf", "glVertexAttrib1f"},
  {"vertexAttrib1fv", "iit", "glVertexAttrib1fv"},
  {"vertexAttrib2f", "uff", "glVertexAttrib2f"},
  {"vertexAttrib2fv", "iit", "glVertexAttrib2fv"},
  {"vertexAttrib3f", "ufff", "glVertexAttrib3f"},
  {"vertexAttrib3fv", "iit", "glVertexAttrib3fv"},
  {"vertexAttrib4f", "uffff", "glVertexAttrib4f"},
  {"vertexAttrib4fv", "iit", "glVertexAttrib4fv"},
  {"vertexAttribPointer", "uiuBii", "glVertexAttribPointer"},
  {"viewport", "iiii", "glViewport"},
  {"glEnableVertexAttribs", "i", "glEnableVertexAttribs"},
}

-- Per kind: a value that passes, a value that does not, and the type a failure expects.
local kinds = {
  u = {0, {}, "number"}, i = {0, {}, "number"}, f = {0, {}, "number"}, k = {0, {}, "number"},
  B = {false, 1, "boolean"}, s = {"x", {}, "string"}, t = {{}, 1, "table"}, T = {{}, 1, "table"},
}

local function message(glName, position, found, expected)
  return string.format("error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n",
                       glName, position, found, expected)
end

local function validArguments(signature)
  local args = {}
  for i = 1, #signature do args[i] = kinds[signature:sub(i, i)][1] end
  return args
end

t.case("gl holds exactly the 128 functions", function()
  local count = 0
  for name, value in pairs(gl) do
    count = count + 1
    t.eq(type(value), "function", name)
  end
  t.eq(count, 128, "functions in gl")
  t.eq(#bindings, 128, "names checked here")
  for _, b in ipairs(bindings) do t.eq(type(gl[b[1]]), "function", b[1]) end
end)

t.case("one argument too many names the position after the last", function()
  for _, b in ipairs(bindings) do
    local name, signature, glName = b[1], b[2], b[3]
    local args = validArguments(signature)
    args[#signature + 1] = 7
    t.raises(message(glName, #signature + 1, "number", "[no object]"), gl[name], unpack(args, 1, #signature + 1))
  end
end)

t.case("a missing last argument names it (an optional table may be left out)", function()
  for _, b in ipairs(bindings) do
    local name, signature, glName = b[1], b[2], b[3]
    local required = #(signature:gsub("T$", ""))
    if required > 0 then
      local args = validArguments(signature)
      local expected = kinds[signature:sub(required, required)][3]
      t.raises(message(glName, required, "[no object]", expected), gl[name], unpack(args, 1, required - 1))
    end
  end
end)

t.case("each argument of the wrong kind names its position and kind", function()
  for _, b in ipairs(bindings) do
    local name, signature, glName = b[1], b[2], b[3]
    for position = 1, #signature do
      local kind = kinds[signature:sub(position, position)]
      local args = validArguments(signature)
      args[position] = kind[2]
      t.raises(message(glName, position, type(kind[2]), kind[3]), gl[name], unpack(args, 1, #signature))
    end
  end
end)

t.case("numbers refuse nil and non-numeric text, booleans and strings take nil", function()
  t.raises(message("glEnable", 1, "nil", "number"), gl.enable, nil)
  t.raises(message("glEnable", 1, "string", "number"), gl.enable, "blend")
  t.raises(message("glGenFramebuffers", 1, "[no object]", "number"), gl._createFramebuffer)
  t.raises(message("glGenBuffers", 1, "number", "[no object]"), gl._createBuffer, 0)
  t.raises(message("glUniformMatrix4fv", 2, "number", "boolean"), gl.uniformMatrix4fv, 0, 0, 16, {})
  t.raises(message("glUniformMatrix2fv", 2, "boolean", "number"), gl.uniformMatrix2fv, 0, true, 4, {})
  t.raises(message("glVertexAttribPointer", 6, "[no object]", "number"), gl.vertexAttribPointer, 0, 2, 0x1406, nil, 16)
  t.raises(message("glDrawElements", 5, "string", "table"), gl.drawElements, 4, 6, 0x1403, 6, "indices")
end)
