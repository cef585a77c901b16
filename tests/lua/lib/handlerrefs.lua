-- Looks into the registry table that keeps the Lua functions handed to the engine, so tests can
-- tell whether a function is still held (and under how many handler ids).
--   local refs = require "handlerrefs"
--   t.eq(refs.count(f), 0, "f was released")
local refs = {}

local function mapping()
  return debug.getregistry().toluafix_refid_function_mapping or {}
end

-- How many handler ids hold the function.
function refs.count(f)
  local n = 0
  for _, g in pairs(mapping()) do
    if rawequal(g, f) then n = n + 1 end
  end
  return n
end

-- The handler ids that hold the function, sorted.
function refs.ids(f)
  local ids = {}
  for id, g in pairs(mapping()) do
    if rawequal(g, f) then ids[#ids + 1] = id end
  end
  table.sort(ids)
  return ids
end

-- The number of values a call returned (a binding that returns nothing gives 0).
function refs.results(...)
  return select("#", ...)
end

-- The hand-written count error ("... was expecting N\n", no blank before the line end).
function refs.count_error(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d\n", name, given, expected)
end

return refs
