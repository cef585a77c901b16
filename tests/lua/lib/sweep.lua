-- Calls every function of some classes the wrong ways, for the sweep tests of a module: none may
-- crash; each returns or raises a string.
--   local sweep = require "sweep"
--   sweep.wrongCalls(t, tv, {"NavMesh", "NavMeshAgent"}, {destroyInstance = true})
--   sweep.onNewObjects(t, tv, {"NavMesh"}, {}, 7)
local sweep = {}

local twenty = {}
for i = 1, 19 do twenty[i] = ({i, "s", {}, true})[i % 4 + 1] end

-- The names of the functions a class table holds itself, sorted.
function sweep.functionsOf(class)
  local found = {}
  for name, value in pairs(getmetatable(class)) do
    if type(value) == "function" and not name:find("^__") and not name:find("^%.") then
      found[#found + 1] = name
    end
  end
  table.sort(found)
  return found
end

-- Each function with no argument, nil, nil and nineteen values, the class and nineteen values.
function sweep.wrongCalls(t, module, classNames, skip)
  for _, className in ipairs(classNames) do
    local class = module[className]
    for _, name in ipairs(sweep.functionsOf(class)) do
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
end

-- Each member on a fresh object from new(), with 0 to maxNils nils.
function sweep.onNewObjects(t, module, classNames, skip, maxNils)
  for _, className in ipairs(classNames) do
    local class = module[className]
    for _, name in ipairs(sweep.functionsOf(class)) do
      for nils = 0, maxNils do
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
end

return sweep
