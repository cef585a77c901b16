-- player: real input
-- Window changes while the game runs, from a script as from the zoom menu: a zoom or frame size
-- past what the screen shows is cut to what fits, one that would show less than 160 pixels a
-- side of the game is raised, one that is not positive and finite is refused and the window
-- stays as it was; after each the frames go on and draw the whole view, the design following the
-- new frame (or, once the game chose a design resolution, fitted into it by its policy), and the
-- window's title tells the zoom in effect. A zoom and a frame size set together right after
-- another change, before the window took it, show the frame whole at the zoom when the screen
-- holds it and are cut to what the screen holds when it does not, without a window manager and in
-- its frame.
-- player: expects log: would show less than 160 x 160 pixels of the game; the zoom is raised to
-- player: expects log: would show less than 160 x 160 pixels of the game; it is raised to
-- player: expects log: GLView::setDesignResolutionSize: the size must be positive and finite and the policy known
local T = require "playertest"

local director = tv.Director:getInstance()
local view = director:getOpenGLView()
local TEAL = {0, 128, 255}
-- Squares at the design's corners: bottom left, bottom right, top left, top right.
local CORNERS = {{255, 0, 0}, {0, 255, 0}, {255, 0, 255}, {255, 255, 0}}
local SHOW_ALL = 2
local SMALLEST = 160

local inf, nan = 1 / 0, 0 / 0
-- {what, call, kept}: kept when the window must stay as it was.
local calls = {
  {"zoom 1000", function() view:setFrameZoomFactor(1000) end},
  {"zoom 50", function() view:setFrameZoomFactor(50) end},
  {"zoom 1", function() view:setFrameZoomFactor(1) end},
  {"zoom NaN", function() view:setFrameZoomFactor(nan) end, true},
  {"zoom 0", function() view:setFrameZoomFactor(0) end, true},
  {"zoom -2", function() view:setFrameZoomFactor(-2) end, true},
  {"zoom infinite", function() view:setFrameZoomFactor(inf) end, true},
  {"zoom 1e-30", function() view:setFrameZoomFactor(1e-30) end},
  {"zoom 0.5", function() view:setFrameZoomFactor(0.5) end},
  {"frame 100000 x 100000", function() view:setFrameSize(100000, 100000) end},
  {"frame 20000 x 20000", function() view:setFrameSize(20000, 20000) end},
  {"frame 480 x 320", function() view:setFrameSize(480, 320) end},
  {"frame NaN x 100", function() view:setFrameSize(nan, 100) end, true},
  {"frame 0 x 0", function() view:setFrameSize(0, 0) end, true},
  {"frame -10 x 50", function() view:setFrameSize(-10, 50) end, true},
  {"frame 300 x infinite", function() view:setFrameSize(300, inf) end, true},
  {"frame 0.001 x 0.001", function() view:setFrameSize(0.001, 0.001) end},
  {"frame 960 x 960 at zoom 1", function() view:setFrameZoomFactor(1); view:setFrameSize(960, 960) end},
  {"frame 500 x 400 at zoom 2.4", function() view:setFrameZoomFactor(2.4); view:setFrameSize(500, 400) end},
  {"frame 30000 x 200, zoom 3", function() view:setFrameSize(30000, 200); view:setFrameZoomFactor(3) end},
}

-- A seeded run of random changes after the table: zooms and sizes drawn from hostile numbers
-- and plausible ones, each followed by frames that must come and draw.
local hostileNumbers = {0, -1, nan, inf, -inf, 2 ^ 31, -2 ^ 31, 1e12, 2, 3, 700, 5000}
local function seeded(seed)
  local state = seed
  return function(n)
    state = state * 16807 % 2147483647
    return state % n + 1
  end
