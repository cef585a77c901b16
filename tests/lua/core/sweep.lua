-- Every registered core function, called the wrong ways: none may crash, each returns or raises.
local t = require "testing"
local sweep = require "sweep"
luarun.fixture("engine")

t.case("nil self, no arguments, twenty arguments", function()
  local classes = {}
  -- Module tables in tv (tv.DrawPrimitives) are not classes.
  for name, value in pairs(tv) do
    if getmetatable(value) then classes[#classes + 1] = name end
  end
  table.sort(classes)
  local calls = sweep.wrongCalls(t, tv, classes, {})
  t.truthy(calls > 4 * 200, "calls made: " .. calls)
  luarun.drain()
end)

t.case("every member on a new object, with nothing and with nils for its arguments", function()
  sweep.onNewObjects(t, tv, {"Node"}, {}, 4)
end)
