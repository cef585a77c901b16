-- Player tests: a test script runs as a project's entry script inside the real simulator (window,
-- GL view, director frames, event dispatcher) and reports its result to the driver through the
-- file named by PLAYER_TEST_RESULT.
--   local T = require "playertest"
--   T.run(function()
--     local scene = tv.Scene:create()
--     tv.Director:getInstance():runWithScene(scene)
--     T.frames(2)                       -- wait until two more frames were drawn
--     T.expectColor(T.pixel(10, 10), {255, 0, 0}, 8, "corner")
--   end)
-- The body runs as a coroutine resumed right after a frame was drawn (before it is shown), so
-- pixels read there are what that frame drew; whatever the body changes shows from the next
-- frame on. A body that returns passes, an error fails the test; either ends the player.
-- A script error logged while the case runs fails it as well (run_case.py reads the log, where
-- the player puts every such error, even one a __G__TRACKBACK__ of the case's took), so a check
-- inside a listener, a call-func or any other callback fails the case although its error never
-- reaches the body. A case that provokes script errors on purpose names each one with a
-- line "-- player: expects error: <part of the logged line>"; a line the case expects the player
-- to log, "-- player: expects log: <part of the line>".
local playertest = {}

local director = tv.Director:getInstance()
local resultFile = os.getenv("PLAYER_TEST_RESULT")
local framesLeft = 0
local finished = false

local function finish(text)
  if finished then return end
  finished = true
  if resultFile then
    local f = assert(io.open(resultFile, "w"))
    f:write(text)
    f:close()
  end
  release_print("player test: " .. text)
  director:endToLua()
end

local function show(value)
  if type(value) == "table" then
    local parts = {}
    for i = 1, #value do parts[i] = tostring(value[i]) end
    return "{" .. table.concat(parts, ", ") .. "}"
  end
  return tostring(value)
end

-- Runs body(playertest) in the frame loop; see the head of this file.
local driver   -- the listener that resumes the body after each frame
local driving  -- the dispatcher it is added to, held
local mayEndUntil   -- the frame from which on the result playertest.mayEnd wrote is taken back
function playertest.run(body)
  local co = coroutine.create(function() body(playertest) end)
  local listener = tv.EventListenerCustom:create("director_after_draw", function()
    -- Not while the body runs: a dispatch of this event it made itself, or a frame it drew.
    if finished or coroutine.status(co) ~= "suspended" then return end
    if mayEndUntil and director:getTotalFrames() >= mayEndUntil then
      mayEndUntil = nil
      os.remove(resultFile)
    end
    if framesLeft > 0 then
      framesLeft = framesLeft - 1
      if framesLeft > 0 then return end
    end
    local ok, err = coroutine.resume(co)
    if not ok then
      finish("FAIL " .. debug.traceback(co, tostring(err)))
    elseif coroutine.status(co) == "dead" then
      finish("PASS")
    end
  end)
  driving = director:getEventDispatcher()
  driving:retain()
  driving:addEventListenerWithFixedPriority(listener, 1)
  listener:retain()   -- kept for rearm
  driver = listener
end

-- Puts the listener that drives the body back on the director's dispatcher, whatever the body
-- did to the listeners since (removed them all, or gave the director a dispatcher of its own).
function playertest.keepDriving()
  local dispatcher = director:getEventDispatcher()
  if finished or not driver or not dispatcher then return end
  driving:removeEventListener(driver)
  dispatcher:retain()
  driving:release()
  driving = dispatcher
  driving:addEventListenerWithFixedPriority(driver, 1)
end

-- For a body that plays a game which may end the director (a call that ends it, or may): the
-- player then exits and no frame resumes the body, which has passed. The result says so until
-- a frame after the next one (that one may still be drawn as the end waits for the loop) comes
-- and takes it back.
function playertest.mayEnd()
  if finished or not resultFile then return end
  local f = assert(io.open(resultFile, "w"))
  f:write("PASS")
  f:close()
  mayEndUntil = director:getTotalFrames() + 2
end

-- Puts the listener that drives the body back, after the body removed the dispatcher's
-- listeners (removeAllEventListeners, removeCustomEventListeners).
function playertest.rearm()
  playertest.keepDriving()
end

-- Suspends the body until n more frames (default 1) have been drawn.
function playertest.frames(n)
  framesLeft = math.max(1, n or 1)
  coroutine.yield()
end

-- Suspends the body, frame by frame, until predicate() is true; fails after maxFrames (300).
function playertest.waitUntil(predicate, what, maxFrames)
  for _ = 1, maxFrames or 300 do
    if predicate() then return end
    playertest.frames(1)
  end
  error("timed out waiting for " .. (what or "a condition"), 2)
end

-- Suspends the body until no transition runs and one scene has run `frames` frames in a row;
-- false when that does not come within 600 frames.
function playertest.settled(frames)
  local last, same = nil, 0
  for _ = 1, 600 do
    playertest.frames(1)
    local running = director:getRunningScene()
    local moving = running and tolua.type(running):find("^tv%.Transition") ~= nil
    if running == last and not moving then
      same = same + 1
      if same >= frames then return true end
    else
      same = 0
    end
    last = running
  end
  return false
end

-- Suspends the body, frame by frame, until predicate() is true, for work done off the frame loop:
-- other threads (loads, transfers) and other processes (a peer, the X server, the window manager,
-- xdotool). Fails only after `seconds` (60) of real time, however many frames pass meanwhile: a
-- loaded machine may run the player's frames apace and that work slowly, so a count of frames
-- would be a bound on the machine's speed. What the frames themselves do waits with waitUntil.
function playertest.waitOffFrame(predicate, what, seconds)
  local deadline = os.time() + (seconds or 60)
  while not predicate() do
    if os.time() > deadline then error("timed out waiting for " .. (what or "a condition"), 2) end
    playertest.frames(1)
  end
end
playertest.waitForDisplay = playertest.waitOffFrame

-- The registered classes of the script modules that are `base` or derive from it, by Lua type:
-- {class = the class table, methods = its metatable, above = the names of the classes above it}.
-- A sweep that takes its rows from here meets a class new to the bindings without a word.
function playertest.classesUnder(base)
  local registry = debug.getregistry()
  local super = registry["tolua_super"]
  local classes = {}
  for _, module in ipairs({"tv", "tvui", "tvs", "tvexp", "sp"}) do
    for _, class in pairs(type(_G[module]) == "table" and _G[module] or {}) do
      local metatable = type(class) == "table" and rawget(class, ".isclass") and getmetatable(class)
      local name = metatable and registry[metatable]
      local above = name and super[metatable] or {}
      if name and (name == base or above[base]) then
        classes[name] = {class = class, methods = metatable, above = above}
      end
    end
  end
  return classes
end

-- Slows the director's time (the scheduler's time scale) so that a second of it spans about
-- `frames` frames at the pace frames come now, however long a loaded machine makes them: the
-- middle one of five frames, in each of which work() (when given) does what the frames to come
-- will do (one frame that a busy spell made far longer, measured alone, would make the second far
-- more frames than the case waits for). Never faster than the clock. Returns the scale; the case
-- sets it back to 1 when done.
function playertest.slowTime(frames, work)
  local scheduler = director:getScheduler()
  scheduler:setTimeScale(1)
  local times = {}
  for i = 1, 5 do
    playertest.frames(1)
    if work then work() end
    times[i] = director:getDeltaTime()
  end
  table.sort(times)
  local scale = math.min(1, 1 / (frames * math.max(times[3], 1e-4)))
  scheduler:setTimeScale(scale)
  return scale
