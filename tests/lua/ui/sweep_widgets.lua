-- Every member of the buttons, text, image, slider, edit-box and rich-text classes, called on new
-- and on created objects with nothing, with nils and with twenty arguments: none may crash.
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("ui")

local twenty = {}
for i = 1, 20 do twenty[i] = ({i, "s", {}, true})[i % 4 + 1] end

-- The functions a class reaches: its own and its bases', names without a leading "_" or ".".
local function membersOf(class)
  local found, seen = {}, {}
  local mt = getmetatable(class)
  while mt do
    for name, value in pairs(mt) do
      if type(value) == "function" and not seen[name] and not name:find("^[_.]") then
        seen[name] = true
        found[#found + 1] = name
      end
    end
    mt = getmetatable(mt)
  end
  table.sort(found)
  return found
end

local classes = {"Button", "CheckBox", "RadioButton", "RadioButtonGroup", "EditBox", "ImageView", "LoadingBar",
                 "RichElement", "RichElementText", "RichElementImage", "RichElementCustomNode", "RichText", "Text",
                 "TextAtlas", "TextBMFont", "TextField", "Slider", "Scale9Sprite", "VBox"}

-- Calls that would end the run or drop the object under the sweep's feet.
local skipped = {retain = true, release = true, autorelease = true, removeFromParent = true, removeFromParentAndCleanup = true,
                 cleanup = true}

t.case("every member with nothing, nils and twenty arguments", function()
  local calls = 0
  for _, className in ipairs(classes) do
    local class = tvui[className]
    local makers = {function() return class:new() end}
    if rawget(getmetatable(class), "create") and pcall(class.create, class) then
      makers[2] = function() return class:create() end
    end
    for _, make in ipairs(makers) do
      for _, name in ipairs(membersOf(class)) do
        if not skipped[name] then
          for _, args in ipairs({{n = 0}, {n = 1}, {n = 3}, {n = 20, unpack(twenty)}}) do
            local object = make()
            local ok, message = pcall(object[name], object, unpack(args, 1, args.n))
            t.truthy(ok or type(message) == "string", className .. ":" .. name .. " with " .. args.n)
            calls = calls + 1
          end
        end
      end
      luarun.drain()
    end
  end
  t.truthy(calls > 4000, "calls made: " .. calls)
end)
