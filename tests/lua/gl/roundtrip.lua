-- The gl table against a real GL context: state, buffers, textures, framebuffers, shaders,
-- programs, uniforms, drawing and pixel reads.
local t = require "testing"
local GL = require "gldefs"
luarun.fixture("gl")

local function results(...) return select("#", ...), ... end

local function sameSet(actual, expected, what)
  table.sort(actual)
  table.sort(expected)
  t.eq(table.concat(actual, ","), table.concat(expected, ","), what)
end

local vertexSource = [[
attribute vec2 a_position;
void main() { gl_Position = vec4(a_position, 0.0, 1.0); }
]]

local fragmentSource = [[
uniform vec4 u_color;
uniform vec2 u_v2;
uniform vec3 u_v3;
uniform vec2 u_pair[2];
uniform mat4 u_m4;
uniform ivec2 u_i2;
uniform int u_int;
uniform float u_f2[2];
uniform sampler2D u_sampler;
void main() {
  vec4 unused = vec4(u_v2, u_pair[1]) + vec4(u_v3, u_f2[1]) + u_m4[3] + vec4(ivec4(u_i2, u_int, 0))
              + texture2D(u_sampler, u_v2) + vec4(u_pair[0], u_f2[0], 0.0);
  gl_FragColor = u_color + unused * 0.001;
}
]]

local function compile(kind, source)
  local shader = gl._createShader(kind)
  gl._shaderSource(shader, source)
  gl._compileShader(shader)
  return shader
end

local function buildProgram()
  local vs, fs = compile(GL.VERTEX_SHADER, vertexSource), compile(GL.FRAGMENT_SHADER, fragmentSource)
  local program = gl._createProgram()
  gl._attachShader(program, vs)
  gl._attachShader(program, fs)
  gl._bindAttribLocation(program, 0, "a_position")
  gl._linkProgram(program)
  return program, vs, fs
end

