-- Every drawable class the bindings offer, drawn plainly at the root and then in each context a
-- game puts it in, compared pixel by pixel with that plain picture:
--   camera    seen only by a user camera (flag 2) equal to the default one, whose colour brush
--             wipes whatever the default camera drew first: the same pixels, before and after a
--             change made once the mask is set (text set, elements formatted, a background
--             turned on, a tile tinted, items added);
--   moved     under a parent moved by (220, 130): the same pixels moved as much;
--   scaled    under a parent scaled 2 about the node's place: the pixels twice as large;
--   texture   a child of an auto-drawn render texture that stands away from half its size: the
--             same pixels in the texture, where the target's own space puts them;
--   transition in the incoming scene of a move-in held in its middle: the same pixels in that
--             scene's place.
-- A row is a class (a few are a class in a second state); the case runs in groups, one test each.
-- player: row nodes
-- player: row particles
-- player: row text
-- player: row widgets
-- player: row controls
-- player: row maps
-- player: row models
local T = require "playertest"

local director = tv.Director:getInstance()
local scheduler = director:getScheduler()
local USER1 = 2
local DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

-- Where a node stands at the root, and half the size of the box compared around it.
local P = {x = 120, y = 90}
local HW, HH = 60, 45
-- The moved parent's offset; the render texture's place and size (half its size is (90, 70));
-- where the node stands in the transition's incoming scene.
local MOVE = {x = 220, y = 130}
local TARGET, TW, TH = {x = 330, y = 200}, 180, 140
local INCOMING = {x = 400, y = 200}

local function colour3(c) return {r = c[1], g = c[2], b = c[3]} end
local function layer(c, w, h, x, y)
  local l = tv.LayerColor:create({r = c[1], g = c[2], b = c[3], a = c[4] or 255}, w, h)
  l:setPosition(x or 0, y or 0)
  return l
end
local RED, GREEN, BLUE, YELLOW, WHITE = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 255, 255}

-- ---------------------------------------------------------------------------------------------
-- Pixels.

-- The frame-buffer pixels of the design box (x, y, w, h): {w, h, bytes}.
local function grab(x, y, w, h)
  local px, py = T.pointToPixel(x, y)
  return {w = w, h = h, bytes = T.region(math.floor(px + 0.5), math.floor(py + 0.5), w, h)}
end

local function inkCount(picture)
  local n, b = 0, picture.bytes
  for i = 1, picture.w * picture.h * 4, 4 do
    if b[i] > 24 or b[i + 1] > 24 or b[i + 2] > 24 then n = n + 1 end
  end
  return n
end

-- How many pixels of two pictures of one size differ by more than `tolerance` in a channel.
local function differing(a, b, tolerance)
  local n, x, y = 0, a.bytes, b.bytes
  for i = 1, a.w * a.h * 4, 4 do
    if math.abs(x[i] - y[i]) > tolerance or math.abs(x[i + 1] - y[i + 1]) > tolerance
        or math.abs(x[i + 2] - y[i + 2]) > tolerance then
      n = n + 1
    end
  end
  return n
end

-- A picture of twice the size brought back to the size: each 2 x 2 block averaged.
local function halved(picture)
  local w, h, b = picture.w / 2, picture.h / 2, picture.bytes
  local out, row = {}, picture.w * 4
  for j = 0, h - 1 do
    for i = 0, w - 1 do
      local a = (2 * j) * row + 8 * i
      for c = 1, 3 do
        out[(j * w + i) * 4 + c] = (b[a + c] + b[a + 4 + c] + b[a + row + c] + b[a + row + 4 + c]) / 4
      end
      out[(j * w + i) * 4 + 4] = 255
    end
  end
  return {w = w, h = h, bytes = out}
end

-- Whether the pixel (i, j) of a picture is inside a patch of one colour: its eight neighbours
-- within 24 of it in every channel (the edges of a picture drawn at another scale fall on other
-- pixels, their blends differ).
local function solid(p, i, j)
  local x, w = p.bytes, p.w
  if i == 0 or j == 0 or i == w - 1 or j == p.h - 1 then return false end
  local k = (j * w + i) * 4
  for dj = -1, 1 do
    for di = -1, 1 do
      local m = ((j + dj) * w + i + di) * 4
      if math.abs(x[k + 1] - x[m + 1]) > 24 or math.abs(x[k + 2] - x[m + 2]) > 24 or math.abs(x[k + 3] - x[m + 3]) > 24 then
        return false
      end
    end
  end
  return true
end

-- How many pixels inside patches of one colour in a have no pixel of b within one pixel of their
-- place that is within `tolerance` in every channel.
local function unmatched(a, b, tolerance)
  local n, x, y, w, h = 0, a.bytes, b.bytes, a.w, a.h
  for j = 0, h - 1 do
    for i = 0, w - 1 do
      if solid(a, i, j) then
        local k = (j * w + i) * 4
        local found = false
        for dj = -1, 1 do
          local m = ((j + dj) * w + i - 1) * 4
          for _ = -1, 1 do
            if math.abs(x[k + 1] - y[m + 1]) <= tolerance and math.abs(x[k + 2] - y[m + 2]) <= tolerance
                and math.abs(x[k + 3] - y[m + 3]) <= tolerance then
              found = true
              break
            end
            m = m + 4
          end
          if found then break end
        end
        if not found then n = n + 1 end
      end
    end
  end
  return n
