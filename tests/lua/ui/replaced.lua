-- The generated bindings that the module's hand-written ones replace, reached through the
-- fixture: their listeners take an argument they never read, their edit-box handler is a plain id.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("ui")

local generated = luarun.ui.generated

-- How each class is made to report an event through its engine callback.
local reports = {
  CheckBox = function(box) luarun.ui.fire(box, true) end,
  RadioButton = function(button) luarun.ui.fire(button, true) end,
  RadioButtonGroup = function(group) luarun.ui.fire(group, nil, 0) end,
  TextField = function(field) luarun.ui.fire(field, 0) end,
  Slider = function(slider) luarun.ui.fire(slider, 0) end,
}

t.case("a generated addEventListener hands the engine an empty callback and returns self", function()
  for class, report in pairs(reports) do
    local add = generated[class .. ".addEventListener"]
    local object = tvui[class]:create()
    local calls = 0
    object:addEventListener(function() calls = calls + 1 end)
    report(object)
    t.eq(calls, 1, class .. ": the hand-written listener hears the event")
    for _, argument in ipairs({function() calls = calls + 100 end, 5, "x"}) do
      t.same(add(object, argument), object, class .. " with a " .. type(argument))
    end
    t.same(add(object, nil), object, class .. " with nil")
    report(object)
    t.eq(calls, 1, class .. ": the empty callback calls nothing")
    t.raises(errors.count("member", "tvui." .. class .. ":addEventListener", 0, 1), function() add(object) end)
    t.raises(errors.count("member", "tvui." .. class .. ":addEventListener", 2, 1),
             function() add(object, print, print) end)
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
