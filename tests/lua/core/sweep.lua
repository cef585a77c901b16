-- Every registered core function, called the wrong ways: none may crash, each returns or raises.
local t = require "testing"
luarun.fixture("engine")

local twenty = {}
for i = 1, 19 do twenty[i] = ({i, "s", {}, true})[i % 4 + 1] end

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

t.case("nil self, no arguments, twenty arguments", function()
  local calls, classes = 0, {}
  -- Module tables in tv (tv.DrawPrimitives) are not classes.
  for name, value in pairs(tv) do
    if getmetatable(value) then classes[#classes + 1] = name end
  end
  table.sort(classes)
  for _, className in ipairs(classes) do
    local class = tv[className]
    for _, name in ipairs(functionsOf(class)) do
      local f = rawget(getmetatable(class), name)
      for _, args in ipairs({{n = 0}, {n = 1, nil}, {n = 20, nil, unpack(twenty)},
                             {n = 20, class, unpack(twenty)}}) do
        local ok, message = pcall(f, unpack(args, 1, args.n))
        t.truthy(ok or type(message) == "string", className .. "." .. name .. " raised a string")
        calls = calls + 1
      end
    end
  end
  t.truthy(calls > 4 * 200, "calls made: " .. calls)
  luarun.drain()
end)

t.case("every member on a new object, with nothing and with nils for its arguments", function()
  for _, className in ipairs({"Node"}) do
    local class = tv[className]
    for _, name in ipairs(functionsOf(class)) do
      if name ~= "release" then
        for nils = 0, 4 do
          local object = class:new()
          local ok, message = pcall(object[name], object, unpack({}, 1, nils))
          t.truthy(ok or type(message) == "string", className .. ":" .. name .. " with " .. nils .. " nils")
        end
      end
    end
  end
  luarun.drain()
end)
