-- Every function of the extension module, called the wrong ways: none may crash, each returns or
-- raises.
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("extension")

local names = {"AssetsManagerEx", "ParticleSystem3D", "Control", "ControlHuePicker", "TableViewCell",
               "ControlStepper", "AssetsManager", "ControlColourPicker", "PUParticleSystem3D", "ControlButton",
               "ControlSlider", "ControlSaturationBrightnessPicker", "ScrollView", "Manifest",
               "ControlPotentiometer", "EventAssetsManagerEx", "TableView", "EventListenerAssetsManagerEx",
               "ControlSwitch"}

local twenty = {}
for i = 1, 19 do twenty[i] = ({i, "s", {}, true})[i % 4 + 1] end

local function functionsOf(class)
  local found = {}
  for name, value in pairs(getmetatable(class)) do
    if type(value) == "function" and not name:find("^__") and not name:find("^%.") then
      found[#found + 1] = name
    end
  end
  table.sort(found)
  return found
end

t.case("nil self, no arguments, twenty arguments", function()
  local calls = 0
  for _, className in ipairs(names) do
    local class = tv[className]
    for _, name in ipairs(functionsOf(class)) do
      local f = rawget(getmetatable(class), name)
      for _, args in ipairs({{n = 0}, {n = 1, nil}, {n = 20, nil, unpack(twenty)},
                             {n = 20, class, unpack(twenty)}}) do
        local ok, message = pcall(f, unpack(args, 1, args.n))
        t.truthy(ok or type(message) == "string", className .. "." .. name .. " raised a string")
        calls = calls + 1
      end
    end
  end
  t.truthy(calls > 4 * 300, "calls made: " .. calls)
  luarun.drain()
end)

-- Objects made the ways scripts make them: uninitialised ("new") and created.
local makers = {
  Control = {function() return tv.Control:new() end, function() return tv.Control:create() end},
  ControlButton = {function() return tv.ControlButton:new() end, function() return tv.ControlButton:create() end},
  ControlColourPicker = {function() return tv.ControlColourPicker:new() end,
                         function() return tv.ControlColourPicker:create() end},
  ControlHuePicker = {function() return tv.ControlHuePicker:new() end,
                      function() return tv.ControlHuePicker:create(tv.Node:create(), {x = 1, y = 2}) end},
  ControlSaturationBrightnessPicker = {function() return tv.ControlSaturationBrightnessPicker:new() end,
    function() return tv.ControlSaturationBrightnessPicker:create(tv.Node:create(), {x = 1, y = 2}) end},
  ControlPotentiometer = {function() return tv.ControlPotentiometer:new() end},
  ControlSlider = {function() return tv.ControlSlider:new() end, function() return tv.ControlSlider:create(nil, nil, nil) end},
  ControlStepper = {function() return tv.ControlStepper:new() end, function() return tv.ControlStepper:create(nil, nil) end},
  ControlSwitch = {function() return tv.ControlSwitch:new() end,
                   function() return tv.ControlSwitch:create(nil, nil, nil, nil) end},
  ScrollView = {function() return tv.ScrollView:new() end, function() return tv.ScrollView:create() end},
  TableView = {function() return tv.TableView:new() end,
               function() return tv.TableView:create({width = 100, height = 100}) end},
  TableViewCell = {function() return tv.TableViewCell:new() end},
  AssetsManager = {function() return tv.AssetsManager:new() end},
  AssetsManagerEx = {function() return tv.AssetsManagerEx:create("missing.manifest", "") end},
  EventListenerAssetsManagerEx = {function() return tv.EventListenerAssetsManagerEx:new() end},
  ParticleSystem3D = {function() return tv.ParticleSystem3D:new() end},
  PUParticleSystem3D = {function() return tv.PUParticleSystem3D:new() end, function() return tv.PUParticleSystem3D:create() end},
}

t.case("every member on new and created objects, with nothing and with nils", function()
  for className, list in pairs(makers) do
    for _, make in ipairs(list) do
      local object = make()
      t.truthy(object, className .. " made")
      for _, name in ipairs(functionsOf(tv[className])) do
        local f = object[name]
        if name ~= "release" and f then
          for nils = 0, 4 do
            local ok, message = pcall(f, object, unpack({}, 1, nils))
            t.truthy(ok or type(message) == "string", className .. ":" .. name .. " with " .. nils .. " nils")
          end
        end
      end
    end
    luarun.drain()
  end
end)
