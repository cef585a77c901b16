-- The extension module's registration: the nineteen classes in tv, their bases, the hand-written
-- additions and the type-name map entries.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("extension")

local classes = {
  {"AssetsManagerEx", "tv.Ref"}, {"ParticleSystem3D", "tv.Node"}, {"Control", "tv.Layer"},
  {"ControlHuePicker", "tv.Control"}, {"TableViewCell", "tv.Node"}, {"ControlStepper", "tv.Control"},
  {"AssetsManager", "tv.Node"}, {"ControlColourPicker", "tv.Control"},
  {"PUParticleSystem3D", "tv.ParticleSystem3D"}, {"ControlButton", "tv.Control"},
  {"ControlSlider", "tv.Control"}, {"ControlSaturationBrightnessPicker", "tv.Control"},
  {"ScrollView", "tv.Layer"}, {"Manifest", "tv.Ref"}, {"ControlPotentiometer", "tv.Control"},
  {"EventAssetsManagerEx", "tv.EventCustom"}, {"TableView", "tv.ScrollView"},
  {"EventListenerAssetsManagerEx", "tv.EventListenerCustom"}, {"ControlSwitch", "tv.Control"},
}

t.case("the set-up leaves the stack as it found it", function()
  t.eq(luarun.extension.setupGrowth, 0, "stack growth")
end)

t.case("every class is a class table of tv whose metatable derives from its base", function()
  local registry = debug.getregistry()
  for _, entry in ipairs(classes) do
    local class = tv[entry[1]]
    t.eq(rawget(class, ".isclass"), true, entry[1] .. " is a class table")
    local meta = getmetatable(class)
    t.same(meta, registry["tv." .. entry[1]], entry[1] .. " class metatable")
    t.same(getmetatable(meta), registry[entry[2]], entry[1] .. " derives from " .. entry[2])
  end
  t.eq(tv.TableView.setViewSize, tv.ScrollView.setViewSize, "a table view reaches the scroll view's methods")
  t.eq(tv.ControlSlider.setEnabled, tv.Control.setEnabled, "a slider reaches the control's methods")
end)

t.case("the classes register their counts of names, hand-written ones added", function()
  local counts = {Control = 14 - 1 + 2, ControlButton = 40 - 1, ControlColourPicker = 10 - 1,
                  ControlHuePicker = 12 - 1, ControlPotentiometer = 20 - 1,
                  ControlSaturationBrightnessPicker = 10 - 1, ControlSlider = 22 - 1, ControlStepper = 22 - 1,
                  ControlSwitch = 7 - 1, ScrollView = 33 - 1 + 3, TableView = 13 - 1 + 5, TableViewCell = 5 - 1,
                  AssetsManager = 14 - 1 + 1, AssetsManagerEx = 9 - 1, EventAssetsManagerEx = 9 - 1,
                  EventListenerAssetsManagerEx = 2 - 1 + 1, Manifest = 7, ParticleSystem3D = 20 - 1 + 1,
                  PUParticleSystem3D = 43 - 1}
  for name, count in pairs(counts) do
    -- "new" lives in the class table itself, not in the method table.
    local names = 0
    for key, value in pairs(getmetatable(tv[name])) do
      if type(value) == "function" and not key:find("^__") and not key:find("^%.") and key ~= "new" then
        names = names + 1
      end
    end
    t.eq(names, count, "tv." .. name .. " names")
  end
end)

t.case("the hand-written additions and what the classes do not have", function()
  for _, path in ipairs({{"TableView", "create"}, {"TableView", "setDataSource"}, {"TableView", "setDelegate"},
                         {"TableView", "registerScriptHandler"}, {"ScrollView", "setDelegate"},
                         {"ScrollView", "registerScriptHandler"}, {"Control", "registerControlEventHandler"},
                         {"Control", "unregisterControlEventHandler"}, {"AssetsManager", "setDelegate"},
                         {"EventListenerAssetsManagerEx", "create"}, {"EventListenerAssetsManagerEx", "new"},
                         {"EventListenerAssetsManagerEx", "init"}, {"ParticleSystem3D", "getParticlePool"}}) do
    t.eq(type(tv[path[1]][path[2]]), "function", path[1] .. "." .. path[2])
  end
  t.eq(tv.Manifest.new, nil, "tv.Manifest.new")
  t.eq(tv.Manifest.create, nil, "tv.Manifest.create")
  t.eq(tv.ParticlePool, nil, "tv.ParticlePool")
  -- The table view's own creator hides the scroll view's.
  t.truthy(tv.TableView.create ~= tv.ScrollView.create, "tv.TableView.create is its own")
  t.truthy(tv.TableView.setDelegate ~= tv.ScrollView.setDelegate, "tv.TableView.setDelegate is its own")
end)

t.case("the particle pool has no Lua type: the script gets nil; extra arguments are refused", function()
  local system = tv.ParticleSystem3D:new()
  local top = select("#", system:getParticlePool())
  t.eq(top, 1, "one result")
  t.eq(system:getParticlePool(), nil, "the pool")
  t.raises(errors.count("member", "tv.ParticleSystem3D:getParticlePool", 1, 0), system.getParticlePool, system, 1)
  t.eq(select("#", tv.ParticleSystem3D.getParticlePool(nil)), 0, "nil self: nothing")
end)

t.case("an object pushed under a general type arrives under its own", function()
  local parent = tv.Node:create()
  parent:addChild(tv.ControlButton:create(), 0, 7)
  t.eq(tolua.type(parent:getChildByTag(7)), "tv.ControlButton", "button through a tv.Node result")
  parent:addChild(tv.PUParticleSystem3D:create(), 0, 8)
  t.eq(tolua.type(parent:getChildByTag(8)), "tv.PUParticleSystem3D", "particle system")
  luarun.drain()
end)