end

-- Whether `got` shows `reference` (the plain picture): nil when it does, else what differs.
-- Drawn at the same scale, a pixel in a hundred of the reference's ink may differ (anti-aliased
-- edges); twice as large, compared a block to a pixel within a pixel inside patches of one
-- colour both ways, four in a hundred.
-- The box of a picture's ink: its first and last columns and rows.
local function inkBox(picture)
  local box, b, w = {math.huge, -1, math.huge, -1}, picture.bytes, picture.w
  for j = 0, picture.h - 1 do
    for i = 0, w - 1 do
      local k = (j * w + i) * 4
      if b[k + 1] > 24 or b[k + 2] > 24 or b[k + 3] > 24 then
        box = {math.min(box[1], i), math.max(box[2], i), math.min(box[3], j), math.max(box[4], j)}
      end
    end
  end
  return box
end

local function mismatch(reference, got, scaled)
  local ink = inkCount(reference)
  local bad, limit
  if scaled then
    -- The ink spans twice as far: lines and outlines, which the patches below leave out, too.
    local a, b = inkBox(reference), inkBox(got)
    local edges = {2 * a[1], 2 * a[2] + 1, 2 * a[3], 2 * a[4] + 1}
    for i, name in ipairs({"left", "right", "bottom", "top"}) do
      if math.abs(b[i] - edges[i]) > 4 then
        return string.format("the ink's %s edge is at %d, not %d", name, b[i], edges[i])
      end
    end
    local small = halved(got)
    bad = unmatched(reference, small, 64) + unmatched(small, reference, 64)
    limit = 8 + ink * 0.04
  else
    bad = differing(reference, got, 40)
    limit = 4 + ink * 0.01
  end
  if bad <= limit then return nil end
  return string.format("%d pixels differ (of %d inked at the root)", bad, ink)
end

-- ---------------------------------------------------------------------------------------------
-- The classes. make() returns the node; the harness places it at its spot plus `at` (its own
-- offset, so that what it draws stands round the spot). change(node), when given, runs once the
-- node was drawn (after the mask in the camera column).

-- A white, still particle system: no variance, no motion, each particle 24 points large and
-- living long, so what it draws is one square at its source.
local function stillParticles(system)
  system:setEmitterMode(0)
  system:setDuration(-1)
  system:setLife(1000)
  system:setLifeVar(0)
  system:setEmissionRate(20)
  system:setSpeed(0)
  system:setSpeedVar(0)
  system:setAngleVar(0)
  system:setGravity({x = 0, y = 0})
  system:setRadialAccel(0)
  system:setRadialAccelVar(0)
  system:setTangentialAccel(0)
  system:setTangentialAccelVar(0)
  system:setPosVar({x = 0, y = 0})
  system:setStartSize(24)
  system:setStartSizeVar(0)
  system:setEndSize(-1)
  system:setEndSizeVar(0)
  system:setStartSpin(0)
  system:setStartSpinVar(0)
  system:setEndSpin(0)
  system:setEndSpinVar(0)
  local white, none = {r = 1, g = 1, b = 1, a = 1}, {r = 0, g = 0, b = 0, a = 0}
  system:setStartColor(white)
  system:setStartColorVar(none)
  system:setEndColor(white)
  system:setEndColorVar(none)
  system:setBlendAdditive(false)
  system:setTexture(director:getTextureCache():addImage("res/quad.png"))
  return system
end

local function sprite(file) return tv.Sprite:create(file or "res/quad.png") end

local groups = {}

