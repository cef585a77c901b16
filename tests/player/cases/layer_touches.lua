-- player: real input
-- A layer's script touch handler hears the mouse of the window as touches. One at a time, it gets
-- each phase with the point of the view (design points from the bottom left), whatever moves or
-- scales the layer and whatever camera draws it; all at once, it gets the phase and x, y and the
-- id of each touch. Of two layers in one place, the one on top hears first: a handler that
-- claims (true or a non-zero number) and swallows keeps the touch, one that does not claim or
-- does not swallow lets it through, a layer drawn by a later camera is on top whatever the tree
-- order, and a fixed priority goes before them all. Handlers may take their own layer, listener or handler away
-- while a touch is under way.
local T = require "playertest"

local director = tv.Director:getInstance()
local USER1 = 2

-- A 12 x 12 square of colour {r, g, b}, drawn by the default camera above everything, that the
-- handlers put where they were told the touch is.
local function marker(scene)
  local square = tv.LayerColor:create({r = 0, g = 0, b = 0, a = 0}, 12, 12)
  square:setVisible(false)
  scene:addChild(square, 100)
  return function(x, y, colour)
    square:setColor({r = colour[1], g = colour[2], b = colour[3]})
    square:setOpacity(255)
    square:setPosition(x - 6, y - 6)
    square:setVisible(true)
  end
end

local RED, GREEN = {255, 0, 0}, {0, 255, 0}

-- Where each context puts the layer: in the scene, or under a parent, or drawn by a user camera.
local contexts = {
  {"the identity", function(scene, layer) scene:addChild(layer) end},
  {"a parent scaled 0.5 and moved", function(scene, layer)
     local parent = tv.Node:create()
     parent:setScale(0.5)
     parent:setPosition(130, -40)
     parent:addChild(layer)
     scene:addChild(parent)
   end},
  {"an orthographic camera zoomed 2x", function(scene, layer)
     local camera = T.userCamera(scene, tv.Camera:createOrthographic(240, 160, -1024, 1024))
     camera:setPosition(120, 80)
     layer:setCameraMask(USER1)
     scene:addChild(layer)
   end},
  {"a perspective camera", function(scene, layer)
     local size = director:getWinSize()
     local camera = T.userCamera(scene, tv.Camera:createPerspective(60, size.width / size.height, 1, 2000))
     camera:setPosition3D({x = 240, y = -40, z = 330})
     camera:lookAt({x = 240, y = 160, z = 0})
     layer:setCameraMask(USER1)
     scene:addChild(layer)
   end},
}

-- Drags from `from` to `to` and checks, while the finger moves and once it is up, where the
-- handler put the marker: red under the finger while the touch goes on, green where it ended.
local function followsTheFinger(from, to, what)
  T.press(from[1], from[2])
  T.frames(1)
  for i = 1, 6 do
    T.moveTo(from[1] + (to[1] - from[1]) * i / 6, from[2] + (to[2] - from[2]) * i / 6)
    T.frames(1)
    if i == 3 then
      local x, y = from[1] + (to[1] - from[1]) / 2, from[2] + (to[2] - from[2]) / 2
      T.expectAtSoon({{x, y, RED, "the marker halfway"}}, 40, what)
    end
  end
  T.release(to[1], to[2])
  T.expectAtSoon({{to[1], to[2], GREEN, "the marker where the touch ended"},
              {from[1], from[2], {0, 0, 0}, "nothing where it began"}}, 40, what)
end

