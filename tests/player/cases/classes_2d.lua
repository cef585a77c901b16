-- player: real input
-- 2D classes as a game meets them in the player: a radio-button group takes a real click, marks
-- the clicked button alone and tells the game; a layout component keeps a widget at its share of
-- its parent's size and place when the parent changes; a Follow action keeps the followed node in
-- the middle of the view while it moves; 2D bodies made from a polygon and an edge chain collide,
-- and a rectangle query finds the bodies in it; the device and the application tell the game the
-- screen's density, the platform and the language.
-- player: env QT_FONT_DPI=120
-- player: env LANGUAGE=de
-- player: env LANG=de_DE.UTF-8
local T = require "playertest"

local director = tv.Director:getInstance()
local GREEN = {0, 220, 0}  -- res/widgets/cross.png
local GREY = {60, 60, 60}  -- res/widgets/box.png

local function isRed(p) return p[1] > 150 and p[2] < 80 and p[3] < 80 end

T.run(function()
  -- A radio-button group: the first button is marked at once; a click on the third marks it
  -- alone and tells the group's listener its index.
  local scene = tv.Scene:create()
  local group = tvui.RadioButtonGroup:create()
  scene:addChild(group)
  local buttons = {}
  for i = 1, 3 do
    buttons[i] = tvui.RadioButton:create("res/widgets/box.png", "res/widgets/box.png", "res/widgets/cross.png",
                                          "res/widgets/box.png", "res/widgets/cross.png")
    buttons[i]:setPosition(120 * i, 160)
    scene:addChild(buttons[i])
    group:addRadioButton(buttons[i])
  end
  local changes = {}
  group:addEventListener(function(button, index) changes[#changes + 1] = index end)
  T.show(scene)
  local function marks()
    local shown = {}
    for i = 1, 3 do
      local p = T.pixelAt(120 * i, 160)
      shown[i] = math.abs(p[2] - GREEN[2]) < 30 and p[1] < 40 and "x" or
                 (math.abs(p[1] - GREY[1]) < 20 and "o" or "?")
    end
    return table.concat(shown)
  end
  T.eq(marks(), "xoo", "the first button marked at once")
  T.click(360, 160)
  T.waitOffFrame(function() return #changes > 0 end, "the group's report of the click")
  T.frames(2)
  T.eq(marks(), "oox", "the clicked button marked alone")
  T.eq(table.concat(changes, ","), "2", "the group tells the clicked button's index")

  -- A layout component: a widget at 25% across and 50% up its parent, a fifth of its width wide,
  -- keeps those shares when the parent grows and the game refreshes the layout.
  scene = tv.Scene:create()
  local parent = tvui.Layout:create()
  parent:setContentSize({width = 200, height = 100})
  scene:addChild(parent)
  local child = T.rect({255, 0, 0}, 0, 0, 10, 10)
  child:ignoreAnchorPointForPosition(false)
  child:setAnchorPoint({x = 0.5, y = 0.5})
  parent:addChild(child)
  local layout = tvui.LayoutComponent:bindLayoutComponent(child)
  layout:setPositionPercentXEnabled(true)
  layout:setPositionPercentYEnabled(true)
  layout:setPositionPercentX(0.25)
  layout:setPositionPercentY(0.5)
  layout:setPercentWidthEnabled(true)
  layout:setPercentWidth(0.2)
  layout:refreshLayout()
  T.show(scene)
  local function redSpan(y)
    local first, last
    for x = 0, 479 do
      if isRed(T.pixelAt(x, y)) then
        first = first or x
        last = x
      end
    end
    return first, last
  end
  local first, last = redSpan(50)
  T.eq(first and (first .. "-" .. last), "30-69", "a fifth of 200 wide, centred 50 across")
  parent:setContentSize({width = 400, height = 300})
  layout:refreshLayout()
  T.frames(2)
  first, last = redSpan(150)
  T.eq(first and (first .. "-" .. last), "60-139", "a fifth of 400 wide, centred 100 across, 150 up")

  -- Follow: the layer that holds a moving node keeps it in the middle of the view.
  scene = tv.Scene:create()
  local layer = tv.Layer:create()
  scene:addChild(layer)
  local mover = T.redSquare(tv.Node:create(), 20)
  mover:setPosition(100, 60)
  layer:addChild(mover)
  layer:runAction(tv.Follow:create(mover))
  T.show(scene)
  T.check(isRed(T.pixelAt(240, 160)), "the followed node in the middle")
  -- While the node moves, the layer may follow where it stood a frame or two before: the node
  -- stays near the middle (it would leave for a place 233 points away unfollowed); once it
  -- stands still, it is in the middle. The move lasts about thirty frames of this machine now,
  -- so a frame's lag is a short way.
  local function offMiddle()
    local x0, y0 = T.pointToPixel(140, 60)
    local scale = T.pointToPixel(1, 0) - T.pointToPixel(0, 0)
    local side = math.floor(200 * scale)
    local bytes = T.region(x0, y0, side, side)
    local count, sx, sy = 0, 0, 0
    for i = 0, side * side - 1 do
      if isRed({bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]}) then
        count, sx, sy = count + 1, sx + i % side, sy + math.floor(i / side)
      end
    end
    T.check(count > 200, "the followed node shows within 100 points of the middle")
    return math.sqrt((140 + (sx / count + 0.5) / scale - 240) ^ 2 + (60 + (sy / count + 0.5) / scale - 160) ^ 2)
  end
  local spent = 0
  for _ = 1, 5 do
    T.frames(1)
    offMiddle()
    spent = spent + director:getDeltaTime()
  end
  local seconds = math.max(0.5, 30 * spent / 5)
  mover:runAction(tv.MoveBy:create(seconds, {x = 200, y = 120}))
  for _ = 1, 10 do
    T.frames(1)
    offMiddle()  -- within the box around the middle, which the node leaves unfollowed
  end
  T.waitOffFrame(function() return mover:getNumberOfRunningActions() == 0 end, "the end of the move")
  T.frames(3)
  T.check(offMiddle() <= 2, "the followed node in the middle once it stands: " .. offMiddle() .. " points off")

  -- Bodies from a polygon and an edge chain: a triangle falls onto a V-shaped chain and comes to
  -- rest in its valley, drawn there; a rectangle query there finds the triangle, one beside it
  -- nothing.
  scene = tv.Scene:createWithPhysics()
  local world = scene:getPhysicsWorld()
  world:setGravity({x = 0, y = -980})
  world:setSubsteps(20)
  local chain = tv.Node:create()
  chain:setPhysicsBody(tv.PhysicsBody:createEdgeChain({{x = 40, y = 200}, {x = 240, y = 40}, {x = 440, y = 200}}))
  scene:addChild(chain)
  local triangle = tv.PhysicsBody:createPolygon({{x = -20, y = -15}, {x = 20, y = -15}, {x = 0, y = 20}},
                                                {density = 1, restitution = 0, friction = 1})
  local piece = T.redSquare(tv.Node:create(), 16)
  piece:setPhysicsBody(triangle)
  piece:setPosition(150, 280)
  scene:addChild(piece)
  T.show(scene)
  local still = 0
  local lastX, lastY = piece:getPositionX(), piece:getPositionY()
  T.waitUntil(function()
    local x, y = piece:getPositionX(), piece:getPositionY()
    still = (math.abs(x - lastX) < 0.05 and math.abs(y - lastY) < 0.05) and still + 1 or 0
    lastX, lastY = x, y
    return still > 30
  end, "the triangle coming to rest", 1200)
  T.check(math.abs(lastX - 240) < 20 and lastY < 90, string.format("at rest in the valley, at (%.1f, %.1f)", lastX, lastY))
  T.check(isRed(T.pixelAt(lastX, lastY)), "drawn where it rests")
  local function query(x, y, w, h)
    local found = {}
    world:queryRect(function(_, shape)
      found[#found + 1] = shape:getBody()
      return true
    end, {x = x, y = y, width = w, height = h})
    return found
  end
  local there = query(lastX - 2, lastY - 2, 4, 4)
  T.check(#there == 1 and rawequal(there[1], triangle), "a query where the triangle rests finds it: " .. #there)
  T.eq(#query(380, 250, 40, 40), 0, "a query of an empty place finds nothing")

  -- The device and the application: the screen's density as the desktop has it, the platform
  -- (Linux, 1), the language of the environment (German, 4; "de").
  T.eq(tv.Device:getDPI(), 120, "the screen's dots per inch, as the desktop sets them (QT_FONT_DPI here)")
  local app = tv.Application:getInstance()
  T.eq(app:getTargetPlatform(), 1, "Linux")
  T.eq(app:getCurrentLanguageCode(), "de", "the language code")
  T.eq(app:getCurrentLanguage(), 4, "German")
end)
