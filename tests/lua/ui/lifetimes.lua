-- Widgets whose renderers a script takes away, and layouts whose children die first: frames run
-- on without touching freed memory (the suite runs under the sanitizers).
-- Stays in the runner: a fixed table of holders, no finder; the frames only let the holders act.
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("ui")

local scene = require("sweep").stage()

t.case("a list's ancestor is refused as its item model, and both die once let go", function()
  local page = tvui.Layout:create()
  scene:addChild(page)
  local list = tvui.ListView:create()
  page:addChild(list)
  list:setItemModel(page)  -- the page would hold the list, which holds it
  list:pushBackDefaultItem()
  t.eq(#list:getItems(), 0, "no model: nothing to copy")
  list:setItemModel(tvui.Text:create("item", "", 12))
  list:pushBackDefaultItem()
  t.eq(#list:getItems(), 1, "a model outside the page is copied")
  luarun.frames(2)
  page:removeFromParent()
  luarun.frames(2)
  t.eq(tolua.isnull(page), true, "the page died")
  t.eq(tolua.isnull(list), true, "and the list")
end)

t.case("a widget's renderers removed by a script", function()
  local button = tvui.Button:create()
  button:setTitleText("go")
  scene:addChild(button)
  luarun.frames(2)
  for _, renderer in ipairs({button:getTitleRenderer(), button:getVirtualRenderer()}) do
    renderer:removeFromParent()
  end
  luarun.frames(3)
  button:setTitleText("again")
  button:setContentSize({width = 40, height = 20})
  button:setScale9Enabled(true)
  luarun.frames(2)
  local list = tvui.ListView:create()
  scene:addChild(list)
  list:pushBackCustomItem(tvui.Text:create("a", "", 12))
  list:getItem(0):removeFromParent()
  list:requestDoLayout()
  luarun.frames(3)
  t.truthy(list:getItems(), "the list answers after its item left")
  scene:removeAllChildren()
  luarun.frames(1)
end)
