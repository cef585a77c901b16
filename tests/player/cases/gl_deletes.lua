-- The gl table's deletes reach only what scripts made with it: a script that deletes every name
-- from 1 to 64 as buffer, texture, frame buffer, render buffer, program and shader, between frames
-- and from a GL node's draw handler, leaves the renderer's index buffers, the sprites' pictures
-- and the programs they draw with as they were, and the sprites draw on. What the script made
-- itself it deletes. A draw handler's viewport, scissor, polygon offset, culling, blend equation
-- and colour mask do not reach the draws after it, and its draws of more than the bound buffers
-- hold are refused.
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

  -- A draw handler's viewport and scissor stay its own: the frames after it draw as before. A
  -- draw of more vertices or indices than its buffers hold is refused, with GL's error for it.
  local SCISSOR_TEST = 0x0C11
  local drawErrors = {}
  local function refusedDraw(draw)
    return function()
      draw()
      drawErrors[#drawErrors + 1] = gl.getError()
    end
  end
  local states = {
    {"a draw of a billion vertices", refusedDraw(function() gl.drawArrays(4, 0, 1e9) end)},
    {"a draw of a billion indices of a four-index buffer", refusedDraw(function()
      local elements = gl._createBuffer()
      gl._bindBuffer(0x8893 --[[ELEMENT_ARRAY_BUFFER]], elements)
      gl.bufferData(0x8893, 2, {0, 0}, 0x88E4 --[[STATIC_DRAW]])
      gl.drawElements(4, 1e9, 0x1403 --[[UNSIGNED_SHORT]], 0)
      gl._bindBuffer(0x8893, 0)
      gl._deleteBuffer(elements)
    end)},
    {"a viewport as large as numbers go", function() gl.viewport(0, 0, 2 ^ 31 - 1, 2 ^ 31 - 1) end},
    {"a one-pixel scissor with its test on", function() gl.scissor(0, 0, 1, 1); gl.enable(SCISSOR_TEST) end},
    {"both, the viewport moved off the frame", function()
      gl.viewport(-5000, -5000, 2 ^ 31 - 1, 2 ^ 31 - 1)
      gl.scissor(2000, 2000, 1, 1)
      gl.enable(SCISSOR_TEST)
    end},
    -- (a 3D model after it vanished, pushed onto the far value)
    {"a polygon offset on", function() gl.enable(0x8037 --[[POLYGON_OFFSET_FILL]]); gl.polygonOffset(0, 1e7) end},
    -- (what blends drew black)
    {"a subtracting blend equation", function() gl.blendEquation(0x800B --[[FUNC_REVERSE_SUBTRACT]]) end},
    -- (the sprites, turned that way, were culled)
    {"culling on, front faces clockwise", function() gl.enable(0x0B44 --[[CULL_FACE]]); gl.frontFace(0x0900 --[[CW]]) end},
    {"a colour mask of no channel", function() gl.colorMask(0, 0, 0, 0) end},
  }
  -- Beside the sprites, a half-transparent one and a 3D model.
  local cube = T.writeProjectFile("cube.obj", "v -0.5 -0.5 0.5\nv 0.5 -0.5 0.5\nv 0.5 0.5 0.5\nv -0.5 0.5 0.5\n" ..
    "v -0.5 -0.5 -0.5\nv 0.5 -0.5 -0.5\nv 0.5 0.5 -0.5\nv -0.5 0.5 -0.5\n" ..
    "f 1 2 3 4\nf 6 5 8 7\nf 2 6 7 3\nf 5 1 4 8\nf 4 3 7 8\nf 5 6 2 1\n")
  local moreProbes = {{92, 248, {128, 0, 0}, "the half-transparent sprite"}, {240, 250, {255, 255, 0}, "the model"}}
  for _, probe in ipairs(probes) do moreProbes[#moreProbes + 1] = probe end
  for _, state in ipairs(states) do
    local root = scene(false, state[2])
    local half = tv.Sprite:create("res/quad.png")
    half:setPosition(100, 240)
    half:setOpacity(128)
    root:addChild(half)
    local model = tv.Sprite3D:create(cube)
    model:setScale(30)
    model:setColor({r = 255, g = 255, b = 0})
    model:setPosition(240, 250)
    root:addChild(model)
    T.show(root)
    T.frames(2)
    T.expectAt(moreProbes, 8, "frames after a draw handler that sets " .. state[1])
  end
  T.check(#drawErrors >= 4, "the draw handlers ran")
  for i, e in ipairs(drawErrors) do T.eq(e, 0x0502, "the error of refused draw " .. i) end

  -- What the script made, it deletes.
  local buffer, texture = gl._createBuffer(), gl._createTexture()
  local framebuffer, renderbuffer = gl._createFramebuffer(0), gl._createRenderbuffer(0)
  gl._bindBuffer(0x8892 --[[ARRAY_BUFFER]], buffer)
  gl._bindTexture(0x0DE1 --[[TEXTURE_2D]], texture)
  gl._bindBuffer(0x8892, 0)
  gl._bindTexture(0x0DE1, 0)
  local program, shader = gl._createProgram(), gl._createShader(0x8B31 --[[VERTEX_SHADER]])
  T.eq(gl.isBuffer(buffer) and gl.isTexture(texture) and gl.isProgram(program) and gl.isShader(shader), true,
       "the script's own objects")
  gl._deleteBuffer(buffer)
  gl._deleteTexture(texture)
  gl._deleteFramebuffer(framebuffer)
  gl._deleteRenderbuffer(renderbuffer)
  gl._deleteProgram(program)
  gl._deleteShader(shader)
  T.eq(gl.isBuffer(buffer) or gl.isTexture(texture) or gl.isProgram(program) or gl.isShader(shader), false,
       "deleted")
  T.frames(2)
  T.expectAt(probes, 8, "after the script's own deletes")
end)
