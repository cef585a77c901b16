-- Every function of the 3D classes called the wrong ways: none may crash, each returns or raises.
local t = require "testing"
local sweep = require "sweep"
luarun.fixture("engine")
luarun.fixture("3d")

local classNames = {"Animate3D", "Sprite3D", "AttachNode", "TextureCube", "Sprite3DCache", "Terrain",
                    "Skybox", "Bundle3D", "Skeleton3D", "BillBoard", "Animation3D", "Mesh", "AABB",
                    "OBB", "Ray"}
-- destroyInstance would drop the cache under the other calls; it is called at the end.
local skip = {destroyInstance = true}

t.case("nil self, no arguments, twenty arguments", function()
  sweep.wrongCalls(t, tv, classNames, skip)
  luarun.drain()
end)

t.case("every member on new objects, with nothing and with nils", function()
  sweep.onNewObjects(t, tv, classNames, skip, 7)
  tv.Sprite3DCache:destroyInstance()
  tv.Sprite3DCache:destroyInstance()
end)
