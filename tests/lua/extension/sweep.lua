-- Every function of the extension module, called the wrong ways: none may crash, each returns or
-- raises.
local t = require "testing"
local sweep = require "sweep"
luarun.fixture("engine")
luarun.fixture("extension")

local names = {"AssetsManagerEx", "ParticleSystem3D", "Control", "ControlHuePicker", "TableViewCell",
               "ControlStepper", "AssetsManager", "ControlColourPicker", "PUParticleSystem3D", "ControlButton",
               "ControlSlider", "ControlSaturationBrightnessPicker", "ScrollView", "Manifest",
               "ControlPotentiometer", "EventAssetsManagerEx", "TableView", "EventListenerAssetsManagerEx",
               "ControlSwitch"}

t.case("nil self, no arguments, twenty arguments", function()
  local calls = sweep.wrongCalls(t, tv, names, {})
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
  -- Each object made takes all its calls.
  sweep.onObjects(t, tv, sweep.entries(makers), {shared = true})
end)
