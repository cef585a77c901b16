-- Every function of the navigation classes called the wrong ways: none may crash, each returns or raises.
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("navmesh")

local twenty = {}
for i = 1, 19 do twenty[i] = ({i, "s", {}, true})[i % 4 + 1] end

local classNames = {"NavMeshObstacle", "NavMeshAgent", "NavMesh"}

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

local skip = {}

t.case("nil self, no arguments, twenty arguments", function()
  for _, className in ipairs(classNames) do
    local class = tv[className]
    for _, name in ipairs(functionsOf(class)) do
      if not skip[name] then
        local f = rawget(getmetatable(class), name)
        for _, args in ipairs({{n = 0}, {n = 1, nil}, {n = 20, nil, unpack(twenty)},
                               {n = 20, class, unpack(twenty)}}) do
          local ok, message = pcall(f, unpack(args, 1, args.n))
          t.truthy(ok or type(message) == "string", className .. "." .. name)
        end
      end
    end
  end
  luarun.drain()
end)

t.case("every member on new objects, with nothing and with nils", function()
  for _, className in ipairs(classNames) do
    local class = tv[className]
    for _, name in ipairs(functionsOf(class)) do
      for nils = 0, 7 do
        local object = class:new()
        local f = object and object[name]
        if f and not skip[name] and name ~= "release" then
          local ok, message = pcall(f, object, unpack({}, 1, nils))
          t.truthy(ok or type(message) == "string", className .. ":" .. name .. " with " .. nils .. " nils")
        end
      end
    end
    luarun.drain()
  end
end)