groups.nodes = {
  {"tv.Node", function()
     local node = tv.Node:create()
     node:addChild(layer(RED, 40, 30, -30, -20))
     node:addChild(layer(BLUE, 30, 30, 0, 0))
     return node
   end},
  {"tv.Sprite", function() local s = sprite(); s:setScale(2) return s end,
   change = function(s) s:setTexture("res/widgets/nine.png") end},
  {"tv.Sprite from a sheet's frame", function() return tv.Sprite:createWithSpriteFrameName("wide.png") end},
  {"tv.SpriteBatchNode", function()
     local batch = tv.SpriteBatchNode:create("res/quad.png")
     for i = 0, 2 do
       local s = tv.Sprite:createWithTexture(batch:getTexture())
       s:setPosition(-36 + 36 * i, 0)
       batch:addChild(s)
     end
     return batch
   end},
  {"tv.Layer", function()
     local l = tv.Layer:create()
     l:setContentSize({width = 80, height = 60})
     l:addChild(layer(RED, 40, 30))
     return l
   end, at = {-40, -30}},
  {"tv.LayerColor", function() return layer(GREEN, 80, 60) end, at = {-40, -30},
   change = function(l) l:setColor(colour3(BLUE)) end},
  {"tv.LayerGradient", function()
     return tv.LayerGradient:create({r = 255, g = 0, b = 0, a = 255}, {r = 0, g = 0, b = 255, a = 255})
   end, at = {-40, -30}, setup = function(l) l:setContentSize({width = 80, height = 60}) end},
  {"tv.LayerMultiplex", function()
     local m = tv.LayerMultiplex:create(layer(RED, 60, 40))
     m:addLayer(layer(BLUE, 60, 40))
     return m
   end, at = {-30, -20}, change = function(m) m:switchTo(1) end},
  {"tv.DrawNode", function()
     local d = tv.DrawNode:create()
     d:drawSolidRect({x = -40, y = -30}, {x = 0, y = 10}, {r = 1, g = 0, b = 0, a = 1})
     d:drawDot({x = 20, y = 10}, 15, {r = 0, g = 1, b = 0, a = 1})
     d:drawSegment({x = -40, y = 30}, {x = 40, y = 20}, 3, {r = 1, g = 1, b = 0, a = 1})
     return d
   end},
  {"tv.MotionStreak", function()
     return tv.MotionStreak:create(1000, 1, 16, colour3(YELLOW), "res/studio/white.png")
   end, at = {-30, 0}, change = function(s)
     s:setPosition(s:getPositionX() + 60, s:getPositionY())
   end},
  {"tv.ProgressTimer", function()
     local p = tv.ProgressTimer:create(sprite())
     p:setScale(2)
     p:setType(0)  -- radial
     p:setPercentage(40)
     return p
   end, change = function(p) p:setPercentage(75) end},
  {"tv.ClippingNode", function()
     local stencil = tv.DrawNode:create()
     stencil:drawSolidRect({x = -30, y = -30}, {x = 30, y = 30}, {r = 1, g = 1, b = 1, a = 1})
     local clip = tv.ClippingNode:create(stencil)
     clip:addChild(layer(RED, 200, 200, -100, -100))
     return clip
   end},
  {"tv.ClippingRectangleNode", function()
     local clip = tv.ClippingRectangleNode:create({x = 0, y = 0, width = 60, height = 40})
     clip:addChild(layer(BLUE, 200, 200, -50, -50))
     return clip
   end, at = {-30, -20}},
  -- Its children at ratio 1: at other ratios a parallax node moves them against whatever moves
  -- it, its parents included, which is what it is for.
  {"tv.ParallaxNode", function()
     local p = tv.ParallaxNode:create()
     p:addChild(layer(RED, 30, 30), 1, {x = 1, y = 1}, {x = -40, y = -20})
     p:addChild(layer(GREEN, 30, 30), 2, {x = 1, y = 1}, {x = 10, y = -20})
     return p
   end},
  {"tv.NodeGrid", function()
     local grid = tv.NodeGrid:create()
     grid:addChild(layer(GREEN, 60, 40, -30, -20))
     return grid
   end},
  {"tv.ProtectedNode", function()
     local node = tv.ProtectedNode:create()
     node:addProtectedChild(layer(RED, 40, 30, -30, -20))
     return node
   end, change = function(node) node:addProtectedChild(layer(BLUE, 30, 30, 0, 0)) end},
  -- A script's own GL drawing, in the node's transform the handler is given.
  {"tv.GLNode", function()
     local node = tv.GLNode:create()
     node:registerScriptDrawHandler(function(transform)
       kmGLPushMatrix()
       kmGLLoadMatrix(transform)
       tv.DrawPrimitives.drawSolidRect({x = -40, y = -30}, {x = 10, y = 10}, {r = 1, g = 0, b = 0, a = 1})
       tv.DrawPrimitives.drawSolidPoly({{x = 0, y = 0}, {x = 40, y = 0}, {x = 0, y = 30}}, 3, {r = 0, g = 1, b = 0, a = 1})
       kmGLPopMatrix()
     end)
     return node
   end},
  -- The 2D physics world's picture of two still bodies on the node: their outlines, and the
  -- joint a change adds between them.
  {"the 2D physics debug draw", function()
     local node = tv.Node:create()
     for i, size in ipairs({{width = 40, height = 30}, {width = 20, height = 20}}) do
       local holder = tv.Node:create()
       holder:setPosition(-25 + 50 * (i - 1), -10 + 20 * (i - 1))
       local body = tv.PhysicsBody:createBox(size)
       body:setDynamic(false)
       holder:setPhysicsBody(body)
       node:addChild(holder)
     end
     return node
   end, physics = function(scene)
     local world = scene:getPhysicsWorld()
     world:setGravity({x = 0, y = 0})
     world:setDebugDrawMask(tv.PhysicsWorld.DEBUGDRAW_ALL)
   end, change = function(node)
     local a, b = node:getChildren()[1], node:getChildren()[2]
     node:getScene():getPhysicsWorld():addJoint(tv.PhysicsJointDistance:construct(
       a:getPhysicsBody(), b:getPhysicsBody(), {x = 0, y = 0}, {x = 0, y = 0}))
   end},
  {"tv.RenderTexture drawn into by a script", function()
     local target = tv.RenderTexture:create(60, 40)
     target:beginWithClear(0, 0, 1, 1)
     local square = layer(RED, 20, 20, 20, 10)
     square:visit()
     target:endToLua()
     return target
   end},
  {"tv.Menu of items", function()
     local font = tv.MenuItemFont:create("M")
     font:setFontSizeObj(24)
     font:setPosition(-40, 20)
     local image = tv.MenuItemImage:create("res/widgets/normal.png", "res/widgets/pressed.png")
     image:setPosition(0, 20)
     local label = tv.MenuItemLabel:create(tv.Label:createWithBMFont("res/font.fnt", "AB"))
     label:setPosition(40, 20)
     local spriteItem = tv.MenuItemSprite:create(sprite(), sprite())
     spriteItem:setPosition(-40, -20)
     local atlasItem = tv.MenuItemAtlasFont:new()
     atlasItem:initWithString("12", "res/glyphs.png", 16, 16, 48, nil)
     atlasItem:setPosition(0, -20)
     local toggle = tv.MenuItemToggle:create(tv.MenuItemImage:create("res/widgets/box.png", "res/widgets/box.png"))
     toggle:setPosition(40, -20)
     local menu = tv.Menu:create(font, image, label, spriteItem, atlasItem, toggle)
     return menu
   end},
}

