-- A builder file written by hand from the README shows what it describes (each class with its
-- properties: colours and opacity, visibility, a gradient, pictures placed, scaled, turned and
-- skewed, sprite frames of its sheet, a label, a menu item's image, a button's title) and plays its
-- sequences over frames: key-framed positions with their easings (one an easing editor's Bezier
-- curve) and a colour, a sprite frame switched at its key frame, a callback and a sound at their
-- times, a tween to the next sequence and the base values it goes back to. The motion is read
-- under each context: identity, a parent scaled and moved, a zoomed orthographic and a
-- perspective camera, two graphs of the file in one place.
-- The proxy's reader and callbacks are clicked with the display's pointer.
-- player: real input
-- builder_files/stage.json: the file; frames.plist/png: sprite frames "green.png" and "blue.png".
local T = require "playertest"

local director = tv.Director:getInstance()
local RED, GREEN, BLUE, WHITE = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}
local BLACK, CYAN = {0, 0, 0}, {0, 255, 255}
local USER1 = 2

-- The x of the rightmost ink pixel (in design points, at pixel resolution) in the design row y
-- between x0 and x1; nil without ink.
local function rightInk(y, x0, x1)
  local px0, py = T.pointToPixel(x0, y)
  local px1 = T.pointToPixel(x1, y)
  px0, px1, py = math.floor(px0), math.floor(px1), math.floor(py)
  local bytes = T.region(px0, py, px1 - px0, 1)
  for i = px1 - px0 - 1, 0, -1 do
    local r, g, b = bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]
    if r > 60 or g > 60 or b > 60 then return i + px0 end
  end
end

-- The curve of an easing editor from (0, 0) to (1, 1) with the control points (x1, y1) and
-- (x2, y2): its y where its x is t.
local function editorCurve(t, x1, y1, x2, y2)
  local function at(s, a, b) return 3 * (1 - s) ^ 2 * s * a + 3 * (1 - s) * s ^ 2 * b + s ^ 3 end
  local lo, hi = 0, 1
  for _ = 1, 60 do
    local mid = (lo + hi) / 2
    if at(mid, x1, x2) < t then lo = mid else hi = mid end
  end
  return at((lo + hi) / 2, y1, y2)
end

local function load()
  local reader = tv.TVBProxy:create():createTVBReader()
  local root = reader:load("res/stage.json")
  T.check(root ~= nil, "the builder file loads")
  return root, reader:getActionManager(), reader
end

