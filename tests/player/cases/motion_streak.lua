-- Motion streaks as the window shows them: the moving head leaves a ribbon, textured across its
-- width by the image a path names, or untextured in its colour when the image cannot be loaded;
-- a tint, a blend function and a reset change the ribbon drawn; a streak whose starting position
-- is marked as not set keeps its ribbon from ageing.
local T = require "playertest"

local RED, BLUE, GREEN, BLACK = {255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 0, 0}

local function streakAlong(streak, scene)
  scene:addChild(streak)
  streak:setPosition(100, 160)
  streak:runAction(tv.MoveTo:create(0.4, {x = 380, y = 160}))
  T.show(scene)
  T.waitUntil(function() return streak:getNumberOfRunningActions() == 0 end, "the head to arrive")
  T.frames(1)
end

T.run(function()
  -- A picture red on its left half and blue on its right: across a ribbon running right, its
  -- left half is the ribbon's upper side.
  local streak = tv.MotionStreak:create(3, 1, 40, {r = 255, g = 255, b = 255}, "res/stripe.png")
  T.check(streak:getTexture() ~= nil, "the path's image is the streak's texture")
  streakAlong(streak, tv.Scene:create())
  -- The trail fades as it ages: its colours are checked by hue.
  local upper, lower = T.pixelAt(240, 172), T.pixelAt(240, 148)
  T.check(upper[1] > 100 and upper[2] < 30 and upper[3] < 30, "the trail's upper side is red")
  T.check(lower[3] > 100 and lower[1] < 30 and lower[2] < 30, "the trail's lower side is blue")
  T.expectAt({{240, 200, BLACK}, {60, 160, BLACK}}, 8, "nothing beside the trail")

  -- An image that does not exist: logged, the ribbon untextured in the streak's colour.
  local plain = tv.MotionStreak:create(3, 1, 40, {r = 0, g = 255, b = 0}, "res/no-such-image.png")
  T.check(plain:getTexture() == nil, "no texture for a missing image")
  streakAlong(plain, tv.Scene:create())
  for _, y in ipairs({172, 148}) do
    local p = T.pixelAt(240, y)
    T.check(p[2] > 100 and p[1] < 30 and p[3] < 30, "an untextured trail in the streak's colour")
  end

  -- A stroke set on a streak draws its ribbon that wide: 80 reaches 35 points above the path,
  -- where the 40-wide ribbons above left the screen black.
  local wide = tv.MotionStreak:create(3, 1, 40, {r = 0, g = 255, b = 0}, "res/no-such-image.png")
  wide:setStroke(80)
  streakAlong(wide, tv.Scene:create())
  for _, y in ipairs({195, 125}) do
    local p = T.pixelAt(240, y)
    T.check(p[2] > 100 and p[1] < 30 and p[3] < 30, "the wider ribbon at y " .. y)
  end
  T.expectAt({{240, 206, BLACK}, {240, 114, BLACK}}, 8, "nothing past the wider ribbon")

  -- A tint colours the ribbon drawn from then on; a blend function of its own adds it to what
  -- lies under it; reset takes the ribbon away at once.
  local tinted = tv.MotionStreak:create(3, 1, 40, {r = 0, g = 255, b = 0}, "res/no-such-image.png")
  streakAlong(tinted, tv.Scene:create())
  tinted:tintWithColor({r = 255, g = 0, b = 255})
  T.frames(1)
  local p = T.pixelAt(240, 160)
  T.check(p[1] > 100 and p[3] > 100 and p[2] < 30, "the tinted ribbon is magenta: " .. table.concat(p, ","))
  tinted:reset()
  T.frames(1)
  T.expectAt({{240, 160, BLACK}, {370, 160, BLACK}}, 8, "nothing left once reset")

  local ground = tv.Scene:create()
  ground:addChild(T.rect({0, 0, 128}, 0, 0, 480, 320), -1)
  local added = tv.MotionStreak:create(3, 1, 40, {r = 0, g = 255, b = 0}, "res/no-such-image.png")
  added:setBlendFunc({src = 1, dst = 1})
  streakAlong(added, ground)
  p = T.pixelAt(240, 160)
  T.check(p[2] > 200 and p[3] > 100 and p[1] < 30, "the ribbon added to the blue ground: " .. table.concat(p, ","))
  T.expectAt({{240, 220, {0, 0, 128}}}, 8, "the ground beside it")

  -- With its starting position marked as not set, a still streak's ribbon does not age: it stays
  -- past its fade time, and fades once the mark is set again.
  local held = tv.MotionStreak:create(1, 1, 40, {r = 0, g = 255, b = 0}, "res/no-such-image.png")
  streakAlong(held, tv.Scene:create())
  held:setStartingPositionInitialized(false)
  local waited = 0
  while waited < 1.5 do
    T.frames(1)
    waited = waited + tv.Director:getInstance():getDeltaTime()
  end
  p = T.pixelAt(360, 160)
  T.check(p[2] > 100, "the ribbon is still there " .. waited .. " s on: " .. table.concat(p, ","))
  held:setStartingPositionInitialized(true)
  T.waitUntil(function()
    local q = T.pixelAt(360, 160)
    return q[1] + q[2] + q[3] < 8
  end, "the held ribbon to fade once let go", 180)

  -- Once the fade time has passed with the head still, the ribbon is gone.
  local short = tv.MotionStreak:create(0.2, 1, 40, {r = 0, g = 255, b = 0}, "res/stripe.png")
  streakAlong(short, tv.Scene:create())
  T.waitUntil(function()
    local p = T.pixelAt(240, 160)
    return p[1] + p[2] + p[3] < 8
  end, "the ribbon to fade away", 120)
end)
