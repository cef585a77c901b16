-- Clipping as the window shows it: a stencil node's shape (its whole quad, or its texels above an
-- alpha threshold), inverted, nested clips, and clipping rectangles.
local T = require "playertest"

local RED, GREEN, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 0}

local rect = T.rect

-- A clipping node whose stencil is the 64 x 64 circle picture centred at (100, 100), showing a
-- red square over the whole picture and more.
local function circleClip(threshold, inverted)
  local stencil = tv.Sprite:create("res/circle.png")
  stencil:setPosition(100, 100)
  local clip = tv.ClippingNode:create(stencil)
  if threshold then clip:setAlphaThreshold(threshold) end
  if inverted then clip:setInverted(true) end
  clip:addChild(rect(RED, 40, 40, 120, 120))
  return clip
end

T.run(function()
  -- centre of the circle, a corner of the picture outside the circle, outside the picture but
  -- inside the red square
  local CENTRE, CORNER, OUTSIDE = {100, 100}, {72, 72}, {150, 150}
  local scenes = {
    {"an alpha threshold clips to the stencil's opaque texels", function(scene)
      scene:addChild(circleClip(0.5))
    end, {{CENTRE, RED}, {CORNER, BLACK}, {OUTSIDE, BLACK}}},

    {"inverted, the children show outside the stencil only", function(scene)
      scene:addChild(circleClip(0.5, true))
    end, {{CENTRE, BLACK}, {CORNER, RED}, {OUTSIDE, RED}}},

    {"without a threshold the stencil's whole quad clips", function(scene)
      scene:addChild(circleClip())
    end, {{CENTRE, RED}, {CORNER, RED}, {OUTSIDE, BLACK}}},

    {"a clip inside a clip keeps what both stencils cover", function(scene)
      local outer = tv.ClippingNode:create(rect(RED, 0, 0, 100, 200))
      local inner = tv.ClippingNode:create(rect(RED, 50, 0, 100, 200))
      inner:addChild(rect(GREEN, 0, 0, 300, 200))
      outer:addChild(inner)
      scene:addChild(outer)
      scene:addChild(rect(RED, 200, 0, 20, 20))  -- drawn after both clips: not clipped
    end, {{{25, 50}, BLACK}, {{75, 50}, GREEN}, {{125, 50}, BLACK}, {{210, 10}, RED}}},

    {"a clipping rectangle keeps its region of the children", function(scene)
      local clip = tv.ClippingRectangleNode:create({x = 20, y = 20, width = 60, height = 40})
      clip:setPosition(100, 0)
      clip:addChild(rect(GREEN, -100, 0, 400, 200))
      scene:addChild(clip)
    end, {{{130, 40}, GREEN}, {{110, 10}, BLACK}, {{190, 40}, BLACK}, {{130, 70}, BLACK}}},

    {"nested clipping rectangles keep where both regions meet", function(scene)
      local outer = tv.ClippingRectangleNode:create({x = 0, y = 0, width = 100, height = 100})
      local inner = tv.ClippingRectangleNode:create({x = 50, y = 50, width = 100, height = 100})
      inner:addChild(rect(GREEN, 0, 0, 200, 200))
      outer:addChild(inner)
      scene:addChild(outer)
    end, {{{75, 75}, GREEN}, {{25, 25}, BLACK}, {{125, 75}, BLACK}, {{75, 125}, BLACK}}},

    {"switched off, a clipping rectangle clips nothing", function(scene)
      local clip = tv.ClippingRectangleNode:create({x = 0, y = 0, width = 10, height = 10})
      clip:setClippingEnabled(false)
      clip:addChild(rect(GREEN, 0, 0, 100, 100))
      scene:addChild(clip)
    end, {{{50, 50}, GREEN}}},
  }
  for _, case in ipairs(scenes) do
    local scene = tv.Scene:create()
    case[2](scene)
    T.show(scene)
    local probes = {}
    for i, probe in ipairs(case[3]) do probes[i] = {probe[1][1], probe[1][2], probe[2]} end
    T.expectAt(probes, 8, case[1])
  end
end)
