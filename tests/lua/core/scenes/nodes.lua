-- tv.Scene, tv.ParallaxNode, tv.ProtectedNode and tv.Ref as scripts use them.
local t = require "testing"
luarun.fixture("engine")

local function count(format, name, given, expected)
  local formats = {member = "%s has wrong number of arguments: %d, was expecting %d \n",
                   overloaded = "%s has wrong number of arguments: %d, was expecting %d",
                   static = "%s has wrong number of arguments: %d, was expecting %d\n "}
  return string.format(formats[format], name, given, expected)
end

t.case("scenes", function()
  local scene = tv.Scene:createWithSize({width = 480, height = 320})
  t.eq(tolua.type(scene), "tv.Scene", "a scene")
  t.eq(scene:getContentSize().width, 480, "its size")
  t.raises(count("static", "tv.Scene:createWithSize", 0, 1), function() return tv.Scene:createWithSize() end)
  t.raises(count("member", "tv.Scene:Scene", 1, 0), function() return tv.Scene:new(1) end)
  t.same(scene:render(nil), scene, "only nil passes for the renderer")
  t.raises("invalid arguments in function 'lua_tavik_Scene_render'", function() return scene:render({}) end)
  t.eq(scene:getDefaultCamera(), nil, "no camera")
  t.eq(scene:initWithSize({width = 2, height = 3}), true, "init")
  t.eq(select("#", scene:setCameraOrderDirty()), 1, "one result")
end)

t.case("a parallax node's own addChild hides the node's forms", function()
  local parallax = tv.ParallaxNode:create()
  local child = tv.Node:create()
  t.raises(count("member", "tv.ParallaxNode:addChild", 1, 4), function() return parallax:addChild(child) end)
  t.raises("invalid arguments in function 'lua_tavik_ParallaxNode_addChild'",
           function() return parallax:addChild(child, 1, 0.5, {x = 0, y = 0}) end)
  t.same(parallax:addChild(child, 1, {x = 0.5, y = 1}, {x = 10, y = 0}), parallax, "returns self")
  t.same(child:getParent(), parallax, "added")
  parallax:removeAllChildrenWithCleanup(true)
  t.eq(parallax:getChildrenCount(), 0, "removed")
end)

t.case("protected children", function()
  local node = tv.ProtectedNode:create()
  local a, b, c = tv.Node:create(), tv.Node:create(), tv.Node:create()
  node:addProtectedChild(a)
  node:addProtectedChild(b, 3)
  node:addProtectedChild(c, 1, "7")
  t.same(node:getProtectedChildByTag(7), c, "a numeric string is the tag")
  t.eq(b:getLocalZOrder(), 3, "z order")
  t.eq(node:getChildrenCount(), 0, "not among the children")
  t.raises(count("member", "tv.ProtectedNode:addProtectedChild", 2, 3), function() return node:addProtectedChild(a, "x") end)
  t.raises(count("member", "tv.ProtectedNode:addProtectedChild", 4, 3), function() return node:addProtectedChild(a, 1, 2, 3) end)
  node:removeProtectedChildByTag(7, false)
  t.eq(c:getParent(), nil, "removed without cleanup")
  b:setTag(8)
  node:removeProtectedChildByTag(8)
  t.eq(node:getProtectedChildByTag(8), nil, "removed with cleanup")
  t.raises(count("member", "tv.ProtectedNode:removeProtectedChildByTag", 0, 1), function() return node:removeProtectedChildByTag() end)
  t.raises("invalid arguments in function 'lua_tavik_ProtectedNode_removeProtectedChild'",
           function() return node:removeProtectedChild(a, 1) end)
  node:removeAllProtectedChildren()
  t.eq(a:getParent(), nil, "all removed")
  node:disableCascadeColor():disableCascadeOpacity():sortAllProtectedChildren()
end)

t.case("retain and release change the reference count", function()
  local node = tv.Node:create()
  local before = node:getReferenceCount()
  node:retain()
  t.eq(node:getReferenceCount(), before + 1, "one more")
  node:release()
  t.eq(node:getReferenceCount(), before, "back")
end)
luarun.drain()