groups.particles = {
  {"tv.ParticleSystemQuad", function() return stillParticles(tv.ParticleSystemQuad:createWithTotalParticles(20)) end},
  {"tv.ParticleBatchNode", function()
     local batch = tv.ParticleBatchNode:create("res/quad.png")
     local system = stillParticles(tv.ParticleSystemQuad:createWithTotalParticles(20))
     batch:addChild(system)
     return batch
   end},
}
for _, name in ipairs({"ParticleExplosion", "ParticleFire", "ParticleFireworks", "ParticleFlower", "ParticleGalaxy",
                       "ParticleMeteor", "ParticleRain", "ParticleSmoke", "ParticleSnow", "ParticleSpiral",
                       "ParticleSun"}) do
  groups.particles[#groups.particles + 1] = {"tv." .. name, function()
    local system = stillParticles(tv[name]:create())
    system:setPosVar({x = 0, y = 0})
    return system
  end, setup = function(system) system:setSourcePosition({x = 0, y = 0}) end}
end

groups.text = {
  {"tv.Label with a TTF font", function() return tv.Label:createWithTTF("Ab", DEJAVU, 40) end,
   change = function(l) l:setString("Cd") end},
  {"tv.Label with a system font", function() return tv.Label:createWithSystemFont("Ab", "Arial", 40) end,
   change = function(l) l:setString("Cd") end},
  {"tv.Label with a bitmap font", function() return tv.Label:createWithBMFont("res/font.fnt", "AB") end,
   change = function(l) l:setString("CA") end},
  {"tv.Label with a char map", function() return tv.Label:createWithCharMap("res/glyphs.png", 16, 16, 48) end,
   setup = function(l) l:setString("012") end, change = function(l) l:setString("21") end},
  {"tv.Label's letters as sprites", function()
     local l = tv.Label:createWithTTF("Ab", DEJAVU, 40)
     return l
   end, change = function(l)
     local letter = l:getLetter(0)
     if letter then letter:setColor(colour3(RED)) end
   end},
  {"tv.Label with an outline", function()
     local l = tv.Label:createWithTTF("Ab", DEJAVU, 36)
     l:enableOutline({r = 255, g = 0, b = 0, a = 255}, 2)
     return l
   end},
  {"tv.LabelTTF", function() return tv.LabelTTF:create("Ab", DEJAVU, 40) end,
   change = function(l) l:setString("Cd") end},
  {"tv.LabelBMFont", function() return tv.LabelBMFont:create("AB", "res/font.fnt") end,
   change = function(l) l:setString("CA") end},
  {"tv.LabelAtlas", function() return tv.LabelAtlas:_create("120", "res/glyphs.png", 16, 16, 48) end,
   change = function(l) l:setString("21") end},
  {"tvui.Text", function() return tvui.Text:create("Ab", DEJAVU, 40) end,
   change = function(t) t:setString("Cd") end},
  {"tvui.TextBMFont", function() return tvui.TextBMFont:create("AB", "res/font.fnt") end,
   change = function(t) t:setString("CA") end},
  {"tvui.TextAtlas", function() return tvui.TextAtlas:create("120", "res/glyphs.png", 16, 16, "0") end,
   change = function(t) t:setString("21") end},
  {"tvui.RichText", function()
     local rich = tvui.RichText:create()
     rich:ignoreContentAdaptWithSize(false)
     rich:setContentSize({width = 110, height = 60})
     rich:pushBackElement(tvui.RichElementText:create(1, colour3(WHITE), 255, "Ab ", DEJAVU, 24))
     return rich
   end, change = function(rich)
     rich:pushBackElement(tvui.RichElementImage:create(2, colour3(WHITE), 255, "res/widgets/normal.png"))
     rich:pushBackElement(tvui.RichElementCustomNode:create(3, colour3(WHITE), 255, layer(GREEN, 20, 20)))
     rich:pushBackElement(tvui.RichElementText:create(4, colour3(RED), 255, "Cd", DEJAVU, 24))
   end},
  {"tvui.RichText formatted before the mask", function()
     local rich = tvui.RichText:create()
     rich:pushBackElement(tvui.RichElementText:create(1, colour3(WHITE), 255, "Ab", DEJAVU, 24))
     rich:pushBackElement(tvui.RichElementImage:create(2, colour3(WHITE), 255, "res/widgets/normal.png"))
     rich:formatText()
     return rich
   end},
  {"tvui.TextField", function()
     local field = tvui.TextField:create("type here", DEJAVU, 20)
     return field
   end, change = function(f) f:setString("Ab") end},
  {"tvui.EditBox", function()
     local box = tvui.EditBox:create({width = 100, height = 36}, "res/widgets/box.png")
     box:setFont(DEJAVU, 20)
     box:setText("Ab")
     return box
   end, change = function(b) b:setText("Cd") end},
}

