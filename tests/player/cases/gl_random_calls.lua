-- 40,000 random calls of the gl table (hostile numbers, GL's enumerations, the names of the
-- engine's textures, programs and buffers and of what the calls make) leave what the engine draws
-- as it was: a reference scene of sprites, a colour layer, labels, a 3D model, a clipping node, a
-- draw node and a render texture draws the same frame, pixel for pixel, after every thousand
-- calls made between frames and after every frame whose GL node's draw handler made a thousand:
-- the GL node drawn first in the scene, one drawn inside a render texture that draws itself each
-- frame, and one that only a user camera sees; and the calls made between the frames of a
-- transition to a new reference scene and in its GL node's handlers leave that scene drawing the
-- same frame once it has come. GL_SWEEP_SEED=n picks other calls.
local T = require "playertest"

local director = tv.Director:getInstance()

-- The gl calls the monkey makes too (tests/lua/lib/glcalls.lua).
local tests = package.path:match("([^;]*)player/lib/%?%.lua")
package.path = tests .. "lua/lib/?.lua;" .. package.path
local glcalls = require "glcalls"

local RED, GREEN = {255, 0, 0}, {0, 255, 0}
local RGBA, UNSIGNED_BYTE = 0x1908, 0x1401
local DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

-- What the calls set for the script's own reads, back to GL's defaults, so that the frame is read
-- as drawn; the errors they left taken.
local function readDefaults()
  for name = 0x0D00, 0x0D04 do gl.pixelStorei(name, 0) end
  gl.pixelStorei(0x0D05 --[[PACK_ALIGNMENT]], 4)
  gl.pixelStorei(0x806B, 0)
  gl.pixelStorei(0x806C, 0)
  gl.pixelStorei(0x8758 --[[PACK_INVERT_MESA]], 0)
  gl._bindBuffer(0x88EB --[[PIXEL_PACK_BUFFER]], 0)
  gl._bindFramebuffer(0x8D40 --[[FRAMEBUFFER]], 0)
  while gl.getError() ~= 0 do end
end

local cube = "v -0.5 -0.5 0.5\nv 0.5 -0.5 0.5\nv 0.5 0.5 0.5\nv -0.5 0.5 0.5\n" ..
  "v -0.5 -0.5 -0.5\nv 0.5 -0.5 -0.5\nv 0.5 0.5 -0.5\nv -0.5 0.5 -0.5\n" ..
  "f 1 2 3 4\nf 6 5 8 7\nf 2 6 7 3\nf 5 1 4 8\nf 4 3 7 8\nf 5 6 2 1\n"

-- The reference scene, with GL nodes whose handlers run `painting` when it is set and `where`
-- names them: "first" drawn first in the scene, "texture" inside a render texture that draws
-- itself each frame, "camera" seen only by a user camera drawn after the default one.
local painting, where
local function painter(name)
  local node = tv.GLNode:create()
  node:registerScriptDrawHandler(function() if painting and where == name then painting() end end)
  return node
end
local function referenceScene()
  local root = tv.Scene:create()
  root:addChild(painter("first"), -1)
  local holder = tv.RenderTexture:create(24, 24)
  holder:setAutoDraw(true)
  holder:setClearFlags(0x4000 --[[COLOR_BUFFER_BIT]])
  holder:setClearColor({r = 0, g = 1, b = 1, a = 1})
  holder:addChild(painter("texture"))
  holder:setPosition(440, 280)
  root:addChild(holder)
  local seen = painter("camera")
  seen:setCameraMask(2)
  root:addChild(seen)
  local size = director:getWinSize()
  T.userCamera(root, tv.Camera:createOrthographic(size.width, size.height, -1024, 1024))
  for i = 1, 200 do
    local sprite = tv.Sprite:create("res/quad.png")
    sprite:setPosition(20 + (i % 20) * 22, 290 - math.floor(i / 20) * 4)
    root:addChild(sprite)
  end
  local parent = tv.Node:create()
  parent:setScale(2)
  parent:setRotation(30)
  parent:setPosition(100, 120)
  parent:addChild(tv.Sprite:create("res/quad.png"))
  root:addChild(parent)
  local half = tv.Sprite:create("res/quad.png")
  half:setPosition(180, 120)
  half:setOpacity(128)
  root:addChild(half)
  root:addChild(T.rect({255, 0, 255}, 20, 20, 40, 40))
  local label = tv.Label:createWithSystemFont("Label", "", 24)
  label:setPosition(260, 200)
  root:addChild(label)
  local ttf = tv.Label:createWithTTF("TTF", DEJAVU, 24)
  ttf:setPosition(380, 200)
  root:addChild(ttf)
  local model = tv.Sprite3D:create(T.writeProjectFile("cube.obj", cube))
  model:setScale(40)
  model:setRotation3D({x = 30, y = 40, z = 0})
  model:setColor({r = 255, g = 255, b = 0})
  model:setPosition(260, 100)
  root:addChild(model)
  local stencil = tv.DrawNode:create()
  stencil:drawSolidCircle({x = 380, y = 80}, 30, 0, 24, 1, 1, {r = 1, g = 1, b = 1, a = 1})
  local clip = tv.ClippingNode:create(stencil)
  clip:addChild(T.rect(GREEN, 340, 40, 80, 80))
  root:addChild(clip)
  local shape = tv.DrawNode:create()
  shape:drawSegment({x = 440, y = 20}, {x = 470, y = 150}, 3, {r = 0, g = 1, b = 1, a = 1})
  root:addChild(shape)
  local target = tv.RenderTexture:create(32, 32)
  local square = T.rect(RED, 0, 0, 16, 16)
  square:retain()
  target:beginWithClear(0, 0, 1, 1)
  square:visit()
  target:endToLua()
  square:release()
  target:setPosition(100, 40)
  root:addChild(target)
  return root
end

-- The frame's pixels.
local function frame()
  readDefaults()
  local w, h = T.frameSize()
  return T.region(0, 0, w, h), w
end

-- How many pixels differ from the reference's by more than a step of rounding, and the first.
local function differences(reference, pixels, w)
  local count, first = 0, nil
  for i = 1, #reference, 4 do
    for c = 0, 3 do
      if math.abs(reference[i + c] - pixels[i + c]) > 2 then
        count = count + 1
        if not first then
          local p = (i - 1) / 4
          first = string.format("(%d, %d): %d,%d,%d,%d where the reference has %d,%d,%d,%d", p % w,
                                math.floor(p / w), pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3],
                                reference[i], reference[i + 1], reference[i + 2], reference[i + 3])
        end
        break
      end
    end
  end
  return count, first