-- Which handlers heard what, in order, as "name:phase" texts.
local heard = {}
local function hear(name, phase) heard[#heard + 1] = name .. ":" .. phase end

-- A full-window layer in scene whose handler notes what it hears and answers `claims` to began.
local function listeningLayer(scene, name, claims, settings)
  local layer = tv.Layer:create()
  settings = settings or {}
  local function handler(phase) hear(name, phase) if phase == "began" then return claims end end
  if settings.multi then
    layer:registerScriptTouchHandler(function(phase) hear(name, phase) end, true)
  elseif settings.swallows == false then
    layer:registerScriptTouchHandler(handler, false, settings.priority or 0, false)
  else
    layer:registerScriptTouchHandler(handler, false, settings.priority or 0)
  end
  layer:setTouchEnabled(true)
  scene:addChild(layer, settings.z or 0)
  return layer
end

local function tap(x, y)
  heard = {}
  T.click(x, y)
  T.waitOffFrame(function()
    for _, entry in ipairs(heard) do if entry:find(":ended$") then return true end end
    return false
  end, "a touch's end heard")
  T.frames(2)
  return table.concat(heard, " ")
end

T.run(function()
  director:runWithScene(tv.Scene:create())
  T.frames(2)
  T.window()

  -- One at a time: every phase, with the view's point, in every context.
  for _, context in ipairs(contexts) do
    local scene = tv.Scene:create()
    local place = marker(scene)
    local layer = tv.Layer:create()
    local phases = {}
    layer:registerScriptTouchHandler(function(phase, x, y)
      phases[#phases + 1] = phase
      place(x, y, phase == "ended" and GREEN or RED)
      return phase == "began"
    end)
    layer:setTouchEnabled(true)
    context[2](scene, layer)
    T.show(scene)
    followsTheFinger({100, 90}, {340, 230}, context[1])
    T.eq(phases[1], "began", context[1] .. ": the first phase")
    T.eq(phases[#phases], "ended", context[1] .. ": the last phase")
    for i = 2, #phases - 1 do T.eq(phases[i], "moved", context[1] .. ": phase " .. i) end
    T.check(#phases >= 4, context[1] .. ": moves heard")
  end

  -- All at once: each touch's point and id.
  do
    local scene = tv.Scene:create()
    local place = marker(scene)
    local layer = tv.Layer:create()
    local shapes = {}
    layer:registerScriptTouchHandler(function(phase, points)
      shapes[#shapes + 1] = phase .. ":" .. #points .. ":" .. tostring(points[3])
      place(points[1], points[2], phase == "ended" and GREEN or RED)
    end, true)
    layer:setTouchEnabled(true)
    scene:addChild(layer)
    T.show(scene)
    followsTheFinger({380, 250}, {60, 60}, "all at once")
    T.eq(shapes[1], "began:3:0", "all at once: one touch, id 0")
    T.eq(shapes[#shapes], "ended:3:0", "all at once: its end")
  end

  -- Two of a kind in one place: which hears, in which order.
  local cases = {
    {"the top one claims and swallows", function(scene)
       listeningLayer(scene, "under", true)
       listeningLayer(scene, "top", true, {z = 1})
     end, "top:began top:ended"},
    {"the top one does not claim", function(scene)
       listeningLayer(scene, "under", true)
       listeningLayer(scene, "top", false, {z = 1})
     end, "top:began under:began under:ended"},
    {"the top one answers 0, which claims nothing", function(scene)
       listeningLayer(scene, "under", true)
       listeningLayer(scene, "top", 0, {z = 1})
     end, "top:began under:began under:ended"},
    {"the top one answers 2, a number that claims", function(scene)
       listeningLayer(scene, "under", true)
       listeningLayer(scene, "top", 2, {z = 1})
     end, "top:began top:ended"},
    {"the top one answers \"1\", a numeral that claims", function(scene)
       listeningLayer(scene, "under", true)
       listeningLayer(scene, "top", "1", {z = 1})
     end, "top:began top:ended"},
    {"the top one claims without swallowing", function(scene)
       listeningLayer(scene, "under", true)
       listeningLayer(scene, "top", true, {z = 1, swallows = false})
     end, "top:began under:began top:ended under:ended"},
    {"the one drawn by a later camera is on top, though earlier in the tree", function(scene)
       T.userCamera(scene, tv.Camera:createOrthographic(480, 320, -1024, 1024))
       listeningLayer(scene, "camera", true):setCameraMask(USER1)
       listeningLayer(scene, "tree", true, {z = 1})
     end, "camera:began camera:ended"},
    {"a fixed priority goes before the scene graph", function(scene)
       listeningLayer(scene, "top", true, {z = 1})
       listeningLayer(scene, "fixed", true, {priority = -1})
     end, "fixed:began fixed:ended"},
    {"all-at-once layers get what the one-at-a-time layers let through", function(scene)
       listeningLayer(scene, "all", nil, {multi = true, z = 1})
       listeningLayer(scene, "one", false)
     end, "one:began all:began all:ended"},
  }
  for _, case in ipairs(cases) do
    local scene = tv.Scene:create()
    case[2](scene)
    T.show(scene)
    T.eq(tap(240, 160), case[3], case[1])
  end

  -- Handlers that take away their layer, their listener or themselves while a touch is under way
  -- hear nothing more; the frames go on and a layer added afterwards hears.
  do
    local scene = tv.Scene:create()
    local removes, disables, unregisters = tv.Layer:create(), tv.Layer:create(), tv.Layer:create()
    local function changing(name, layer, change)
      layer:registerScriptTouchHandler(function(phase)
        hear(name, phase)
        if phase == "began" then change(layer) end
        return false
      end)
      layer:setTouchEnabled(true)
    end
    changing("removes", removes, function(layer) layer:removeFromParent() end)
    changing("disables", disables, function(layer) layer:setTouchEnabled(false) end)
    changing("unregisters", unregisters, function(layer) layer:unregisterScriptTouchHandler() end)
    scene:addChild(unregisters, 1)
    scene:addChild(disables, 2)
    scene:addChild(removes, 3)
    listeningLayer(scene, "last", true)
    T.show(scene)
    T.eq(tap(240, 160), "removes:began disables:began unregisters:began last:began last:ended",
         "the first touch")
    T.eq(tap(240, 160), "last:began last:ended", "the next touch")
    listeningLayer(scene, "added", true, {z = 5})
    T.frames(1)
    T.eq(tap(240, 160), "added:began added:ended", "a layer added afterwards")
  end
end)
