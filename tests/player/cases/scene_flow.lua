-- The order of scene changes as a player sees it: a replaceScene asked for while a transition
-- runs waits for it to end, and the last one asked for wins; so does one asked for by a handler
-- while the scenes change hands, every scene hearing its events in order; two asked for in one
-- frame run the last with its actions; a page turn shows the outgoing page curling away, and a
-- page effect stays in view of the default camera while it turns.
local T = require "playertest"

local director = tv.Director:getInstance()
local RED, GREEN, BLUE, YELLOW = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}

local function solid(colour)
  local scene = tv.Scene:create()
  scene:addChild(T.rect(colour, 0, 0, 480, 320))
  return scene
end

local function near(pixel, colour)
  for i = 1, 3 do
    if math.abs(pixel[i] - colour[i]) > 12 then return false end
  end
  return true
end

-- The colours the middle of the view showed, frame by frame, until the running scene is scene
-- and has shown for a few frames: a list without repeats, in order.
local function shownUntil(scene)
  local seen, settled = {}, 0
  for _ = 1, 400 do
    local p = T.pixelAt(240, 160)
    for name, colour in pairs({red = RED, green = GREEN, blue = BLUE, yellow = YELLOW}) do
      if near(p, colour) and seen[#seen] ~= name then seen[#seen + 1] = name end
    end
    if director:getRunningScene() == scene then
      settled = settled + 1
      if settled > 3 then return table.concat(seen, " ") end
    end
    T.frames(1)
  end
  error("the scene never ran; shown: " .. table.concat(seen, " "))
end

-- How many pixels of the box show the colour.
local function count(colour, x, y, w, h)
  local n = 0
  local bytes = T.region(x, y, w, h)
  local r, g, b = colour[1], colour[2], colour[3]
  for i = 1, w * h * 4, 4 do
    if math.abs(bytes[i] - r) <= 12 and math.abs(bytes[i + 1] - g) <= 12 and math.abs(bytes[i + 2] - b) <= 12 then
      n = n + 1
    end
  end
  return n
end

T.run(function()
  -- Asked for while a fade runs: the fade reaches its scene, then the last request follows,
  -- a plain scene or a transition of its own.
  for _, case in ipairs({
    {"a plain scene", function(scene) return scene end, "green blue"},
    {"a transition", function(scene) return tv.TransitionFade:create(0.2, scene) end, "green blue"},
  }) do
    T.show(solid(RED))
    -- Held across frames: nothing else holds them until the director does.
    local green, yellow, blue = solid(GREEN), solid(YELLOW), solid(BLUE)
    for _, scene in ipairs({green, yellow, blue}) do scene:retain() end
    director:replaceScene(tv.TransitionFade:create(1, green))
    T.frames(3)
    T.eq(tolua.type(director:getRunningScene()), "tv.TransitionFade", case[1] .. ": the fade runs")
    director:replaceScene(case[2](yellow))
    T.frames(2)
    director:replaceScene(case[2](blue))
    T.eq(tolua.type(director:getRunningScene()), "tv.TransitionFade", case[1] .. ": the fade still runs")
    T.eq(shownUntil(blue), case[3], case[1] .. " asked for during a fade: the scenes shown")
    for _, scene in ipairs({green, yellow, blue}) do scene:release() end
  end

  -- A scene's handler that asks for another scene while the scenes change hands (the outgoing
  -- scene of a fade hears "exit" and "cleanup" as the fade hands over to its incoming scene):
  -- the hand-over ends first, then the scene asked for follows. Every scene hears its events in
  -- order, none after its cleanup and none twice.
  for _, case in ipairs({
    {"exit", "a plain scene", function(scene) return scene end,
     "s1.exitTransitionStart s2.enter s1.exit s2.enterTransitionFinish s1.cleanup s2.exitTransitionStart s2.exit " ..
     "s2.cleanup s3.enter s3.enterTransitionFinish"},
    {"cleanup", "a plain scene", function(scene) return scene end,
     "s1.exitTransitionStart s2.enter s1.exit s2.enterTransitionFinish s1.cleanup s2.exitTransitionStart s2.exit " ..
     "s2.cleanup s3.enter s3.enterTransitionFinish"},
    {"exit", "a fade", function(scene) return tv.TransitionFade:create(0.1, scene) end,
     "s1.exitTransitionStart s2.enter s1.exit s2.enterTransitionFinish s1.cleanup s2.exitTransitionStart s3.enter " ..
     "s2.exit s3.enterTransitionFinish s2.cleanup"},
  }) do
    local what = string.format("%s asked for by an outgoing scene's %q handler", case[2], case[1])
    local log = {}
    local function logged(scene, name)
      scene:registerScriptHandler(function(event) log[#log + 1] = name .. "." .. event end)
      return scene
    end
    local s1 = solid(RED)
    T.show(s1)
    local s2, s3 = logged(solid(GREEN), "s2"), logged(solid(BLUE), "s3")
    s3:retain()  -- nothing else holds it until the director does
    s1:registerScriptHandler(function(event)
      log[#log + 1] = "s1." .. event
      if event == case[1] then director:replaceScene(case[3](s3)) end
    end)
    director:replaceScene(tv.TransitionFade:create(0.1, s2))
    T.waitUntil(function() return director:getRunningScene() == s3 end, what .. ": the scene to run")
    T.frames(2)
    T.expectAt({{240, 160, BLUE}}, 8, what .. ": the scene shows")
    s3:release()
    local over = {}
    for _, entry in ipairs(log) do
      local name, event = entry:match("^(%w+)%.(%w+)$")
      T.check(not over[name], string.format("%s: %s hears %s after its cleanup (%s)", what, name, event,
                                            table.concat(log, " ")))
      over[name] = event == "cleanup"
    end
    T.eq(table.concat(log, " "), case[4], what .. ": the events")
  end

  -- Two requests in one frame: the last scene runs, and its children's actions with it, whether
  -- it comes first plain and then through a transition or the other way round.
  for _, order in ipairs({"plain, then through a fade", "through a fade, then plain"}) do
    T.show(solid(RED))
    local scene = tv.Scene:create()
    local box = T.rect(GREEN, 0, 0, 60, 60)
    scene:addChild(box)
    box:runAction(tv.MoveBy:create(0.3, {x = 300, y = 0}))
    if order == "plain, then through a fade" then
      director:replaceScene(scene)
      director:replaceScene(tv.TransitionFade:create(0.2, scene))
    else
      director:replaceScene(tv.TransitionFade:create(0.2, scene))
      director:replaceScene(scene)
    end
    T.waitUntil(function() return director:getRunningScene() == scene end, "the scene to run")
    T.frames(30)
    T.expectAt({{330, 30, GREEN, "the box moved by its action"}, {30, 30, {0, 0, 0}, "where it started"}}, 8, order)
  end

  -- A page turn: the outgoing page rolls up from its lower right corner and away, the incoming
  -- scene showing where it has gone; the outgoing page is in view on the way. (Frames come as
  -- fast as the machine draws them: probed on every frame until the turn is done.)
  T.show(solid(RED))
  local incoming = solid(GREEN)
  director:replaceScene(tv.TransitionPageTurn:create(4, incoming, false))
  local midway, last, frames = false, math.huge, 0
  while director:getRunningScene() ~= incoming do
    T.frames(1)
    frames = frames + 1
    T.check(frames < 600, "the page turn ends")
    local reds = count(RED, 0, 0, 480, 320)
    T.check(reds <= last + 480 * 320 / 50, string.format("the outgoing page only goes: %d red pixels after %d", reds, last))
    last = math.min(last, reds)
    midway = midway or (near(T.pixelAt(470, 10), GREEN) and near(T.pixelAt(10, 310), RED) and reds > 480 * 320 / 4)
  end
  T.check(midway, "a frame showed the lower right corner turned and most of the page still there")
  T.frames(2)
  T.eq(count(RED, 0, 0, 480, 320), 0, "red pixels once the page has turned")

  -- A page effect over the view, seen by the default camera, run by the director's frames: in
  -- every frame of its first half the picture in the middle stays in view at its size while it
  -- turns (a page that rose towards the eye would grow, and vanish past it), and it has left its
  -- place at the end.
  local scene = tv.Scene:create()
  local grid = tv.NodeGrid:create()
  grid:addChild(T.rect(RED, 140, 80, 200, 160))
  scene:addChild(grid)
  T.show(scene)
  local whole = count(RED, 140, 80, 200, 160)
  local turn = tv.PageTurn3D:create(1, {width = 20, height = 16})
  turn:retain()  -- read after it has ended
  grid:runAction(turn)
  local turning = 0
  T.waitUntil(function()
    -- The frame just drawn shows the page at the action's time.
    local at = turn:getElapsed()
    if grid:getNumberOfRunningActions() > 0 and at > 0 and at <= 0.5 then
      turning = turning + 1
      local shown = count(RED, 0, 0, 480, 320)
      T.check(shown > whole / 4 and shown < whole * 3 / 2,
              string.format("the turning page stays in view at its size at %.2f s: %d pixels of %d", at, shown, whole))
    end
    return grid:getNumberOfRunningActions() == 0
  end, "the page to turn")
  T.check(turning > 0, "frames drawn while the page turned")
  T.frames(2)
  T.eq(count(RED, 140, 80, 200, 160), 0, "red pixels in the page's place once it has turned")
  turn:release()
end)
