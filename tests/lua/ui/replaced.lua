-- The generated bindings that the module's hand-written ones replace, reached through the
-- fixture: their listeners take an argument they never read, their edit-box handler is a plain id.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("ui")
luarun.ui.stage()  -- before any widget: making the stage runs a frame

local generated = luarun.ui.generated

-- A widget of its own size on the stage, where the view's taps reach it.
local function staged(widget)
  widget:ignoreContentAdaptWithSize(false)
  luarun.ui.setSize(widget, 40, 20)
  widget:setPosition(100, 100)
  luarun.ui.stage():addChild(widget)
  return widget
end

-- How an object of each class is made, and made to report an event through its engine callback
-- by a tap (the text field reports its attachment in the next frame).
local classes = {
  CheckBox = {make = function() return staged(tvui.CheckBox:create()) end, report = luarun.ui.click},
  RadioButton = {make = function() return staged(tvui.RadioButton:create()) end, report = luarun.ui.click},
  RadioButtonGroup = {
    make = function()
      local group = tvui.RadioButtonGroup:create()
      group:addRadioButton(staged(tvui.RadioButton:create())):addRadioButton(staged(tvui.RadioButton:create()))
      group:getRadioButtonByIndex(1):setPosition(200, 100)
      return group
    end,
    report = function(group)
      -- The group reports a change of selection: tap the button that is not selected.
      luarun.ui.click(group:getRadioButtonByIndex(1 - group:getSelectedButtonIndex()))
    end,
  },
  TextField = {
    make = function() return staged(tvui.TextField:create()) end,
    report = function(field)
      luarun.ui.key("Return")  -- the end of the line lets go of the keyboard
      luarun.ui.click(field)
      luarun.ui.frame()
    end,
  },
  Slider = {make = function() return staged(tvui.Slider:create()) end, report = luarun.ui.click},
}

t.case("a generated addEventListener hands the engine an empty callback and returns self", function()
  for class, how in pairs(classes) do
    local add = generated[class .. ".addEventListener"]
    local object = how.make()
    local calls = 0
    object:addEventListener(function() calls = calls + 1 end)
    how.report(object)
    t.truthy(calls >= 1, class .. ": the hand-written listener hears the event")
    for _, argument in ipairs({function() calls = calls + 100 end, 5, "x"}) do
      t.same(add(object, argument), object, class .. " with a " .. type(argument))
    end
    t.same(add(object, nil), object, class .. " with nil")
    local before = calls
    how.report(object)
    t.eq(calls, before, class .. ": the empty callback calls nothing")
    t.raises(errors.count("member", "tvui." .. class .. ":addEventListener", 0, 1), function() add(object) end)
    t.raises(errors.count("member", "tvui." .. class .. ":addEventListener", 2, 1),
             function() add(object, print, print) end)
    luarun.ui.stage():removeAllChildren()
  end
  luarun.drain()
end)

t.case("the generated edit-box handler rows take and clear a plain handler id", function()
  local register = generated["EditBox.registerScriptEditBoxHandler"]
  local unregister = generated["EditBox.unregisterScriptEditBoxHandler"]
  local box = tvui.EditBox:create({width = 100, height = 20}, "")
  t.same(register(box, 42.7), box, "returns self")
  t.eq(box:getScriptEditBoxHandler() .. " " .. luarun.ui.editBoxHandler(box), "42 42", "the id as given, truncated")
  t.raises(errors.invalid("lua_tavik_ui_EditBox_registerScriptEditBoxHandler"),
           function() register(box, function() end) end)
  t.same(unregister(box), box, "unregister returns self")
  t.eq(box:getScriptEditBoxHandler(), 0, "cleared")
  t.raises(errors.count("member", "tvui.EditBox:unregisterScriptEditBoxHandler", 1, 0),
           function() unregister(box, 1) end)
  luarun.drain()
end)
