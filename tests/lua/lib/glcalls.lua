-- The gl table's functions with their argument kinds, and random calls of them: hostile numbers,
-- GL's enumerations and the names of GL objects (the engine's among them) in every numeric place.
-- The gl argument tests, the monkey and the player's gl sweep use them.
--   local glcalls = require "glcalls"
--   local call = glcalls.caller(random, {names = {1, 2, texture:getName()}})
--   call()   -- one random call; returns the name called and whether it raised
local glcalls = {}

-- Lua name, argument kinds, the GL function the messages name, in registration order: the gl
-- table's own list (tools/bindgen writes it from the table, with the kinds of every generated
-- function) and, for the functions written by hand, whose kinds only their bodies know, the rows
-- below. Kinds: u i f k numbers; B boolean or nil; s string (or nil); t table; T optional table.
-- A hand-written function of the table that has no row here, or a row here the table does not
-- write by hand, fails the load.
local handWritten = {
  getSupportedExtensions = {"", "glGetSupportedExtensions"},
  bufferData = {"uitu", "glBufferData"},
  bufferSubData = {"uiit", "glBufferSubData"},
  clearDepthf = {"f", "glClearDepthf"},
  compressedTexImage2D = {"uiuiiiiit", "glCompressedTexImage2D"},
  compressedTexSubImage2D = {"uiiiiiuiit", "glCompressedTexSubImage2D"},
  copyTexImage2D = {"uiuiiiii", "glCopyTexImage2D"},
  copyTexSubImage2D = {"uiiiiiii", "glCopyTexSubImage2D"},
  _createProgram = {"", "glCreateProgram"},
  _createShader = {"u", "glCreateShader"},
  _deleteBuffer = {"u", "glDeleteBuffers"},
  _deleteFramebuffer = {"u", "glDeleteFramebuffers"},
  _deleteProgram = {"u", "glDeleteProgram"},
  _deleteRenderbuffer = {"u", "glDeleteRenderbuffers"},
  _deleteShader = {"u", "glDeleteShader"},
  _deleteTexture = {"u", "glDeleteTextures"},
  depthRangef = {"ff", "glDepthRangef"},
  drawArrays = {"uuu", "glDrawArrays"},
  drawElements = {"uiuuT", "glDrawElements"},
  framebufferTexture2D = {"uuuui", "glFramebufferTexture2D"},
  _createBuffer = {"", "glGenBuffers"},
  _createFramebuffer = {"u", "glGenFramebuffers"},
  _createRenderbuffer = {"u", "glGenRenderbuffers"},
  _createTexture = {"", "glGenTextures"},
  _getActiveAttrib = {"uu", "glGetActiveAttrib"},
  _getActiveUniform = {"uu", "glGetActiveUniform"},
  _getAttachedShaders = {"u", "glGetAttachedShaders"},
  getError = {"", "glGetError"},
  _getProgramInfoLog = {"u", "glGetProgramInfoLog"},
  _getProgramParameter = {"uu", "glGetProgramiv"},
  _getShaderInfoLog = {"u", "glGetShaderInfoLog"},
  _getShaderSource = {"u", "glGetShaderSource"},
  _getShaderParameter = {"uu", "glGetShaderiv"},
  getTexParameter = {"uu", "glGetTexParameterfv"},
  _getUniform = {"uu", "glGetUniformfv"},
  readPixels = {"iiiiuui", "glReadPixels"},
  releaseShaderCompiler = {"", "glReleaseShaderCompiler"},
  _shaderSource = {"is", "glShaderSource"},
  _texImage2D = {"uiiiiiuuut", "glTexImage2D"},
  _texSubImage2D = {"uiiiiiuuu", "glTexSubImage2D"},
  uniform1fv = {"iiit", "glUniform1fv"},
  uniform1iv = {"iiit", "glUniform1iv"},
  uniform2fv = {"iiit", "glUniform2fv"},
  uniform2iv = {"iiit", "glUniform2iv"},
  uniform3fv = {"iiit", "glUniform3fv"},
  uniform3iv = {"iiit", "glUniform3iv"},
  uniform4fv = {"iiit", "glUniform4fv"},
  uniform4iv = {"iiit", "glUniform4iv"},
  uniformMatrix2fv = {"ikit", "glUniformMatrix2fv"},
  uniformMatrix3fv = {"ikit", "glUniformMatrix3fv"},
  uniformMatrix4fv = {"iBit", "glUniformMatrix4fv"},
  vertexAttrib1fv = {"iit", "glVertexAttrib1fv"},
  vertexAttrib2fv = {"iit", "glVertexAttrib2fv"},
  vertexAttrib3fv = {"iit", "glVertexAttrib3fv"},
  vertexAttrib4fv = {"iit", "glVertexAttrib4fv"},
  vertexAttribPointer = {"uiuBii", "glVertexAttribPointer"},
  glEnableVertexAttribs = {"i", "glEnableVertexAttribs"},
}