-- A layout of 100 x 60 with a child, anchored at its bottom left.
local function layout(kind)
  local l = (kind or tvui.Layout):create()
  l:setContentSize({width = 100, height = 60})
  l:addChild(layer(RED, 20, 20, 10, 10))
  return l
end

groups.widgets = {
  {"tvui.Widget", function()
     local w = tvui.Widget:create()
     w:addChild(layer(RED, 40, 40, -20, -20))
     return w
   end},
  {"tvui.Scale9Sprite", function()
     local s = tvui.Scale9Sprite:create("res/widgets/nine.png", {x = 0, y = 0, width = 30, height = 30},
                                        {x = 10, y = 10, width = 10, height = 10})
     s:setPreferredSize({width = 90, height = 60})
     return s
   end, change = function(s) s:setPreferredSize({width = 60, height = 80}) end},
  {"tvui.Button", function()
     local b = tvui.Button:create("res/widgets/normal.png")
     b:setScale9Enabled(true)
     b:setContentSize({width = 80, height = 40})
     return b
   end, change = function(b)
     b:setTitleFontName(DEJAVU)
     b:setTitleFontSize(20)
     b:setTitleText("Ok")
   end},
  {"tvui.CheckBox", function()
     local c = tvui.CheckBox:create("res/widgets/box.png", "res/widgets/box.png", "res/widgets/cross.png",
                                    "res/widgets/box.png", "res/widgets/cross.png")
     c:setScale(3)
     return c
   end, change = function(c) c:setSelected(true) end},
  {"tvui.RadioButton", function()
     local r = tvui.RadioButton:create("res/widgets/box.png", "res/widgets/box.png", "res/widgets/cross.png",
                                       "res/widgets/box.png", "res/widgets/cross.png")
     r:setScale(3)
     return r
   end, change = function(r) r:setSelected(true) end},
  {"tvui.RadioButtonGroup", function()
     local g = tvui.RadioButtonGroup:create()
     for i = 0, 1 do
       local r = tvui.RadioButton:create("res/widgets/box.png", "res/widgets/box.png", "res/widgets/cross.png",
                                         "res/widgets/box.png", "res/widgets/cross.png")
       r:setScale(2)
       r:setPosition(-25 + 50 * i, 0)
       g:addChild(r)
       g:addRadioButton(r)
     end
     return g
   end},
  {"tvui.ImageView", function()
     local i = tvui.ImageView:create("res/quad.png")
     i:setScale(2)
     return i
   end, change = function(i) i:loadTexture("res/widgets/nine.png") end},
  {"tvui.LoadingBar", function()
     local bar = tvui.LoadingBar:create("res/widgets/fill.png", 60)
     return bar
   end, change = function(b) b:setPercent(30) end},
  {"tvui.Slider", function()
     local s = tvui.Slider:create("res/widgets/bar.png", "res/widgets/ball.png")
     s:loadProgressBarTexture("res/widgets/fill.png")
     s:setPercent(50)
     return s
   end, change = function(s) s:setPercent(80) end},
  {"tvui.Layout", function() return layout() end, at = {-50, -30}},
  {"tvui.Layout with a colour background", function() return layout() end, at = {-50, -30}, change = function(l)
     l:setBackGroundColorType(1)
     l:setBackGroundColor(colour3(BLUE))
   end},
  {"tvui.Layout with a gradient background", function() return layout() end, at = {-50, -30}, change = function(l)
     l:setBackGroundColorType(2)
     l:setBackGroundColor(colour3(BLUE), colour3(GREEN))
   end},
  {"tvui.Layout with a background image", function() return layout() end, at = {-50, -30}, change = function(l)
     l:setBackGroundImageScale9Enabled(true)
     l:setBackGroundImage("res/widgets/nine.png")
   end},
  {"tvui.HBox", function() return layout(tvui.HBox) end, at = {-50, -30}},
  {"tvui.VBox", function() return layout(tvui.VBox) end, at = {-50, -30}},
  {"tvui.RelativeBox", function() return layout(tvui.RelativeBox) end, at = {-50, -30}},
  {"tvui.ScrollView", function()
     local view = tvui.ScrollView:create()
     view:setContentSize({width = 100, height = 60})
     view:setInnerContainerSize({width = 100, height = 200})
     view:addChild(layer(RED, 100, 50))
     view:addChild(layer(GREEN, 100, 50, 0, 150))
     view:setBackGroundColorType(1)
     view:setBackGroundColor(colour3(BLUE))
     return view
   end, at = {-50, -30}},
  {"tvui.ListView", function()
     local list = tvui.ListView:create()
     list:setContentSize({width = 100, height = 80})
     local model = tvui.Layout:create()
     model:setContentSize({width = 100, height = 20})
     model:setBackGroundColorType(1)
     model:setBackGroundColor(colour3(YELLOW))
     list:setItemModel(model)
     list:setItemsMargin(4)
     list:pushBackDefaultItem()
     return list
   end, at = {-50, -40}, change = function(list)
     list:pushBackDefaultItem()
     list:pushBackDefaultItem()
   end},
  {"tvui.PageView", function()
     local pages = tvui.PageView:create()
     pages:setContentSize({width = 100, height = 60})
     for i, c in ipairs({RED, GREEN}) do
       local page = tvui.Layout:create()
       page:setContentSize({width = 100, height = 60})
       page:addChild(layer(c, 60, 40, 20, 10))
       pages:addPage(page)
     end
     return pages
   end, at = {-50, -30}},
}

