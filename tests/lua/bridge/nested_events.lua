-- Engine events that fire while a binding runs (addChild sends the child's "enter") call their
-- handlers in that binding's Lua stack frame: the binding's own result must survive them. Stays
-- in the runner: a fixed call read through its results; its one frame only runs the scene.
local t = require "testing"
luarun.fixture("manual")

local scene = tv.Scene:create()
tv.Director:getInstance():runWithScene(scene)
luarun.manual.frame()

t.case("a binding that fires node events still returns its receiver", function()
  local node = tv.Node:create()
  local seen = {}
  node:registerScriptHandler(function(event) seen[#seen + 1] = event end)

  t.same(scene:addChild(node), scene, "addChild returns the scene")
  t.eq(seen[1], "enter")
  t.eq(scene:addChild(tv.Node:create()):getChildrenCount(), 2, "calls chain on the result")
  t.same(node:removeFromParent(), node, "removeFromParent returns the node")
  t.eq(table.concat(seen, " "), "enter enterTransitionFinish exitTransitionStart exit cleanup")
end)

t.case("a menu item tapped from a script returns itself after its tap handler ran", function()
  local item = tv.MenuItemFont:create("tap")
  local taps = 0
  item:registerScriptTapHandler(function() taps = taps + 1 end)
  t.same(item:activate(), item, "activate returns the item")
  t.eq(taps, 1)
end)
