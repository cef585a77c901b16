-- Hand-written drawing and blend-function bindings: the two-number setBlendFunc beside the
-- generated table form, and tv.DrawNode's point-list and spline drawings.
local t = require "testing"
local refs = require "handlerrefs"
luarun.fixture("engine")

local count = refs.results
local function member(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d \n", name, given, expected)
end

local blendClasses = {"DrawNode", "LayerColor", "MotionStreak", "ParticleSystem", "ParticleBatchNode"}

t.case("setBlendFunc takes two numbers or one table", function()
  local registry = debug.getregistry()
  for _, class in ipairs(blendClasses) do
    local object = tv[class]:new()
    t.eq(count(object:setBlendFunc(770, 771)), 0, class .. ": two numbers return nothing")
    local blend = object:getBlendFunc()
    t.eq(blend.src * 1000 + blend.dst, 770771, class .. " set from numbers")
    t.same(object:setBlendFunc({src = 1, dst = 0}), object, class .. ": the table form returns self")
    t.eq(object:getBlendFunc().src, 1, class .. " set from a table")
    t.eq(count(object:setBlendFunc("a", 771)), 0, class .. ": a number that does not convert")
    t.eq(object:getBlendFunc().src, 1, class .. " unchanged")
    t.raises(member("tv." .. class .. ":setBlendFunc", 0, 1), function() return object:setBlendFunc() end)
    t.raises(member("tv." .. class .. ":setBlendFunc", 3, 1), function() return object:setBlendFunc(1, 2, 3) end)
    t.raises("invalid arguments in function 'lua_tavik_" .. class .. "_setBlendFunc'",
             function() return object:setBlendFunc(5) end)
    t.raises("invalid 'cobj' in function 'lua_tavik_" .. class .. "_setBlendFunc'",
             function() return tv[class].setBlendFunc(nil, 1, 2) end)
    t.eq(type(rawget(registry["tv." .. class], "setBlendFunc")), "function", class .. " has its own entry")
  end
end)

t.case("polygon and point drawings", function()
  local node = tv.DrawNode:create()
  local color = {r = 1, g = 0, b = 0, a = 1}
  local two = {{x = 0, y = 0}, {x = 10, y = 0}}
  t.eq(count(node:drawSolidPoly(two, 2, color)), 0, "drawings return nothing")
  t.eq(count(node:drawSolidPoly(two, 3, color)), 0, "a missing element: nothing, no error")
  t.eq(count(node:drawPoly({{x = 1}, 5}, 2, true, color)), 0, "an element that is not a table")
  node:drawPoints(two, 2, 4, color)
  node:drawPoints(two, 2, color)
  node:drawPolygon(two, 2, color, 1, color)
  t.raises("tv.DrawNode:drawPolygon has wrong number of arguments: 5, was expecting 5\n",
           function() return node:drawPolygon(two, 0, color, 1, color) end)
  t.raises("tv.DrawNode:drawPolygon has wrong number of arguments: 4, was expecting 5\n",
           function() return node:drawPolygon(two, 2, color, 1) end)
  t.raises(member("tv.DrawNode:drawSolidPoly", 3, 3), function() return node:drawSolidPoly(two, "x", color) end)
  t.raises(member("tv.DrawNode:drawPoly", 3, 4), function() return node:drawPoly(two, 2, color) end)
  t.raises(member("tv.DrawNode:drawPoints", 5, 3), function() return node:drawPoints(two, 2, 1, color, 1) end)
  t.raises(member("tv.DrawNode:drawPoints", 3, 3), function() return node:drawPoints(two, 0, color) end)
  t.eq(count(node:drawPoints(two, 4294967295, color)), 0, "a count far past the table reads what is there")
  t.eq(count(node:drawCardinalSpline({}, 0.5, 10, color)), 0, "an empty point array")
  t.eq(count(node:drawCardinalSpline({{x = 0, y = 0}, {x = 5, y = 5}, {x = 10, y = 0}}, 0.5, 8, color)), 0, "spline")
  t.eq(count(node:drawCatmullRom({{x = 0, y = 0}, {x = 5, y = 5}}, 4, color)), 0, "Catmull-Rom")
  t.eq(count(node:drawCatmullRom({1, 2}, 4, color)), 0, "points that are not tables: nothing")
  t.raises(member("tv.DrawNode:drawCardinalSpline", 3, 4), function() return node:drawCardinalSpline({}, 0.5, 10) end)
  t.raises(member("tv.DrawNode:drawCatmullRom", 2, 3), function() return node:drawCatmullRom({}, 4) end)
end)