local TABLE_CELL_SIZE, TABLE_CELL_AT, TABLE_CELLS = 6, 7, 8

groups.controls = {
  {"tv.ScrollView", function()
     local container = tv.Layer:create()
     container:setContentSize({width = 100, height = 200})
     container:addChild(layer(RED, 100, 50))
     local view = tv.ScrollView:create({width = 100, height = 60}, container)
     return view
   end, at = {-50, -30}},
  {"tv.TableView", function()
     local cells = 2
     local view = tv.TableView:create({width = 100, height = 80})
     view:setVerticalFillOrder(0)  -- top down
     view:registerScriptHandler(function() return 100, 20 end, TABLE_CELL_SIZE)
     view:registerScriptHandler(function(t, index)
       local cell = t:dequeueCell() or tv.TableViewCell:create()
       cell:removeAllChildren()
       cell:addChild(layer(index % 2 == 0 and RED or GREEN, 100, 18))
       return cell
     end, TABLE_CELL_AT)
     view:registerScriptHandler(function() return cells end, TABLE_CELLS)
     view:setDelegate()
     view:reloadData()
     view.more = function() cells = 4 end
     return view
   end, at = {-50, -40}, change = function(view)
     view.more()
     view:reloadData()
   end},
  {"tv.Control", function()
     local control = tv.Control:create()
     control:addChild(layer(GREEN, 50, 40, -25, -20))
     return control
   end},
  {"tv.ControlButton", function()
     local b = tv.ControlButton:create(tvui.Scale9Sprite:create("res/widgets/normal.png"))
     b:setPreferredSize({width = 80, height = 40})
     return b
   end},
  {"tv.ControlSlider", function()
     local s = tv.ControlSlider:create("res/widgets/bar.png", "res/widgets/fill.png", "res/widgets/ball.png")
     s:setMinimumValue(0)
     s:setMaximumValue(1)
     s:setValue(0.5)
     return s
   end, change = function(s) s:setValue(0.8) end},
  {"tv.ControlSwitch", function()
     local face = function(file)
       local s = sprite(file)
       s:setScale(4)
       return s
     end
     return tv.ControlSwitch:create(sprite("res/widgets/disc.png"), face("res/widgets/back.png"),
                                    face("res/widgets/box.png"), sprite("res/widgets/ball.png"))
   end, change = function(s) s:setOn(false) end},
  {"tv.ControlStepper", function()
     return tv.ControlStepper:create(sprite("res/widgets/normal.png"), sprite("res/widgets/pressed.png"))
   end},
  {"tv.ControlPotentiometer", function()
     local p = tv.ControlPotentiometer:create("res/widgets/box.png", "res/widgets/back.png", "res/widgets/ball.png")
     p:setScale(3)
     p:setValue(0.5)
     return p
   end, change = function(p) p:setValue(0.9) end},
  {"tv.ControlColourPicker", function()
     local picker = tv.ControlColourPicker:create()
     picker:setScale(0.5)
     return picker
   end},
  -- A picker shows its parts on the node it is made for, which holds it too.
  {"tv.ControlHuePicker", function()
     local host = tv.Node:create()
     host:addChild(tv.ControlHuePicker:create(host, {x = -30, y = -30}))
     return host
   end},
  {"tv.ControlSaturationBrightnessPicker", function()
     local host = tv.Node:create()
     host:addChild(tv.ControlSaturationBrightnessPicker:create(host, {x = -30, y = -30}))
     return host
   end},
}

-- Tints the tile sprite of cell (0, 1) of a map's layer red.
local function tintTile(map)
  local tile = map:getLayer("ground"):getTileAt({x = 0, y = 1})
  tile:setColor(colour3(RED))
end

local function tmx(class, file, at)
  return {class .. " " .. file, function() return (class == "tv.TMXTiledMap" and tv or tvexp).TMXTiledMap:create("res/" .. file) end,
          at = at, change = tintTile}
end

