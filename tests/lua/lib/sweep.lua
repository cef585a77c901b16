-- Calls every function of a module's class tables the wrong ways: with nothing, with nil self,
-- with nil self and twenty arguments, and with the class table and twenty arguments; and on live
-- objects with up to four nils. Each call must return or raise a string; under the sanitizers
-- none may touch freed or foreign memory.
--   local sweep = require "sweep"
--   sweep.module(tvexp, {"AudioEngine", "AudioProfile"})  -- the number of calls made
--   sweep.members(sp, {SkeletonAnimation = function() return sp.SkeletonAnimation:create(f, a) end})
--   sweep.wrongCalls(t, tv, {"NavMesh", "NavMeshAgent"}, {destroyInstance = true})
--   sweep.onNewObjects(t, tv, {"NavMesh"}, {}, 7)
local sweep = {}

local twenty = {}
for i = 1, 19 do twenty[i] = ({i, "s", {}, true})[i % 4 + 1] end

-- The class's own functions, sorted: tolua's hidden entries and metamethods left out.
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

-- Makes the wrong calls of every function of the classes that skipped(className, name) lets
-- through; check(ok, message, what) judges each. Gives the number of calls made.
local function wrongCalls(module, classNames, skipped, check)
  local calls = 0
  for _, className in ipairs(classNames) do
    local class = module[className]
    for _, name in ipairs(sweep.functionsOf(class)) do
      if not skipped(className, name) then
        local f = rawget(getmetatable(class), name)
        for _, args in ipairs({{n = 0}, {n = 1, nil}, {n = 20, nil, unpack(twenty)},
                               {n = 20, class, unpack(twenty)}}) do
          local ok, message = pcall(f, unpack(args, 1, args.n))
          check(ok, message, className .. "." .. name)
          calls = calls + 1
        end
      end
    end
  end
  return calls
end

local function mustRaiseAString(ok, message, what)
  if not ok and type(message) ~= "string" then error(what .. " raised a " .. type(message), 3) end
end

-- skip holds "Class.name" keys.
function sweep.module(module, classNames, skip)
  skip = skip or {}
  return wrongCalls(module, classNames, function(className, name) return skip[className .. "." .. name] end,
                    mustRaiseAString)
end

-- The same through a test object t; skip holds bare function names.
function sweep.wrongCalls(t, module, classNames, skip)
  wrongCalls(module, classNames, function(_, name) return skip[name] end,
             function(ok, message, what) t.truthy(ok or type(message) == "string", what) end)
end

-- makers maps a class name in the module to a function that makes a fresh object of it; skip
-- names functions left out ("release" would free what the maker's caller still uses).
function sweep.members(module, makers, skip)
  skip = skip or {release = true}
  local calls = 0
  for className, make in pairs(makers) do
    for _, name in ipairs(sweep.functionsOf(module[className])) do
      if not skip[name] then
        for nils = 0, 4 do
          local object = make()
          local ok, message = pcall(object[name], object, unpack({}, 1, nils))
          mustRaiseAString(ok, message, className .. ":" .. name .. " with " .. nils .. " nils")
          calls = calls + 1
        end
      end
    end
  end
  return calls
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
