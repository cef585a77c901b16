-- player: real input
-- Numbers a game can get wrong (not finite, out of range) are refused where they would stop the
-- frames, spoil what is drawn or reach controls, and the game goes on as before: the time scale,
-- the content scale factor, values of actions, the frame interval, a light's intensity, range and
-- angles, the bounds and values of extension controls, a menu item's default font size, and the
-- debug console's port. Finite values that overflow as actions add them up (a scale multiplied
-- for ever, moves, turns and skews of 3e38 twice, a jump, a spline or an ease of huge
-- parameters) leave the node its last finite place, scale, turn and skew: what the action made
-- of it can be undone, and the node is drawn again where the game puts it. Parts that are each
-- finite and overflow together in the world give a script finite places. tv.Console:send writes
-- to the console's connections only.
-- player: expects log: Node: the position: a value that is not a finite number is refused
-- player: expects log: Node: the transform in the world (a node keeps its parent's; it is not drawn)
-- player: expects log: tv.Console:send: descriptor
-- player: expects log: Director::setContentScaleFactor: the factor must lie within
local T = require "playertest"

local director = tv.Director:getInstance()
local VALUE_CHANGED = 256
local nan, inf = 0 / 0, 1 / 0

local function brightness(p) return p[1] + p[2] + p[3] end

T.run(function()
  -- Time scale: a node in motion keeps moving on finite ground.
  local scene = tv.Scene:create()
  local mover = T.rect({255, 0, 0}, 0, 140, 40, 40)
  scene:addChild(mover)
  mover:runAction(tv.MoveBy:create(4, {x = 400, y = 0}))
  T.show(scene)
  local scheduler = director:getScheduler()
  for _, scale in ipairs({nan, -1, inf, -inf}) do
    scheduler:setTimeScale(scale)
    T.frames(3)
    local ink = T.inkAt(0, 140, 480, 40)
    T.check(ink > 1000, string.format("time scale %s: the moving square is still drawn (%d pixels)", scale, ink))
  end
  local x = mover:getPositionX()
  T.frames(10)
  T.check(mover:getPositionX() > x, "time scale: the square goes on moving")

  -- Content scale factor: one that is not a finite number within 1/4 and 16 is refused, so a TTF
  -- label made meanwhile shows its text as one made before does (not a grey smear, nor nothing),
  -- and so do both once the factor is 1.
  local DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  local labels = tv.Scene:create()
  local reference = tv.Label:createWithTTF("Scale", DEJAVU, 32)
  reference:setPosition(120, 250)
  labels:addChild(reference)
  T.show(labels)
  local inkBefore = T.inkAt(40, 220, 160, 60)
  T.check(inkBefore > 200, "the reference label is drawn")
  for i, factor in ipairs({nan, inf, -inf, 0, -1, 1e-6, 1e-30, 0.01, 1e6, 3e38, 100}) do
    director:setContentScaleFactor(factor)
    T.eq(director:getContentScaleFactor(), 1, "factor after " .. tostring(factor))
    local label = tv.Label:createWithTTF("Scale", DEJAVU, 32)
    label:setPosition(360, 250)
    labels:addChild(label)
    director:setContentScaleFactor(1)
    T.frames(2)
    T.near(T.inkAt(280, 220, 160, 60), inkBefore, inkBefore / 10, "a label made at factor " .. tostring(factor))
    label:removeFromParent()
  end

  -- Actions of values that are no numbers are refused where they are made or set (not a number
  -- reached the node's transform, and the node left the frame); an elastic ease of period 0
  -- runs on finite places. The square that runs them is drawn all along.
  -- Long enough to be still running when a row sets a value on it, however slow the frames are.
  local function moveRight() return tv.MoveBy:create(60, {x = 100, y = 0}) end
  local actions = {
    -- name, what makes the action, whether it is made, what sets a value on it as it runs
    {"a speed that is no number", function() return tv.Speed:create(tv.RotateBy:create(1, 90), nan) end, false},
    {"an ease rate that is no number", function() return tv.EaseIn:create(moveRight(), nan) end, false},
    {"a duration that is no number", function() return tv.MoveTo:create(nan, {x = 300, y = 100}) end, false},
    {"a jump height that is no number", function() return tv.JumpBy:create(1, {x = 50, y = 0}, nan, 2) end, false},
    {"a Bezier control point that is no number", function()
      return tv.BezierBy:create(1, {{x = 0, y = nan}, {x = 50, y = 50}, {x = 100, y = 0}})
    end, false},
    {"an infinite move", function() return tv.MoveBy:create(1, {x = inf, y = 0}) end, false},
    {"an elastic ease of period 0", function() return tv.EaseElasticOut:create(moveRight(), 0) end, true},
    {"a speed set to no number as it runs", function() return tv.Speed:create(moveRight(), 1) end, true,
     function(action) action:setSpeed(nan) end},
    {"an ease rate set to no number as it runs", function() return tv.EaseIn:create(moveRight(), 2) end, true,
     function(action) action:setRate(nan) end},
    {"a duration set to no number as it runs", moveRight, true, function(action) action:setDuration(nan) end},
  }
  for _, row in ipairs(actions) do
    local name, make, made, set = row[1], row[2], row[3], row[4]
    local square = T.rect({255, 0, 0}, 40, 100, 40, 40)
    local stageForAction = tv.Scene:create()
    stageForAction:addChild(square)
    T.show(stageForAction)
    -- A refused Bezier action raises the binding's count error (the engine made none).
    local ok, action = pcall(make)
    if not ok then action = nil end
    T.eq(action ~= nil, made, name .. ": made")
    if action then square:runAction(action) end
    for step = 1, 6 do
      T.frames(8)
      if set and step == 2 then set(action) end
      local x, y = square:getPositionX(), square:getPositionY()
      T.check(x == x and y == y and math.abs(x) < 1e6 and math.abs(y) < 1e6,
              string.format("%s: a finite place after %d frames (%s, %s)", name, step * 8, x, y))
      T.check(T.inkAt(0, 0, 480, 320) > 1000, string.format("%s: the square is drawn after %d frames", name, step * 8))
    end
  end

  -- A place one of whose coordinates alone is not a number (or infinite), through every setter
  -- and the actions that move: refused, and the square is still where it was; then a move by
  -- 100 across carries it there. A coordinate taken would leave the node's transform no number,
  -- so the square would stay drawn where it was for good, whatever moved it later.
  local coordinates = {
    {"setPosition(nan, y)", function(n) n:setPosition(nan, 100) end},
    {"setPosition(x, nan)", function(n) n:setPosition(40, nan) end},
    {"setPosition(x, inf)", function(n) n:setPosition(40, inf) end},
    {"setPosition({x = 40, y = -inf})", function(n) n:setPosition({x = 40, y = -inf}) end},
    {"setPositionX(nan)", function(n) n:setPositionX(nan) end},
    {"setPositionY(nan)", function(n) n:setPositionY(nan) end},
    {"setPositionY(-inf)", function(n) n:setPositionY(-inf) end},
    {"setPositionZ(nan)", function(n) n:setPositionZ(nan) end},
    {"setPositionZ(inf)", function(n) n:setPositionZ(inf) end},
    {"setPosition3D with x nan", function(n) n:setPosition3D({x = nan, y = 100, z = 0}) end},
    {"setPosition3D with y nan", function(n) n:setPosition3D({x = 40, y = nan, z = 0}) end},
    {"setPosition3D with z nan", function(n) n:setPosition3D({x = 40, y = 100, z = nan}) end},
    {"setNormalizedPosition with x nan", function(n) n:setNormalizedPosition({x = nan, y = 0.3}) end},
    {"setNormalizedPosition with y inf", function(n) n:setNormalizedPosition({x = 0.1, y = inf}) end},
    {"a move by an infinite y", function(n) n:runAction(tv.MoveBy:create(0.05, {x = 0, y = inf})) end},
    {"a move to a y that is no number", function(n) n:runAction(tv.MoveTo:create(0.05, {x = 40, y = nan})) end},
    {"a jump to a y that is no number", function(n) n:runAction(tv.JumpTo:create(0.05, {x = 40, y = nan}, 10, 1)) end},
    {"a Bezier to a y that is no number", function(n)
      n:runAction(tv.BezierTo:create(0.05, {{x = 40, y = 100}, {x = 40, y = 100}, {x = 40, y = nan}}))
    end},
  }
  for _, row in ipairs(coordinates) do
    local name, set = row[1], row[2]
    local square = T.rect({255, 0, 0}, 40, 100, 40, 40)
    local coordinateStage = tv.Scene:create()
    coordinateStage:addChild(square)
    T.show(coordinateStage)
    -- An action refused where it is made raises in the binding; the square keeps its place alike.
    pcall(set, square)
    T.frames(4)
    T.expectAt({{60, 120, {255, 0, 0}, "the square's middle"}, {160, 120, {0, 0, 0}, "where it goes next"}}, 8,
               name .. ": the square where it was")
    square:stopAllActions()
    square:runAction(tv.MoveBy:create(0.05, {x = 100, y = 0}))
    T.waitUntil(function() return square:getNumberOfRunningActions() == 0 end, name .. ": the move after it")
    T.frames(2)
    T.expectAt({{160, 120, {255, 0, 0}, "the square's middle"}, {144, 104, {255, 0, 0}, "its bottom left"},
                {176, 136, {255, 0, 0}, "its top right"}, {60, 120, {0, 0, 0}, "where it was"}}, 8,
               name .. ", then moved by 100 across")
  end

  -- Finite values that overflow once an action adds them up. Each row runs on a red square; then
  -- the square's actions stop and it is brought back to (40, 100) at its plain size, turn and
  -- skew by actions that start from where the row left it, as a game would undo an effect. A
  -- place, scale, turn or skew that had become no number would stay so, and the square gone.
  local function twice(make) return tv.Sequence:create(make(), make()) end
  local spline = {{x = 0, y = 0}, {x = 100, y = 50}, {x = 200, y = 0}}
  local overflows = {
    {"a scale multiplied by a million for ever", function() return tv.RepeatForever:create(tv.ScaleBy:create(0.02, 1e6)) end},
    {"a move by 3e38 twice", function() return twice(function() return tv.MoveBy:create(0.05, {x = 3e38, y = 0}) end) end},
    {"a move by 3e38 across and -3e38 up twice", function()
      return twice(function() return tv.MoveBy:create(0.05, {x = 3e38, y = -3e38}) end)
    end},
    {"a jump 3e38 high", function() return tv.JumpTo:create(0.3, {x = 100, y = 100}, 3e38, 3) end},
    {"a spline of tension 3e38", function() return tv.CardinalSplineBy:create(0.3, spline, 3e38) end},
    {"a Bezier ease of huge parameters", function()
      local ease = tv.EaseBezierAction:create(tv.MoveBy:create(0.3, {x = 100, y = 0}))
      ease:setBezierParamer(3e38, -3e38, 3e38, -3e38)
      return ease
    end},
    {"a turn by 3e38 twice", function() return twice(function() return tv.RotateBy:create(0.05, 3e38) end) end},
    {"a skew by 3e38 twice", function() return twice(function() return tv.SkewBy:create(0.05, 3e38, -3e38) end) end},
    {"a scale by 3e38 twice", function() return twice(function() return tv.ScaleBy:create(0.05, 3e38) end) end},
  }
  for _, row in ipairs(overflows) do
    local name, make = row[1], row[2]
    local square = T.rect({255, 0, 0}, 40, 100, 40, 40)
    local overflowStage = tv.Scene:create()
    overflowStage:addChild(square)
    T.show(overflowStage)
    square:runAction(make())
    T.frames(30)
    square:stopAllActions()
    square:runAction(tv.Sequence:create(
      tv.Spawn:create(tv.MoveTo:create(0.05, {x = 0, y = 0}), tv.ScaleTo:create(0.05, 0), tv.RotateTo:create(0.05, 0),
                      tv.SkewTo:create(0.05, 0, 0)),
      tv.Spawn:create(tv.MoveTo:create(0.05, {x = 40, y = 100}), tv.ScaleTo:create(0.05, 1))))
    T.waitUntil(function() return square:getNumberOfRunningActions() == 0 end, name .. ": the way back")
    T.frames(2)
    T.expectAt({{60, 120, {255, 0, 0}, "the square's middle"}, {44, 104, {255, 0, 0}, "its bottom left"},
                {76, 136, {255, 0, 0}, "its top right"}, {90, 120, {0, 0, 0}, "right of it"},
                {60, 150, {0, 0, 0}, "above it"}}, 8, name .. ", then undone")
  end

  -- Transforms in the world that overflow though each part is finite (a parent scaled 1e30
  -- holding a child scaled 1e30, a place of 3e38 inside one at 3e38, the parent scaled or
  -- skewed besides): what a script reads of the child's place in the world is finite (the
  -- child takes its parent's transform, the last finite one on the way down), and the rest of
  -- the scene is drawn.
  local function finiteAll(values)
    for _, v in ipairs(values) do
      if not (v == v and math.abs(v) <= 3.4028235e38) then return false end
    end
    return true
  end
  local nestings = {
    -- name, the parent's part, the child's part
    {"a child scaled 1e30 in a parent scaled 1e30", function(n) n:setScale(1e30) end, function(n) n:setScale(1e30) end},
    {"a child at x 3e38 in a parent at x 3e38", function(n) n:setPositionX(3e38) end, function(n) n:setPositionX(3e38) end},
    {"a child at -3e38 across in a parent at -3e38 across, scaled 2", function(n) n:setPositionX(-3e38) n:setScale(2) end,
     function(n) n:setPositionX(-3e38) end},
    {"a child turned in a parent scaled 1e30 and skewed", function(n) n:setScale(1e30) n:setSkewX(30) end,
     function(n) n:setRotation(45) n:setScale(1e30) end},
  }
  for _, row in ipairs(nestings) do
    local name = row[1]
    local nestingStage = tv.Scene:create()
    nestingStage:addChild(T.rect({255, 0, 0}, 40, 100, 40, 40))
    local parent = tv.Node:create()
    row[2](parent)
    local child = T.rect({0, 255, 0}, 0, 0, 40, 40)
    row[3](child)
    parent:addChild(child)
    nestingStage:addChild(parent)
    T.show(nestingStage)
    local world = child:getNodeToWorldTransform()
    T.check(#world == 16 and finiteAll(world), name .. ": the transform in the world is finite")
    local affine = child:getNodeToWorldAffineTransform()
    T.check(finiteAll({affine.a, affine.b, affine.c, affine.d, affine.tx, affine.ty}), name .. ": and its affine form")
    for _, point in ipairs({{x = 0, y = 0}, {x = 40, y = 40}}) do
      local p = child:convertToWorldSpace(point)
      T.check(finiteAll({p.x, p.y}), string.format("%s: (%g, %g) in the world is (%s, %s)", name, point.x, point.y, p.x, p.y))
      p = child:convertToWorldSpaceAR(point)
      T.check(finiteAll({p.x, p.y}), string.format("%s: (%g, %g) from the anchor in the world is (%s, %s)", name, point.x, point.y, p.x, p.y))
    end
    -- And the way back from the world, whose determinant is past a float's range.
    local inverse = child:getWorldToNodeTransform()
    T.check(#inverse == 16 and finiteAll(inverse), name .. ": the transform from the world is finite")
    for _, point in ipairs({{x = 0, y = 0}, {x = 240, y = 160}}) do
      local p = child:convertToNodeSpace(point)
      T.check(finiteAll({p.x, p.y}), string.format("%s: (%g, %g) of the world in the node is (%s, %s)", name, point.x, point.y, p.x, p.y))
      p = child:convertToNodeSpaceAR(point)
      T.check(finiteAll({p.x, p.y}), string.format("%s: (%g, %g) of the world from the anchor is (%s, %s)", name, point.x, point.y, p.x, p.y))
    end
    T.expectAt({{60, 120, {255, 0, 0}, "the square beside them"}, {90, 120, {0, 0, 0}, "right of it"}}, 8, name)
  end

  -- A button scaled 1e30 in the world (its transform finite, the determinant not) covers the
  -- window: a click anywhere lands on it, through the way back from the world its hit test takes.
  -- (Scaled across and up only: its depth as the camera's ray crosses it stays the same.)
  local function flatScale(node, scale) node:setScaleX(scale) node:setScaleY(scale) end
  for _, row in ipairs({{"a button scaled 1e30", function(b) flatScale(b, 1e30) end},
                        {"a button scaled 1e15 in a parent scaled 1e15", function(b, p) flatScale(p, 1e15) flatScale(b, 1e15) end}}) do
    local buttonStage = tv.Scene:create()
    local parent = tv.Node:create()
    local button = tvui.Button:create("res/quad.png")
    button:setPosition(0, 160)
    row[2](button, parent)
    parent:addChild(button)
    buttonStage:addChild(parent)
    T.show(buttonStage)
    local clicks = 0
    button:addClickEventListener(function() clicks = clicks + 1 end)
    T.click(240, 160)
    T.waitOffFrame(function() return clicks > 0 end, row[1] .. ": a click at the window's middle")
  end

  -- Frame interval: whatever is asked for, frames keep coming.
  for _, interval in ipairs({0, -1, nan, 1e9, inf}) do
    director:setAnimationInterval(interval)
    T.frames(3)
  end

  -- Lights: the face towards a light keeps its light whatever intensity, range or angle that no
  -- light can have is set (not finite, or below 0 where a light has no such side).
  local size = director:getWinSize()
  local cx, cy = size.width / 2, size.height / 2
  local WHITE3B = {r = 255, g = 255, b = 255}
  local lights = {
    {"point light", function() return tv.PointLight:create({x = 3, y = 0, z = 1}, WHITE3B, 20) end,
     {{"setIntensity", {nan, inf, -inf, -1}}, {"setRange", {nan, inf, -5}}}},
    {"spot light", function()
      return tv.SpotLight:create({x = -3, y = 0, z = -1}, {x = 3, y = 0, z = 1}, WHITE3B, 0.6, 0.9, 20)
    end, {{"setInnerAngle", {nan, inf}}, {"setOuterAngle", {nan, -inf}}, {"setRange", {nan, -5}},
          {"setIntensity", {-1}}}},
  }
  for _, row in ipairs(lights) do
    local lit = tv.Sprite3D:create("res/plain.obj")
    lit:setRotation3D({x = 0, y = 45, z = 0})
    local light = row[2]()
    T.show(T.scene3d({lit, light, tv.AmbientLight:create({r = 40, g = 40, b = 40})}))
    local before = brightness(T.pixelAt(cx + 40, cy))
    light:setEnabled(false)
    T.frames(2)
    T.check(brightness(T.pixelAt(cx + 40, cy)) + 60 < before, row[1] .. ": lights the face")
    light:setEnabled(true)
    for _, set in ipairs(row[3]) do
      for _, value in ipairs(set[2]) do
        light[set[1]](light, value)
        T.frames(2)
        T.near(brightness(T.pixelAt(cx + 40, cy)), before, 12,
               string.format("%s %s(%s): the lit face", row[1], set[1], tostring(value)))
      end
    end
  end

  -- Controls at 0.5: a refused bound or value sends no value-changed event; a good one that
  -- moves the value still does.
  local function slider() return tv.ControlSlider:create("res/quad.png", "res/quad.png", "res/quad.png") end
  local function stepper() return tv.ControlStepper:create(tv.Sprite:create("res/quad.png"), tv.Sprite:create("res/quad.png")) end
  local controls = {
    {"slider minimum", slider, "setMinimumValue", 0.75},
    {"slider maximum", slider, "setMaximumValue", 0.25},
    {"stepper value", stepper, "setValue", 5, {nan}},  -- an infinite value stands at a bound
    {"stepper minimum", stepper, "setMinimumValue", 10},
    {"potentiometer maximum", function() return tv.ControlPotentiometer:create("res/quad.png", "res/quad.png", "res/quad.png") end,
     "setMaximumValue", 0.25},
  }
  local stage = tv.Scene:create()
  T.show(stage)
  for _, c in ipairs(controls) do
    local what, control, setter, good, bad = c[1], c[2](), c[3], c[4], c[5] or {nan, inf, -inf}
    stage:addChild(control)
    control:setValue(0.5)
    T.frames(1)
    local values = {}
    control:registerControlEventHandler(function(sender) values[#values + 1] = sender:getValue() end, VALUE_CHANGED)
    for _, value in ipairs(bad) do control[setter](control, value) end
    T.frames(1)
    T.eq(#values, 0, what .. ": events after values that are no numbers")
    control[setter](control, good)
    T.frames(1)
    T.check(#values == 1 and values[1] == values[1], what .. ": a good value still changes the control")
  end

  -- A menu item's default font size of 0, one that is no number, or one past the largest a font
  -- is drawn at (1024) is refused: the items made afterwards still show their text, and can be
  -- tapped.
  local menuStage = tv.Scene:create()
  T.show(menuStage)
  local before = tv.MenuItemFont:getFontSize()
  for _, size in ipairs({0, -4, nan, 2000, 2 ^ 31 - 1, 2 ^ 31}) do
    tv.MenuItemFont:setFontSize(size)
    T.eq(tv.MenuItemFont:getFontSize(), before, "default font size after " .. tostring(size))
  end
  local item = tv.MenuItemFont:create("Play")
  local menu = tv.Menu:create()
  menu:addChild(item)
  menu:setPosition(240, 160)
  menuStage:addChild(menu)
  -- Nor does an item take such a size of its own.
  item:setFontSizeObj(2000)
  T.frames(2)
  T.check(T.inkAt(140, 120, 200, 80) > 100, "an item made afterwards shows its text")
  local taps = 0
  item:registerScriptTapHandler(function() taps = taps + 1 end)
  T.click(240, 160)
  T.waitUntil(function() return taps > 0 end, "a tap on the item")

  -- The debug console's port: a number outside the ports listens nowhere.
  local console = director:getConsole()
  T.eq(console:listenOnTCP(-1), false, "listening on port -1")
  local socket = require "socket"
  local client = socket.tcp()
  client:settimeout(2)
  local connected = client:connect("127.0.0.1", 65535)
  client:close()
  T.check(not connected, "nothing listens on 65535")

  -- The console serves only a socket that listens: any other descriptor gives false, and a
  -- listening socket closed under the console ends its serving. No thread spins on them (the
  -- console's thread took a core whole).
  local pid = assert(io.open("/proc/self/stat")):read("*l"):match("^(%d+)")
  local function threadTicks()
    local ticks = {}
    local list = io.popen("ls /proc/" .. pid .. "/task")
    for tid in list:lines() do
      local f = io.open("/proc/" .. pid .. "/task/" .. tid .. "/stat")
      if f then
        local fields = {}
        for field in f:read("*l"):gsub("^.*%) ", ""):gmatch("%S+") do fields[#fields + 1] = field end
        f:close()
        ticks[tid] = tonumber(fields[12]) + tonumber(fields[13])  -- utime, stime
      end
    end
    list:close()
    return ticks
  end
  -- The most CPU a thread that the step made took, as a share of the wall time it lasted.
  local function busiestNewThread(step)
    local before = threadTicks()
    local started = socket.gettime()
    step()
    local first = threadTicks()
    local from = socket.gettime()
    T.frames(60)
    local last, seconds = threadTicks(), socket.gettime() - from
    local most = 0
    for tid, now in pairs(last) do
      if not before[tid] and first[tid] then most = math.max(most, (now - first[tid]) / 100 / seconds) end
    end
    return most, started
  end
  local listening = socket.tcp()
  local quiet = socket.tcp()
  for _, row in ipairs({{"a descriptor that is not open", function() return 999999 end},
                        {"a socket that does not listen", function() return quiet:getfd() end},
                        {"standard input", function() return 0 end}}) do
    T.eq(console:listenOnFileDescriptor(row[2]()), false, row[1])
  end
  assert(listening:bind("127.0.0.1", 0))
  assert(listening:listen(4))
  local share = busiestNewThread(function()
    T.eq(console:listenOnFileDescriptor(listening:getfd()), true, "a listening socket is served")
    local _, port = listening:getsockname()
    local asker = socket.tcp()
    asker:settimeout(60)
    assert(asker:connect("127.0.0.1", port))
    asker:send("help\n")
    T.check((asker:receive("*l") or ""):find("Available commands") ~= nil, "the console answers on it")
    asker:close()
    listening:close()  -- under the console
  end)
  T.check(share < 0.3, string.format("a new thread took %d%% of a core after its socket closed", share * 100))
  console:stop()
  quiet:close()

  -- tv.Console:send writes to the console's own connections only: every other descriptor the
  -- player holds (the window system's socket, its log, a socket of the script's own) is refused
  -- with a log line, nothing reaches it, and the frames go on drawing.
  local own = assert(socket.bind("127.0.0.1", 0))
  local _, ownPort = own:getsockname()
  local sender = socket.tcp()
  sender:settimeout(30)
  assert(sender:connect("127.0.0.1", ownPort))
  own:settimeout(30)
  local receiver = assert(own:accept())
  local descriptors = {}
  local list = io.popen("ls /proc/" .. pid .. "/fd")
  for fd in list:lines() do descriptors[#descriptors + 1] = tonumber(fd) end
  list:close()
  T.check(#descriptors > 3, "the player's descriptors are listed")
  local sendStage = tv.Scene:create()
  sendStage:addChild(T.rect({255, 0, 0}, 40, 100, 40, 40))
  T.show(sendStage)
  for _, fd in ipairs(descriptors) do tv.Console:send(fd, "x") end
  T.frames(5)
  T.expectAt({{60, 120, {255, 0, 0}, "the square"}, {90, 120, {0, 0, 0}, "right of it"}}, 8, "after sends to every descriptor")
  receiver:settimeout(0)
  local got, err = receiver:receive(1)
  T.eq(got, nil, "what reached the script's own socket")
  T.eq(err, "timeout", "the script's own socket is still open and empty")
  receiver:close()
  sender:close()
  own:close()
end)
