-- Every kind of clip nested in every other, as the window shows it: stencil clipping nodes (plain,
-- inverted, with an alpha threshold), clipping rectangles, stencil and scissor layouts and both
-- scroll views. What an inner clip keeps is cut by the outer one, a sibling drawn after the inner
-- clip is cut by the outer clip alone, and a sibling drawn after both clips is cut by neither.
local T = require "playertest"

local RED, GREEN, BLUE, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}

local rect = T.rect

local function inside(r, x, y)
  return x > r[1] and x < r[1] + r[3] and y > r[2] and y < r[2] + r[4]
end

-- A layout-like clip from the region's corner whose content is in world points.
local function worldInside(parent, r)
  local world = tv.Node:create()
  world:setPosition(-r[1], -r[2])
  parent:addChild(world)
  return world
end

local function layout(clippingType)
  return function(r)
    local l = tvui.Layout:create()
    l:setAnchorPoint({x = 0, y = 0})
    l:setContentSize({width = r[3], height = r[4]})
    l:setClippingEnabled(true)
    l:setClippingType(clippingType)
    l:setPosition(r[1], r[2])
    return l, worldInside(l, r)
  end
end

-- Each kind makes a clip keeping region r = {x, y, w, h} of the world (all of it but r when
-- inverted) and gives the node to add and the node whose space is the world's to fill.
local KINDS = {
  {"a clipping node", function(r)
    local clip = tv.ClippingNode:create(rect(RED, r[1], r[2], r[3], r[4]))
    return clip, clip
  end},
  {"an inverted clipping node", function(r)
    local clip = tv.ClippingNode:create(rect(RED, r[1], r[2], r[3], r[4]))
    clip:setInverted(true)
    return clip, clip
  end, true},
  -- A picture over the whole window whose texels are faint but for the region: the threshold
  -- leaves the faint ones out of the clip.
  {"a clipping node with an alpha threshold", function(r)
    local target = tv.RenderTexture:create(480, 320)
    local opaque = rect(RED, r[1], r[2], r[3], r[4])
    opaque:retain()
    target:beginWithClear(1, 1, 1, 0.15)
    opaque:visit()
    target:endToLua()
    opaque:release()
    local stencil = tv.Sprite:createWithTexture(target:getSprite():getTexture())
    stencil:setFlippedY(true)
    stencil:setAnchorPoint({x = 0, y = 0})
    local clip = tv.ClippingNode:create(stencil)
    clip:setAlphaThreshold(0.5)
    return clip, clip
  end},
  {"a clipping rectangle", function(r)
    local clip = tv.ClippingRectangleNode:create({x = r[1], y = r[2], width = r[3], height = r[4]})
    return clip, clip
  end},
  {"a stencil layout", layout(0)},
  {"a scissor layout", layout(1)},
  {"a widget scroll view", function(r)
    local view = tvui.ScrollView:create()
    view:setAnchorPoint({x = 0, y = 0})
    view:setContentSize({width = r[3], height = r[4]})
    view:setInnerContainerSize({width = r[3], height = r[4]})
    view:setPosition(r[1], r[2])
    return view, worldInside(view, r)
  end},
  {"an extension scroll view", function(r)
    local container = tv.Node:create()
    container:setContentSize({width = r[3], height = r[4]})
    local view = tv.ScrollView:create({width = r[3], height = r[4]}, container)
    view:setPosition(r[1], r[2])
    return view, worldInside(container, r)
  end},
}

-- The outer clip's region, the inner one's (they overlap in x 120..200, y 80..160), where the
-- sibling after the inner clip stands (inside the outer region only) and where the siblings
-- after both clips stand (one outside both regions, one inside the inner region only).
local OUTER, INNER = {40, 30, 160, 130}, {120, 80, 160, 120}
local INNER_SIBLING = {60, 35, 30, 20}
local LATE_SIBLINGS = {{400, 280, 40, 30}, {250, 90, 20, 20}}

local PROBES = {
  {160, 120, "where both regions meet"},
  {80, 100, "in the outer region only"},
  {240, 180, "in the inner region only"},
  {300, 60, "outside both regions"},
  {75, 45, "the sibling after the inner clip"},
  {420, 295, "the sibling after both clips, outside them"},
  {260, 100, "the sibling after both clips, inside the inner region"},
}

local function keeps(kind, r, x, y)
  return inside(r, x, y) ~= (kind[3] == true)
end

-- What the window shows at (x, y): the later siblings are drawn over all, the inner sibling
-- over the inner clip's green.
local function expected(outer, inner, x, y)
  for _, late in ipairs(LATE_SIBLINGS) do
    if inside(late, x, y) then return RED end
  end
  if not keeps(outer, OUTER, x, y) then return BLACK end
  if inside(INNER_SIBLING, x, y) then return BLUE end
  return keeps(inner, INNER, x, y) and GREEN or BLACK
end

T.run(function()
  for _, outer in ipairs(KINDS) do
    for _, inner in ipairs(KINDS) do
      local scene = tv.Scene:create()
      local outerNode, outerWorld = outer[2](OUTER)
      local innerNode, innerWorld = inner[2](INNER)
      innerWorld:addChild(rect(GREEN, 0, 0, 480, 320))
      outerWorld:addChild(innerNode)
      outerWorld:addChild(rect(BLUE, INNER_SIBLING[1], INNER_SIBLING[2], INNER_SIBLING[3], INNER_SIBLING[4]))
      scene:addChild(outerNode)
      for _, late in ipairs(LATE_SIBLINGS) do scene:addChild(rect(RED, late[1], late[2], late[3], late[4])) end
      T.show(scene)
      local probes = {}
      for i, p in ipairs(PROBES) do probes[i] = {p[1], p[2], expected(outer, inner, p[1], p[2]), p[3]} end
      T.expectAt(probes, 8, inner[1] .. " inside " .. outer[1])
    end
  end
end)
