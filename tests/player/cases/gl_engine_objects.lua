-- The gl table reaches only what scripts made with it: a script that deletes every name from 1 to
-- 64 as buffer, texture, frame buffer, render buffer, program and shader, or binds, fills,
-- attaches, detaches and links every name from 1 to 100 (and fills what the engine left bound,
-- and sets uniforms of the program the engine left in use), between frames and from a GL node's
-- draw handler, leaves the renderer's index buffers, the sprites' pictures and the programs they
-- and the colour layers draw with as they were, and everything draws on; each refused call is
-- logged and gives GL_INVALID_OPERATION to getError. What the script made itself it binds, fills,
-- links and deletes. A draw handler's draws of more than the bound buffers hold are refused.
-- player: expects log: gl: glTexParameteri refuses to change what is bound there,
-- player: expects log: gl: glUniform4f refuses to change the program in use,
-- player: expects log: gl: glBindBuffer refuses 1: the gl table did not make it
-- player: expects log: gl: glLinkProgram refuses 1: the gl table did not make it
-- player: expects log: gl: glDrawArrays would read up to vertex 1000000000
-- player: expects log: gl: glDrawElements would read index 1000000000
-- res/quad.png is 32 x 32: red top left, green top right, blue bottom left, white bottom right.
local T = require "playertest"

local RED, GREEN, BLUE, WHITE = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}

local function deleteNames()
  for name = 1, 64 do
    gl._deleteBuffer(name)
    gl._deleteTexture(name)
    gl._deleteFramebuffer(name)
    gl._deleteRenderbuffer(name)
    gl._deleteProgram(name)
    gl._deleteShader(name)
  end
end

local ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER, STATIC_DRAW = 0x8892, 0x8893, 0x88E4
local TEXTURE_2D, TEXTURE_MIN_FILTER, TEXTURE_WRAP_S, NEAREST, REPEAT = 0x0DE1, 0x2801, 0x2802, 0x2600, 0x2901
local FRAMEBUFFER, RENDERBUFFER, COLOR_ATTACHMENT0, DEPTH_ATTACHMENT = 0x8D40, 0x8D41, 0x8CE0, 0x8D00
local RGBA, UNSIGNED_BYTE, DEPTH_COMPONENT16 = 0x1908, 0x1401, 0x81A5
local INVALID_OPERATION = 0x0502
local huge = 3.4e38

-- What the engine left bound (its last texture, a program in use), written into without a bind:
-- storage, parameters, mipmaps, uniforms at the first locations.
local function fillWhatIsBound()
  gl.bufferData(ELEMENT_ARRAY_BUFFER, 2, {huge, huge}, STATIC_DRAW)
  gl.bufferData(ARRAY_BUFFER, 2, {huge, huge}, STATIC_DRAW)
  gl._texImage2D(TEXTURE_2D, 0, RGBA, 1, 1, 0, RGBA, UNSIGNED_BYTE, 4, {0, 0, 0, 0})
  gl._texSubImage2D(TEXTURE_2D, 0, 0, 0, 1, 1, RGBA, UNSIGNED_BYTE, 4)
  gl.copyTexImage2D(TEXTURE_2D, 0, RGBA, 0, 0, 2, 2, 0)
  gl.texParameteri(TEXTURE_2D, TEXTURE_MIN_FILTER, NEAREST)
  gl.texParameterf(TEXTURE_2D, TEXTURE_WRAP_S, REPEAT)
  gl.generateMipmap(TEXTURE_2D)
  gl.framebufferTexture2D(FRAMEBUFFER, COLOR_ATTACHMENT0, TEXTURE_2D, 0, 0)
  gl.renderbufferStorage(RENDERBUFFER, DEPTH_COMPONENT16, 1, 1)
  for location = 0, 8 do
    gl.uniformMatrix4fv(location, false, 16, {})
    gl.uniform4f(location, 0, 0, 0, 0)
    gl.uniform1i(location, 7)
  end
end

-- Every name from 1 to 100 bound and filled, attached, detached and linked as each kind.
local function takeNames()
  fillWhatIsBound()
  for name = 1, 100 do
    gl._bindBuffer(ELEMENT_ARRAY_BUFFER, name)
    gl.bufferData(ELEMENT_ARRAY_BUFFER, 2, {huge, huge}, STATIC_DRAW)
    gl._bindBuffer(ARRAY_BUFFER, name)
    gl.bufferSubData(ARRAY_BUFFER, 0, 2, {huge, huge})
    gl._bindTexture(TEXTURE_2D, name)
    gl._texImage2D(TEXTURE_2D, 0, RGBA, 1, 1, 0, RGBA, UNSIGNED_BYTE, 4, {0, 0, 0, 0})
    gl._bindFramebuffer(FRAMEBUFFER, name)
    gl.framebufferTexture2D(FRAMEBUFFER, COLOR_ATTACHMENT0, TEXTURE_2D, name, 0)
    gl._bindRenderbuffer(RENDERBUFFER, name)
    gl.framebufferRenderbuffer(FRAMEBUFFER, DEPTH_ATTACHMENT, RENDERBUFFER, name)
    for shader = 1, 100, 9 do
      gl.detachShader(name, shader)
      gl._attachShader(name, shader)
    end
    gl._shaderSource(name, "void main() {}")
    gl._compileShader(name)
    gl._bindAttribLocation(name, 0, "a_color")
    gl._linkProgram(name)
    gl._useProgram(name)
    fillWhatIsBound()
  end
  gl._bindFramebuffer(FRAMEBUFFER, 0)