end

-- The frame buffer's size in pixels (the GL view's frame size times its zoom).
function playertest.frameSize()
  local view = director:getOpenGLView()
  local size = view:getFrameSize()
  local zoom = view:getFrameZoomFactor()
  return math.floor(size.width * zoom + 0.5), math.floor(size.height * zoom + 0.5)
end

-- {r, g, b, a} of the frame-buffer pixel at (x, y), pixels from the bottom left, as drawn by the
-- frame that was just drawn.
function playertest.pixel(x, y)
  local bytes = gl.readPixels(math.floor(x), math.floor(y), 1, 1, 0x1908 --[[RGBA]], 0x1401 --[[UNSIGNED_BYTE]], 4)
  return {bytes[1], bytes[2], bytes[3], bytes[4]}
end

-- The frame-buffer pixels of a w x h box from (x, y): a flat array of r, g, b, a bytes, rows
-- from the bottom.
function playertest.region(x, y, w, h)
  return gl.readPixels(math.floor(x), math.floor(y), w, h, 0x1908 --[[RGBA]], 0x1401 --[[UNSIGNED_BYTE]], w * h * 4)
end

-- Makes scene the running one (run, or replace the running one) and waits until frames with it
-- were drawn.
function playertest.show(scene)
  if director:getRunningScene() then
    director:replaceScene(scene)
  else
    director:runWithScene(scene)
  end
  playertest.frames(2)
end

-- Adds camera to scene as a camera of the flag USER1 (2) drawn after the scene's own; returns it.
function playertest.userCamera(scene, camera)
  camera:setCameraFlag(2)
  camera:setDepth(1)
  scene:addChild(camera)
  return camera
end

-- The contexts a behaviour that takes input or draws is met in: as placed; under a parent
-- scaled by 1.5 and moved; under a parent scaled by 0.5 and moved; under a parent turned a
-- quarter clockwise, neither moved nor scaled; through an orthographic user camera twice as
-- large; through a perspective user camera looking down from in front; two in one place, one seen
-- by the default camera and one by a camera twice as large. For each, in turn, a new scene gets the subjects
-- make() makes, placed as the context says, and once it has been drawn body(name, placed) runs
-- with the list of {subject =, camera = the camera that shows it}. newScene() makes the scenes
-- (tv.Scene:create() when not given).
function playertest.eachContext(make, body, newScene)
  local size = director:getWinSize()
  local USER1 = 2
  local function zoomedCamera(scene)
    return playertest.userCamera(scene, tv.Camera:createOrthographic(size.width / 2, size.height / 2, -1024, 1024))
  end
  local function place(parent, x, y, flag, camera)
    local subject = make()
    subject:setPosition(x, y)
    parent:addChild(subject)
    if flag then subject:setCameraMask(flag, true) end
    return {subject = subject, camera = camera}
  end
  -- A subject at (x, y) of a parent at (px, py) of the scene, scaled by scale and turned by
  -- rotation degrees clockwise.
  local function underParent(px, py, scale, rotation, x, y)
    return function(scene)
      local parent = tv.Node:create()
      parent:setPosition(px, py)
      parent:setScale(scale)
      parent:setRotation(rotation)
      scene:addChild(parent)
      return {place(parent, x, y, nil, scene:getDefaultCamera())}
    end
  end
  local contexts = {
    {"as placed", function(scene)
       return {place(scene, 240, 160, nil, scene:getDefaultCamera())}
     end},
    {"under a parent scaled by 1.5 and moved", underParent(60, 40, 1.5, 0, 100, 60)},
    {"under a parent scaled by 0.5 and moved", underParent(180, 110, 0.5, 0, 120, 100)},
    -- (-160, 240) of the parent is (240, 160) of the scene.
    {"under a parent turned a quarter clockwise", underParent(0, 0, 1, 90, -160, 240)},
    {"through an orthographic camera twice as large", function(scene)
       return {place(scene, 120, 80, USER1, zoomedCamera(scene))}
     end},
    {"through a perspective camera looking down from in front", function(scene)
       local camera = playertest.userCamera(scene, tv.Camera:createPerspective(60, size.width / size.height, 1, 2000))
       camera:setPosition3D({x = 240, y = -150, z = 300})
       camera:lookAt({x = 240, y = 100, z = 0})
       return {place(scene, 240, 100, USER1, camera)}
     end},
    {"two in one place, one seen by the default camera, one twice as large", function(scene)
       return {place(scene, 120, 60, nil, scene:getDefaultCamera()),
               place(scene, 120, 60, USER1, zoomedCamera(scene))}
     end},
  }
  for _, context in ipairs(contexts) do
    local scene = newScene and newScene() or tv.Scene:create()
    local placed = context[2](scene)
    playertest.show(scene)
    body(context[1], placed)
  end
end

-- A new scene whose nodes only its perspective camera (60 degrees, the window's aspect, flag
-- USER1 = 2) sees, from eye (default z = 3) towards target (default the origin); and the camera.
function playertest.scene3d(nodes, eye, target)
  local scene = tv.Scene:create()
  local size = director:getWinSize()
  local camera = tv.Camera:createPerspective(60, size.width / size.height, 0.1, 500)
  camera:setCameraFlag(2)
  camera:setDepth(1)
  camera:setPosition3D(eye or {x = 0, y = 0, z = 3})
  camera:lookAt(target or {x = 0, y = 0, z = 0})
  scene:addChild(camera)
  for _, node in ipairs(nodes) do
    node:setCameraMask(2)
    scene:addChild(node)
  end
  return scene, camera
end

-- Adds camera to scene as a user camera that draws after the default one: flag USER1 (2), depth 1.
function playertest.userCamera(scene, camera)
  camera:setCameraFlag(2)
  camera:setDepth(1)
  scene:addChild(camera)
  return camera
