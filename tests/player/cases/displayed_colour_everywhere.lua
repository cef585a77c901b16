-- Every class draws with its displayed opacity and colour: under a parent that cascades them, a
-- node's picture is its plain picture (drawn at the root) times the parent's colour and opacity,
-- whatever draws it: its own vertices, a sprite it keeps (render textures, progress timers), the
-- layers it made (tile maps) or the content it shows through a grid. A faded HUD fades whole.
local T = require "playertest"

local director = tv.Director:getInstance()
local DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

-- Where a node stands, and half the size of the box read around it.
local P = {x = 160, y = 120}
local HW, HH = 60, 45

local RED, GREEN, BLUE, WHITE = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}
local function colour3(c) return {r = c[1], g = c[2], b = c[3]} end
local function layer(c, w, h, x, y)
  local l = tv.LayerColor:create({r = c[1], g = c[2], b = c[3], a = 255}, w, h)
  l:setPosition(x or 0, y or 0)
  return l
end
local function sprite() return tv.Sprite:create("res/quad.png") end

local function grab()
  local px, py = T.pointToPixel(P.x - HW, P.y - HH)
  return {w = 2 * HW, h = 2 * HH, bytes = T.region(math.floor(px + 0.5), math.floor(py + 0.5), 2 * HW, 2 * HH)}
end

-- nil when got is the reference with each channel times k (over the black background), else
-- what differs. The reference must show ink, or the row proves nothing.
local function scaledBy(reference, got, k)
  local bad, ink, first = 0, 0, nil
  local a, b = reference.bytes, got.bytes
  for i = 1, reference.w * reference.h * 4, 4 do
    if a[i] > 40 or a[i + 1] > 40 or a[i + 2] > 40 then ink = ink + 1 end
    for c = 0, 2 do
      if math.abs(a[i + c] * k[c + 1] - b[i + c]) > 12 then
        bad = bad + 1
        first = first or string.format("{%d, %d, %d} where {%d, %d, %d} was due", b[i], b[i + 1], b[i + 2],
                                       a[i] * k[1], a[i + 1] * k[2], a[i + 2] * k[3])
        break
      end
    end
  end
  if ink < 200 then return string.format("only %d pixels inked at the root", ink) end
  if bad <= 4 + ink * 0.02 then return nil end
  return string.format("%d of %d inked pixels differ, the first %s", bad, ink, first)
end

-- A white particle system that stands still: one particle, a square of 24 points at its source.
local function stillParticles()
  local system = tv.ParticleSystemQuad:createWithTotalParticles(1)  -- one: faded particles piled up add up to opaque
  system:setEmitterMode(0)
  system:setDuration(-1)
  system:setLife(1000)
  system:setLifeVar(0)
  system:setEmissionRate(400)
  system:setSpeed(0)
  system:setSpeedVar(0)
  system:setAngleVar(0)
  system:setGravity({x = 0, y = 0})
  system:setPosVar({x = 0, y = 0})
  system:setStartSize(24)
  system:setStartSizeVar(0)
  system:setEndSize(-1)
  local white, none = {r = 1, g = 1, b = 1, a = 1}, {r = 0, g = 0, b = 0, a = 0}
  system:setStartColor(white)
  system:setStartColorVar(none)
  system:setEndColor(white)
  system:setEndColorVar(none)
  system:setBlendAdditive(false)
  system:setTexture(director:getTextureCache():addImage("res/quad.png"))
  return system
end

local function timer(kind)
  local p = tv.ProgressTimer:create(sprite())
  p:setScale(3)
  p:setType(kind)
  if kind == 1 then  -- a bar filling from the left
    p:setMidpoint({x = 0, y = 0.5})
    p:setBarChangeRate({x = 1, y = 0})
  end
  p:setPercentage(70)
  return p
end

