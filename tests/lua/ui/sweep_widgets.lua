-- Every member of the buttons, text, image, slider, edit-box and rich-text classes, called on new
-- and on created objects with nothing, with nils and with twenty arguments: none may crash.
local t = require "testing"
local sweep = require "sweep"
luarun.fixture("engine")
luarun.fixture("ui")

local twenty = {}
for i = 1, 20 do twenty[i] = ({i, "s", {}, true})[i % 4 + 1] end

local classes = {"Button", "CheckBox", "RadioButton", "RadioButtonGroup", "EditBox", "ImageView", "LoadingBar",
                 "RichElement", "RichElementText", "RichElementImage", "RichElementCustomNode", "RichText", "Text",
                 "TextAtlas", "TextBMFont", "TextField", "Slider", "Scale9Sprite", "VBox"}

-- Calls that would end the run or drop the object under the sweep's feet.
local skipped = {retain = true, release = true, autorelease = true, removeFromParent = true, removeFromParentAndCleanup = true,
                 cleanup = true}

t.case("every member with nothing, nils and twenty arguments", function()
  local entries = {}
  for _, className in ipairs(classes) do
    local class = tvui[className]
    entries[#entries + 1] = {className, function() return class:new() end}
    if rawget(getmetatable(class), "create") and pcall(class.create, class) then
      entries[#entries + 1] = {className, function() return class:create() end}
    end
  end
  local calls = sweep.onObjects(t, tvui, entries, {
    -- The functions a class reaches: its own and its bases', names without a leading "_" or ".".
    functions = {inherited = true, hidden = "^[_.]"},
    skip = skipped,
    args = {{n = 0}, {n = 1}, {n = 3}, {n = 20, unpack(twenty)}},
  })
  t.truthy(calls > 4000, "calls made: " .. calls)
end)
