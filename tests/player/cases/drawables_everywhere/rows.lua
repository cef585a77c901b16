-- The rows of the drawing sweep: the classes of the bindings that draw, each made as a game makes
-- it (a few in a second state), and the classes that draw nothing of their own with the reason.
--
-- A row: {name, make, at =, setup =, change =, physics =, ...}. The name starts with the class
-- (module.Class) the row draws. make(spot) returns the node (spot: the root place it is made
-- for); the sweep places it at its spot plus
-- `at` (its own offset, so that what it draws stands round the spot); setup(node) runs once it is
-- placed; change(node), when given, once it was drawn (so that what the change makes is made
-- after the mask in the contexts that set the mask first); physics(scene, camera) readies the
-- scene (a physics world, a debug picture for the camera that draws the node) and may return a
-- function that undoes it. covers = {classes} names the classes a row draws besides its own.
-- What departs from the plain picture by what the class is for, not by a context:
--   scenePicture  drawn by the scene in its own space (a debug picture of what the scene
--                 simulates): no parent moves it, no container clips or holds it, no opacity fades
--                 it; only the camera and the scene's motion map it
--   bodyPicture   the scene's picture of bodies that follow their nodes: moved with the node, but
--                 neither clipped nor faded by what holds the node
--   rigid         its bodies' shapes are rigid: a holder turns, mirrors and moves them, but its
--                 scale or skew never stretches them (only the rotation nearest it reaches them)
--   facesCamera   turned to face the camera: placed and sized as the node is, never turned,
--                 skewed or mirrored
--   floor         lies in the floor (the plane y = 0 of 3D space), seen from above: every
--                 camera of the sweep looks at the floor as it looks at the plane of 2D nodes
--   mirrorOf      the plain picture is the named row's mirrored about the node's place
--   fills         fills the view whatever places it (a sky): compared inside the box only
local T = require "playertest"

local director = tv.Director:getInstance()
local DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

local function colour3(c) return {r = c[1], g = c[2], b = c[3]} end
local function layer(c, w, h, x, y)
  local l = tv.LayerColor:create({r = c[1], g = c[2], b = c[3], a = c[4] or 255}, w, h)
  l:setPosition(x or 0, y or 0)
  return l
end
local RED, GREEN, BLUE, YELLOW, WHITE = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 255, 255}

