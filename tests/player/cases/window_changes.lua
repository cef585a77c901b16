-- Window changes while the game runs, from a script as from the zoom menu: a zoom or frame size
-- past what the screen shows is cut to what fits, one that is not positive and finite is
-- refused and the window stays as it was; after each the frames go on and draw the whole view.
local T = require "playertest"

local director = tv.Director:getInstance()
local view = director:getOpenGLView()
local TEAL = {0, 128, 255}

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
  {"frame 100000 x 100000", function() view:setFrameSize(100000, 100000) end},
  {"frame 20000 x 20000", function() view:setFrameSize(20000, 20000) end},
  {"frame 480 x 320", function() view:setFrameSize(480, 320) end},
  {"frame NaN x 100", function() view:setFrameSize(nan, 100) end, true},
  {"frame 0 x 0", function() view:setFrameSize(0, 0) end, true},
  {"frame -10 x 50", function() view:setFrameSize(-10, 50) end, true},
  {"frame 300 x infinite", function() view:setFrameSize(300, inf) end, true},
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

T.run(function()
  local scene = tv.Scene:create()
  -- Far larger than any frame: whatever the view shows is teal.
  scene:addChild(T.rect(TEAL, -50000, -50000, 100000, 100000))
  T.show(scene)
  local before = T.windowGeometry()
  for _, case in ipairs(calls) do
    local what, call, kept = case[1], case[2], case[3]
    call()
    T.frames(3)
    local after = T.windowGeometry()
    T.check(after.width <= after.screenWidth and after.height <= after.screenHeight,
            string.format("%s: the window (%d x %d) fits the screen (%d x %d)", what, after.width, after.height,
                          after.screenWidth, after.screenHeight))
    if kept then
      T.check(after.width == before.width and after.height == before.height,
              string.format("%s: the window stays %d x %d (is %d x %d)", what, before.width, before.height,
                            after.width, after.height))
    end
    -- The frames go on and draw the game's area (the director keeps its design size).
    local fw, fh = T.frameSize()
    local zoom, design = view:getFrameZoomFactor(), director:getWinSize()
    local w, h = math.min(fw, math.floor(design.width * zoom)), math.min(fh, math.floor(design.height * zoom))
    local probes = {{math.floor(w / 2), math.floor(h / 2)}}
    if w >= 4 and h >= 4 then probes[2], probes[3] = {1, 1}, {w - 2, h - 2} end
    for _, p in ipairs(probes) do
      T.expectColor(T.pixel(p[1], p[2]), TEAL, 10, string.format("%s: the view at (%d, %d)", what, p[1], p[2]))
    end
    before = after
  end
end)