end
local random = seeded(4007)
for i = 1, 24 do
  local a, b = hostileNumbers[random(#hostileNumbers)], hostileNumbers[random(#hostileNumbers)]
  if random(2) == 1 then
    calls[#calls + 1] = {"seeded " .. i .. ": zoom " .. tostring(a), function() view:setFrameZoomFactor(a) end}
  else
    calls[#calls + 1] = {string.format("seeded %d: frame %s x %s", i, tostring(a), tostring(b)),
                         function() view:setFrameSize(a, b) end}
  end
end
calls[#calls + 1] = {"frame 720 x 480 at zoom 1", function() view:setFrameZoomFactor(1); view:setFrameSize(720, 480) end}

-- Once the game chose a design resolution, a new frame keeps it, fitted by the policy: 480 x 320
-- shown whole, as large as the frame allows, centred with bars where the shapes differ. A frame
-- in which the design would show less than 160 pixels a side is raised until it shows that much.
-- A design whose policy is none of the five, or whose size is not positive and finite, is refused
-- and the one chosen stays.
local designed = {
  {"frame 960 x 960", 960, 960},
  {"frame 960 x 320", 960, 320},
  {"frame 500 x 400", 500, 400},
  {"frame 100 x 2000", 100, 2000},
  {"frame 2000 x 100", 2000, 100},
  {"policy 7 refused, frame 960 x 320", 960, 320, function() view:setDesignResolutionSize(200, 200, 7) end},
  {"policy -1 refused, frame 960 x 960", 960, 960, function() view:setDesignResolutionSize(200, 200, -1) end},
  {"size 1e300 x NaN refused, frame 500 x 400", 500, 400,
   function() view:setDesignResolutionSize(1e300, 0 / 0, SHOW_ALL) end},
}

-- A zoom and a frame size set together, right after another size change, in one frame or in
-- frames close together: each is bounded by the other and by the screen less the window's bars
-- while the window system has not yet given the window the size asked before, whether that is
-- larger or smaller than the one asked now. {what, from (frame width, height, zoom), steps (a
-- frame apart), frame width, frame height, zoom, fill}: the frame and the zoom the window then
-- shows, or with fill, the frame or the zoom cut until the window fills the screen's width or
-- height.
local function zoom(z) view:setFrameZoomFactor(z) end
local function frame(w, h) view:setFrameSize(w, h) end
local SMALL, LARGE = {480, 320, 1}, {480, 320, 2}
local setTogether = {
  {"zoom 3 and frame 480 x 320 in one frame", SMALL, {function() zoom(3); frame(480, 320) end}, 480, 320, 3},
  {"frame 240 x 160, zoom 3 and frame 480 x 320 in one frame", LARGE,
   {function() frame(240, 160); zoom(3); frame(480, 320) end}, 480, 320, 3},
  {"zoom 0.5, frame 480 x 320 and zoom 3 in one frame", {960, 640, 1},
   {function() zoom(0.5); frame(480, 320); zoom(3) end}, 480, 320, 3},
  {"frames 300 x 200 and 200 x 100 asked, then zoom 3 and frame 480 x 320, in one frame", LARGE,
   {function() frame(300, 200); frame(200, 100); zoom(3); frame(480, 320) end}, 480, 320, 3},
  {"frame 240 x 160, a frame later zoom 3 and frame 480 x 320", LARGE,
   {function() frame(240, 160) end, function() zoom(3); frame(480, 320) end}, 480, 320, 3},
  {"zoom 1, a frame later zoom 3 and frame 600 x 320", LARGE,
   {function() zoom(1) end, function() zoom(3); frame(600, 320) end}, 600, 320, 3},
  {"frame 240 x 160 and zoom 3, a frame later frame 480 x 320", LARGE,
   {function() frame(240, 160); zoom(3) end, function() frame(480, 320) end}, 480, 320, 3},
  {"zoom 2, a frame later frame 600 x 400, a frame later zoom 1.5", SMALL,
   {function() zoom(2) end, function() frame(600, 400) end, function() zoom(1.5) end}, 600, 400, 1.5},
  {"frame 240 x 160, zoom 3 and frame 700 x 420 in one frame, which the screen cannot show", SMALL,
   {function() frame(240, 160); zoom(3); frame(700, 420) end}, 700, 420, 3, "fill"},
  {"frame 240 x 160, zoom 3 and frame 700 x 420 in one frame, from a larger window", LARGE,
   {function() frame(240, 160); zoom(3); frame(700, 420) end}, 700, 420, 3, "fill"},
  {"frame 240 x 160 and zoom 10 in one frame, which the screen cannot show", LARGE,
   {function() frame(240, 160); zoom(10) end}, 240, 160, 10, "fill"},
}

-- What the display shows, read with the command-line tools.
local function sh(command)
  local pipe = assert(io.popen(command .. " 2>/dev/null"))
  local text = pipe:read("*a")
  pipe:close()
  return text
end
-- The simulator's window as the X server has it: {x, y, width, height} of the window itself and
-- {left, right, top, bottom} of the frame the window manager put round it (none without one).
local function windowOnDisplay()
  local found
  T.waitForDisplay(function()
    local id = T.windowId()
    local g = sh("xdotool getwindowgeometry --shell " .. id)
    local function field(name) return tonumber(g:match(name .. "=(%-?%d+)")) end
    if not (field("X") and field("WIDTH")) then return false end
    local l, r, t, b = sh("xprop -id " .. id .. " _NET_FRAME_EXTENTS"):match("(%d+), (%d+), (%d+), (%d+)")
    found = {x = field("X"), y = field("Y"), width = field("WIDTH"), height = field("HEIGHT"),
             left = tonumber(l) or 0, right = tonumber(r) or 0, top = tonumber(t) or 0, bottom = tonumber(b) or 0}
    return true
  end, "the simulator's window's geometry")
  return found
end
-- The colour the screen shows at (x, y).
local function screenColour(x, y)
  local shot = T.captureScreen(x, y, 1, 1)
  return shot and shot.at(0, 0) or {-1, -1, -1}
end

T.run(function()
  local scene = tv.Scene:create()
  -- Far larger than any frame: whatever the view shows is teal, but for the corner squares.
  scene:addChild(T.rect(TEAL, -50000, -50000, 100000, 100000))
  local squares = {}
  for i, colour in ipairs(CORNERS) do
    squares[i] = T.rect(colour, 0, 0, 20, 20)
    scene:addChild(squares[i])
  end
  -- The squares stand at the corners of the design the director has, which a new frame changes.
  local function placeSquares()
    local size = director:getWinSize()
    squares[2]:setPosition(size.width - 20, 0)
    squares[3]:setPosition(0, size.height - 20)
    squares[4]:setPosition(size.width - 20, size.height - 20)
  end
  T.show(scene)

  -- The title the window system has for the window, once it tells the zoom in effect.
  local function titleOfZoom(what)
    local title
    for _ = 1, 120 do
      title = T.windowTitle()
      local percent = tonumber(title:match("^Tavik Simulator %(([%d%.e%+%-]+)%%%)$"))
      if percent and math.abs(percent - view:getFrameZoomFactor() * 100) < 1e-3 * percent then return title end
      T.frames(1)
    end
    error(string.format("%s: the title says '%s' at the zoom %g", what, title, view:getFrameZoomFactor()), 2)
  end
  -- The window's size on the display, once the window system shows the game's new area (its
  -- width is the area's).
  local function windowOfArea(what)
    local fw = T.frameSize()
    local geometry
    for _ = 1, 120 do
      geometry = T.windowGeometry()
      if math.abs(geometry.width - fw) <= 1 then return geometry end  -- (rounded apart)
      T.frames(1)
    end
    error(string.format("%s: the window is %d wide, the game's area %d", what, geometry.width, fw), 2)
  end
  -- The frame-buffer pixel (from the bottom left) of the design point (x, y), worked out from the
  -- frame, the zoom and the design the game chose (none: the design is the frame), not from the
  -- view's own scales.
  local function framePixel(x, y, design)
    local frame, zoom = view:getFrameSize(), view:getFrameZoomFactor()
    if not design then return x * zoom, y * zoom end
    local scale = math.min(frame.width / design.width, frame.height / design.height)
    local left = (frame.width - design.width * scale) / 2
    local bottom = (frame.height - design.height * scale) / 2
    return (left + x * scale) * zoom, (bottom + y * scale) * zoom
  end
  -- The four squares at the four corners of the design as drawn (a point 4 design points in from
  -- each corner), when the design is large enough to hold them apart.
  local function expectCorners(what, design)
    local size = design or view:getFrameSize()
    if size.width < 60 or size.height < 60 then return end
    local points = {{4, 4}, {size.width - 4, 4}, {4, size.height - 4}, {size.width - 4, size.height - 4}}
    for i, p in ipairs(points) do
      local px, py = framePixel(p[1], p[2], design)
      T.expectColor(T.pixel(px, py), CORNERS[i], 10, string.format("%s: the design's corner (%d, %d) at the pixel (%d, %d)",
                                                                     what, p[1], p[2], px, py))
    end
  end

  -- Runs the table of zooms and frames set together, from a window settled at 480 x 320 at
  -- zoom 1 each time, and reads what the display shows once the window took its new size: the
  -- window as wide as the frame at the zoom, the square at the frame's far corner on the screen
  -- where that corner is, and the window with its bars on the screen.
  local function together(where)
    -- The window once the window system gave it the width of the game's area (the two may be
    -- rounded apart by a pixel).
    local function settled(what)
      local fw, fh = T.frameSize()
      local w
      T.waitOffFrame(function()
        w = windowOnDisplay()
        return math.abs(w.width - fw) <= 1 and w.height > fh
      end, string.format("%s: the window %d wide, as the game's area", what, fw))
      T.frames(3)
      return w, fw, fh
    end
    for _, case in ipairs(setTogether) do
      local what, from, steps, width, height, z, fill = case[1] .. ", " .. where, unpack(case, 2)
      -- One change at a time, each once the window took the one before.
      zoom(1)
      settled(what .. ": at zoom 1 first")
      frame(from[1], from[2])
      placeSquares()
      settled(string.format("%s: at %d x %d first", what, from[1], from[2]))
      zoom(from[3])
      settled(string.format("%s: at zoom %g first", what, from[3]))
      for i, step in ipairs(steps) do
        if i > 1 then T.frames(1) end
        step()
        placeSquares()
      end
      local w, fw, fh = settled(what)
      local screen = T.windowGeometry()
      local outerWidth, outerHeight = w.left + w.width + w.right, w.top + w.height + w.bottom
      T.check(outerWidth <= screen.screenWidth and outerHeight <= screen.screenHeight,
              string.format("%s: the window with its frame (%d x %d) fits the screen (%d x %d)", what, outerWidth,
                            outerHeight, screen.screenWidth, screen.screenHeight))
      local size, shown = view:getFrameSize(), view:getFrameZoomFactor()
      if not fill then
        T.check(math.abs(w.width - width * z) < 1 and math.abs(fh - height * z) < 1,
                string.format("%s: the window shows %d x %d, the frame %d x %d at %g (the frame is %g x %g at %g)",
                              what, w.width, fh, width, height, z, size.width, size.height, shown))
      else
        -- Cut no further than a pixel of the frame at the zoom (and one of rounding) from the
        -- screen's edge, in its shape.
        T.check(outerWidth > screen.screenWidth - shown - 2 or outerHeight > screen.screenHeight - shown - 2,
                string.format("%s: the window with its frame (%d x %d) is as large as the screen (%d x %d) allows (the"
                              .. " frame is %g x %g at %g)", what, outerWidth, outerHeight, screen.screenWidth,
                              screen.screenHeight, size.width, size.height, shown))
        T.check(math.abs(size.width / size.height - width / height) < 0.02,
                string.format("%s: the frame %g x %g keeps the shape of %d x %d", what, size.width, size.height, width,
                              height))
      end
      -- The game's area is the bottom of the window, under its menu bar: the square at the
      -- frame's top right corner shows 4 pixels in from that corner of the area.
      local x, y = w.x + fw - 4, w.y + w.height - fh + 4
      local colour, deadline = screenColour(x, y), os.time() + 30
      while not (math.abs(colour[1] - CORNERS[4][1]) <= 10 and math.abs(colour[2] - CORNERS[4][2]) <= 10
                 and math.abs(colour[3] - CORNERS[4][3]) <= 10) do
        T.check(os.time() <= deadline, string.format("%s: the frame's far corner at the screen point (%d, %d) shows the"
                                                     .. " square (shows %d, %d, %d)", what, x, y, colour[1], colour[2],
                                                     colour[3]))
        T.frames(1)
        colour = screenColour(x, y)
      end
    end
  end

  local before = windowOfArea("at the start")
  titleOfZoom("at the start")
  for _, case in ipairs(calls) do
    local what, call, kept = case[1], case[2], case[3]
    call()
    placeSquares()
    T.frames(3)
    local after = windowOfArea(what)
    titleOfZoom(what)
    T.check(after.width <= after.screenWidth and after.height <= after.screenHeight,
            string.format("%s: the window (%d x %d) fits the screen (%d x %d)", what, after.width, after.height,
                          after.screenWidth, after.screenHeight))
    if kept then
      T.check(after.width == before.width and after.height == before.height,
              string.format("%s: the window stays %d x %d (is %d x %d)", what, before.width, before.height,
                            after.width, after.height))
    end
    -- The game shows at least SMALLEST pixels a side, but where the screen cannot hold a frame
    -- that thin at that size.
    local fw, fh = T.frameSize()
    T.check((fw >= SMALLEST and fh >= SMALLEST) or fw >= after.screenWidth - 100 or fh >= after.screenHeight - 100,
            string.format("%s: the game's area (%d x %d) shows %d pixels a side", what, fw, fh, SMALLEST))
    -- The design follows the frame, and the frames draw it whole.
    local frame, design = view:getFrameSize(), director:getWinSize()
    T.check(design.width == frame.width and design.height == frame.height,
            string.format("%s: the design (%g x %g) is the frame (%g x %g)", what, design.width, design.height,
                          frame.width, frame.height))
    T.expectColor(T.pixel(fw / 2, fh / 2), TEAL, 10, string.format("%s: the view's centre", what))
    expectCorners(what)
    before = after
  end

  together("without a window manager")
  T.windowManager()
  together("in the window manager's frame")

  view:setDesignResolutionSize(480, 320, SHOW_ALL)
  for _, case in ipairs(designed) do
    local what = "a 480 x 320 design shown whole, " .. case[1]
    if case[4] then case[4]() end
    view:setFrameSize(case[2], case[3])
    placeSquares()
    T.frames(3)
    windowOfArea(what)
    local size = view:getDesignResolutionSize()
    T.eq(size.width .. " x " .. size.height, "480 x 320", what .. ": the design resolution")
    local win = director:getWinSize()
    T.eq(win.width .. " x " .. win.height, "480 x 320", what .. ": the director's design size")
    expectCorners(what, {width = 480, height = 320})
    local left, bottom = framePixel(0, 0, size)
    local right, top = framePixel(480, 320, size)
    T.check(right - left >= SMALLEST - 0.5 and top - bottom >= SMALLEST - 0.5,
            string.format("%s: the game shows %g x %g pixels", what, right - left, top - bottom))
    -- The bars beside the design show nothing of the game.
    local frame, zoom = view:getFrameSize(), view:getFrameZoomFactor()
    local x1, y1 = framePixel(0, 0, size)
    if y1 >= 2 then
      T.expectColor(T.pixel(frame.width * zoom / 2, y1 / 2), {0, 0, 0}, 10, what .. ": the bar below")
    elseif x1 >= 2 then
      T.expectColor(T.pixel(x1 / 2, frame.height * zoom / 2), {0, 0, 0}, 10, what .. ": the bar to the left")
    end
  end
end)