T.run(function()
  local size = director:getWinSize()
  T.toneFile("tone.wav", {{freq = 440, seconds = 0.2, amplitude = 0.5}})

  -- What the file shows, as it is read.
  local root, _, reader = load()
  T.eq(tolua.type(root), "tv.Layer", "the root's class")
  T.eq(reader:getActionManager():getDocumentOutletNames()[1], "playButton", "the outlet")
  T.eq(reader:readUTF8(), "Stage", "the file's first text")
  T.eq(reader:readUTF8(), "res/frames.plist", "its second")
  local scene = tv.Scene:create()
  scene:addChild(root)
  T.show(scene)
  T.expectAt({{50, 270, RED, "a colour layer"}, {110, 270, {0, 0, 128}, "opacity 128"},
              {160, 270, BLACK, "not visible"}, {24, 210, {245, 0, 10}, "the gradient's start"},
              {116, 210, {10, 0, 245}, "its end"}, {236, 286, RED, "the picture scaled 2, turned: red top right"},
              {204, 286, BLUE, "blue top left"}, {204, 254, WHITE, "white bottom left"},
              {280, 270, GREEN, "a sprite frame of the file's sheet"}, {330, 270, CYAN, "a tinted picture"},
              {200, 200, RED, "the menu item's normal image"}}, 16, "the file")
  -- Skewed 45 degrees across, the picture's top row stands 16 points beside its bottom row.
  local top, bottom = rightInk(277, 300, 370), rightInk(263, 300, 370)
  T.check(top and bottom and math.abs(top - bottom) > 10, "the skew: " .. tostring(top) .. " " .. tostring(bottom))
  T.check(T.inkAt(380, 260, 80, 30) > 60, "the label's text")
  local yellow = 0
  do
    local px, py = T.pointToPixel(250, 185)
    local bytes = T.region(px, py, 60, 30)
    for i = 1, #bytes, 4 do
      if bytes[i] > 150 and bytes[i + 1] > 150 and bytes[i + 2] < 80 then yellow = yellow + 1 end
    end
  end
  T.check(yellow > 20, "the button's title in its colour: " .. yellow)

  -- The contexts: each builds the scene around a graph of the file and maps a point of the file
  -- to where it shows. The mover is a 10-point square from x 130 to 220 at y 120.
  local centre = {x = size.width / 2, y = size.height / 2}
  local eyeZ = centre.y / math.tan(math.rad(30))
  local contexts = {
    {"identity", function(s, graph) s:addChild(graph) end, function(x, y) return x, y end},
    {"a parent scaled by a half and moved", function(s, graph)
       local parent = tv.Node:create()
       parent:setScale(0.5)
       parent:setPosition(100, 50)
       parent:addChild(graph)
       s:addChild(parent)
     end, function(x, y) return 100 + x / 2, 50 + y / 2 end},
    {"an orthographic camera showing a quarter of the world", function(s, graph)
       local camera = tv.Camera:createOrthographic(size.width / 2, size.height / 2, -1024, 1024)
       camera:setCameraFlag(USER1)
       camera:setDepth(1)
       s:addChild(camera)
       s:addChild(graph)
       graph:setCameraMask(USER1, true)
     end, function(x, y) return 2 * x, 2 * y end},
    {"a perspective camera at half the distance", function(s, graph)
       local camera = tv.Camera:createPerspective(60, size.width / size.height, 1, 2000)
       camera:setCameraFlag(USER1)
       camera:setDepth(1)
       camera:setPosition3D({x = centre.x, y = centre.y, z = eyeZ / 2})
       camera:lookAt({x = centre.x, y = centre.y, z = 0})
       s:addChild(camera)
       s:addChild(graph)
       graph:setCameraMask(USER1, true)
     end, function(x, y) return centre.x + 2 * (x - centre.x), centre.y + 2 * (y - centre.y) end},
    {"two graphs of the file in one place", function(s, graph)
       s:addChild((load()))
       s:addChild(graph)
     end, function(x, y) return x, y end},
  }

  for _, context in ipairs(contexts) do
    local what = context[1]
    local map = context[3]
    local graph, manager = load()
    scene = tv.Scene:create()
    context[2](scene, graph)
    T.show(scene)
    local calledAt
    manager:setCallFuncForLuaCallbackNamed(tv.CallFunc:create(function()
      calledAt = director:getDeltaTime()
    end), "half")
    local elapsed = 0
    local mark = T.mixSeconds()
    manager:runAnimationsForSequenceNamed("slide")
    T.eq(manager:getRunningSequenceName(), "slide", what .. ": running")
    local colourSeen, frameSwitch
    while elapsed < 1.2 do
      T.frames(1)
      local before = elapsed
      elapsed = elapsed + director:getDeltaTime()
      if calledAt then
        -- Called in the frame that passed 0.5 s.
        T.check(before < 0.5 and elapsed >= 0.5, what .. ": the callback at 0.5 s, called at " .. elapsed)
        calledAt = false
      end
      -- Quadratic easing in: 130 + 90 t^2, its right edge 10 further.
      local t = math.min(elapsed, 1)
      local x = 130 + 90 * t * t
      local ex = T.pointToPixel(map(x + 10, 125))
      local seen = rightInk(select(2, map(x, 125)), select(1, map(110, 125)), select(1, map(250, 125)))
      T.check(seen and math.abs(seen - ex) <= 2.5,
              string.format("%s: at %.3f s the mover's right edge at %s, not %.1f", what, elapsed, tostring(seen), ex))
      -- The curved mover, on the Bezier of the control points (0.25, 0.1) and (0.25, 1), starts
      -- at its first key frame and goes only forward.
      local cx = 130 + 90 * editorCurve(t, 0.25, 0.1, 0.25, 1)
      local cex = T.pointToPixel(map(cx + 10, 95))
      local cseen = rightInk(select(2, map(cx, 95)), select(1, map(110, 95)), select(1, map(250, 95)))
      T.check(cseen and math.abs(cseen - cex) <= 2.5,
              string.format("%s: at %.3f s the curved mover's right edge at %s, not %.1f", what, elapsed,
                            tostring(cseen), cex))
      -- The colour goes from red to blue.
      if not colourSeen and t > 0.3 and t < 0.7 then
        local px, py = map(x + 5, 125)
        T.expectColor(T.pixelAt(px, py), {255 * (1 - t), 0, 255 * t}, 16, what .. ": the colour at " .. t)
        colourSeen = true
      end
      if what == "identity" then
        local shows = T.pixelAt(280, 270)
        if frameSwitch == nil and shows[3] > 200 then frameSwitch = elapsed end
        T.check(frameSwitch or shows[2] > 200, "the first sprite frame before 0.5 s")
      end
    end
    T.check(calledAt == false, what .. ": the callback was called")
    T.eq(manager:getRunningSequenceName(), nil, what .. ": done")
    T.eq(manager:getLastCompletedSequenceName(), "slide", what .. ": completed")
    if what == "identity" then
      T.check(frameSwitch and frameSwitch >= 0.5, "the sprite frame switched at its key frame: " .. tostring(frameSwitch))
      -- The sound key frame is heard.
      T.mixHeard(mark, 0.15)
    end

    -- A tween of 0.4 s to the next sequence: the mover goes back to 130 linearly, and its colour
    -- (which that sequence does not animate) back to the file's red.
    manager:runAnimationsForSequenceNamedTweenDuration("home", 0.4)
    elapsed = 0
    while elapsed < 0.6 do
      T.frames(1)
      elapsed = elapsed + director:getDeltaTime()
      local share = math.min(elapsed / 0.4, 1)
      local x = 220 - 90 * share
      local ex = T.pointToPixel(map(x + 10, 125))
      local seen = rightInk(select(2, map(x, 125)), select(1, map(110, 125)), select(1, map(250, 125)))
      T.check(seen and math.abs(seen - ex) <= 2.5,
              string.format("%s: tweening at %.3f s the right edge at %s, not %.1f", what, elapsed, tostring(seen), ex))
    end
    local px, py = map(135, 125)
    T.expectColor(T.pixelAt(px, py), RED, 12, what .. ": back to the file's colour")
  end

  -- The sound channel as an action: run on any node, it plays the sound key frames again.
  local graph, manager = load()
  scene = tv.Scene:create()
  scene:addChild(graph)
  T.show(scene)
  manager:runAnimationsForSequenceNamed("slide")
  local action = manager:actionForSoundChannel(nil)
  T.eq(tolua.type(action), "tv.Sequence", "the running sequence's sound channel as an action")
  action:retain()
  T.waitUntil(function() return manager:getRunningSequenceName() == nil end, "the sequence's end", 300)
  local mark = T.quiet()
  graph:runAction(action)
  action:release()
  local mix, on = T.mixHeard(mark, 0.15)
  T.check(mix:tone(440, on + 0.02, on + 0.15) > 0.1, "the key frame's sound")

  -- The proxy a game reads files through: readTVBFromFile shows the file as the reader's load
  -- does, and setCallback gives the menu item and the push button the handler a click on each
  -- calls (the button for the control event asked for alone: once a click); on a node of neither kind it
  -- does nothing.
  local proxy = tv.TVBProxy:create()
  proxy:retain()
  graph = proxy:readTVBFromFile("res/stage.json", proxy:createTVBReader())
  T.eq(proxy:getNodeTypeName(graph), "tv.Layer", "the graph the proxy read")
  scene = tv.Scene:create()
  scene:addChild(graph)
  T.show(scene)
  T.expectAt({{50, 270, RED, "a colour layer"}, {200, 200, RED, "the menu item's normal image"}}, 16,
             "the file read by the proxy")
  local function named(name)
    local found
    graph:enumerateChildren("//" .. name, function(node) found = node return true end)
    return found
  end
  local calls = {item = 0, button = 0, label = 0}
  local TOUCH_UP_INSIDE = 32
  proxy:setCallback(named("play"), function() calls.item = calls.item + 1 end)
  proxy:setCallback(named("title"), function() calls.label = calls.label + 1 end)
  local button = named("ok")
  proxy:setCallback(button, function() calls.button = calls.button + 1 end, TOUCH_UP_INSIDE)
  T.click(200, 200)
  T.waitOffFrame(function() return calls.item == 1 end, "the menu item's handler on a click")
  T.click(280, 200)
  T.waitOffFrame(function() return calls.button == 1 end, "the button's handler on a click")
  T.click(400, 270)
  T.frames(10)
  T.eq(calls.item + calls.button + calls.label, 2, "calls: no handler for the label, one per click")
  proxy:release()
end)