-- A white, still particle system: no variance, no motion, each particle 24 points large and
-- living long, so what it draws is one square at its source. It emits fast: the sweep's frames
-- come as fast as they are drawn, and its first particle must come within the first of them.
-- It holds one particle: under a fading parent each particle fades on its own, so a stack of
-- them on one spot would build its ink back up.
local function stillParticles(system)
  system:setTotalParticles(1)
  system:setEmitterMode(0)
  system:setDuration(-1)
  system:setLife(1000)
  system:setLifeVar(0)
  system:setEmissionRate(5000)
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
  -- A script's own GL drawing, in the node's transform the handler is given; in the colours the
  -- script gives it.
  {"tv.GLNode", ownColours = true, function()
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
  {"the 2D physics debug draw", bodyPicture = true, function()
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
     return function() world:setDebugDrawMask(tv.PhysicsWorld.DEBUGDRAW_NONE) end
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
  {"tv.ParticleSystemQuad", function() return stillParticles(tv.ParticleSystemQuad:createWithTotalParticles(1)) end},
  {"tv.ParticleBatchNode", function()
     local batch = tv.ParticleBatchNode:create("res/quad.png")
     local system = stillParticles(tv.ParticleSystemQuad:createWithTotalParticles(1))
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
     picker:setScale(0.35)
     return picker
   end, at = {-2, 0}},
  -- A picker shows its parts on the node it is made for, which holds it too.
  {"tv.ControlHuePicker", function()
     local host = tv.Node:create()
     host:addChild(tv.ControlHuePicker:create(host, {x = -30, y = -30}))
     host:setScale(0.3)
     return host
   end, at = {-15, -25}},
  {"tv.ControlSaturationBrightnessPicker", function()
     local host = tv.Node:create()
     host:addChild(tv.ControlSaturationBrightnessPicker:create(host, {x = -30, y = -30}))
     host:setScale(0.5)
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
  tmx("tv.TMXTiledMap", "hex.tmx", {-48, -40}),
  tmx("tvexp.TMXTiledMap", "hex.tmx", {-48, -40}),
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
  {"tv.BillBoard", facesCamera = true, function()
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
  -- The sky all round the camera, whatever holds it: it fills the view.
  {"tv.Skybox", fills = true, function()
     return tv.Skybox:create("res/sky_px.png", "res/sky_nx.png", "res/sky_py.png", "res/sky_ny.png",
                             "res/sky_pz.png", "res/sky_nz.png")
   end},
  -- Its particles are quads that face the camera.
  {"tv.PUParticleSystem3D", facesCamera = true, function()
     local s = tv.PUParticleSystem3D:create("res/still.pu", "res/dots.material")
     s:setScale(400)
     return s
   end, setup = function(s)
     s:startParticleSystem()
   end, change = function(s) s:forceEmission(nil, 1) end},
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
-- Rows the first sweep did not have.

groups.more = {
  -- The drawings a script hands over as arrays: polygons with and without a border, an open and
  -- a closed outline, points, splines through control points.
  {"tv.DrawNode's drawings from arrays", function()
     local d = tv.DrawNode:create()
     local red, green, blue = {r = 1, g = 0, b = 0, a = 1}, {r = 0, g = 1, b = 0, a = 1}, {r = 0, g = 0, b = 1, a = 1}
     local yellow, white = {r = 1, g = 1, b = 0, a = 1}, {r = 1, g = 1, b = 1, a = 1}
     d:drawPolygon({{x = -50, y = -38}, {x = -12, y = -38}, {x = -12, y = -4}, {x = -50, y = -4}}, 4, red, 2, yellow)
     d:drawSolidPoly({{x = 0, y = -38}, {x = 48, y = -38}, {x = 22, y = -6}}, 3, green)
     d:drawPoly({{x = -50, y = 6}, {x = -10, y = 6}, {x = -30, y = 36}}, 3, true, blue)
     d:drawPoints({{x = 4, y = 4}, {x = 16, y = 4}, {x = 28, y = 4}}, 3, 6, white)
     d:drawCardinalSpline({{x = 0, y = 24}, {x = 22, y = 38}, {x = 48, y = 24}}, 0.5, 24, yellow)
     d:drawCatmullRom({{x = 0, y = 12}, {x = 22, y = 22}, {x = 48, y = 12}}, 24, red)
     return d
   end, change = function(d)
     d:drawSolidPoly({{x = 30, y = 0}, {x = 48, y = 0}, {x = 48, y = 8}}, 3, {r = 0, g = 1, b = 1, a = 1})
   end},
  -- The outlines and curves with arguments of their own.
  {"tv.DrawNode's outlines and curves", function()
     local d = tv.DrawNode:create()
     d:drawLine({x = -50, y = -38}, {x = -10, y = -10}, {r = 1, g = 0, b = 0, a = 1})
     d:drawRect({x = 0, y = -38}, {x = 46, y = -10}, {r = 0, g = 1, b = 0, a = 1})
     d:drawCircle({x = -30, y = 20}, 16, 0, 24, false, {r = 0, g = 0.5, b = 1, a = 1})
     d:drawSolidCircle({x = 22, y = 20}, 14, 0, 24, {r = 1, g = 1, b = 0, a = 1})
     d:drawQuadBezier({x = -50, y = 40}, {x = 0, y = 10}, {x = 50, y = 40}, 24, {r = 1, g = 0, b = 1, a = 1})
     d:drawCubicBezier({x = -50, y = -2}, {x = -20, y = 12}, {x = 20, y = -16}, {x = 50, y = -2}, 24, {r = 1, g = 1, b = 1, a = 1})
     d:drawTriangle({x = 8, y = -6}, {x = 20, y = -6}, {x = 14, y = 4}, {r = 0, g = 1, b = 1, a = 1})
     return d
   end},
  -- A label mirrored as a sprite is, in place: its picture is the plain label's mirrored about its
  -- middle.
  {"tv.LabelTTF flipped across", function()
     local l = tv.LabelTTF:create("Ab", DEJAVU, 40)
     l:setFlippedX(true)
     return l
   end, change = function(l) l:setString("Cd") end, mirrorOf = {"tv.LabelTTF", "across"}},
  {"tv.LabelTTF flipped upside down", function()
     local l = tv.LabelTTF:create("Ab", DEJAVU, 40)
     l:setFlippedY(true)
     return l
   end, change = function(l) l:setString("Cd") end, mirrorOf = {"tv.LabelTTF", "upside down"}},
  {"tv.ProgressTimer as a bar", function()
     local p = tv.ProgressTimer:create(sprite())
     p:setScale(2)
     p:setType(1)  -- bar
     p:setMidpoint({x = 0, y = 0.5})
     p:setBarChangeRate({x = 1, y = 0})
     p:setPercentage(40)
     return p
   end, change = function(p) p:setPercentage(75) end},
  -- A layer made from a map's description, without the map.
  {"tv.TMXLayer made alone", function()
     local info = tv.TMXMapInfo:create("res/ortho.tmx")
     return tv.TMXLayer:create(info:getTilesets()[1], info:getLayers()[1], info)
   end, at = {-48, -32}, change = function(l) l:getTileAt({x = 0, y = 1}):setColor(colour3(RED)) end},
  {"tvexp.TMXLayer made alone", function()
     local info = tv.TMXMapInfo:create("res/ortho.tmx")
     return tvexp.TMXLayer:create(info:getTilesets()[1], info:getLayers()[1], info)
   end, at = {-48, -32}, change = function(l) l:getTileAt({x = 0, y = 1}):setColor(colour3(RED)) end},
  -- Its children at half the speed of whatever moves it: each stands at half the sum of the
  -- positions of the node and all that holds it, plus its offset, in the node's space.
  {"tv.ParallaxNode at half speed", function(spot)
     -- At the spot (the sum of positions there), the children stand where the ratio 1 row's do.
     local p = tv.ParallaxNode:create()
     p:addChild(layer(RED, 30, 30), 1, {x = 0.5, y = 0.5}, {x = -40 + spot.x / 2, y = -20 + spot.y / 2})
     p:addChild(layer(GREEN, 30, 30), 2, {x = 0.5, y = 0.5}, {x = 10 + spot.x / 2, y = -20 + spot.y / 2})
     return p
   end, parallax = {x = 0.5, y = 0.5}},
  -- Drawn through the grid of a running effect. A grid lies in the view's space, so an effect
  -- that deforms stands where it is in the view whatever moves the node; this one (waves of no
  -- height) leaves the picture in place and the row checks the drawing through a running grid.
  {"tv.NodeGrid running an effect", function()
     local grid = tv.NodeGrid:create()
     grid:addChild(layer(GREEN, 60, 40, -30, -20))
     grid:addChild(layer(RED, 20, 20, -10, -10))
     return grid
   end, setup = function(grid) grid:runAction(tv.Waves3D:create(1000, {width = 8, height = 8}, 2, 0)) end},
}

-- A flat 3D square lit by a light beside it, which draws nothing itself: what shows is its effect
-- on the square (without a light the square shows its texture unlit).
local function lit(light)
  local node = tv.Node:create()
  local square = tv.Sprite3D:create("res/flat.obj")
  square:setScale(60)
  node:addChild(square)
  node:addChild(light)
  return node
end

groups.lights = {
  {"tv.AmbientLight's effect", function() return lit(tv.AmbientLight:create({r = 255, g = 96, b = 96})) end,
   covers = {"tv.BaseLight"}},
  {"tv.DirectionLight's effect", function()
     return lit(tv.DirectionLight:create({x = 0, y = 0, z = -1}, {r = 96, g = 255, b = 96}))
   end},
  {"tv.PointLight's effect", function()
     local light = tv.PointLight:create({x = 0, y = 0, z = 80}, {r = 96, g = 96, b = 255}, 100000)
     return lit(light)
   end},
  {"tv.SpotLight's effect", function()
     local light = tv.SpotLight:create({x = 0, y = 0, z = -1}, {x = 0, y = 0, z = 80}, {r = 255, g = 255, b = 96}, 0.6, 0.9, 100000)
     return lit(light)
   end},
}

-- The pictures a scene draws of what it simulates.
groups.simulations = {
  -- Two still boxes of the 3D physics world, whose models are hidden: what shows is the world's
  -- picture of their shapes, drawn for the camera that draws the node. Each body stands at the
  -- node's place with its box off it in the shape, so that its picture is rigid as a whole.
  {"the 3D physics world's debug picture", function()
     local node = tv.Node:create()
     for i, side in ipairs({{x = 50, y = 36, z = 6}, {x = 30, y = 30, z = 6}}) do
       local off = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -25 + 50 * (i - 1), -10 + 20 * (i - 1), 0, 1}
       local shape = tv.Physics3DShape:createCompoundShape({{tv.Physics3DShape:createBox(side), off}})
       local box = tv.PhysicsSprite3D:create("res/flat.obj", {mass = 0, shape = shape})
       box:setSyncFlag(3)
       box:setVisible(false)
       node:addChild(box)
     end
     return node
   end, bodyPicture = true, rigid = true, physics = function(scene, camera)
     local world = scene:getPhysics3DWorld()
     world:setDebugDrawEnable(true)
     scene:setPhysics3DDebugCamera(camera)
     return function()
       scene:setPhysics3DDebugCamera(nil)
       world:setDebugDrawEnable(false)
     end
   end},
  -- A navigation mesh over a floor of 100 x 70 round the spot, drawn for the camera that draws the
  -- node (which draws nothing).
  {"the navigation mesh's debug picture", function() return tv.Node:create() end,
   floor = true, scenePicture = true, physics = function(scene, camera, spot)
     local x0, x1, z0, z1 = spot.x - 50, spot.x + 50, -(spot.y + 35), -(spot.y - 35)
     local path = T.writeProjectFile("floor.obj", string.format(
       "v %g 0 %g\nv %g 0 %g\nv %g 0 %g\nv %g 0 %g\nf 1 4 3 2\n", x0, z0, x1, z0, x1, z1, x0, z1))
     local mesh = tv.NavMesh:create(path, "")
     scene:setNavMesh(mesh)
     mesh:setDebugDrawEnable(true)
     scene:setNavMeshDebugCamera(camera)
     return function()
       scene:setNavMeshDebugCamera(nil)
       mesh:setDebugDrawEnable(false)
       scene:setNavMesh(nil)
     end
   end},
}

-- ---------------------------------------------------------------------------------------------
-- The classes that draw nothing of their own, with the reason; and the ones another row draws.

local reasons = {
  ["tv.Scene"] = "draws what it holds; the sweep's scene axis is made of scenes",
  ["tv.Camera"] = "sees, and draws nothing; the sweep's camera axis is made of cameras",
  ["tv.AssetsManager"] = "fetches and unpacks packages of files",
  ["tv.TVBProxy"] = "stands for what a builder file makes, which draws as its own classes",
  ["tv.ParticleSystem"] = "an emitter only: its quad form, tv.ParticleSystemQuad, draws the particles",
}
-- Every class a transition derives from: the scene axis holds each of them.
local function isTransition(name, bases) return name == "tv.TransitionScene" or bases["tv.TransitionScene"] end

-- The rows of every group, one list, in the groups' order.
local rows = {}
for _, name in ipairs({"nodes", "more", "particles", "text", "widgets", "controls", "maps", "models", "lights", "simulations"}) do
  for _, row in ipairs(groups[name]) do rows[#rows + 1] = row end
end

-- Other rows that draw a class beside their own.
local covers = {
  ["tv.Menu of items"] = {"tv.MenuItem", "tv.MenuItemFont", "tv.MenuItemImage", "tv.MenuItemLabel", "tv.MenuItemSprite",
                          "tv.MenuItemAtlasFont", "tv.MenuItemToggle"},
  ["tv.TableView"] = {"tv.TableViewCell"},
  -- An atlas node alone has no tiles: its subclasses lay them out, and it draws them.
  ["tv.LabelAtlas"] = {"tv.AtlasNode"},
  ["tvui.CheckBox"] = {"tvui.AbstractCheckButton"},
  ["tv.PUParticleSystem3D"] = {"tv.ParticleSystem3D"},
  -- A bone holds the displays its armature draws.
  ["tvs.Armature"] = {"tvs.Bone"},
}
for _, row in ipairs(rows) do
  for _, class in ipairs(covers[row[1]] or {}) do
    row.covers = row.covers or {}
    row.covers[#row.covers + 1] = class
  end
end

return {rows = rows, reasons = reasons, isTransition = isTransition,
        stillParticles = stillParticles}