end

T.run(function()
  local root = referenceScene()
  T.show(root)
  T.frames(2)
  local reference, w = frame()

  -- The names the engine holds: its textures and programs, and the small numbers its buffers,
  -- frame buffers and shaders have.
  local sprite = tv.Sprite:create("res/quad.png")
  local names = {sprite:getTexture():getName(), sprite:getGLProgram():getProgram()}
  local seed = tonumber(os.getenv("GL_SWEEP_SEED")) or 62
  math.randomseed(seed)
  local call = glcalls.caller(math.random, {names = names})
  local calls, raised = 0, 0
  local function some(n)
    for _ = 1, n do
      local _, didRaise = call()
      calls = calls + 1
      if didRaise then raised = raised + 1 end
    end
  end

  local function expectReference(what)
    local pixels = frame()
    local count, first = differences(reference, pixels, w)
    T.check(count == 0, string.format("%s: %d pixels differ from the reference frame, first at %s", what, count,
                                      tostring(first)))
  end

  for chunk = 1, 30 do
    some(1000)
    T.frames(1)
    expectReference(string.format("the frame after %d calls between frames (seed %d)", calls, seed))
  end
  -- In a draw handler the calls draw what they draw where the handler draws: the frame after
  -- each such frame is compared.
  for i = 1, 8 do
    where = ({"first", "texture", "camera"})[(i - 1) % 3 + 1]
    painting = function() some(1000) end
    T.frames(1)
    painting = nil
    T.frames(1)
    expectReference(string.format("the frame after one whose draw handler (%s) made calls, %d calls in all (seed %d)",
                                  where, calls, seed))
  end
  -- During a transition to a new reference scene: between its frames and in the handlers of
  -- both scenes' GL nodes, which draw in the transition's passes; then the scene it brought.
  local incoming = referenceScene()
  director:replaceScene(tv.TransitionMoveInL:create(0.3, incoming))
  local during = 0
  painting = function() some(math.min(50, 40000 - calls)) end
  T.waitUntil(function()
    where = ({"first", "texture", "camera"})[during % 3 + 1]
    during = during + 1
    if during % 4 == 0 then some(math.min(100, 40000 - calls)) end
    return director:getRunningScene() == incoming
  end, "the transition's end", 600)
  painting = nil
  T.check(during > 3, "frames of the transition: " .. during)
  some(40000 - calls)
  T.frames(2)
  expectReference(string.format("the frame of the scene a transition brought while calls were made, %d calls in all (seed %d)",
                                calls, seed))
  T.check(calls == 40000, "40,000 calls")
  T.check(raised < calls, string.format("calls got past their argument checks (%d of %d raised)", raised, calls))
end)