end

-- The highest frame-buffer row of the pixel column px that shows ink (red, green and blue adding
-- up to more than 60), or -1 for none.
function playertest.inkTop(px)
  local _, height = playertest.frameSize()
  local column = playertest.region(px, 0, 1, height)
  for row = height - 1, 0, -1 do
    if column[row * 4 + 1] + column[row * 4 + 2] + column[row * 4 + 3] > 60 then return row end
  end
  return -1
end

-- A new scene holding node at the design point (x, y).
function playertest.sceneWith(node, x, y)
  local scene = tv.Scene:create()
  node:setPosition(x, y)
  scene:addChild(node)
  return scene
end

-- A colour layer of {r, g, b[, a]} (alpha 255 when left out), w x h, its bottom left at (x, y).
function playertest.rect(colour, x, y, w, h)
  local layer = tv.LayerColor:create({r = colour[1], g = colour[2], b = colour[3], a = colour[4] or 255}, w, h)
  layer:setPosition(x, y)
  return layer
end

-- Gives node the look a game gives what it moves: a red square of side size centred on the
-- node's point, a child that the engine places, turns and draws with the node, through whatever
-- camera draws the node. Returns node.
function playertest.redSquare(node, size)
  local square = tv.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, size, size)
  square:setPosition(-size / 2, -size / 2)
  square:setCameraMask(node:getCameraMask(), true)
  node:addChild(square)
  return node
end

-- How many pixels of the w x h frame-buffer box from (x, y) pass isInk(r, g, b).
local function countPixels(x, y, w, h, isInk)
  local bytes = playertest.region(x, y, w, h)
  local count = 0
  for i = 1, w * h * 4, 4 do
    if isInk(bytes[i], bytes[i + 1], bytes[i + 2]) then count = count + 1 end
  end
  return count
end

-- How many pixels of the w x h box of design points centred on (x, y) hold ink (a channel of
-- red, green or blue above 40).
function playertest.ink(x, y, w, h)
  local px, py = playertest.pointToPixel(x - w / 2, y - h / 2)
  return countPixels(px, py, w, h, function(r, g, b) return r > 40 or g > 40 or b > 40 end)
end

-- Checks a list of probes {x, y, {r, g, b}, what} against the pixels at those design points.
function playertest.expectAt(probes, tolerance, where)
  for _, probe in ipairs(probes) do
    local pixel = playertest.pixelAt(probe[1], probe[2])
    for i = 1, #probe[3] do
      if math.abs(pixel[i] - probe[3][i]) > (tolerance or 8) then
        error(string.format("%s%s at (%g, %g): expected colour %s (+-%d), got %s", where and (where .. ": ") or "",
                            probe[4] or "pixel", probe[1], probe[2], show(probe[3]), tolerance or 8, show(pixel)), 2)
      end
    end
  end
end

-- expectAt on the frames to come, for what is done off the frame loop (real input, mostly): waits
-- until a frame shows every probe, and fails as expectAt does once `seconds` (60) of real time
-- passed without one.
function playertest.expectAtSoon(probes, tolerance, where, seconds)
  local deadline = os.time() + (seconds or 60)
  while not pcall(playertest.expectAt, probes, tolerance, where) and os.time() <= deadline do
    playertest.frames(1)
  end
  local ok, err = pcall(playertest.expectAt, probes, tolerance, where)
  if not ok then error(err, 2) end
end

-- The frame-buffer pixel that shows the design-resolution point (x, y) (bottom-left origin).
function playertest.pointToPixel(x, y)
  local view = director:getOpenGLView()
  local zoom = view:getFrameZoomFactor()
  local rect = view:getViewPortRect()
  return rect.x + x * view:getScaleX() * zoom, rect.y + y * view:getScaleY() * zoom
end

-- The pixel at a design-resolution point.
function playertest.pixelAt(x, y)
  return playertest.pixel(playertest.pointToPixel(x, y))
end

-- The frame-buffer box (x, y, w, h in whole pixels, at least one a side) that shows the
-- design-point box (x, y, w, h).
local function pixelBox(x, y, w, h)
  local x1, y1 = playertest.pointToPixel(x, y)
  local x2, y2 = playertest.pointToPixel(x + w, y + h)
  x1, y1 = math.floor(x1 + 0.5), math.floor(y1 + 0.5)
  return x1, y1, math.max(1, math.floor(x2 + 0.5) - x1), math.max(1, math.floor(y2 + 0.5) - y1)
end

-- How many pixels of the design-point box (x, y, w, h) show ink: a colour that differs from
-- background (default black) by more than 24 in some channel; and how many pixels it holds.
function playertest.inkAt(x, y, w, h, background)
  background = background or {0, 0, 0}
  local x1, y1, pw, ph = pixelBox(x, y, w, h)
  local ink = countPixels(x1, y1, pw, ph, function(r, g, b)
    return math.abs(r - background[1]) > 24 or math.abs(g - background[2]) > 24 or math.abs(b - background[3]) > 24
  end)
  return ink, pw * ph
end

local function isWhite(r, g, b) return r > 200 and g > 200 and b > 200 end

-- How many pixels of the design-point box (x, y, w, h) are white (letters on a coloured screen,
-- say).
function playertest.whiteAt(x, y, w, h)
  local x1, y1, pw, ph = pixelBox(x, y, w, h)
  return countPixels(x1, y1, pw, ph, isWhite)
end

-- Fails unless the white square of side `side` design points whose middle is the design point
-- (x, y) is drawn as large as the view's scale makes that side, across and up alike (within 2
-- pixels): measured along the frame buffer's whole row and column through its middle, where
-- nothing else is white.
function playertest.expectWhiteSquare(x, y, side, what)
  local view = director:getOpenGLView()
  local zoom = view:getFrameZoomFactor()
  local px, py = playertest.pointToPixel(x, y)
  local fw, fh = playertest.frameSize()
  local across = countPixels(0, math.floor(py), fw, 1, isWhite)
  local up = countPixels(math.floor(px), 0, 1, fh, isWhite)
  playertest.near(across, side * view:getScaleX() * zoom, 2, what .. ": the square's width in pixels")
  playertest.near(up, side * view:getScaleY() * zoom, 2, what .. ": the square's height in pixels")
  playertest.near(across, up, 2, what .. ": the square drawn square")
end

-- Fails unless each of the expected channels (3 or 4) is within tolerance of the pixel's.
function playertest.expectColor(pixel, expected, tolerance, what)
  tolerance = tolerance or 8
  for i = 1, #expected do
    if math.abs(pixel[i] - expected[i]) > tolerance then
      error(string.format("%s: expected colour %s (+-%d), got %s", what or "pixel", show(expected),
                          tolerance, show(pixel)), 2)
    end
  end
