-- Every registered widget function, called the wrong ways: none may crash, each returns or raises.
local t = require "testing"
local sweep = require "sweep"
luarun.fixture("engine")
luarun.fixture("ui")

t.case("nil self, no arguments, twenty arguments", function()
  local names = {}
  for name in pairs(tvui) do names[#names + 1] = name end
  table.sort(names)
  local calls = sweep.wrongCalls(t, tvui, names, {})
  t.truthy(calls > 4 * 250, "calls made: " .. calls)
  luarun.drain()
end)

t.case("every member on new and created objects, with nothing and with nils", function()
  local entries = {}
  for _, className in ipairs({"Widget", "Layout", "HBox", "RelativeBox", "ScrollView", "ListView", "PageView",
                              "LayoutParameter", "LinearLayoutParameter", "RelativeLayoutParameter",
                              "LayoutComponent"}) do
    local class = tvui[className]
    for _, make in ipairs({"new", "create"}) do
      entries[#entries + 1] = {className, function() return class[make](class) end}
    end
  end
  sweep.onObjects(t, tvui, entries)
end)