glcalls.signatures = {}
do
  local ok, list = pcall(require, "bindings.gl.functions")
  if not ok then error("the gl table's list of functions does not load: " .. tostring(list), 0) end
  local used = {}
  for _, row in ipairs(list.rows) do
    local name, kinds, cname = row[1], row[2], row[3]
    if not kinds then
      local hand = handWritten[name]
      if not hand then error("gl." .. name .. " is written by hand and glcalls.lua has no argument kinds for it", 0) end
      kinds, cname = hand[1], hand[2]
      used[name] = true
    end
    glcalls.signatures[#glcalls.signatures + 1] = {name, kinds, cname}
  end
  for name in pairs(handWritten) do
    if not used[name] then error("glcalls.lua has kinds for gl." .. name .. ", which the table does not write by hand", 0) end
  end
end

local nan, inf = 0 / 0, 1 / 0
glcalls.hostile = {nan, inf, -inf, -1, -2 ^ 31, 2 ^ 31 - 1, 2 ^ 31, 2 ^ 32 - 1, 2 ^ 50, 1e300, -1e300, 1e9, 0.5,
                   3.4e38, -3.4e38, 1e-30}

-- Enumerations the rows take: capabilities, targets, parameters and their values, pixel-store
-- names, formats and types, modes, buffers.
glcalls.enums = {
  -- capabilities
  0x0BE2, 0x0B44, 0x0B71, 0x0BD0, 0x8037, 0x2A02, 0x2A01, 0x809E, 0x809F, 0x80A0, 0x0C11, 0x0B90, 0x0BF2,
  0x0B20, 0x0B41, 0x809D, 0x8642, 0x3000, 0x3005, 0x3007, 0x8DB9, 0x8C89, 0x8F9D, 0x864F, 0x884F, 0x8E51,
  0x8C36, 0x8D69, 0x0BC0, 0x0B10, 0x0DE1, 0x8861, 0x92E0,
  -- targets
  0x8892, 0x8893, 0x88EB, 0x88EC, 0x8F36, 0x8F37, 0x8A11, 0x8C8E, 0x0DE1, 0x8513, 0x8515, 0x851A, 0x806F,
  0x8C1A, 0x84F5, 0x8D40, 0x8CA8, 0x8CA9, 0x8D41,
  -- texture parameters and values
  0x2800, 0x2801, 0x2802, 0x2803, 0x8072, 0x813C, 0x813D, 0x2600, 0x2601, 0x2700, 0x2703, 0x2901, 0x812F,
  0x8370, 0x1004,
  -- pixel store
  0x0CF0, 0x0CF1, 0x0CF2, 0x0CF3, 0x0CF4, 0x0CF5, 0x806D, 0x806E, 0x0D00, 0x0D01, 0x0D02, 0x0D03, 0x0D04,
  0x0D05, 0x806B, 0x806C, 0x8758,
  -- formats, types, attachments, shader kinds and parameters
  0x1908, 0x1907, 0x1906, 0x1909, 0x190A, 0x8058, 0x81A5, 0x88F0, 0x1401, 0x1403, 0x1405, 0x1406, 0x8033,
  0x8CE0, 0x8D00, 0x8D20, 0x821A, 0x8B31, 0x8B30, 0x8B81, 0x8B82, 0x8B4F, 0x8B85, 0x8B86, 0x8B89,
  -- modes, functions, equations, faces, blend factors, stencil ops, hints, usages
  0, 1, 2, 3, 4, 5, 6, 0x0200, 0x0201, 0x0203, 0x0207, 0x8006, 0x800A, 0x800B, 0x8007, 0x8008, 0x0404,
  0x0405, 0x0408, 0x0900, 0x0901, 0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0305, 0x0306, 0x0307, 0x8001,
  0x8002, 0x8003, 0x8004, 0x150A, 0x1E00, 0x1E01, 0x1E02, 0x1E03, 0x8507, 0x8508, 0x8192, 0x8B8B, 0x1100,
  0x1101, 0x1102, 0x88E0, 0x88E4, 0x88E8, 0x84C0, 0x84C3, 0x84DF,
  -- buffer bits
  0x4000, 0x0100, 0x0400, 0x4500,
}

-- A random number for a numeric argument: a hostile one, an enumeration, a name or a small one.
local function number(random, names)
  local r = random(10)
  if r <= 3 then return glcalls.hostile[random(#glcalls.hostile)]
  elseif r <= 5 then return glcalls.enums[random(#glcalls.enums)]
  elseif r == 6 then return ({0x0B00, 0x8000, 0x9000})[random(3)] + random(0x400) - 1  -- beside the known ones
  elseif r <= 8 then return names[random(#names)]
  else return random(65) - 1
  end
end

local sources = {
  "", "void main() {}", "#version 9999\nvoid main() { garbage }",
  "attribute vec4 a_position; void main() { gl_Position = a_position; }",
  "uniform vec4 u_colour; void main() { gl_FragColor = u_colour; }",
}

local function value(kind, random, names)
  if kind == "B" then return ({true, false, nil})[random(3)] end
  if kind == "s" then return random(6) == 1 and nil or sources[random(#sources)] end
  if kind == "t" or kind == "T" then
    if kind == "T" and random(3) == 1 then return nil end
    local t = {}
    for i = 1, ({0, 2, 4, 16})[random(4)] do t[i] = number(random, names) end
    return t
  end
  return number(random, names)
end

-- A function that makes one random call of the gl table each time it is called (random(n) gives a
-- whole number from 1 to n; options.names lists object names to use besides 1 to 64), and the list
-- of names it draws from: it takes the names the calls create, and the caller may add more. Every
-- call must return or raise a string; it returns the Lua name called and whether the call raised.
-- options.log, a function, hears each call before it is made; options.other, a function, gives a
-- value of any kind that takes the place of one argument in twenty.
function glcalls.caller(random, options)
  options = options or {}
  local names = {}
  for name = 1, 64 do names[#names + 1] = name end
  for _, name in ipairs(options.names or {}) do names[#names + 1] = name end
  local log, other = options.log, options.other
  return function()
    local row = glcalls.signatures[random(#glcalls.signatures)]
    local n = #row[2]
    local args = {}
    for i = 1, n do
      if other and random(20) == 1 then args[i] = other() else args[i] = value(row[2]:sub(i, i), random, names) end
    end
    if log then log(row[1], args, n) end
    local results = {pcall(gl[row[1]], unpack(args, 1, n))}
    if not results[1] and type(results[2]) ~= "string" then
      error(string.format("gl.%s raised a %s", row[1], type(results[2])), 0)
    end
    if results[1] and row[1]:match("^_create") and type(results[2]) == "number" and results[2] > 0 then
      names[#names + 1] = results[2]
    end
    return row[1], not results[1]
  end, names
end

return glcalls
