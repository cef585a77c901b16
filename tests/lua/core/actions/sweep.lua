-- Every function of the action, grid and node-grid classes on new, uninitialised objects, with
-- nils for its arguments, before and after the object starts on a node grid: none may crash.
local t = require "testing"
local sweep = require "sweep"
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

-- An object's calls reach its bases' functions too; those that end its life or keep it forever
-- are left out.
local reachable = {inherited = true, hidden = "^__"}
local skip = {release = true, retain = true, new = true}

-- Started objects run on a node grid, and a step follows each call.
local started = {
  before = function(object)
    if object.startWithTarget then
      object:startWithTarget(tv.NodeGrid:create())
      object:step(0)
    end
  end,
  after = function(object)
    if object.step then pcall(object.step, object, 0.5) end
  end,
}

t.case("new objects of every class, with nils", function()
  local classes, calls = tableFiles(), 0
  t.eq(#classes, 118, "classes of the tables")
  for _, className in ipairs(classes) do
    local class = tv[className]
    if rawget(getmetatable(class), "new") then
      local entries = {{className, function() return class:new() end}}
      calls = calls + sweep.onObjects(t, tv, entries, {functions = reachable, skip = skip})
      calls = calls + sweep.onObjects(t, tv, entries, {functions = reachable, skip = skip,
                                                       before = started.before, after = started.after})
    end
  end
  t.truthy(calls > 1000, "calls made: " .. calls)
end)
