-- tv.DrawPrimitives: argument checks and what each function draws into a framebuffer.
local t = require "testing"
local GL = require "gldefs"
luarun.fixture("gl")

local DP = tv.DrawPrimitives
local size = luarun.glSize

local function message(name, position, found, expected)
  return string.format("error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n",
                       name, position, found, expected)
end

local p = function(x, y) return {x = x, y = y} end
local red = {r = 1, g = 0, b = 0, a = 1}

-- Lua name, argument kinds (p point, c colour, l point list, n number, N optional number,
-- u count, b byte, f flag), the name the messages carry.
local functions = {
  {"drawPoint", "p", "drawPoint"},
  {"drawPoints", "lu", "drawPoints"},
  {"drawLine", "pp", "drawLine"},
  {"drawRect", "pp", "drawRect"},
  {"drawSolidRect", "ppc", "drawSolidRect"},
  {"drawPoly", "luf", "tvDrawPoly"},
  {"drawSolidPoly", "luc", "drawSolidPoly"},
  {"drawCircle", "pnnufNN", "drawCircle"},
  {"drawSolidCircle", "pnnuNN", "drawSolidCircle"},
  {"drawQuadBezier", "pppu", "drawQuadBezier"},
  {"drawCubicBezier", "ppppu", "drawCubicBezier"},
  {"drawCatmullRom", "lu", "drawCatmullRom"},
  {"drawCardinalSpline", "lnu", "drawCardinalSpline"},
  {"drawColor4B", "bbbb", "drawColor4B"},
  {"drawColor4F", "nnnn", "drawColor4F"},
  {"setPointSize", "n", "setPointSize"},
}

-- Per kind: a value that passes (drawing nothing visible), one that does not, the type expected.
local kinds = {
  p = {p(-10, -10), 1, "table"}, c = {{}, 1, "table"}, l = {{}, 1, "table"},
  n = {0, {}, "number"}, N = {1, {}, "number"}, u = {0, {}, "number"}, b = {0, {}, "number"},
  f = {false, 1, "boolean"},
}

local function clear()
  gl.clearColor(0, 0, 0, 0)
  gl.clear(GL.COLOR_BUFFER_BIT)
end