-- make() gives the node, placed at P plus `at`; later(node), when given, runs once the node was
-- drawn in its place (under the faded parent, and at the root for the reference).
local rows = {
  {"tv.Sprite", function() local s = sprite(); s:setScale(3) return s end},
  {"tv.Label", function() return tv.Label:createWithTTF("Ab", DEJAVU, 48) end},
  {"tv.ParticleSystemQuad", stillParticles},
  {"tv.RenderTexture drawn each frame", function()
     local target = tv.RenderTexture:create(100, 70)
     target:setAutoDraw(true)
     target:setClearFlags(0x4000)
     target:setClearColor({r = 0, g = 0, b = 1, a = 1})
     target:addChild(layer(RED, 40, 30, 10, 10))
     target:addChild(layer(WHITE, 20, 20, 60, 40))
     return target
   end},
  {"tv.RenderTexture drawn each frame that passes its colour and opacity on", function()
     local target = tv.RenderTexture:create(100, 70)
     target:setAutoDraw(true)
     target:setClearFlags(0x4000)
     target:setClearColor({r = 0, g = 0, b = 0, a = 0})
     target:setCascadeOpacityEnabled(true)
     target:setCascadeColorEnabled(true)
     target:addChild(layer(WHITE, 40, 30, 10, 10))
     target:addChild(layer(GREEN, 20, 20, 60, 40))
     return target
   end, later = function(target)
     -- A child given its own colour and opacity once in place takes nothing more from the target.
     local child = target:getChildren()[1]
     child:setColor(colour3({255, 255, 0}))
     child:setOpacity(200)
   end},
  {"tv.RenderTexture drawn once by the script", function()
     local target = tv.RenderTexture:create(100, 70)
     target:beginWithClear(0, 1, 0, 1)
     layer(RED, 40, 30, 10, 10):visit()
     layer(WHITE, 20, 20, 60, 40):visit()
     target:endToLua()
     return target
   end},
  {"tv.RenderTexture whose sprite the script tints once in place", function()
     local target = tv.RenderTexture:create(100, 70)
     target:beginWithClear(1, 1, 1, 1)
     layer(RED, 40, 30, 10, 10):visit()
     target:endToLua()
     return target
   end, later = function(target) target:getSprite():setColor(colour3({255, 255, 0})) end},
  {"tv.ProgressTimer radial", function() return timer(0) end},
  {"tv.ProgressTimer bar of its own opacity and colour", function()
     local p = timer(1)
     p:setOpacity(160)
     p:setColor(colour3({255, 255, 0}))
     return p
   end},
  {"tv.ProgressTimer given its sprite once in place", function() return timer(0) end,
   later = function(p)
     local s = tv.Sprite:create("res/widgets/nine.png")
     p:setSprite(s)
   end},
  {"tv.TMXTiledMap", function() return tv.TMXTiledMap:create("res/ortho.tmx") end, at = {-48, -32}},
  {"tvexp.TMXTiledMap", function() return tvexp.TMXTiledMap:create("res/ortho.tmx") end, at = {-48, -32}},
  {"tv.TMXTiledMap with a tile taken as a sprite", function() return tv.TMXTiledMap:create("res/ortho.tmx") end,
   at = {-48, -32}, later = function(map)
     map:getLayer("ground"):getTileAt({x = 1, y = 0}):setColor(colour3(GREEN))
   end},
  {"tv.NodeGrid holding layers", function()
     local grid = tv.NodeGrid:create()
     grid:addChild(layer(GREEN, 60, 40, -40, -30))
     grid:addChild(layer(WHITE, 30, 30, 25, 0))  -- apart: faded children show through each other
     return grid
   end},
  {"tv.NodeGrid drawing through its grid", function()
     local grid = tv.NodeGrid:create()
     grid:addChild(layer(GREEN, 60, 40, -40, -30))
     grid:addChild(layer(WHITE, 30, 30, 25, 0))  -- apart: faded children show through each other
     local still = tv.Grid3D:create({width = 4, height = 4})
     grid:setGrid(still)
     still:setActive(true)
     return grid
   end},
}

-- The parent's colour and opacity, and whether they are given before the node joins it.
local contexts = {
  {"faded", {255, 255, 255}, 64},
  {"tinted", {255, 128, 0}, 255},
  {"faded and tinted before the node joins", {128, 255, 255}, 128, before = true},
}

local function placed(row)
  local node = row[2]()
  assert(node, row[1] .. ": made nothing")
  local at = row.at or {0, 0}
  node:setPosition(P.x + at[1], P.y + at[2])
  return node
end

local function shown(scene, row, node)
  T.show(scene)
  T.frames(2)  -- the first particles come
  if row.later then
    row.later(node)
    T.frames(2)
  end
  return grab()
end

T.run(function()
  local failures = {}
  for _, row in ipairs(rows) do
    local scene, plain = tv.Scene:create(), placed(row)
    scene:addChild(plain)
    local reference = shown(scene, row, plain)
    for _, context in ipairs(contexts) do
      local s = tv.Scene:create()
      local parent = tv.Node:create()
      parent:setCascadeOpacityEnabled(true)
      parent:setCascadeColorEnabled(true)
      s:addChild(parent)
      local node = placed(row)
      local function give()
        parent:setOpacity(context[3])
        parent:setColor(colour3(context[2]))
      end
      if context.before then give() end
      parent:addChild(node)
      if not context.before then give() end
      local got = shown(s, row, node)
      local k = {}
      for c = 1, 3 do k[c] = context[2][c] / 255 * context[3] / 255 end
      local problem = scaledBy(reference, got, k)
      if problem then failures[#failures + 1] = row[1] .. ", " .. context[1] .. ": " .. problem end
    end
  end
  if #failures > 0 then error(#failures .. " failed:\n" .. table.concat(failures, "\n"), 0) end
end)
