-- Widgets whose renderers a script takes away, and layouts whose children die first: frames run
-- on without touching freed memory (the suite runs under the sanitizers).
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("ui")

local scene = require("sweep").stage()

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
