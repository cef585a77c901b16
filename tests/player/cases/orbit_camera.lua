-- Orbit cameras turn the node they run on as its angles say, in its place: a quarter turn of the
-- eye from the z axis towards x narrows the picture to its edge, frame by frame, about its
-- middle, and leaves it there; towards y it flattens it instead; half a turn shows it from
-- behind, mirrored. The node stays in view all along, wherever it stands.
-- res/quad.png: red top left, green top right, blue bottom left, white bottom right (32 x 32),
-- shown twice as large.
local T = require "playertest"

local RED, GREEN, BLUE, WHITE = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}

-- How many pixels wide and high the picture's ink is across the lines through (x, y).
local function extent(x, y)
  local function count(bytes)
    local n = 0
    for i = 1, #bytes, 4 do
      if bytes[i] > 40 or bytes[i + 1] > 40 or bytes[i + 2] > 40 then n = n + 1 end
    end
    return n
  end
  local px, py = T.pointToPixel(x, y)
  return count(T.region(px - 60, py, 121, 1)), count(T.region(px, py - 60, 1, 121))
end

local function picture(scene, x, y)
  local sprite = tv.Sprite:create("res/quad.png")
  sprite:setScale(2)
  sprite:setPosition(x, y)
  scene:addChild(sprite)
  return sprite
end

T.run(function()
  local scene = tv.Scene:create()
  local sprite = picture(scene, 240, 160)
  T.show(scene)
  local width, height = extent(240, 160)
  T.check(math.abs(width - 64) <= 2 and math.abs(height - 64) <= 2, "the picture at rest: " .. width .. " x " .. height)
  sprite:removeFromParent()

  -- A turn of the eye about the picture, over frames: {what, azimuth, the side that narrows}.
  for _, case in ipairs({{"towards x", 0, "across"}, {"towards y", 90, "up"}}) do
    local what = "a quarter turn " .. case[1]
    sprite = picture(scene, 240, 160)
    -- Its way is read frame by frame: a second of the director's time spans some 60 frames.
    T.slowTime(60, function() extent(240, 160) end)
    local orbit = tv.OrbitCamera:create(1.5, 1, 0, 0, 90, case[2], 0)
    sprite:runAction(orbit)
    T.frames(1)
    local last, between = 64, false
    T.waitUntil(function()
      local a, u = extent(240, 160)
      local narrow, kept = a, u
      if case[3] == "up" then narrow, kept = u, a end
      T.check(narrow <= last + 2, string.format("%s: it narrows, from %d to %d pixels", what, last, narrow))
      T.check(narrow < 8 or kept >= 60, string.format("%s: the other side stays (%d pixels)", what, kept))
      T.check(narrow > 0 or last < 12, what .. ": the picture stays in view while it turns")
      between = between or (narrow > 20 and narrow < 56)
      last = narrow
      return sprite:getNumberOfRunningActions() == 0
    end, what .. ": its end", 600)
    tv.Director:getInstance():getScheduler():setTimeScale(1)
    T.check(between, what .. ": seen on its way")
    T.frames(2)
    local a, u = extent(240, 160)
    T.check((case[3] == "up" and u or a) <= 4, string.format("%s: edge-on once done (%d x %d pixels)", what, a, u))
    sprite:removeFromParent()
  end

  -- Half a turn shows the picture from behind, mirrored across; no turn at all leaves it as it
  -- is, off the middle of the view too.
  sprite = picture(scene, 240, 160)
  sprite:runAction(tv.OrbitCamera:create(0.2, 1, 0, 0, 180, 0, 0))
  T.frames(2)
  T.waitUntil(function() return sprite:getNumberOfRunningActions() == 0 end, "half a turn's end")
  T.frames(2)
  T.expectAt({{224, 176, GREEN, "top left"}, {256, 176, RED, "top right"}, {224, 144, WHITE, "bottom left"},
              {256, 144, BLUE, "bottom right"}}, 8, "half a turn")

  local aside = picture(scene, 400, 250)
  T.frames(2)
  aside:runAction(tv.OrbitCamera:create(0.2, 1, 0, 0, 0, 0, 0))
  T.waitUntil(function()
    T.expectAt({{384, 266, RED}, {416, 266, GREEN}, {384, 234, BLUE}, {416, 234, WHITE}}, 8, "no turn, off the middle")
    return aside:getNumberOfRunningActions() == 0
  end, "no turn's end", 600)
  T.frames(2)
  T.expectAt({{384, 266, RED}, {416, 266, GREEN}, {384, 234, BLUE}, {416, 234, WHITE}}, 8, "no turn, once done")
end)
