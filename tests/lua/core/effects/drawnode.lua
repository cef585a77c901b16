-- tv.DrawNode: the overloaded drawing functions pick their form by count and conversion.
local t = require "testing"
luarun.fixture("engine")

local function memberError(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d \n", name, given, expected)
end

local a, b, c, d = {x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10}, {x = 0, y = 10}
local red = {r = 1, g = 0, b = 0, a = 1}

t.case("overloads try their forms in order", function()
  local node = tv.DrawNode:create()
  t.same(node:drawRect(a, b, c, d, red), node, "four corners")
  t.same(node:drawRect(a, c, red), node, "origin and destination")
  t.raises(memberError("tv.DrawNode:drawRect", 4, 3), function() return node:drawRect(a, b, c, red) end)
  t.raises(memberError("tv.DrawNode:drawRect", 3, 3), function() return node:drawRect(a, b, 5) end)
  t.same(node:drawCircle(a, 10, 0, 32, false, red), node, "six arguments")
  t.same(node:drawCircle(a, 10, 0, 32, false, 1, 2, red), node, "eight arguments")
  t.raises(memberError("tv.DrawNode:drawCircle", 8, 8),
           function() return node:drawCircle(a, 10, 0, 32, false, 1, 2, "red") end)
  t.raises(memberError("tv.DrawNode:drawCircle", 6, 8),
           function() return node:drawCircle(a, 10, 0, 32, 1, red) end)
  t.same(node:drawSolidCircle(a, 10, 0, 16, red), node, "five arguments")
  t.raises(memberError("tv.DrawNode:drawSolidCircle", 2, 7), function() return node:drawSolidCircle(a, 10) end)
end)

t.case("single forms", function()
  local node = tv.DrawNode:create()
  node:drawLine(a, b, red):drawDot(a, 2, red):drawSegment(a, b, 1, red):drawTriangle(a, b, c, red)
      :drawSolidRect(a, c, red):drawPoint(a, 3, red):drawQuadBezier(a, b, c, 8, red)
      :drawCubicBezier(a, b, c, d, 8, red):clear()
  t.raises("invalid arguments in function 'lua_tavik_DrawNode_drawSegment'",
           function() return node:drawSegment(a, b, "wide", red) end)
  t.raises(memberError("tv.DrawNode:drawLine", 2, 3), function() return node:drawLine(a, b) end)
  node:setBlendFunc({src = 1, dst = 0})
  local blend = node:getBlendFunc()
  t.eq(blend.src .. "," .. blend.dst, "1,0", "blend function")
  local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
  t.same(node:onDraw(identity, 0), node, "onDraw takes a transform and flags")
  t.raises("invalid arguments in function 'lua_tavik_DrawNode_onDrawGLLine'",
           function() return node:onDrawGLLine({1, 2, 3}, 0) end)
end)
