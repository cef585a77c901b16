-- player: real input
-- Where the window shows the design area, under each resolution policy, for clicks and for what
-- is drawn. The screen point of each target is worked out here from the frame's size in pixels
-- (the project's 480 x 320), the design size and policy the case sets, and the place on the
-- screen of the window's game area as the window system gives it, not from the view's own
-- scale and viewport: a click there reaches a touch listener at the target's design point, and
-- the screen shows the marker drawn at that point. A view of another window is refused.
-- player: expects log: Director::setOpenGLView: the director draws into its window's view
local T = require "playertest"

local FRAME_W, FRAME_H = 480, 320
local EXACT_FIT, NO_BORDER, SHOW_ALL, FIXED_HEIGHT, FIXED_WIDTH = 0, 1, 2, 3, 4
local MARKER = {255, 128, 0}

local function run(command)
  local pipe = assert(io.popen(command .. " 2>&1"))
  local output = pipe:read("*a")
  pipe:close()
  return output
end

-- The screen's top-left corner of the game area: a window below the simulator's window of the
-- frame's size, as xwininfo gives its absolute place.
local function gameArea()
  local tree = run("xwininfo -tree -id " .. T.windowId())
  for w, h, x, y in tree:gmatch("(%d+)x(%d+)%+%-?%d+%+%-?%d+%s+%+(%-?%d+)%+(%-?%d+)") do
    if tonumber(w) == FRAME_W and tonumber(h) == FRAME_H then return tonumber(x), tonumber(y) end
  end
  error("no window of " .. FRAME_W .. " x " .. FRAME_H .. " below the simulator's:\n" .. tree)
end

-- The scale (x, y) and the viewport's bottom-left corner (frame pixels from the bottom left) of
-- a design size under a policy, and the design size it leaves: the design is scaled to the
-- frame (both ways for exact fit, by the larger ratio for no border, the smaller for show all;
-- fixed height and width scale by their side's ratio and widen or heighten the design to the
-- frame) and centred in it.
local function mapping(w, h, policy)
  local sx, sy = FRAME_W / w, FRAME_H / h
  if policy == NO_BORDER then
    sx = math.max(sx, sy) sy = sx
  elseif policy == SHOW_ALL then
    sx = math.min(sx, sy) sy = sx
  elseif policy == FIXED_HEIGHT then
    sx = sy
    w = math.ceil(FRAME_W / sx)
  elseif policy == FIXED_WIDTH then
    sy = sx
    h = math.ceil(FRAME_H / sy)
  end
  return sx, sy, (FRAME_W - w * sx) / 2, (FRAME_H - h * sy) / 2, w, h
end

T.run(function()
  local director = tv.Director:getInstance()
  local view = director:getOpenGLView()
  T.show(tv.Scene:create())
  T.window()
  local left, top = gameArea()

  -- Each policy with a design of 400 x 400, and targets inside what the window shows of it.
  local rows = {
    {"exact fit", EXACT_FIT, {{20, 20}, {380, 380}, {200, 100}}},
    {"no border", NO_BORDER, {{20, 80}, {380, 320}, {200, 200}}},
    {"show all", SHOW_ALL, {{10, 10}, {390, 390}, {100, 300}}},
    {"fixed height", FIXED_HEIGHT, {{20, 20}, {580, 380}, {300, 200}}},
    {"fixed width", FIXED_WIDTH, {{20, 20}, {380, 250}, {200, 130}}},
  }
  for _, row in ipairs(rows) do
    local sx, sy, vx, vy, w, h = mapping(400, 400, row[2])
    view:setDesignResolutionSize(400, 400, row[2])
    local size = director:getWinSize()
    T.eq(string.format("%g x %g", size.width, size.height), string.format("%g x %g", w, h), row[1] .. ": the design size")
    local scene = tv.Scene:create()
    for _, target in ipairs(row[3]) do scene:addChild(T.rect(MARKER, target[1] - 6, target[2] - 6, 12, 12)) end
    local heard
    local listener = tv.EventListenerTouchOneByOne:create()
    listener:registerScriptHandler(function(touch)
      heard = touch:getLocation()
      return true
    end, 40)
    scene:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, scene)
    T.show(scene)
    for _, target in ipairs(row[3]) do
      local what = string.format("%s: the target (%g, %g)", row[1], target[1], target[2])
      local screenX = math.floor(left + vx + target[1] * sx + 0.5)
      local screenY = math.floor(top + FRAME_H - (vy + target[2] * sy) + 0.5)
      -- What the screen shows there.
      local ppm = run(string.format("import -window root -crop 1x1+%d+%d +repage -depth 8 ppm:-", screenX, screenY))
      local header = ppm:match("^P6%s+1%s+1%s+255%s()")
      T.check(header ~= nil, what .. ": the screen read")
      T.expectColor({ppm:byte(header, header + 2)}, MARKER, 8, what .. ": the marker on the screen")
      -- A click there.
      heard = nil
      run(string.format("xdotool mousemove %d %d click 1", screenX, screenY))
      T.waitOffFrame(function() return heard ~= nil end, what .. ": the click heard")
      local tolerance = 1 / math.min(sx, sy)
      T.check(math.abs(heard.x - target[1]) <= tolerance and math.abs(heard.y - target[2]) <= tolerance,
              string.format("%s: heard at (%g, %g)", what, heard.x, heard.y))
    end
  end

  -- A view of a window of its own handed to the director is refused, with a line saying why: the
  -- window goes on showing the game, a click there still reaches it, and a capture of the screen
  -- is what the window shows (shown again 100 points to the right, its marker is there).
  view:setDesignResolutionSize(FRAME_W, FRAME_H, EXACT_FIT)
  local function screenAt(x, y)
    local ppm = run(string.format("import -window root -crop 1x1+%d+%d +repage -depth 8 ppm:-",
                                  math.floor(left + x + 0.5), math.floor(top + FRAME_H - y + 0.5)))
    local header = ppm:match("^P6%s+1%s+1%s+255%s()")
    T.check(header ~= nil, "the screen read")
    return {ppm:byte(header, header + 2)}
  end
  local scene = tv.Scene:create()
  scene:addChild(T.rect(MARKER, 100, 100, 40, 40))
  local heard
  local listener = tv.EventListenerTouchOneByOne:create()
  listener:registerScriptHandler(function(touch)
    heard = touch:getLocation()
    return true
  end, 40)
  scene:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, scene)
  T.show(scene)
  local other = tv.GLViewImpl:createWithRect("another", {x = 0, y = 0, width = 100, height = 100})
  director:setOpenGLView(other)
  T.eq(director:getOpenGLView(), view, "the director's view")
  T.frames(5)
  T.expectColor(screenAt(120, 120), MARKER, 8, "another view refused: the marker on the screen")
  T.expectColor(screenAt(300, 200), {0, 0, 0}, 8, "another view refused: the screen beside it")
  run(string.format("xdotool mousemove %d %d click 1", math.floor(left + 120 + 0.5), math.floor(top + FRAME_H - 120 + 0.5)))
  T.waitOffFrame(function() return heard ~= nil end, "another view refused: the click heard")
  T.check(math.abs(heard.x - 120) <= 1 and math.abs(heard.y - 120) <= 1,
          string.format("another view refused: the click heard at (%g, %g)", heard.x, heard.y))
  local taken
  tv.utils:captureScreen(function(ok, file) taken = {ok, file} end, "another-view.png")
  T.waitUntil(function() return taken ~= nil end, "the capture")
  T.eq(taken[1], true, "the capture written")
  local shown = tv.Scene:create()
  local shot = tv.Sprite:create(taken[2])
  shot:setAnchorPoint({x = 0, y = 0})
  shot:setPosition(100, 0)
  shown:addChild(shot)
  T.show(shown)
  T.expectColor(screenAt(220, 120), MARKER, 8, "the capture shown 100 points to the right: its marker")
  T.expectColor(screenAt(120, 120), {0, 0, 0}, 8, "the capture shown 100 points to the right: left of it")
end)
