-- Every function of the action, grid and node-grid classes on new, uninitialised objects, with
-- nils for its arguments, before and after the object starts on a node grid: none may crash.
local t = require "testing"
luarun.fixture("engine")

local function tableFiles()
  local names = {}
  for _, bind in ipairs({"Action", "ActionManager", "CameraActions", "ColorActions", "CompositeActions",
                         "EaseActions", "Grid", "GridActions", "GridEffects", "InstantActions", "MoveActions",
                         "NodeGrid", "SplineActions", "TileEffects", "TransformActions", "TweenActions"}) do
    local f = assert(io.open("../../bindings/core/" .. bind .. ".bind"))
    for line in f:lines() do
      local name = line:match("^class%s+(%w+)")
      if name then names[#names + 1] = name end
    end
    f:close()
  end
  return names
end

-- The functions an object of the class reaches, its bases' included, except those that end
-- its life or keep it forever.
local function reachable(class)
  local found, seen = {}, {}
  local mt = getmetatable(class)
  while mt do
    for name, value in pairs(mt) do
      if type(value) == "function" and not name:find("^__") and not seen[name]
         and name ~= "release" and name ~= "retain" and name ~= "new" then
        seen[name] = true
        found[#found + 1] = name
      end
    end
    mt = getmetatable(mt)
  end
  table.sort(found)
  return found
end

local function sweep(className, start)
  local class = tv[className]
  local calls = 0
  for _, name in ipairs(reachable(class)) do
    for nils = 0, 4 do
      local object = class:new()
      if start and object.startWithTarget then
        object:startWithTarget(tv.NodeGrid:create())
        object:step(0)
      end
      local ok, message = pcall(object[name], object, unpack({}, 1, nils))
      t.truthy(ok or type(message) == "string", className .. ":" .. name .. " with " .. nils .. " nils")
      if start and object.step then pcall(object.step, object, 0.5) end
      calls = calls + 1
    end
  end
  return calls
end

t.case("new objects of every class, with nils", function()
  local classes, calls = tableFiles(), 0
  t.eq(#classes, 118, "classes of the tables")
  for _, className in ipairs(classes) do
    if rawget(getmetatable(tv[className]), "new") then
      calls = calls + sweep(className, false) + sweep(className, true)
    end
    luarun.drain()
  end
  t.truthy(calls > 1000, "calls made: " .. calls)
end)