t.case("clearing and reading pixels; the read buffer holds the whole rectangle", function()
  gl.clearColor(0.2, 0.4, 0.6, 1)
  gl.clear(GL.COLOR_BUFFER_BIT)
  t.eq(GL.rgba(3, 3), "51,102,153,255", "cleared pixel")
  local n, bytes = results(gl.readPixels(0, 0, 8, 8, GL.RGBA, GL.UNSIGNED_BYTE, 4))
  t.eq(n, 1, "one result")
  t.eq(#bytes, 4, "only the n bytes asked for come back from a 256-byte read")
  t.eq(#gl.readPixels(0, 0, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, 0), 0, "n 0")
  local many = gl.readPixels(0, 0, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, 6)
  t.eq(table.concat(many, ","), "51,102,153,255,0,0", "bytes past the pixel stay zero")
end)

t.case("state setters reach GL with their conversions; getters return one value", function()
  gl.blendColor(0.5, 0.25, 0.75, 1)
  t.eq(table.concat(luarun.glFloats(GL.BLEND_COLOR, 4), ","), "0.5,0.25,0.75,1", "blend colour")
  gl.depthRangef(0.25, 0.75)
  t.eq(table.concat(luarun.glFloats(GL.DEPTH_RANGE, 2), ","), "0.25,0.75", "depth range")
  gl.colorMask(1, 0, 256, 1)
  t.eq(table.concat(luarun.glFloats(GL.COLOR_WRITEMASK, 4), ","), "1,0,0,1", "the low byte of 256 is false")
  gl.colorMask(1, 1, 1, 1)
  gl.viewport(1, 2, 30.9, "40")
  t.eq(table.concat(luarun.glFloats(GL.VIEWPORT, 4), ","), "1,2,30,40", "truncated and numeric text")
  gl.viewport(0, 0, luarun.glSize, luarun.glSize)

  local n, enabled = results(gl.isEnabled(GL.BLEND))
  t.eq(n, 1, "isEnabled gives one value")
  t.eq(enabled, false, "blending starts off")
  t.eq(results(gl.enable(GL.BLEND)), 0, "enable gives nothing")
  t.eq(gl.isEnabled(GL.BLEND), true, "after enable")
  gl.disable(GL.BLEND)
  t.eq(gl.isEnabled(GL.BLEND), false, "after disable")

  t.eq(gl.getError(), GL.NO_ERROR, "no error so far")
  gl.enable(0x7FFF)
  t.eq(gl.getError(), GL.INVALID_ENUM, "the error of a bad capability")
  t.eq(gl.getError(), GL.NO_ERROR, "read once")
end)

t.case("extensions come back as a table of names", function()
  local names = gl.getSupportedExtensions()
  t.truthy(#names > 10, "names: " .. #names)
  for i, name in ipairs(names) do
    t.truthy(type(name) == "string" and name:find("^GL_[%w_]+$"), "name " .. i .. ": " .. tostring(name))
  end
end)

t.case("buffers: floats uploaded from tables, offsets counted in floats", function()
  local buffer = gl._createBuffer()
  t.truthy(buffer > 0, "a name")
  gl._bindBuffer(GL.ARRAY_BUFFER, buffer)
  t.eq(gl.isBuffer(buffer), true, "bound once, it is a buffer")
  gl.bufferData(GL.ARRAY_BUFFER, 3, {1, 2}, GL.STATIC_DRAW)
  t.eq(table.concat(luarun.glBufferFloats(GL.ARRAY_BUFFER, 0, 3), ","), "1,2,0", "12 bytes, the missing third 0")
  gl.bufferSubData(GL.ARRAY_BUFFER, 2, 1, {5})
  t.eq(table.concat(luarun.glBufferFloats(GL.ARRAY_BUFFER, 0, 3), ","), "1,2,5", "one float at byte 8")
  gl.bufferData(GL.ARRAY_BUFFER, 0, {}, GL.STATIC_DRAW)
  t.eq(gl.getError(), GL.NO_ERROR, "an empty upload")
  gl._bindBuffer(GL.ARRAY_BUFFER, 0)
  gl._deleteBuffer(buffer)
  t.eq(gl.isBuffer(buffer), false, "deleted")
end)

t.case("textures and framebuffers: bytes from tables, attachments, parameters", function()
  local texture = gl._createTexture()
  gl.activeTexture(GL.TEXTURE0)
  gl._bindTexture(GL.TEXTURE_2D, texture)
  t.eq(gl.isTexture(texture), true, "a texture")
  gl.texParameteri(GL.TEXTURE_2D, GL.TEXTURE_MIN_FILTER, GL.NEAREST)
  gl.texParameterf(GL.TEXTURE_2D, GL.TEXTURE_MAG_FILTER, GL.LINEAR)
  t.eq(gl.getTexParameter(GL.TEXTURE_2D, GL.TEXTURE_MIN_FILTER), GL.NEAREST, "min filter")
  t.eq(gl.getTexParameter(GL.TEXTURE_2D, GL.TEXTURE_MAG_FILTER), GL.LINEAR, "mag filter")
  local n = results(gl.getTexParameter(GL.TEXTURE_2D, GL.TEXTURE_BORDER_COLOR))
  t.eq(n, 1, "a four-value parameter still gives one number")
  -- Two pixels, but only the first given: the second reads as zeros.
  gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 2, 1, 0, GL.RGBA, GL.UNSIGNED_BYTE, 4, {300, -1, 0, 255})

  local framebuffer = gl._createFramebuffer(12345)
  t.truthy(framebuffer ~= 12345 and framebuffer > 0, "GL names the framebuffer")
  gl._bindFramebuffer(GL.FRAMEBUFFER, framebuffer)
  gl.framebufferTexture2D(GL.FRAMEBUFFER, GL.COLOR_ATTACHMENT0, GL.TEXTURE_2D, texture, 0)
  t.eq(gl.checkFramebufferStatus(GL.FRAMEBUFFER), GL.FRAMEBUFFER_COMPLETE, "complete")
  t.eq(gl.isFramebuffer(framebuffer), true, "a framebuffer")
  t.eq(GL.rgba(0, 0), "44,255,0,255", "300 stored as 44, -1 as 255")
  t.eq(GL.rgba(1, 0), "0,0,0,0", "the pixel the table did not give")

  local n2, zeros = results(gl._texSubImage2D(GL.TEXTURE_2D, 0, 0, 0, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, 3))
  t.eq(n2, 1, "one result")
  t.eq(table.concat(zeros, ","), "0,0,0", "the n zero bytes handed to GL")
  t.eq(GL.rgba(0, 0), "0,0,0,0", "the rectangle is cleared")

  gl.clearColor(0, 0, 1, 1)
  gl.clear(GL.COLOR_BUFFER_BIT)
  gl.copyTexSubImage2D(GL.TEXTURE_2D, 0, 1, 0, 0, 0, 1, 1)
  t.eq(GL.rgba(1, 0), "0,0,255,255", "copied from the framebuffer into the texture")

  local renderbuffer = gl._createRenderbuffer(0)
  gl._bindRenderbuffer(GL.RENDERBUFFER, renderbuffer)
  gl.renderbufferStorage(GL.RENDERBUFFER, GL.RGBA8, 4, 4)
  t.eq(gl.isRenderbuffer(renderbuffer), true, "a renderbuffer")
  gl.framebufferRenderbuffer(GL.FRAMEBUFFER, GL.COLOR_ATTACHMENT0, GL.RENDERBUFFER, renderbuffer)
  t.eq(gl.checkFramebufferStatus(GL.FRAMEBUFFER), GL.FRAMEBUFFER_COMPLETE, "complete with the renderbuffer")

  gl._bindFramebuffer(GL.FRAMEBUFFER, 0)
  gl._deleteFramebuffer(framebuffer)
  gl._deleteRenderbuffer(renderbuffer)
  gl._deleteTexture(texture)
  t.eq(gl.isFramebuffer(framebuffer), false, "framebuffer deleted")
  t.eq(gl.isRenderbuffer(renderbuffer), false, "renderbuffer deleted")
  t.eq(gl.isTexture(texture), false, "texture deleted")
  t.eq(gl.getError(), GL.NO_ERROR, "no GL error on the way")
end)

t.case("shaders compile, report their logs and sources", function()
  local shader = compile(GL.VERTEX_SHADER, vertexSource)
  t.eq(gl.isShader(shader), true, "a shader")
  local n, status = results(gl._getShaderParameter(shader, GL.COMPILE_STATUS))
  t.eq(n, 1, "one value")
  t.eq(status, 1, "compiled")
  t.eq(gl._getShaderParameter(shader, GL.SHADER_TYPE), GL.VERTEX_SHADER, "its type")
  t.eq(gl._getShaderSource(shader), vertexSource, "its source")
  t.eq(gl._getShaderInfoLog(shader), "", "no log for a clean compile")
  gl._deleteShader(shader)

  local broken = compile(GL.FRAGMENT_SHADER, "void main() { gl_FragColor = undefinedThing; }")
  t.eq(gl._getShaderParameter(broken, GL.COMPILE_STATUS), 0, "not compiled")
  local log = gl._getShaderInfoLog(broken)
  t.truthy(log:find("undefinedThing"), "the log names the fault: " .. log)
  gl._deleteShader(broken)
  t.eq(results(gl.releaseShaderCompiler()), 0, "releaseShaderCompiler gives nothing")
end)

t.case("programs link, list their shaders and active variables", function()
  local program, vs, fs = buildProgram()
  t.eq(gl._getProgramParameter(program, GL.LINK_STATUS), 1, "linked: " .. gl._getProgramInfoLog(program))
  t.eq(type(gl._getProgramInfoLog(program)), "string", "a log")
  t.eq(gl.isProgram(program), true, "a program")
  sameSet(gl._getAttachedShaders(program), {vs, fs}, "attached shaders")
  t.eq(gl._getAttribLocation(program, "a_position"), 0, "bound attribute location")
  t.eq(gl._getUniformLocation(program, "no_such"), -1, "no such uniform")

  local n, size, kind, name = results(gl._getActiveAttrib(program, 0))
  t.eq(n, 3, "three values")
  t.eq(string.format("%d %d %s", size, kind, name), "1 " .. GL.FLOAT_VEC2 .. " a_position", "the attribute")
  local count = gl._getProgramParameter(program, GL.ACTIVE_UNIFORMS)
  t.eq(count, 9, "active uniforms")
  local seen = {}
  for i = 0, count - 1 do
    local _, _, uniformName = gl._getActiveUniform(program, i)
    seen[#seen + 1] = uniformName
  end
  sameSet(seen, {"u_color", "u_v2", "u_v3", "u_pair[0]", "u_m4", "u_i2", "u_int", "u_f2[0]", "u_sampler"}, "uniforms")
  local noSize, noType = gl._getActiveUniform(program, count + 5)
  t.eq(noSize, -1, "size at an index without a uniform")
  t.eq(noType, 4294967295, "type at an index without a uniform")
  t.eq(gl.getError(), GL.INVALID_VALUE, "GL's error for that index")

  gl.detachShader(program, vs)
  t.eq(#gl._getAttachedShaders(program), 1, "one left after detaching")
  gl._validateProgram(program)
  gl._deleteProgram(program)
  gl._deleteShader(vs)
  gl._deleteShader(fs)
  t.eq(gl.isProgram(program), false, "deleted")
end)

t.case("uniform values round-trip by the type at their location", function()
  local program = buildProgram()
  gl._useProgram(program)
  local function at(name) return gl._getUniformLocation(program, name) end
  local function read(name) return table.concat(gl._getUniform(program, at(name)), ",") end

  gl.uniform2f(at("u_v2"), 0.5, 1.5)
  t.eq(read("u_v2"), "0.5,1.5", "vec2")
  gl.uniform3fv(at("u_v3"), 1, 3, {1, 2, 3})
  t.eq(read("u_v3"), "1,2,3", "vec3")
  gl.uniform2fv(at("u_pair"), 2, 4, {1, 2, 3, 4})
  t.eq(read("u_pair[0]") .. ";" .. read("u_pair[1]"), "1,2;3,4", "two vec2 from four numbers")
  gl.uniform1fv(at("u_f2"), 2, 1, {7})
  t.eq(read("u_f2[0]") .. ";" .. read("u_f2[1]"), "7;0", "a count beyond n reads zeros")
  local m = {}
  for i = 1, 16 do m[i] = i end
  gl.uniformMatrix4fv(at("u_m4"), false, 16, m)
  t.eq(read("u_m4"), table.concat(m, ","), "mat4")
  gl.uniform2i(at("u_i2"), 3, -4)
  t.eq(read("u_i2"), "3,-4", "ivec2")
  gl.uniform1iv(at("u_int"), 1, 1, {2.9})
  t.eq(read("u_int"), "2", "int truncated")
  gl.uniform4f(at("u_color"), 0.25, 0.5, 0.75, 1)
  t.eq(read("u_color"), "0.25,0.5,0.75,1", "vec4")

  t.raises("error in function 'glGetUniformfv'.", gl._getUniform, program, at("u_sampler"))
  t.raises("error in function 'glGetUniformfv'.", gl._getUniform, program, 4000)
  t.eq(gl.getError(), GL.NO_ERROR, "no GL error on the way")
  gl._useProgram(0)
  gl._deleteProgram(program)
end)

t.case("drawing: attribute pointers into buffers, arrays and elements", function()
  local program = buildProgram()
  gl._useProgram(program)
  gl.uniform4f(gl._getUniformLocation(program, "u_color"), 1, 0, 0, 1)
  local buffer = gl._createBuffer()
  gl._bindBuffer(GL.ARRAY_BUFFER, buffer)
  -- Four corners of the left half of the surface, after two floats of padding.
  gl.bufferData(GL.ARRAY_BUFFER, 10, {9, 9, -1, -1, 0, -1, 0, 1, -1, 1}, GL.STATIC_DRAW)
  gl.vertexAttribPointer(0, 2, GL.FLOAT, false, 8, 8)
  t.eq(luarun.glAttribOffset(0), 8, "the offset is a byte offset into the buffer")
  gl.enableVertexAttribArray(0)
  local size = luarun.glSize

  gl.clearColor(0, 0, 0, 1)
  gl.clear(GL.COLOR_BUFFER_BIT)
  gl.drawArrays(GL.TRIANGLE_FAN, 0, 4)
  t.eq(GL.rgba(5, 5), "255,0,0,255", "left half drawn")
  t.eq(GL.rgba(size - 5, 5), "0,0,0,255", "right half not")

  gl.clear(GL.COLOR_BUFFER_BIT)
  gl.drawElements(GL.TRIANGLES, 6, GL.UNSIGNED_SHORT, 6, {0, 1, 2, 0, 2, 3})
  t.eq(GL.rgba(5, size - 5), "255,0,0,255", "indices from a table")
  gl.clear(GL.COLOR_BUFFER_BIT)
  gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_BYTE, 2, {0, 1})
  t.eq(GL.rgba(5, 5), "0,0,0,255", "a short index table is padded with index 0: nothing to fill")

  -- gl.bufferData uploads floats: these are the bit patterns of the 16-bit index pairs
  -- (0, 1), (2, 0), (2, 3), as tiny floats.
  local tiny = 2 ^ -149
  local elements = gl._createBuffer()
  gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, elements)
  gl.bufferData(GL.ELEMENT_ARRAY_BUFFER, 3, {65536 * tiny, 2 * tiny, (3 * 65536 + 2) * tiny}, GL.STATIC_DRAW)
  gl.clear(GL.COLOR_BUFFER_BIT)
  gl.drawElements(GL.TRIANGLES, 6, GL.UNSIGNED_SHORT, 0)
  t.eq(GL.rgba(5, size - 5), "255,0,0,255", "n 0 draws from the bound element buffer")
  gl.clear(GL.COLOR_BUFFER_BIT)
  gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_SHORT, 3, {0, 1, 2})
  t.eq(GL.rgba(5, 5), "255,0,0,255", "a table wins over the bound element buffer")
  gl.clear(GL.COLOR_BUFFER_BIT)
  t.eq(results(gl.drawElements(GL.TRIANGLES, 6, GL.FLOAT, 6, {0, 1, 2, 0, 2, 3})), 0, "another type")
  t.eq(GL.rgba(5, 5), "0,0,0,255", "draws nothing")
  t.eq(gl.getError(), GL.NO_ERROR, "and asks GL for nothing")

  -- Counts past what the bound buffers hold (4 vertices, 6 indices) are refused before GL reads:
  -- nothing is drawn, and getError gives GL_INVALID_OPERATION once.
  gl._bindBuffer(GL.ARRAY_BUFFER, 0)
  for _, case in ipairs({
    {"arrays, a billion vertices", function() gl.drawArrays(GL.TRIANGLES, 0, 1e9) end},
    {"arrays, one vertex past the buffer", function() gl.drawArrays(GL.TRIANGLES, 2, 3) end},
    {"elements of the buffer, a billion", function() gl.drawElements(GL.TRIANGLES, 1e9, GL.UNSIGNED_SHORT, 0) end},
    {"elements of the buffer, one past it", function() gl.drawElements(GL.TRIANGLES, 7, GL.UNSIGNED_SHORT, 0) end},
    {"elements of a table, a billion", function() gl.drawElements(GL.TRIANGLES, 1e9, GL.UNSIGNED_SHORT, 3, {0, 1, 2}) end},
    {"elements of a table, an index past the vertices", function()
      gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_SHORT, 3, {0, 1, 4})
    end},
  }) do
    gl.clear(GL.COLOR_BUFFER_BIT)
    case[2]()
    t.eq(GL.rgba(5, 5) .. " " .. GL.rgba(5, size - 5), "0,0,0,255 0,0,0,255", case[1] .. ": nothing drawn")
    t.eq(gl.getError(), GL.INVALID_OPERATION, case[1] .. ": the error")
    t.eq(gl.getError(), GL.NO_ERROR, case[1] .. ": given once")
  end
  gl.clear(GL.COLOR_BUFFER_BIT)
  gl.drawArrays(GL.TRIANGLE_FAN, 0, 4)
  t.eq(GL.rgba(5, 5), "255,0,0,255", "the vertices the buffer holds still draw")

  gl.vertexAttribPointer(0, 2, GL.FLOAT, false, 0, 4)
  t.eq(luarun.glAttribOffset(0), 8, "without a bound buffer the pointer is left alone")

  gl.disableVertexAttribArray(0)
  -- With no array read every vertex is the same; a count far beyond any data is still refused.
  gl.drawArrays(GL.POINTS, 0, 1e9)
  t.eq(gl.getError(), GL.INVALID_OPERATION, "a billion vertices of no array")
  gl.drawArrays(GL.POINTS, 0, 3)
  t.eq(gl.getError(), GL.NO_ERROR, "a few vertices of no array")
  t.eq(results(gl.glEnableVertexAttribs(0)), 0, "glEnableVertexAttribs gives nothing")
  gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, 0)
  gl._deleteBuffer(buffer)
  gl._deleteBuffer(elements)
  gl._useProgram(0)
  gl._deleteProgram(program)
  t.eq(gl.getError(), GL.NO_ERROR, "no GL error on the way")
