-- The draw primitives a GL node's draw handler calls (tv.DrawPrimitives) show in the node's own
-- space, as the handler loads the node's transform, in each context a node is met in: points of a
-- set size, lines, outlined and filled rectangles, polygons and circles, and the four curves, each
-- in the colour set for it. Lines and curves are probed in a small window of pixels around a point
-- of theirs, filled shapes at a point inside, and the insides of outlines stay empty.
local T = require "playertest"

local DP = tv.DrawPrimitives

local RED, GREEN, BLUE, WHITE = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}
local YELLOW, MAGENTA, CYAN, ORANGE = {255, 255, 0}, {255, 0, 255}, {0, 255, 255}, {255, 128, 0}
local PINK, GREY, LIME = {255, 128, 192}, {128, 128, 128}, {128, 255, 0}
local BLACK = {0, 0, 0}

local function p(x, y) return {x = x, y = y} end
local function colour4b(c) DP.drawColor4B(c[1], c[2], c[3], 255) end
local function colour4f(c) DP.drawColor4F(c[1] / 255, c[2] / 255, c[3] / 255, 1) end

-- Draws the primitives in a node's space of 100 x 60.
local function drawAll()
  DP.setPointSize(6)
  colour4b(RED)
  DP.drawLine(p(2, 5), p(25, 5))
  colour4f(GREEN)
  DP.drawPoint(p(35, 5))
  colour4b(BLUE)
  DP.drawPoints({p(46, 5), p(64, 5)}, 2)
  DP.setPointSize(1)
  colour4f(WHITE)
  DP.drawQuadBezier(p(70, 2), p(84, 16), p(98, 2), 16)

  colour4b(YELLOW)
  DP.drawRect(p(2, 20), p(25, 34))
  DP.drawSolidPoly({p(35, 20), p(55, 20), p(35, 34)}, 3, {r = 1, g = 0, b = 1, a = 1})
  colour4b(CYAN)
  DP.drawPoly({p(65, 20), p(95, 20), p(95, 34)}, 3, true)

  colour4b(ORANGE)
  DP.drawCircle(p(12, 46), 8, 0, 32, true)
  DP.drawSolidCircle(p(38, 46), 7, 0, 32)  -- in the colour set last: orange too
  colour4b(PINK)
  DP.drawCubicBezier(p(52, 40), p(56, 54), p(70, 54), p(74, 40), 16)
  colour4b(GREY)
  DP.drawCatmullRom({p(78, 40), p(86, 52), p(94, 40)}, 16)
  colour4b(LIME)
  DP.drawCardinalSpline({p(30, 58), p(60, 58), p(98, 58)}, 0.5, 16)
  DP.drawColor4B(255, 255, 255, 255)
end

-- What each shows at a point of the node's space: {x, y, colour, what, exact, {dx, dy}}; an
-- exact probe reads the one pixel (dx, dy pixels off the point's), the others any pixel within
-- two of it.
local probes = {
  {13, 5, RED, "a line"},
  {35, 5, GREEN, "a point", true},
  {35, 5, GREEN, "a point six pixels wide, two pixels off its middle", true, {2, -2}},
  {46, 5, BLUE, "the first of two points", true},
  {64, 5, BLUE, "the second", true},
  {55, 5, BLACK, "between the points (three pixels apart at half the size)", true},
  {84, 9, WHITE, "the middle of a quadratic curve"},
  {2, 27, YELLOW, "a rectangle's left side"},
  {25, 27, YELLOW, "its right side"},
  {13, 27, BLACK, "its inside", true},
  {40, 24, MAGENTA, "a filled triangle", true},
  {52, 31, BLACK, "beside its long side", true},
  {80, 27, CYAN, "a closed polygon's closing side"},
  {88, 23, BLACK, "the polygon's inside", true},
  {20, 46, ORANGE, "a circle's edge"},
  {16, 46, ORANGE, "the line to the circle's centre"},
  {12, 53, ORANGE, "the circle's top"},
  {11, 42, BLACK, "the circle's inside below the line", true},
  {38, 46, ORANGE, "a filled circle", true},
  {63, 50.5, PINK, "the middle of a cubic curve"},
  {86, 52, GREY, "a Catmull-Rom curve through its middle point"},
  {80, 58, LIME, "a cardinal spline through collinear points"},
}

-- How many pixels of the (2 * r + 1)-square around the frame-buffer pixel (px, py) are within 40
-- of colour.
local function around(px, py, r, colour)
  local x0, y0 = math.floor(px + 0.5) - r, math.floor(py + 0.5) - r
  local bytes = T.region(x0, y0, 2 * r + 1, 2 * r + 1)
  local n = 0
  for i = 1, #bytes, 4 do
    if math.abs(bytes[i] - colour[1]) <= 40 and math.abs(bytes[i + 1] - colour[2]) <= 40 and
       math.abs(bytes[i + 2] - colour[3]) <= 40 then
      n = n + 1
    end
  end
  return n
end

local function make()
  local node = tv.GLNode:create()
  node:registerScriptDrawHandler(function(transform)
    kmGLPushMatrix()
    kmGLLoadMatrix(transform)
    drawAll()
    kmGLPopMatrix()
  end)
  return node
end

T.run(function()
  T.eachContext(make, function(name, placed)
    for index, entry in ipairs(placed) do
      local where = name .. (#placed > 1 and (", node " .. index) or "")
      for _, probe in ipairs(probes) do
        local world = entry.subject:convertToWorldSpace({x = probe[1], y = probe[2]})
        local at = entry.camera:projectGL({x = world.x, y = world.y, z = 0})
        local px, py = T.pointToPixel(at.x, at.y)
        if probe[5] then
          local off = probe[6] or {0, 0}
          T.expectColor(T.pixel(px + off[1], py + off[2]), probe[3], 40, where .. ": " .. probe[4])
        else
          T.check(around(px, py, 2, probe[3]) > 0,
                  string.format("%s: %s near (%d, %d)", where, probe[4], math.floor(px), math.floor(py)))
        end
      end
    end
  end)
end)