end

-- Whether the remote-debug runtime's waiting screen shows exactly these texts on its address line
-- and its status line: the screen's top-left part (beside the PLAY button) is the same, pixel for
-- pixel, as a copy drawn over it of its background with the two texts as the screen places them.
function playertest.waitingScreenShows(addressText, statusText)
  local scene = director:getRunningScene()
  local origin, visible = director:getVisibleOrigin(), director:getVisibleSize()
  local left, top = origin.x, origin.y + visible.height
  local landscape = visible.width > visible.height
  local statusY = top - 200 - 72
  local function snapshot()
    local x1, y1 = playertest.pointToPixel(left + 40, statusY - 40)
    local x2, y2 = playertest.pointToPixel(landscape and 660 or origin.x + visible.width - 40, top)
    return table.concat(playertest.region(x1, y1, math.floor(x2 - x1), math.floor(y2 - y1)), ",")
  end
  playertest.frames(2)
  local shown = snapshot()
  local copy = tv.Node:create()
  local background = tv.Sprite:createWithTexture(director:getTextureCache():getTextureForKey("play_background"))
  local size = background:getContentSize()
  background:setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2)
  background:setScale(math.max(1, visible.width / size.width, visible.height / size.height))
  copy:addChild(background)
  for _, line in ipairs({{addressText, 72, top - 200}, {statusText, 36, statusY}}) do
    local label = tv.Label:createWithSystemFont(line[1], "", line[2])
    label:setAnchorPoint({x = 0, y = 0})
    label:setPosition(left + 72, line[3])
    copy:addChild(label)
  end
  scene:addChild(copy, 100)
  playertest.frames(2)
  local same = snapshot() == shown
  copy:removeFromParent()
  playertest.frames(1)
  return same
end

-- ---------------------------------------------------------------------------------------------
-- Real input: xdotool drives the simulator's own window on the X display as a user would, with
-- clicks and drags at design-resolution points (bottom-left origin) of the GL area, typed text
-- and key presses. The pointer and the keyboard belong to the whole display, so a case that uses
-- them carries the line
--   -- player: real input
-- which gives it a display of its own (run_case.py): on the display the other tests share, their
-- windows could stand under its clicks. A helper that sends input fails in a case without it.
-- Each helper returns once xdotool has sent the input; wait for its effect with T.waitOffFrame
-- (the display delivers it when a loaded machine lets it), or for its arrival with T.inputHandled.

-- Fails the case unless it has a display of its own.
local function ownDisplay(level)
  if os.getenv("PLAYER_TEST_OWN_DISPLAY") ~= "1" then
    error("a case that uses the display's pointer or keyboard carries the line '-- player: real input'", (level or 1) + 1)
  end
end

-- Runs a shell command and returns what it wrote; a failing command fails the test.
local function shell(command, level)
  local pipe = assert(io.popen(command .. " 2>&1; echo \"exit=$?\""))
  local output = pipe:read("*a")
  pipe:close()
  local text, code = output:match("^(.-)exit=(%d+)%s*$")
  if code ~= "0" then
    error(string.format("'%s' failed (exit %s): %s", command, tostring(code), text or output), (level or 1) + 1)
  end
  return text
end

-- The pixel of the view's widget (top-left origin) that shows the design point (x, y).
local function viewPixel(x, y)
  local view = director:getOpenGLView()
  local zoom = view:getFrameZoomFactor()
  local port = view:getViewPortRect()
  local frame = view:getFrameSize()
  return (port.x + x * view:getScaleX()) * zoom, (frame.height - (port.y + y * view:getScaleY())) * zoom
end

local window

-- The window system's id of this process's window whose title starts "Tavik Simulator" (waits
-- frames until it is shown).
function playertest.windowId()
  local stat = assert(io.open("/proc/self/stat"))
  local pid = stat:read("*l"):match("^(%d+)")
  stat:close()
  local id
  playertest.waitForDisplay(function()
    id = shell("xdotool search --onlyvisible --all --pid " .. pid .. " --name '^Tavik Simulator' || true"):match("%d+")
    return id ~= nil
  end, "the simulator's window on the display")
  return id
end

-- The title the window system has for the simulator's window.
function playertest.windowTitle()
  return (shell("xdotool getwindowname " .. playertest.windowId() .. " 2>/dev/null || true"):gsub("\n$", ""))
end

-- The simulator window's outer size on the display and the display's size, as the window
-- system has them: {width, height, screenWidth, screenHeight}.
function playertest.windowGeometry()
  playertest.windowId()
  local stat = assert(io.open("/proc/self/stat"))
  local pid = stat:read("*l"):match("^(%d+)")
  stat:close()
  -- Every shown window of the process with the title, the largest taken: Qt may replace a
  -- native window between the search and the question, and the search fails whenever a window
  -- of another program goes while it looks: asked again, frame by frame.
  local best
  playertest.waitForDisplay(function()
    local ids = shell("xdotool search --onlyvisible --all --pid " .. pid .. " --name '^Tavik Simulator' 2>/dev/null || true")
    for id in ids:gmatch("%d+") do
      local geometry = shell("xdotool getwindowgeometry --shell " .. id .. " 2>/dev/null || true")
      local w, h = tonumber(geometry:match("WIDTH=(%d+)")), tonumber(geometry:match("HEIGHT=(%d+)"))
      if w and h and (not best or w * h > best.width * best.height) then best = {width = w, height = h} end
    end
    return best ~= nil
  end, "the simulator's window's geometry on the display")
  local screen = shell("xdotool getdisplaygeometry")
  local sw, sh = screen:match("(%d+)%s+(%d+)")
  best.screenWidth, best.screenHeight = tonumber(sw), tonumber(sh)
  return best
end

