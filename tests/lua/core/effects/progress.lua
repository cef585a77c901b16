-- tv.ProgressTimer: the reverse flag's own count error, null sprites and the clamped state.
local t = require "testing"
luarun.fixture("engine")

local function reverseError(given)
  return string.format("tv.ProgressTimer:setReverseProgress has wrong number of arguments: %d, was expecting 1 \n", given)
end

t.case("setReverseDirection accepts a boolean or nil only", function()
  local timer = tv.ProgressTimer:create(nil)
  timer:setReverseDirection(true)
  t.eq(timer:isReverseDirection(), true, "true")
  timer:setReverseDirection(nil)
  t.eq(timer:isReverseDirection(), false, "nil is false")
  t.raises(reverseError(1), function() return timer:setReverseDirection(1) end)
  t.raises(reverseError(0), function() return timer:setReverseDirection() end)
  t.raises(reverseError(2), function() return timer:setReverseDirection(true, true) end)
end)

t.case("sprite, type and percentage", function()
  local timer = tv.ProgressTimer:create(nil)
  t.eq(tolua.type(timer), "tv.ProgressTimer", "a timer without a sprite")
  t.eq(timer:getSprite(), nil, "null sprite")
  t.raises("invalid arguments in function 'lua_tavik_ProgressTimer_create'",
           function() return tv.ProgressTimer:create("x") end)
  t.eq(timer:getType(), 0, "radial")
  timer:setType(1)
  t.eq(timer:getType(), 1, "bar")
  t.raises("invalid arguments in function 'lua_tavik_ProgressTimer_setType'", function() return timer:setType("bar") end)
  for _, c in ipairs({{42, 42}, {150, 100}, {-3, 0}}) do
    timer:setPercentage(c[1])
    t.eq(timer:getPercentage(), c[2], "setPercentage(" .. c[1] .. ")")
  end
  timer:setMidpoint({x = 2, y = 0.25}):setBarChangeRate({x = 1, y = 0})
  local midpoint = timer:getMidpoint()
  t.eq(midpoint.x .. "," .. midpoint.y, "1,0.25", "midpoint clamped")
  t.falsy(rawequal(midpoint, timer:getMidpoint()), "a new table each call")
  t.eq(timer:getBarChangeRate().y, 0, "bar change rate")
  t.eq(tv.ProgressTimer:new():getPercentage(), 0, "new makes a timer without init")
  t.eq(timer:initWithSprite(nil), true, "init with a null sprite")
end)