end)

t.case("drawing that would read this process's memory is not done", function()
  local program = buildProgram()
  gl._useProgram(program)
  gl._bindBuffer(GL.ELEMENT_ARRAY_BUFFER, 0)
  t.eq(results(gl.drawElements(GL.TRIANGLES, 6, GL.UNSIGNED_SHORT, 0)), 0, "no element buffer: indices at address 0")
  -- The engine's own drawing from client memory leaves attribute 0 enabled and pointing there.
  tv.DrawPrimitives.drawLine({x = 0, y = 0}, {x = 1, y = 1})
  gl._useProgram(program)
  gl.clear(GL.COLOR_BUFFER_BIT)
  t.eq(results(gl.drawArrays(GL.TRIANGLES, 0, 3000000)), 0, "arrays from client memory")
  t.eq(results(gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_SHORT, 3, {0, 1, 2})), 0, "elements from client memory")
  t.eq(GL.rgba(5, 5), "0,0,0,255", "nothing drawn")
  gl.disableVertexAttribArray(0)
  gl._useProgram(0)
  gl._deleteProgram(program)
  t.eq(gl.getError(), GL.NO_ERROR, "and GL was asked for nothing")
end)

t.case("deletes reach only the objects the gl table made", function()
  local engineProgram = tv.GLProgram:createWithByteArrays(vertexSource, fragmentSource)
  local name = engineProgram:getProgram()
  t.eq(gl.isProgram(name), true, "the engine's program")
  gl._deleteProgram(name)
  t.eq(gl.isProgram(name), true, "stays when a script deletes its name")
  local program, vs, fs = buildProgram()
  gl._deleteProgram(program)
  gl._deleteShader(vs)
  gl._deleteShader(fs)
  t.eq(gl.isProgram(program) or gl.isShader(vs) or gl.isShader(fs), false, "the script's own go")
  gl._deleteProgram(program)
  t.eq(gl.getError(), GL.NO_ERROR, "a second delete of the same name reaches nothing")
end)