-- The simulator's window on the display: {id, left, top} with the screen position of the GL
-- area's top-left corner. Found once (the first call waits frames): the window of this process
-- whose title starts "Tavik Simulator", given the keyboard; the mapping is checked by moving
-- the pointer to the view's centre and reading where the engine saw it.
-- The mapping is checked with a pointer move, which the engine drops while a transition runs: a
-- first call during one waits for the transition's end. A case that sends input during a
-- transition calls it before the transition starts.
function playertest.window()
  if window then return window end
  ownDisplay(2)
  playertest.waitUntil(function()
    local running = director:getRunningScene()
    return not (running and tolua.type(running):find("^tv%.Transition"))
  end, "the end of the transition under way, before the window's mapping is checked", 3600)
  -- The window, given the keyboard, and its place on the screen. The keyboard goes to the window
  -- once it can take it: a window manager that starts beside the player unmaps and maps the
  -- window again as it frames it, and a window being framed refuses the focus. Asked again, the
  -- window found anew, over some frames.
  local function find()
    local id
    playertest.waitForDisplay(function()
      id = playertest.windowId()
      return (pcall(shell, "xdotool windowfocus --sync " .. id))
    end, "the keyboard given to the simulator's window")
    local geometry = shell("xdotool getwindowgeometry --shell " .. id)
    local function field(name) return tonumber(geometry:match(name .. "=(%-?%d+)")) end
    local width, height = playertest.frameSize()
    -- The GL area spans the window's width under its menu bar.
    window = {id = id, left = field("X") + math.floor((field("WIDTH") - width) / 2),
              top = field("Y") + field("HEIGHT") - height}
  end
  find()

  local size = director:getWinSize()
  local cx, cy = size.width / 2, size.height / 2
  local seen
  local listener = tv.EventListenerMouse:create()
  listener:registerScriptHandler(function(event) seen = event:getLocation() end, 50 --[[mouse moved]])
  director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
  -- Within the design points that one screen pixel covers.
  local view = director:getOpenGLView()
  local scale = math.min(view:getScaleX(), view:getScaleY()) * view:getFrameZoomFactor()
  local tolerance = math.max(1, 1 / scale)
  local function arrived()
    return seen and math.abs(seen.x - cx) <= tolerance and math.abs(seen.y - cy) <= tolerance
  end
  local sx, sy
  -- A window manager's frame can put the window's pixels off where the geometry tells: a move
  -- that arrives elsewhere tells by how much, and the next move checks the correction. A move
  -- that the window did not get at all went where the window no longer stands (a window manager
  -- moved it as it framed it): the window is found anew.
  for attempt = 1, 3 do
    seen = nil
    sx, sy = playertest.screenPoint(cx, cy)
    -- Two moves: a move to where the pointer already is would report nothing.
    shell(string.format("xdotool mousemove %d %d mousemove %d %d", sx + 3, sy + 3, sx, sy))
    -- Until the move arrives where it was aimed; when it arrives elsewhere, or not at all, 120
    -- frames at least, and 60 seconds at most for a move that never arrives.
    local frames, deadline = 0, os.time() + 60
    while not arrived() and not (frames >= 120 and (seen or os.time() > deadline)) do
      playertest.frames(1)
      frames = frames + 1
    end
    if arrived() or attempt == 3 then break end
    if seen then
      window.left = window.left - math.floor((seen.x - cx) * scale + 0.5)
      window.top = window.top + math.floor((seen.y - cy) * scale + 0.5)
    else
      find()
    end
  end
  director:getEventDispatcher():removeEventListener(listener)
  if not arrived() then
    error(string.format("the pointer at screen (%d, %d) should be the view's centre (%g, %g); the engine saw %s",
                        sx, sy, cx, cy, seen and string.format("(%g, %g)", seen.x, seen.y) or "no move"), 2)
  end
  return window
end

-- Starts a window manager (openbox) on the display unless one runs already, for as long as this
-- player runs, and waits until it manages windows and has framed the simulator's window.
function playertest.windowManager()
  ownDisplay(2)
  local function managed()
    return shell("xprop -root _NET_SUPPORTING_WM_CHECK || true"):find("window id") ~= nil
  end
  local stat = assert(io.open("/proc/self/stat"))
  local pid = stat:read("*l"):match("^(%d+)")
  stat:close()
  if not managed() then
    os.execute("(openbox --sm-disable >/dev/null 2>&1 & wm=$!; while kill -0 " .. pid ..
               " 2>/dev/null; do sleep 0.5; done; kill $wm) >/dev/null 2>&1 &")
    playertest.waitForDisplay(managed, "the window manager", 180)
  end
  -- The window manager takes the windows already shown too: it unmaps the window, sets the
  -- size of its frame, puts it in the frame at its place and shows the frame. Until the window
  -- is shown again with the frame's size set, its place on the screen is not yet its own.
  playertest.waitForDisplay(function()
    local id = shell("xdotool search --onlyvisible --all --pid " .. pid .. " --name '^Tavik Simulator' || true"):match("%d+")
    return id ~= nil and shell("xprop -id " .. id .. " _NET_FRAME_EXTENTS || true"):find("=") ~= nil
  end, "the window manager's frame around the simulator's window", 180)
end

-- The screen point that shows the design point (x, y).
function playertest.screenPoint(x, y)
  local w = playertest.window()
  local px, py = viewPixel(x, y)
  return math.floor(w.left + px + 0.5), math.floor(w.top + py + 0.5)
end

local function pointer(actions, x, y)
  local sx, sy = playertest.screenPoint(x, y)
  shell(string.format("xdotool mousemove %d %d %s", sx, sy, actions), 3)
end

-- A left click at the design point.
function playertest.click(x, y) pointer("click 1", x, y) end
-- A left click at the design point whose press and release follow each other with no pause
-- (a click pauses between them).
function playertest.quickClick(x, y) pointer("mousedown 1 mouseup 1", x, y) end
-- The left button goes down at, moves to, or comes up at the design point.
function playertest.press(x, y) pointer("mousedown 1", x, y) end
function playertest.moveTo(x, y) pointer("", x, y) end
function playertest.release(x, y) pointer("mouseup 1", x, y) end
-- Other buttons and the wheel, as xdotool names them, with the pointer at the design point:
-- "click 3" a right click, "click 2" a middle one, "click 4" and "click 5" the wheel turned a
-- step up and down.
function playertest.mouse(actions, x, y) pointer(actions, x, y) end

-- Waits, by real time, until the engine has handled all the input sent so far (presses, moves,
-- keys): it moves the pointer a pixel and waits until the view hears that move, which the display
-- delivers after everything sent before it. What input did is then in effect, and what it did
-- not do it will not do later: "no answer" is known without a count of frames that a loaded
-- machine could pass before the display delivers. Only with no button held (the move would drag),
-- and not while a transition runs (the engine drops input then).
function playertest.inputHandled()
  local w = playertest.window()
  local view = director:getOpenGLView()
  local zoom = view:getFrameZoomFactor()
  local port = view:getViewPortRect()
  local frame = view:getFrameSize()
  local width, height = playertest.frameSize()
  local at = shell("xdotool getmouselocation --shell")
  local sx, sy = tonumber(at:match("X=(%-?%d+)")), tonumber(at:match("Y=(%-?%d+)"))
  -- A pixel beside the pointer, inside the view.
  sx = math.max(w.left + 1, math.min(w.left + width - 2, sx))
  sy = math.max(w.top + 1, math.min(w.top + height - 2, sy))
  sx = sx + (sx + 1 < w.left + width - 1 and 1 or -1)
  -- The design point the view makes of that pixel, and how far one pixel is.
  local x = ((sx - w.left) / zoom - port.x) / view:getScaleX()
  local y = (frame.height - (sy - w.top) / zoom - port.y) / view:getScaleY()
  local tolerance = 0.5 / (math.min(view:getScaleX(), view:getScaleY()) * zoom)
  local heard = false
  local listener = tv.EventListenerMouse:create()
  listener:registerScriptHandler(function(event)
    local l = event:getLocation()
    if math.abs(l.x - x) <= tolerance and math.abs(l.y - y) <= tolerance then heard = true end
  end, 50 --[[mouse moved]])
  director:getEventDispatcher():addEventListenerWithFixedPriority(listener, -1000000)
  shell(string.format("xdotool mousemove %d %d", sx, sy))
  local deadline = os.time() + 60
  while not heard and os.time() <= deadline do playertest.frames(1) end
  director:getEventDispatcher():removeEventListener(listener)
  if not heard then error("timed out waiting for the input sent to reach the engine", 2) end
