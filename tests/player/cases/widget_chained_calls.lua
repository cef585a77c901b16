-- A widget method whose listener fires during the call (a scroll view that scrolls, a group that
-- selects, a page view that turns) still returns its widget, so calls chain. The calls run in the
-- entry script itself, on the main Lua thread as a game's code does (the test body is a
-- coroutine with a stack of its own).
local T = require "playertest"

local scene = tv.Scene:create()
tv.Director:getInstance():runWithScene(scene)

local sv = tvui.ScrollView:create()
sv:setContentSize(100, 100)
sv:setInnerContainerSize({width = 100, height = 400})
scene:addChild(sv)
local fired = 0
sv:addEventListener(function() fired = fired + 1 end)

local group = tvui.RadioButtonGroup:create()
local b1, b2 = tvui.RadioButton:create(), tvui.RadioButton:create()
group:addRadioButton(b1):addRadioButton(b2)
scene:addChild(group)
group:addEventListener(function() fired = fired + 1 end)

local pv = tvui.PageView:create()
pv:setContentSize(100, 100)
for _ = 1, 2 do
  local page = tvui.Layout:create()
  page:setContentSize(100, 100)
  pv:addPage(page)
end
scene:addChild(pv)
pv:addEventListener(function() fired = fired + 1 end)

local results = {}
for _, case in ipairs({
  {"sv:jumpToBottom()", sv, function() return sv:jumpToBottom() end},
  {"sv:jumpToPercentVertical(50)", sv, function() return sv:jumpToPercentVertical(50) end},
  {"group:setSelectedButton(b2)", group, function() return group:setSelectedButton(b2) end},
  {"pv:scrollToPage(0)", pv, function() return pv:scrollToPage(0) end},
}) do
  local before = fired
  local ok, result = pcall(case[3])
  results[#results + 1] = {case[1], ok and rawequal(result, case[2]), tostring(result), fired > before}
end
-- Protected, so that a failure reaches the test body instead of ending the entry script.
local _, chained = pcall(function() return group:setSelectedButton(b1):getSelectedButtonIndex() end)

T.run(function()
  for _, r in ipairs(results) do
    T.check(r[2], r[1] .. " returns its widget, not " .. r[3])
    T.check(r[4], r[1] .. " fired its listener")
  end
  T.eq(chained, 0, "a chained call on the result")
end)