groups.maps = {
  tmx("tv.TMXTiledMap", "ortho.tmx", {-48, -32}),
  tmx("tvexp.TMXTiledMap", "ortho.tmx", {-48, -32}),
  tmx("tv.TMXTiledMap", "iso.tmx", {-64, -32}),
  tmx("tvexp.TMXTiledMap", "iso.tmx", {-64, -32}),
  tmx("tv.TMXTiledMap", "hex.tmx", {-48, -32}),
  tmx("tvexp.TMXTiledMap", "hex.tmx", {-48, -32}),
  tmx("tv.TMXTiledMap", "staggered.tmx", {-56, -32}),
  tmx("tvexp.TMXTiledMap", "staggered.tmx", {-56, -32}),
  {"tv.TileMapAtlas", function() return tv.TileMapAtlas:create("res/glyphs.png", "res/map.tga", 16, 16) end,
   at = {-24, -16}},
}

groups.models = {
  {"tv.Sprite3D", function()
     local s = tv.Sprite3D:create("res/flat.obj")
     s:setScale(60)
     return s
   end, change = function(s) s:setColor(colour3(YELLOW)) end},
  -- A still body (mass 0) in the scene's 3D world, led by its node and leading it back (sync
  -- both ways): the node stays where it is placed.
  {"tv.PhysicsSprite3D", function()
     local s = tv.PhysicsSprite3D:create("res/flat.obj",
                                         {mass = 0, shape = tv.Physics3DShape:createBox({x = 1, y = 1, z = 0.1})})
     s:setSyncFlag(3)
     s:setScale(60)
     return s
   end, physics = function() end, change = function(s) s:setColor(colour3(YELLOW)) end},
  -- Facing the view plane: one that faces the eye turns as it moves off the view's middle, and
  -- the window's perspective shows it larger there.
  {"tv.AttachNode", function()
     local model = tv.Sprite3D:create("res/skin.obj")
     model:setScale(100)
     local square = layer(RED, 0.2, 0.2, -0.1, -0.1)
     model:getAttachNode("b"):addChild(square)
     return model
   end},
  {"tv.BillBoard", function()
     local b = tv.BillBoard:create("res/quad.png", 1)
     b:setScale(2)
     return b
   end},
  {"tv.Terrain", function()
     local t = tv.Terrain:create({_heightMapSrc = "res/white.png", _mapHeight = 0, _mapScale = 1})
     t:setLightMap("res/white.png")
     t:setRotation3D({x = 90, y = 0, z = 0})
     t:setScale(20)
     return t
   end},
  {"tv.Skybox", function()
     return tv.Skybox:create("res/sky_px.png", "res/sky_nx.png", "res/sky_py.png", "res/sky_ny.png",
                             "res/sky_pz.png", "res/sky_nz.png")
   end},
  {"tv.PUParticleSystem3D", function()
     local s = tv.PUParticleSystem3D:create("res/still.pu", "res/dots.material")
     s:setScale(400)
     return s
   end, setup = function(s)
     s:startParticleSystem()
   end, change = function(s) s:forceEmission(nil, 10) end},
  {"tvs.Armature", function()
     tvs.ArmatureDataManager:getInstance():addArmatureFileInfo("res/studio/hero.ExportJson")
     return tvs.Armature:create("hero")
   end, at = {-30, 0}},
  {"tvs.Skin", function() return tvs.Skin:createWithSpriteFrameName("wide.png") end},
  {"tvs.BatchNode", function()
     tvs.ArmatureDataManager:getInstance():addArmatureFileInfo("res/studio/hero.ExportJson")
     local batch = tvs.BatchNode:create()
     local hero = tvs.Armature:create("hero")
     hero:setPosition(-30, 0)
     batch:addChild(hero)
     return batch
   end},
  {"tvs.BoneNode", function()
     local bone = tvs.BoneNode:create(60)
     bone:addSkin(sprite(), true)
     bone:setDebugDrawEnabled(true)
     bone:setDebugDrawColor({r = 0, g = 1, b = 0, a = 1})
     return bone
   end},
  {"tvs.SkeletonNode", function()
     local skeleton = tvs.SkeletonNode:create()
     local bone = tvs.BoneNode:create(40)
     bone:addSkin(sprite(), true)
     skeleton:addChild(bone)
     return skeleton
   end},
  {"tvs.ActionTimelineNode", function()
     local root = tv.Node:create()
     root:addChild(sprite())
     return tvs.ActionTimelineNode:create(root, tvs.ActionTimeline:create())
   end},
  {"sp.SkeletonRenderer", function()
     local s = sp.SkeletonRenderer:createWithFile("res/figure.json", "res/figure.atlas")
     s:setScale(0.5)
     return s
   end},
  {"sp.SkeletonAnimation", function()
     local s = sp.SkeletonAnimation:create("res/figure.json", "res/figure.atlas")
     s:setScale(0.5)
     return s
   end},
}

-- ---------------------------------------------------------------------------------------------
-- The contexts.

-- The scene a row's node is shown in: one with physics worlds for the rows that need them.
local function newScene(row)
  if not row.physics then return tv.Scene:create() end
  local scene = tv.Scene:createWithPhysics()
  row.physics(scene)
  return scene
end

local function made(row)
  local node = row[2]()
  assert(node, row[1] .. ": made nothing")
  return node
end

local function place(node, row, x, y)
  local at = row.at or {0, 0}
  node:setPosition(x + at[1], y + at[2])
  if row.setup then row.setup(node) end