end

-- Presses at (x1, y1), moves to (x2, y2) in steps (one a frame) and releases there.
function playertest.drag(x1, y1, x2, y2, steps)
  steps = steps or 8
  playertest.press(x1, y1)
  playertest.frames(1)
  for i = 1, steps do
    playertest.moveTo(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps)
    playertest.frames(1)
  end
  playertest.release(x2, y2)
end

-- A flick: presses at (x1, y1), moves to (x2, y2) in steps and releases there, all within one
-- run of xdotool that lasts about `seconds` (0.05) of real time, as fast as a hand; the frames
-- take the events as they come, several in one frame or a few frames apart.
function playertest.flick(x1, y1, x2, y2, steps, seconds)
  steps = steps or 3
  local pause = string.format("%.3f", (seconds or 0.05) / steps)
  local sx, sy = playertest.screenPoint(x1, y1)
  local parts = {string.format("mousemove %d %d mousedown 1", sx, sy)}
  for i = 1, steps do
    local px, py = playertest.screenPoint(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps)
    parts[#parts + 1] = string.format("sleep %s mousemove %d %d", pause, px, py)
  end
  parts[#parts + 1] = "mouseup 1"
  shell("xdotool " .. table.concat(parts, " "), 2)
end

-- Types the text on the keyboard of the display, which the window holds.
function playertest.type(text)
  playertest.window()
  shell("xdotool type --delay 20 -- '" .. text:gsub("'", "'\\''") .. "'")
end

-- Presses and releases keys named as X names them ("BackSpace", "Return", "x", "ctrl+a").
function playertest.key(...)
  playertest.window()
  shell("xdotool key --delay 20 " .. table.concat({...}, " "))
end

-- How many windows of this process the display shows (the main window, its native parts and
-- any open menu or dialog).
function playertest.shownWindows()
  local stat = assert(io.open("/proc/self/stat"))
  local pid = stat:read("*l"):match("^(%d+)")
  stat:close()
  local count = 0
  for _ in shell("xdotool search --onlyvisible --pid " .. pid .. " 2>/dev/null || true"):gmatch("%d+") do
    count = count + 1
  end
  return count
end

-- A left click on the window's menu bar, dx pixels right of the game area's left edge (20 is on
-- the first menu's title).
function playertest.clickMenuBar(dx)
  local w = playertest.window()
  -- The bar lies right above the game's area.
  shell(string.format("xdotool mousemove %d %d click 1", w.left + dx, w.top - 8))
end

-- A key (named as X names it) goes down, or comes up.
function playertest.keyDown(name)
  playertest.window()
  shell("xdotool keydown " .. name)
end
function playertest.keyUp(name) shell("xdotool keyup " .. name) end

-- Holds a key (named as X names it) down until done() is true, then releases it; fails after
-- `seconds` (60) of real time (the display repeats the key at its own pace), the key released
-- all the same.
function playertest.holdKey(name, done, what, seconds)
  playertest.window()
  shell("xdotool keydown " .. name)
  local deadline = os.time() + (seconds or 60)
  while not done() do
    if os.time() > deadline then
      shell("xdotool keyup " .. name)
      error("timed out waiting for " .. (what or "a condition") .. " while " .. name .. " was held", 2)
    end
    playertest.frames(1)
  end
  shell("xdotool keyup " .. name)
end

-- The screen's pixels over the box of width x height pixels from (left, top), read from the
-- display: {width, height, at = function(column, row) -> {r, g, b}}, rows from the top; nil when
-- the display gave no 8-bit picture.
function playertest.captureScreen(left, top, width, height)
  local pipe = assert(io.popen(string.format("import -window root -crop %dx%d+%d+%d +repage -depth 8 ppm:- 2>/dev/null",
                                             width, height, left, top)))
  local bytes = pipe:read("*a")
  pipe:close()
  local pw, ph, maxval, header = bytes:match("^P6%s+(%d+)%s+(%d+)%s+(%d+)%s()")
  if not header or tonumber(maxval) ~= 255 then return nil end
  pw, ph = tonumber(pw), tonumber(ph)
  return {width = pw, height = ph, at = function(column, row)
    local i = header + (row * pw + column) * 3
    return {bytes:byte(i, i + 2)}
  end}
end

-- The screen's pixels over the design-point box (x, y, w, h), read from the display as a person
-- sees them, with whatever the window shows over the game view (the player's text fields), as
-- captureScreen gives them.
function playertest.capture(x, y, w, h)
  local left, top = playertest.screenPoint(x, y + h)
  local right, bottom = playertest.screenPoint(x + w, y)
  local shot = playertest.captureScreen(left, top, math.max(1, right - left), math.max(1, bottom - top))
  if not shot then error("the screen capture gave no 8-bit picture", 2) end
  return shot
end

function playertest.check(condition, what)
  if not condition then error((what or "check") .. " failed", 2) end
end

function playertest.eq(actual, expected, what)
  if actual ~= expected then
    error(string.format("%s: expected %s, got %s", what or "value", show(expected), show(actual)), 2)
  end
end

-- ---------------------------------------------------------------------------------------------
-- Sound. The driver sends the player's sound to a wave file (PLAYER_TEST_MIX) instead of a sound
-- card; the audio device writes its mix there in real time from its own thread, from the moment a
-- sound first opens the device. Times below are seconds from the start of that file.

local mixPath = os.getenv("PLAYER_TEST_MIX")

-- A path in the project's folder (removed with the project).
function playertest.projectFile(name)
  return (resultFile and resultFile:match("^(.*)/") or ".") .. "/" .. name
end

-- The whole text of a file, nil when it cannot be read.
function playertest.readFile(path)
  local f = io.open(path, "r")
  if not f then return nil end
  local text = f:read("*a")
  f:close()
  return text
end

-- Writes text to a file of the project's folder; returns its path.
function playertest.writeProjectFile(name, text)
  local path = playertest.projectFile(name)
  local f = assert(io.open(path, "w"))
  f:write(text)
  f:close()
  return path
end

local function u16(bytes, at) return bytes:byte(at) + bytes:byte(at + 1) * 256 end
local function u32(bytes, at) return u16(bytes, at) + u16(bytes, at + 2) * 65536 end

local function le(n, count)
  local out = {}
  for i = 1, count do
    out[i] = string.char(n % 256)
    n = math.floor(n / 256)
  end
  return table.concat(out)
end

-- Writes a 16-bit mono wave file into the project folder holding the tones one after another
-- ({freq = 440, seconds = 0.3, amplitude = 0.5}, ...; a tone without freq is silence) and returns
-- its path.
function playertest.toneFile(name, tones, rate)
  rate = rate or 44100
  local samples, phase = {}, 0
  for _, tone in ipairs(tones) do
    for _ = 1, math.floor(tone.seconds * rate + 0.5) do
      local value = tone.freq and math.floor(tone.amplitude * 32767 * math.sin(phase) + 0.5) or 0
      if value < 0 then value = value + 65536 end
      samples[#samples + 1] = string.char(value % 256, math.floor(value / 256))
      phase = phase + 2 * math.pi * (tone.freq or 0) / rate
    end
  end
  local data = table.concat(samples)
  local path = playertest.projectFile(name)
  local f = assert(io.open(path, "wb"))
  f:write("RIFF", le(36 + #data, 4), "WAVE", "fmt ", le(16, 4), le(1, 2), le(1, 2), le(rate, 4),
          le(rate * 2, 4), le(2, 2), le(16, 2), "data", le(#data, 4), data)
  f:close()
  return path
end

-- A little-endian IEEE single from its four bytes.
local function float32(b1, b2, b3, b4)
  local sign = b4 >= 128 and -1 or 1
  local exponent = (b4 % 128) * 2 + math.floor(b3 / 128)
  local mantissa = ((b3 % 128) * 256 + b2) * 256 + b1
  if exponent == 0 then return sign * math.ldexp(mantissa, -149) end
  if exponent == 255 then return mantissa == 0 and sign * math.huge or 0 / 0 end
  return sign * math.ldexp(mantissa + 8388608, exponent - 150)
end

-- The mix file's layout: {rate, channels, bytesPerFrame, dataAt, float}, or nil while its header
-- is not written. The data chunk's size is only right once the device closes: the file's size
-- tells how much is written.
local layout
local function mixLayout(bytes)
  if layout then return layout end
  if not bytes or #bytes < 44 or bytes:sub(1, 4) ~= "RIFF" or bytes:sub(9, 12) ~= "WAVE" then return nil end
  local at, format = 13, nil
  while at + 8 <= #bytes do
    local id, size = bytes:sub(at, at + 3), u32(bytes, at + 4)
    if id == "fmt " then
      local tag = u16(bytes, at + 8)
      -- WAVE_FORMAT_EXTENSIBLE: the sample format is the sub-format's first two bytes.
      if tag == 0xFFFE then tag = u16(bytes, at + 32) end
      format = {tag = tag, channels = u16(bytes, at + 10), rate = u32(bytes, at + 12),
                bytesPerFrame = u16(bytes, at + 20), bits = u16(bytes, at + 22)}
    elseif id == "data" and format then
      if not ((format.tag == 3 and format.bits == 32) or (format.tag == 1 and format.bits == 16)) then
        error(string.format("mix: sample format %d of %d bits", format.tag, format.bits), 3)
      end
      format.dataAt = at + 8
      format.float = format.tag == 3
      layout = format
      return layout
    end
    at = at + 8 + size
  end
  return nil
end

-- Seconds of sound written to the mix so far (0 before the device opened).
function playertest.mixSeconds()
  local f = mixPath and io.open(mixPath, "rb")
  if not f then return 0 end
  local format = mixLayout(layout == nil and f:read(4096) or nil)
  local size = f:seek("end")
  f:close()
  if not format then return 0 end
  return math.max(0, size - format.dataAt + 1) / format.bytesPerFrame / format.rate
end

local Mix = {}
Mix.__index = Mix

-- The mix as written so far: mix.seconds, mix.rate, and the analyses below. With `from`, only
-- the mix from that time on is read (the analyses see nothing before it).
function playertest.mix(from)
  local f = assert(io.open(assert(mixPath, "no mix file: run through run_case.py"), "rb"))
  local format = layout or mixLayout(f:read(4096))
  if not format then
    f:close()
    error("the mix has no header yet", 2)
  end
  local written = math.floor(math.max(0, f:seek("end") - format.dataAt + 1) / format.bytesPerFrame)
  local first = math.min(written, math.max(0, math.floor((from or 0) * format.rate)))
  f:seek("set", format.dataAt - 1 + first * format.bytesPerFrame)
  local bytes = f:read((written - first) * format.bytesPerFrame) or ""
  f:close()
  -- bytes[origin] is where frame 0 would stand: frame i is at origin + i * bytesPerFrame.
  return setmetatable({bytes = bytes, format = format, rate = format.rate, first = first,
                       origin = 1 - first * format.bytesPerFrame, frames = written,
                       seconds = written / format.rate}, Mix)
end

-- Waits, frame by frame, until `seconds` of mix are written; returns the mix. (The device writes
-- it from its own thread as the clock goes: these waits end by real time, not by frames.)
function playertest.mixUntil(seconds)
  playertest.waitOffFrame(function() return playertest.mixSeconds() >= seconds end,
                          string.format("%.2f s of mix", seconds))
  return playertest.mix()
end

-- Waits until the end of the written mix has been quiet for `seconds` (0.05); returns how much
-- is written then, a time from which on whatever is heard was started after the call. A sound's
-- start is told from the mix by its first loud sample, so what played before must have ended:
-- a sound stopped and another played at once end and begin in the same period of the mix, and
-- a stop that lands one period earlier than the start leaves the stopped sound's tail and a gap
-- of a period ahead of the new one, which no threshold can tell apart.
function playertest.quiet(seconds)
  seconds = seconds or 0.05
  local quietFrom
  playertest.waitOffFrame(function()
    if playertest.mixSeconds() == 0 then
      quietFrom = 0  -- nothing written yet: the device is not open
      return true
    end
    local mix = playertest.mix(playertest.mixSeconds() - 2 * seconds)
    if mix:sound(mix.seconds - seconds, mix.seconds) then return false end
    quietFrom = mix.seconds
    return true
  end, "the mix to go quiet")
  return quietFrom
end

-- Waits until the mix after `from` holds `seconds` of sound since its first loud sample; returns
-- the mix and that sample's time, the sound's start in the mix. The mix must be quiet at `from`
-- (see quiet): a sound still heard there hides the start of the next. Fails when nothing is heard
-- within a second of mix and of frames: a sound a frame starts comes late in the mix when frames
-- are slow on a loaded machine.
function playertest.mixHeard(from, seconds)
  local mix, on
  local frames = 0
  playertest.waitOffFrame(function()
    frames = frames + 1
    local written = playertest.mixSeconds()
    if written < from + seconds then return false end
    -- Read from a little before `from` only: the whole mix, read each frame, slows the frames.
    mix = playertest.mix(math.max(0, from - 0.01))
    on = mix:sound(from, mix.seconds)
    if not on and written > from + 1 and frames > 60 then
      error("nothing heard in the mix from " .. from .. " s", 3)
    end
    return on ~= nil and mix.seconds >= on + seconds
  end, "sound in the mix")
  local before = mix:sound(from - 0.005, from)
  if before then
    error(string.format("the mix was not quiet at %.3f s (heard at %.3f s): a sound's start cannot be told there",
                        from, before), 2)
  end
  return playertest.mix(), on
end

-- How far past what the device had written a change of sound may show in the mix: the device
-- mixes in periods of 1024 frames (the audio library's default) and writes them through a buffer
-- of a few kilobytes, so a sound started, stopped or changed at some moment is in the period mixed
-- after the one under way, within two periods and that buffer of the written size read then.
-- It is also how far the device's own count of what it played may be ahead of what is written.
function playertest.mixStep()
  local rate, bytesPerFrame = 44100, 8
  if layout then rate, bytesPerFrame = layout.rate, layout.bytesPerFrame end
  return (2 * 1024 + 8192 / bytesPerFrame) / rate
end
local mixStep = playertest.mixStep

-- Runs change() (which starts, stops, pauses or changes a sound) and waits a frame; returns the
-- span of mix time in which its effect must begin, and what change() returned: from what was
-- written before the call to what was written once the next frame was drawn (plus the device's
-- mixing step). The bound is the frames' own, not the clock's: a slow frame on a loaded machine
-- widens it, a change that takes frames longer than it should does not fit it.
function playertest.soundChange(change)
  local from = playertest.mixSeconds()
  local result = change()
  playertest.frames(1)
  return from, playertest.mixSeconds() + mixStep(), result
end

-- Plays a sound with play() (whose result it passes on) once the mix is quiet, and waits until
-- the mix holds `seconds` from the sound's start; returns the mix, that start, the end of the
-- sound within those seconds, and play's result. Fails unless the sound starts within the span
-- soundChange gives.
function playertest.heard(play, seconds)
  playertest.quiet()
  local from, by, result = playertest.soundChange(play)
  local mix, on = playertest.mixHeard(from, seconds)
  if on > by then
    error(string.format("heard at %.3f s of mix, later than the frame after it was played (by %.3f s)", on, by), 2)
  end
  local _, off = mix:sound(on, on + seconds)
  return mix, on, off, result
end

-- Runs attempt() until it returns true, at most `times` (12) times; fails with `what` after that.
-- For a change made to a sound while it plays: the frame that makes it comes when a loaded machine
-- lets it, which may be after a short sound has ended and tells nothing of the change. attempt()
-- plays the sound, makes the change, and returns false (having stopped the sound) when the change
-- came too late (see playedPast), true once it has checked the change's effect.
function playertest.whilePlaying(what, attempt, times)
  for _ = 1, times or 12 do
    if attempt() then return end
  end
  error(what .. ": every change came after the sound's end", 2)
end

-- Whether a sound heard from `on` (mix time) for `length` seconds may have ended before a change
-- made when the mix held `from` seconds (soundChange's first value): the device may have mixed a
-- step past what was written.
function playertest.playedPast(from, on, length)
  return from + mixStep() >= on + length
end

-- The sample of frame i (from 0) of one channel (from 1), or of all channels averaged.
function Mix:sample(i, channel)
  local f = self.format
  local first, last = channel or 1, channel or f.channels
  local sum, size = 0, f.float and 4 or 2
  for c = first, last do
    local at = self.origin + i * f.bytesPerFrame + (c - 1) * size
    if f.float then
      sum = sum + float32(self.bytes:byte(at, at + 3))
    else
      local v = u16(self.bytes, at)
      sum = sum + (v >= 32768 and v - 65536 or v) / 32768
    end
  end
  return sum / (last - first + 1)
end

function Mix:frameRange(from, to)
  return math.max(self.first, math.floor(from * self.rate)), math.min(self.frames, math.floor(to * self.rate)) - 1
end

-- The first and the last time in [from, to) at which the mix is louder than `threshold` (0.01),
-- or nil when it is quiet all along.
function Mix:sound(from, to, threshold)
  threshold = threshold or 0.01
  local first, last
  local a, b = self:frameRange(from, to)
  for i = a, b do
    if math.abs(self:sample(i)) > threshold then
      first = first or i
      last = i
    end
  end
  if not first then return nil end
  return first / self.rate, (last + 1) / self.rate
end

-- The longest stretch in [from, to), in seconds, over which 5 ms blocks are quiet.
function Mix:longestSilence(from, to)
  local block = math.floor(self.rate * 0.005)
  local a, b = self:frameRange(from, to)
  local longest, run = 0, 0
  for start = a, b - block + 1, block do
    local loud = false
    for i = start, start + block - 1 do
      if math.abs(self:sample(i)) > 0.01 then loud = true break end
    end
    run = loud and 0 or run + block
    longest = math.max(longest, run)
  end
  return longest / self.rate
end

-- The amplitude of the sine at `freq` Hz in [from, to) of one channel or of all averaged.
function Mix:tone(freq, from, to, channel)
  local a, b = self:frameRange(from, to)
  local re, im, step = 0, 0, 2 * math.pi * freq / self.rate
  for i = a, b do
    local x = self:sample(i, channel)
    re = re + x * math.cos(step * i)
    im = im + x * math.sin(step * i)
  end
  local n = b - a + 1
  return n > 0 and 2 * math.sqrt(re * re + im * im) / n or 0
end

function playertest.near(actual, expected, tolerance, what)
  if type(actual) ~= "number" or math.abs(actual - expected) > tolerance then
    error(string.format("%s: expected %s (+-%s), got %s", what or "value", tostring(expected), tostring(tolerance),
                        tostring(actual)), 2)
  end
end

return playertest
