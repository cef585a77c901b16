-- Progress timers as the window shows them: the radial sweep from twelve o'clock and the bar,
-- each way round, from its midpoint and along the axes its change rate names.
local T = require "playertest"

local INK, NONE = {255, 255, 255}, {0, 0, 0}

-- A timer over a white 100 x 100 square centred at (240, 160).
local function timer(settings)
  local t = tv.ProgressTimer:create(tv.Sprite:create("res/square.png"))
  t:setPosition(240, 160)
  t:setType(settings.type)
  if settings.midpoint then t:setMidpoint(settings.midpoint) end
  if settings.rate then t:setBarChangeRate(settings.rate) end
  if settings.reverse then t:setReverseDirection(true) end
  t:setPercentage(settings.percentage)
  return t
end

local RADIAL, BAR = 0, 1
-- Probes in the four quadrants of the square and beyond it.
local TL, TR, BL, BR = {215, 185}, {265, 185}, {215, 135}, {265, 135}

T.run(function()
  -- The sprites' colour is premultiplied by their opacity exactly when their pixels are.
  T.eq(tv.Sprite:create():isOpacityModifyRGB(), true, "a sprite without a texture modifies its colour")
  local straight = tv.Sprite:create("res/square.png")
  T.eq(straight:isOpacityModifyRGB(), false, "a picture of straight alpha does not")
  straight:setOpacityModifyRGB(true)
  T.eq(straight:isOpacityModifyRGB(), true, "until told to")

  local cases = {
    {"a radial timer at 25% inks the top right quadrant", {type = RADIAL, percentage = 25},
     {{TR, INK}, {TL, NONE}, {BL, NONE}, {BR, NONE}}},
    {"reversed, the top left one", {type = RADIAL, percentage = 25, reverse = true},
     {{TL, INK}, {TR, NONE}, {BL, NONE}, {BR, NONE}}},
    {"at 60% it has swept past six o'clock", {type = RADIAL, percentage = 60},
     {{TR, INK}, {BR, INK}, {{225, 125}, INK}, {TL, NONE}}},
    {"at 100% the whole square", {type = RADIAL, percentage = 100},
     {{{192, 112}, INK}, {{288, 208}, INK}, {{300, 160}, NONE}}},
    {"a bar from the left edge at 50% inks the left half",
     {type = BAR, percentage = 50, midpoint = {x = 0, y = 0.5}, rate = {x = 1, y = 0}},
     {{{200, 160}, INK}, {{200, 205}, INK}, {{280, 160}, NONE}}},
    {"reversed, the right half",
     {type = BAR, percentage = 50, midpoint = {x = 0, y = 0.5}, rate = {x = 1, y = 0}, reverse = true},
     {{{280, 160}, INK}, {{200, 160}, NONE}}},
    {"a vertical bar from the bottom at 30%",
     {type = BAR, percentage = 30, midpoint = {x = 0.5, y = 0}, rate = {x = 0, y = 1}},
     {{{240, 115}, INK}, {{200, 135}, INK}, {{240, 145}, NONE}}},
    {"a bar growing both ways from the middle at 50% inks the middle box",
     {type = BAR, percentage = 50, midpoint = {x = 0.5, y = 0.5}, rate = {x = 1, y = 1}},
     {{{240, 160}, INK}, {{260, 180}, INK}, {{200, 160}, NONE}, {{240, 200}, NONE}}},
    {"at 0% nothing", {type = RADIAL, percentage = 0}, {{TR, NONE}, {BL, NONE}}},
  }
  for _, case in ipairs(cases) do
    local scene = tv.Scene:create()
    scene:addChild(timer(case[2]))
    T.show(scene)
    local probes = {}
    for i, probe in ipairs(case[3]) do probes[i] = {probe[1][1], probe[1][2], probe[2]} end
    T.expectAt(probes, 8, case[1])
  end
end)