end

-- One sprite of the picture under the identity, one under a parent scaled twice and moved, a run
-- of them past the renderer's shared quad indices, and a GL node that deletes in the render (or
-- runs `draw` there).
local function scene(deleteInDraw, draw)
  local root = tv.Scene:create()
  local plain = tv.Sprite:create("res/quad.png")
  plain:setPosition(100, 100)
  root:addChild(plain)
  local parent = tv.Node:create()
  parent:setScale(2)
  parent:setPosition(200, 50)
  local scaled = tv.Sprite:create("res/quad.png")
  scaled:setPosition(50, 50)
  parent:addChild(scaled)
  root:addChild(parent)
  for i = 1, 20000 do
    local sprite = tv.Sprite:create("res/quad.png")
    sprite:setPosition(400 + i % 7, 300)
    root:addChild(sprite)
  end
  local painter = tv.GLNode:create()
  painter:registerScriptDrawHandler(function()
    if deleteInDraw then deleteNames() end
    if draw then draw() end
  end)
  -- Drawn first: the sprites draw after it in each frame.
  root:addChild(painter, -1)
  return root
end

local probes = {
  {92, 108, RED}, {108, 108, GREEN}, {92, 92, BLUE}, {108, 92, WHITE},  -- the plain sprite
  {284, 166, RED}, {316, 134, WHITE},                                  -- the scaled one, at (300, 150)
  {398, 308, RED}, {414, 292, WHITE},                                  -- the last of the run
}

