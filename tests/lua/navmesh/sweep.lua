-- Every function of the navigation classes called the wrong ways: none may crash, each returns
-- or raises.
local t = require "testing"
local sweep = require "sweep"
luarun.fixture("engine")
luarun.fixture("navmesh")

local classNames = {"NavMeshObstacle", "NavMeshAgent", "NavMesh"}

t.case("nil self, no arguments, twenty arguments", function()
  sweep.wrongCalls(t, tv, classNames, {})
  luarun.drain()
end)

t.case("every member on new objects, with nothing and with nils", function()
  sweep.onNewObjects(t, tv, classNames, {}, 7)
end)
