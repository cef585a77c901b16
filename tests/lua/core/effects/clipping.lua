-- The clipping nodes and tv.AutoPolygon's constructor.
-- Stays in the runner: fixed calls read through their results; the frames only run the scene.
local t = require "testing"
luarun.fixture("engine")

local function overloadedError(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d", name, given, expected)
end

t.case("clipping node: stencil, threshold, inversion", function()
  local stencil = tv.Node:create()
  local clipper = tv.ClippingNode:create(stencil)
  t.same(clipper:getStencil(), stencil, "the stencil")
  t.eq(clipper:getAlphaThreshold(), 1, "default threshold")
  clipper:setAlphaThreshold(0.25):setInverted(true)
  t.eq(clipper:getAlphaThreshold(), 0.25, "threshold")
  t.eq(clipper:isInverted(), true, "inverted")
  t.eq(clipper:hasContent(), false, "no children yet")
  clipper:addChild(tv.Node:create())
  t.eq(clipper:hasContent(), true, "a child to clip")
  t.eq(tv.ClippingNode:create(nil):getStencil(), nil, "nil is a null stencil")
  t.eq(tv.ClippingNode:create():getStencil(), nil, "no stencil")
  t.raises(overloadedError("tv.ClippingNode:create", 1, 0), function() return tv.ClippingNode:create(5) end)
  t.eq(clipper:init(nil), true, "init with a stencil")
  t.eq(clipper:getStencil(), nil, "init replaced the stencil")
end)

t.case("a clipping node is refused under its own stencil, and enters, draws and leaves once", function()
  local scene = require("sweep").stage()
  local clip = tv.ClippingNode:create()
  clip:setStencil(clip)
  t.eq(clip:getStencil(), nil, "not its own stencil")
  local stencil = tv.Node:create()
  clip:setStencil(stencil)
  stencil:addChild(clip)  -- the stencil would hold the clipping node, which holds it
  t.eq(clip:getParent(), nil, "refused as its stencil's child")
  local entered = 0
  clip:registerScriptHandler(function(event) if event == "enter" then entered = entered + 1 end end)
  scene:addChild(clip)
  luarun.frames(2)
  t.truthy(clip:isRunning(), "running")
  t.truthy(stencil:isRunning(), "and its stencil with it")
  t.eq(entered, 1, "entered once")
  local holder = tv.Node:create()
  scene:addChild(holder)
  local ancestor = tv.ClippingNode:create()
  holder:addChild(ancestor)
  ancestor:setStencil(holder)
  t.eq(ancestor:getStencil(), nil, "an ancestor as the stencil is refused")
  luarun.frames(2)
  scene:removeAllChildren()
  t.truthy(tolua.isnull(clip), "gone with the scene's children")
  t.truthy(tolua.isnull(stencil), "and its stencil with it")
  luarun.frames(1)
end)

t.case("clipping rectangle node", function()
  t.eq(tolua.type(tv.ClippingRectangleNode:create()), "tv.ClippingRectangleNode", "no region")
  local node = tv.ClippingRectangleNode:create({x = 0, y = 0, width = 10, height = 10})
  t.eq(tolua.type(node), "tv.ClippingRectangleNode", "with a region")
  t.eq(node:getClippingRegion().width, 10, "region")
  t.raises(overloadedError("tv.ClippingRectangleNode:create", 1, 1),
           function() return tv.ClippingRectangleNode:create(5) end)
  node:setClippingEnabled(false)
  t.eq(node:isClippingEnabled(), false, "switched off")
end)

t.case("auto polygon constructor", function()
  t.raises("tv.AutoPolygon:AutoPolygon has wrong number of arguments: 0, was expecting 1 \n",
           function() return tv.AutoPolygon:new() end)
  t.raises("invalid arguments in function 'lua_tavik_AutoPolygon_constructor'",
           function() return tv.AutoPolygon:new({}) end)
end)
