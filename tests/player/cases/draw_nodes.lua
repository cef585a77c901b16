-- Draw nodes: each kind of primitive a script stores shows in the window, in the node's space,
-- with the node's opacity, and clear() takes them all away.
local T = require "playertest"

local RED, GREEN, BLUE, WHITE, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}
local function c4f(colour, a)
  return {r = colour[1] / 255, g = colour[2] / 255, b = colour[3] / 255, a = a or 1}
end
local function p(x, y) return {x = x, y = y} end

T.run(function()
  local cases = {
    {"a filled rectangle", function(node)
      node:drawSolidRect(p(10, 10), p(60, 40), c4f(RED))
    end, {{12, 12, RED}, {58, 38, RED}, {62, 25, BLACK}, {35, 42, BLACK}}},

    {"a dot and a filled circle", function(node)
      node:drawDot(p(40, 40), 20, c4f(GREEN))
      node:drawSolidCircle(p(120, 40), 20, 0, 32, c4f(BLUE))
    end, {{40, 40, GREEN}, {40, 57, GREEN}, {56, 56, BLACK}, {120, 40, BLUE}, {103, 40, BLUE}, {120, 62, BLACK}}},

    {"a triangle and a polygon with its border", function(node)
      node:drawTriangle(p(0, 0), p(80, 0), p(0, 80), c4f(WHITE))
      node:drawPolygon({p(100, 10), p(180, 10), p(180, 90), p(100, 90)}, 4, c4f(BLUE), 4, c4f(RED))
    end, {{10, 10, WHITE}, {60, 60, BLACK}, {140, 50, BLUE}, {100, 50, RED}, {183, 50, RED}, {140, 92, RED},
          {190, 50, BLACK}}},

    {"lines, outlines and segments", function(node)
      node:drawLine(p(10, 20), p(190, 20), c4f(RED))
      node:drawRect(p(20, 40), p(80, 90), c4f(GREEN))
      node:drawSegment(p(120, 60), p(180, 60), 6, c4f(BLUE))
    end, {{100, 20, RED}, {100, 26, BLACK}, {20, 65, GREEN}, {50, 90, GREEN}, {50, 65, BLACK},
          {150, 64, BLUE}, {115, 60, BLUE}, {150, 70, BLACK}}},

    {"points, polylines and curves", function(node)
      node:drawPoint(p(20, 20), 8, c4f(WHITE))
      node:drawPoly({p(40, 10), p(100, 10), p(100, 70)}, 3, false, c4f(RED))
      node:drawQuadBezier(p(120, 10), p(150, 80), p(180, 10), 16, c4f(GREEN))
      node:drawCircle(p(60, 120), 20, 0, 32, false, c4f(BLUE))
    end, {{20, 20, WHITE}, {26, 20, BLACK}, {70, 10, RED}, {100, 40, RED}, {70, 40, BLACK},
          {150, 45, GREEN}, {150, 30, BLACK}, {80, 120, BLUE}, {60, 120, BLACK}}},

    {"moved and scaled with the node, faded with its opacity", function(node)
      node:drawSolidRect(p(0, 0), p(20, 10), c4f(WHITE))
      node:setPosition(100, 50)
      node:setScale(2)
      node:setOpacity(128)
    end, {{102, 52, {128, 128, 128}}, {138, 68, {128, 128, 128}}, {98, 60, BLACK}, {142, 60, BLACK}}},

    {"segment counts read as unsigned (-1 is 2^32 - 1) draw with the most segments", function(node)
      node:drawCircle(p(60, 60), 30, 0, -1, true, c4f(RED))
      node:drawCircle(p(160, 60), 30, 0, -32, false, 1, 1, c4f(RED))
      node:drawSolidCircle(p(60, 160), 30, 0, 2 ^ 31, c4f(RED))
      node:drawCircle(p(160, 160), 30, 0, 32, false, c4f(GREEN))
      node:drawCatmullRom({p(220, 20), p(260, 60), p(300, 20)}, -1, c4f(BLUE))
      node:drawCardinalSpline({p(220, 120), p(260, 160), p(300, 120)}, 0.5, 2 ^ 32 - 1, c4f(WHITE))
    end, {{90, 60, RED}, {75, 60, RED}, {60, 75, BLACK}, {190, 60, RED}, {160, 60, BLACK}, {60, 160, RED},
          {190, 160, GREEN}, {260, 60, BLUE}, {260, 40, BLACK}, {260, 160, WHITE}, {260, 140, BLACK}}},

    {"a colour's alpha blends it over what lies below", function(node)
      node:drawSolidRect(p(0, 0), p(100, 100), c4f(WHITE))
      node:drawSolidRect(p(50, 0), p(150, 100), c4f(BLUE, 0.5))
    end, {{25, 50, WHITE}, {75, 50, {128, 128, 255}}, {125, 50, {0, 0, 128}}}},
  }
  for _, case in ipairs(cases) do
    local scene = tv.Scene:create()
    local node = tv.DrawNode:create()
    scene:addChild(node)
    case[2](node)
    T.show(scene)
    T.expectAt(case[3], 12, case[1])
  end

  -- clear() forgets every primitive; new ones draw from the next frame on.
  local scene = tv.Scene:create()
  local node = tv.DrawNode:create()
  node:drawSolidRect(p(0, 0), p(50, 50), c4f(RED))
  scene:addChild(node)
  T.show(scene)
  T.expectAt({{25, 25, RED}}, 8, "before clear")
  node:clear()
  node:drawDot(p(100, 25), 10, c4f(GREEN))
  T.frames(1)
  T.expectAt({{25, 25, BLACK}, {100, 25, GREEN}}, 8, "after clear")
end)
