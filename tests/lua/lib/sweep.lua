-- Calls every function of a module's class tables the wrong ways: with nothing, with nil self,
-- with nil self and twenty arguments, and with the class table and twenty arguments. Each call
-- must return or raise a string; under the sanitizers none may touch freed or foreign memory.
--   local sweep = require "sweep"
--   sweep.module(tvexp, {"AudioEngine", "AudioProfile"})  -- the number of calls made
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

function sweep.module(module, classNames, skip)
  skip = skip or {}
  local calls = 0
  for _, className in ipairs(classNames) do
    local class = module[className]
    for _, name in ipairs(sweep.functionsOf(class)) do
      if not skip[className .. "." .. name] then
        local f = rawget(getmetatable(class), name)
        for _, args in ipairs({{n = 0}, {n = 1, nil}, {n = 20, nil, unpack(twenty)},
                               {n = 20, class, unpack(twenty)}}) do
          local ok, message = pcall(f, unpack(args, 1, args.n))
          if not ok and type(message) ~= "string" then
            error(className .. "." .. name .. " raised a " .. type(message), 2)
          end
          calls = calls + 1
        end
      end
    end
  end
  return calls
end

return sweep