t.case("the table holds the 16 functions; each returns nothing", function()
  local count = 0
  for _ in pairs(DP) do count = count + 1 end
  t.eq(count, 16, "functions")
  for _, f in ipairs(functions) do
    local args = {}
    for i = 1, #f[2] do args[i] = kinds[f[2]:sub(i, i)][1] end
    t.eq(select("#", DP[f[1]](unpack(args, 1, #f[2]))), 0, f[1] .. " results")
  end
  DP.drawColor4F(1, 1, 1, 1)
end)

t.case("arguments of the wrong kind, one too many, and a call with a colon", function()
  for _, f in ipairs(functions) do
    local name, signature, messageName = f[1], f[2], f[3]
    local valid = {}
    for i = 1, #signature do valid[i] = kinds[signature:sub(i, i)][1] end
    for position = 1, #signature do
      local kind = kinds[signature:sub(position, position)]
      local args = {unpack(valid, 1, #signature)}
      args[position] = kind[2]
      t.raises(message(messageName, position, type(kind[2]), kind[3]), DP[name], unpack(args, 1, #signature))
    end
    valid[#signature + 1] = "extra"
    t.raises(message(messageName, #signature + 1, "string", "[no object]"), DP[name], unpack(valid, 1, #signature + 1))
  end
  t.raises(message("drawLine", 3, "table", "[no object]"), function() return DP:drawLine(p(0, 0), p(1, 1)) end)
end)

t.case("point lists are read up to their count", function()
  t.eq(select("#", DP.drawPoints({1, "x", false}, 0)), 0, "a count of 0 reads nothing")
  local unreadable = setmetatable({}, {__index = function() error("the colour was read") end})
  t.eq(select("#", DP.drawSolidPoly({}, 0, unreadable)), 0, "nor the colour")
  t.raises(message("tvDrawPoly", -1, "nil", "table"), DP.drawPoly, {p(0, 0), p(10, 0)}, 3, true)
  t.raises(message("drawPoints", -1, "number", "table"), DP.drawPoints, {p(0, 0), 5}, 2)
  DP.drawPoints({p(-5, -5), 5}, 1)  -- elements after the count are not looked at
  t.eq(select("#", DP.drawCatmullRom({p(0, 0), 5, p(1, 1)}, 16)), 0, "a spline with a bad point")
  t.raises(message("drawCircle", 7, "string", "number"), DP.drawCircle, p(0, 0), 10, 0, 32, false, 1, "x")
end)

t.case("shapes land where their coordinates say", function()
  local framebuffer, texture = GL.offscreenTarget(size)
  gl.disable(GL.BLEND)

  clear()
  DP.drawSolidRect(p(10, 10), p(20, 30), {r = 0, g = 1, b = 0, a = 1})
  t.eq(GL.rgba(15, 20), "0,255,0,255", "inside the solid rectangle")
  t.eq(GL.rgba(5, 20) .. " " .. GL.rgba(25, 20) .. " " .. GL.rgba(15, 35), "0,0,0,0 0,0,0,0 0,0,0,0", "outside")

  clear()
  DP.drawSolidRect(p(10, 0), {x = 20}, {r = 1, g = 1, b = 1})
  t.eq(GL.rgba(15, 0), "0,0,0,0", "a point without y is on the axis, so the rectangle is empty")
  DP.drawSolidRect({x = 10}, p(20, 5), {r = 1, g = 1, b = 1})
  t.eq(GL.rgba(15, 2), "255,255,255,0", "a colour without alpha has alpha 0")

  clear()
  DP.drawColor4B(300, 0, 0, 255)
  DP.drawLine(p(0, 40.5), p(size, 40.5))
  t.eq(GL.rgba(30, 40), "44,0,0,255", "the line in red 300 (low byte 44)")
  t.eq(GL.rgba(30, 42), "0,0,0,0", "next to the line")

  clear()
  DP.drawColor4F(0, 0, 1, 1)
  DP.drawRect(p(10.5, 10.5), p(20.5, 20.5))
  t.eq(GL.rgba(15, 10), "0,0,255,255", "the rectangle's bottom edge")
  t.eq(GL.rgba(15, 15), "0,0,0,0", "its inside stays empty")

  clear()
  DP.setPointSize(5)
  DP.drawPoint(p(50.5, 50.5))
  t.eq(GL.rgba(52, 52), "0,0,255,255", "a point five pixels wide")
  DP.setPointSize(1)
  DP.drawPoints({p(3.5, 3.5), p(7.5, 3.5)}, 2)
  t.eq(GL.rgba(3, 3) .. " " .. GL.rgba(7, 3) .. " " .. GL.rgba(5, 3), "0,0,255,255 0,0,255,255 0,0,0,0", "points")

  clear()
  DP.drawSolidPoly({p(0, 0), p(30, 0), p(0, 30)}, 3, red)
  t.eq(GL.rgba(5, 5) .. " " .. GL.rgba(25, 25), "255,0,0,255 0,0,0,0", "a solid triangle")
  DP.drawPoly({p(40.5, 40.5), p(60.5, 40.5), p(60.5, 60.5)}, 3, false)
  t.eq(GL.rgba(50, 40), "0,0,255,255", "an open polygon's first side")
  t.eq(GL.rgba(50, 50), "0,0,0,0", "not closed")

  clear()
  DP.drawSolidCircle(p(32, 32), 10, 0, 32)
  t.eq(GL.rgba(32, 32) .. " " .. GL.rgba(32, 44), "0,0,255,255 0,0,0,0", "solid circle of radius 10")
  clear()
  DP.drawSolidCircle(p(32, 32), 10, 0, 32, 2, 1)
  t.eq(GL.rgba(50, 32) .. " " .. GL.rgba(32, 40), "0,0,255,255 0,0,255,255", "scaled twice as wide")
  clear()
  DP.drawCircle(p(32.5, 32.5), 20, 0, 64, true)
  t.eq(GL.rgba(42, 32), "0,0,255,255", "the line to the centre")
  t.eq(GL.rgba(32, 42), "0,0,0,0", "the circle's inside")

  clear()
  DP.drawQuadBezier(p(0, 20.5), p(32, 20.5), p(size, 20.5), 8)
  DP.drawCubicBezier(p(0, 30.5), p(20, 30.5), p(40, 30.5), p(size, 30.5), 8)
  DP.drawCardinalSpline({p(0, 40.5), p(32, 40.5), p(size, 40.5)}, 0.5, 16)
  DP.drawCatmullRom({p(0, 50.5), p(32, 50.5), p(size, 50.5)}, 16)
  t.eq(GL.rgba(20, 20) .. " " .. GL.rgba(20, 30) .. " " .. GL.rgba(20, 40) .. " " .. GL.rgba(20, 50),
       "0,0,255,255 0,0,255,255 0,0,255,255 0,0,255,255", "curves through collinear points are lines")
  t.eq(GL.rgba(20, 25), "0,0,0,0", "between them")

  DP.drawColor4F(1, 1, 1, 1)
  gl._bindFramebuffer(GL.FRAMEBUFFER, 0)
  gl._deleteFramebuffer(framebuffer)
  gl._deleteTexture(texture)
  gl.viewport(0, 0, size, size)
  t.eq(gl.getError(), GL.NO_ERROR, "no GL error on the way")
end)

t.case("segment counts no circle or curve needs are cut to the most they take, -1 (2^32 - 1) among them", function()
  local framebuffer, texture = GL.offscreenTarget(size)
  gl.disable(GL.BLEND)
  DP.drawColor4F(1, 0, 0, 1)
  -- Counts are unsigned 32-bit: -1 and -2^31 are 2^32 - 1 and 2^31. The solid circle and the
  -- curve are drawn at each.
  for _, count in ipairs({1e9, 2 ^ 31 - 1, 2 ^ 31, 2 ^ 32 - 1, -1, -2 ^ 31}) do
    clear()
    DP.drawSolidCircle(p(32, 32), 10, 0, count)
    DP.drawQuadBezier(p(0, 50.5), p(32, 50.5), p(size, 50.5), count)
    t.eq(GL.rgba(32, 32) .. " " .. GL.rgba(20, 50), "255,0,0,255 255,0,0,255", string.format("%.0f segments", count))
  end
  DP.drawColor4F(1, 1, 1, 1)
  gl._bindFramebuffer(GL.FRAMEBUFFER, 0)
  gl._deleteFramebuffer(framebuffer)
  gl._deleteTexture(texture)
  gl.viewport(0, 0, size, size)
end)
