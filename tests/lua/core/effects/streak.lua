-- tv.MotionStreak: the texture and path forms, and the streak's own fields.
local t = require "testing"
luarun.fixture("engine")

local red = {r = 255, g = 0, b = 0}

t.case("create and initWithFade try the texture form first", function()
  local streak = tv.MotionStreak:create(0.5, 1, 16, red, nil)
  t.eq(tolua.type(streak), "tv.MotionStreak", "texture form with no texture")
  t.eq(streak:getTexture(), nil, "no texture")
  t.eq(streak:getStroke(), 16, "stroke")
  t.eq(tolua.type(tv.MotionStreak:create(0.5, 1, 16, red, "streak.png")), "tv.MotionStreak", "path form")
  t.eq(tolua.type(tv.MotionStreak:create(0.5, 1, 16, red, 7)), "tv.MotionStreak", "a number is a path")
  t.raises("tv.MotionStreak:create has wrong number of arguments: 4, was expecting 5",
           function() return tv.MotionStreak:create(0.5, 1, 16, red) end)
  t.raises("tv.MotionStreak:create has wrong number of arguments: 5, was expecting 5",
           function() return tv.MotionStreak:create(0.5, 1, 16, "red", "streak.png") end)
  local plain = tv.MotionStreak:new()
  t.eq(plain:initWithFade(1, 2, 3, red, "streak.png"), true, "initWithFade")
  t.raises("tv.MotionStreak:initWithFade has wrong number of arguments: 5, was expecting 5 \n",
           function() return plain:initWithFade(1, 2, 3, red, true) end)
end)

t.case("fields, blend function and tint read back as set (the binding's conversions only: the ribbon they " ..
       "draw is not read here)", function()
  local streak = tv.MotionStreak:create(1, 1, 4, red, nil)
  streak:setFastMode(false):setStroke(9):setStartingPositionInitialized(true)
  t.eq(streak:isFastMode(), false, "fast mode")
  t.eq(streak:getStroke(), 9, "stroke")
  t.eq(streak:isStartingPositionInitialized(), true, "starting position")
  streak:setBlendFunc({src = 770, dst = 1})
  local blend = streak:getBlendFunc()
  t.eq(blend.src .. "," .. blend.dst, "770,1", "both factors")
  t.raises("tv.MotionStreak:setBlendFunc has wrong number of arguments: 0, was expecting 1 \n",
           function() return streak:setBlendFunc() end)
  streak:tintWithColor({r = 1, g = 2, b = 3})
  t.eq(streak:getColor().b, 3, "tinted")
  streak:setPosition(30, 40)
  t.eq(streak:getPositionX(), 30, "the head moves")
  t.same(streak:reset(), streak, "reset returns self")
end)