end

-- Frames for what a node does once it is drawn (layouts, formatting, first particles).
local function settle() T.frames(3) end

local function around(x, y) return grab(x - HW, y - HH, 2 * HW, 2 * HH) end

local function changed(row, node)
  if row.change then
    row.change(node)
    settle()
  end
end

-- The plain pictures: before and after the row's change.
local function atRoot(row)
  local scene = newScene(row)
  local node = made(row)
  place(node, row, P.x, P.y)
  scene:addChild(node)
  T.show(scene)
  settle()
  local before = around(P.x, P.y)
  changed(row, node)
  return before, around(P.x, P.y)
end

local contexts = {
  {"camera", function(row, before, after)
     local scene = newScene(row)
     local camera = T.userCamera(scene, tv.Camera:create())
     camera:setBackgroundBrush(tv.CameraBackgroundBrush:createColorBrush({r = 0, g = 0, b = 0, a = 1}, 1))
     local node = made(row)
     place(node, row, P.x, P.y)
     scene:addChild(node)
     node:setCameraMask(USER1, true)
     T.show(scene)
     settle()
     local problem = mismatch(before, around(P.x, P.y))
     if problem then return "before the change: " .. problem end
     changed(row, node)
     return mismatch(after, around(P.x, P.y))
   end},
  {"moved", function(row, _, after)
     local scene = newScene(row)
     local parent = tv.Node:create()
     parent:setPosition(MOVE.x, MOVE.y)
     scene:addChild(parent)
     local node = made(row)
     place(node, row, P.x, P.y)
     parent:addChild(node)
     T.show(scene)
     settle()
     changed(row, node)
     return mismatch(after, around(P.x + MOVE.x, P.y + MOVE.y))
   end},
  {"scaled", function(row, _, after)
     local scene = newScene(row)
     local parent = tv.Node:create()
     parent:setPosition(P.x, P.y)
     parent:setScale(2)
     scene:addChild(parent)
     local node = made(row)
     place(node, row, 0, 0)
     parent:addChild(node)
     T.show(scene)
     settle()
     changed(row, node)
     return mismatch(after, grab(P.x - 2 * HW, P.y - 2 * HH, 4 * HW, 4 * HH), true)
   end},
  {"texture", function(row, _, after)
     local scene = newScene(row)
     local target = tv.RenderTexture:create(TW, TH, 2 --[[RGBA8888]], 0x88F0 --[[depth and stencil]])
     target:setAutoDraw(true)
     target:setClearFlags(0x4500)  -- colour, depth and stencil
     target:setClearColor({r = 0, g = 0, b = 0, a = 0})
     target:setPosition(TARGET.x, TARGET.y)
     scene:addChild(target)
     local node = made(row)
     place(node, row, 0, 0)
     target:addChild(node)
     T.show(scene)
     settle()
     changed(row, node)
     return mismatch(after, around(TARGET.x, TARGET.y))
   end},
  {"transition", function(row, _, after)
     T.show(tv.Scene:create())
     local incoming = newScene(row)
     local node = made(row)
     place(node, row, INCOMING.x, INCOMING.y)
     incoming:addChild(node)
     -- Held where the scene has come about half way: the director's time stands still and the
     -- scene's move is paused, at a whole point.
     scheduler:setTimeScale(0.1)
     local transition = tv.TransitionMoveInL:create(1, incoming)
     director:replaceScene(transition)
     T.waitUntil(function()
       return director:getRunningScene() == transition and incoming:getPositionX() > -300 and incoming:getPositionX() < 0
     end, row[1] .. ": the transition under way", 3000)
     scheduler:setTimeScale(0)
     incoming:pause()
     local dx = math.floor(incoming:getPositionX() + 0.5)
     incoming:setPositionX(dx)
     settle()
     changed(row, node)
     local problem
     if dx > -60 then
       problem = "the transition went past its middle before it could be held"
     else
       problem = mismatch(after, around(INCOMING.x + dx, INCOMING.y))
     end
     incoming:resume()
     scheduler:setTimeScale(1)
     T.waitUntil(function() return director:getRunningScene() == incoming end, row[1] .. ": the transition's end", 600)
     return problem
   end},
}

T.run(function()
  local group = groups[os.getenv("PLAYER_TEST_ROW")]
  assert(group, "no group of classes named " .. tostring(os.getenv("PLAYER_TEST_ROW")))
  T.eq(T.pointToPixel(1, 0) - T.pointToPixel(0, 0), 1, "a design point is a pixel")
  tv.SpriteFrameCache:getInstance():addSpriteFrames("res/sheet.plist")
  local failures = {}
  for _, row in ipairs(group) do
    do
      local before, after = atRoot(row)
      if inkCount(after) < 20 then
        failures[#failures + 1] = row[1] .. ": draws nothing at the root"
      else
        for _, context in ipairs(contexts) do
          local problem = context[2](row, before, after)
          if problem then failures[#failures + 1] = row[1] .. ", " .. context[1] .. ": " .. problem end
        end
      end
    end
  end
  if #failures > 0 then error(#failures .. " failed:\n" .. table.concat(failures, "\n"), 0) end
end)