T.run(function()
  T.show(scene(false))
  T.expectAt(probes, 8, "before the deletes")
  deleteNames()
  T.frames(2)
  T.expectAt(probes, 8, "after deleting names 1 to 64 between frames")

  T.show(scene(true))
  T.frames(2)
  T.expectAt(probes, 8, "while a draw handler deletes names 1 to 64")

  -- Binds, fills, attaches and links of the engine's names, between frames and in a draw
  -- handler, beside a colour layer and a label.
  local layerProbe = {60, 260, {0, 0, 255}, "the colour layer"}
  local withLayer = {layerProbe}
  for _, probe in ipairs(probes) do withLayer[#withLayer + 1] = probe end
  local function sceneWithLayer(draw)
    local root = scene(false, draw)
    root:addChild(T.rect({0, 0, 255}, 40, 240, 40, 40))
    local label = tv.Label:createWithSystemFont("label", "", 24)
    label:setPosition(300, 250)
    root:addChild(label)
    return root, label
  end
  local root, label = sceneWithLayer()
  T.show(root)
  T.expectAt(withLayer, 8, "before the binds")
  local labelInk = T.inkAt(250, 230, 100, 40)
  takeNames()
  T.frames(2)
  T.expectAt(withLayer, 8, "after binding, filling, attaching and linking names 1 to 100 between frames")
  T.eq(T.inkAt(250, 230, 100, 40), labelInk, "the label's ink after them")
  T.show(sceneWithLayer(takeNames))
  T.frames(2)
  T.expectAt(withLayer, 8, "while a draw handler binds, fills, attaches and links names 1 to 100")

  -- Each refusal is GL_INVALID_OPERATION for getError; the engine's own names are refused as
  -- any other the gl table did not make.
  while gl.getError() ~= 0 do end
  local sprite = tv.Sprite:create("res/quad.png")
  local engineNames = {
    {"_bindTexture", function() gl._bindTexture(TEXTURE_2D, sprite:getTexture():getName()) end},
    {"_useProgram", function() gl._useProgram(sprite:getGLProgram():getProgram()) end},
    {"_linkProgram", function() gl._linkProgram(sprite:getGLProgram():getProgram()) end},
    {"_bindBuffer", function() gl._bindBuffer(ELEMENT_ARRAY_BUFFER, 1) end},
  }
  for _, row in ipairs(engineNames) do
    row[2]()
    T.eq(gl.getError(), INVALID_OPERATION, row[1] .. ": getError")
    T.eq(gl.getError(), 0, row[1] .. ": once")
  end

  -- A draw of more vertices or indices than its buffers hold is refused, with GL's error for it,
  -- and so is one from a negative first vertex (GL drew 2^31 - 1 points from -2^31: the frame
  -- never ended).
  local drawErrors = {}
  local function refusedDraw(draw, error)
    return function()
      draw()
      drawErrors[#drawErrors + 1] = {gl.getError(), error or 0x0502}
    end
  end
  local draws = {
    {"a draw of a billion vertices", refusedDraw(function() gl.drawArrays(4, 0, 1e9) end)},
    {"a draw from vertex -2^31", refusedDraw(function() gl.drawArrays(0, -2 ^ 31, 2 ^ 31 - 1) end, 0x0501)},
    {"a draw of a billion indices of a four-index buffer", refusedDraw(function()
      local elements = gl._createBuffer()
      gl._bindBuffer(0x8893 --[[ELEMENT_ARRAY_BUFFER]], elements)
      gl.bufferData(0x8893, 2, {0, 0}, 0x88E4 --[[STATIC_DRAW]])
      gl.drawElements(4, 1e9, 0x1403 --[[UNSIGNED_SHORT]], 0)
      gl._bindBuffer(0x8893, 0)
      gl._deleteBuffer(elements)
    end)},
  }
  for _, draw in ipairs(draws) do
    T.show(scene(false, draw[2]))
    T.frames(2)
    T.expectAt(probes, 8, "frames after a draw handler that makes " .. draw[1])
  end
  T.check(#drawErrors >= 6, "the draw handlers ran")
  for i, e in ipairs(drawErrors) do T.eq(e[1], e[2], "the error of refused draw " .. i) end

  -- What the script made, it binds, fills, attaches, links, draws into and deletes.
  while gl.getError() ~= 0 do end
  local buffer, texture = gl._createBuffer(), gl._createTexture()
  local framebuffer, renderbuffer = gl._createFramebuffer(0), gl._createRenderbuffer(0)
  gl._bindBuffer(ARRAY_BUFFER, buffer)
  gl.bufferData(ARRAY_BUFFER, 4, {1, 2, 3, 4}, STATIC_DRAW)
  gl.bufferSubData(ARRAY_BUFFER, 1, 2, {5, 6})
  gl._bindBuffer(ARRAY_BUFFER, 0)
  gl._bindTexture(TEXTURE_2D, texture)
  gl._texImage2D(TEXTURE_2D, 0, RGBA, 4, 4, 0, RGBA, UNSIGNED_BYTE, 0, {})
  gl.texParameteri(TEXTURE_2D, TEXTURE_MIN_FILTER, NEAREST)
  gl.generateMipmap(TEXTURE_2D)
  gl._bindFramebuffer(FRAMEBUFFER, framebuffer)
  gl.framebufferTexture2D(FRAMEBUFFER, COLOR_ATTACHMENT0, TEXTURE_2D, texture, 0)
  gl._bindRenderbuffer(RENDERBUFFER, renderbuffer)
  gl.renderbufferStorage(RENDERBUFFER, DEPTH_COMPONENT16, 4, 4)
  gl.framebufferRenderbuffer(FRAMEBUFFER, DEPTH_ATTACHMENT, RENDERBUFFER, renderbuffer)
  T.eq(gl.checkFramebufferStatus(FRAMEBUFFER), 0x8CD5, "the script's frame buffer is complete")
  gl.clearColor(1, 0, 1, 1)
  gl.clear(0x4000 --[[COLOR_BUFFER_BIT]])
  T.eq(table.concat(gl.readPixels(1, 1, 1, 1, RGBA, UNSIGNED_BYTE, 4), ","), "255,0,255,255",
       "the script's frame buffer cleared")
  gl._bindFramebuffer(FRAMEBUFFER, 0)
  gl._bindTexture(TEXTURE_2D, 0)
  gl._bindRenderbuffer(RENDERBUFFER, 0)
  local vs, fs = gl._createShader(0x8B31 --[[VERTEX_SHADER]]), gl._createShader(0x8B30 --[[FRAGMENT_SHADER]])
  gl._shaderSource(vs, "attribute vec4 a_position; void main() { gl_Position = a_position; }")
  gl._shaderSource(fs, "uniform vec4 u_colour; void main() { gl_FragColor = u_colour; }")
  gl._compileShader(vs)
  gl._compileShader(fs)
  local program = gl._createProgram()
  gl._attachShader(program, vs)
  gl._attachShader(program, fs)
  gl._bindAttribLocation(program, 0, "a_position")
  gl._linkProgram(program)
  T.eq(gl._getProgramParameter(program, 0x8B82 --[[LINK_STATUS]]), 1, "the script's program links")
  gl._useProgram(program)
  gl.uniform4f(gl._getUniformLocation(program, "u_colour"), 1, 0, 0, 1)
  gl.detachShader(program, fs)
  gl._useProgram(0)
  T.eq(gl.getError(), 0, "no call on the script's own objects is refused")
  T.eq(gl.isBuffer(buffer) and gl.isTexture(texture) and gl.isProgram(program) and gl.isShader(vs), true,
       "the script's own objects")
  gl._deleteBuffer(buffer)
  gl._deleteTexture(texture)
  gl._deleteFramebuffer(framebuffer)
  gl._deleteRenderbuffer(renderbuffer)
  gl._deleteProgram(program)
  gl._deleteShader(vs)
  gl._deleteShader(fs)
  T.eq(gl.isBuffer(buffer) or gl.isTexture(texture) or gl.isProgram(program) or gl.isShader(vs), false,
       "deleted")
  T.frames(2)
  T.expectAt(probes, 8, "after the script's own deletes")
end)
