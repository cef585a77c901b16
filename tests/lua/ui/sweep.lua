-- Every registered widget function, called the wrong ways: none may crash, each returns or raises.
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("ui")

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

local function classNames()
  local names = {}
  for name in pairs(tvui) do names[#names + 1] = name end
  table.sort(names)
  return names
end

t.case("nil self, no arguments, twenty arguments", function()
  local calls = 0
  for _, className in ipairs(classNames()) do
    local class = tvui[className]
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
  t.truthy(calls > 4 * 250, "calls made: " .. calls)
  luarun.drain()
end)

t.case("every member on new and created objects, with nothing and with nils", function()
  for _, className in ipairs({"Widget", "Layout", "HBox", "RelativeBox", "ScrollView", "ListView", "PageView",
                              "LayoutParameter", "LinearLayoutParameter", "RelativeLayoutParameter",
                              "LayoutComponent"}) do
    local class = tvui[className]
    for _, make in ipairs({"new", "create"}) do
      for _, name in ipairs(functionsOf(class)) do
        for nils = 0, 4 do
          local object = class[make](class)
          local f = object[name]
          if name ~= "release" and f then
            local ok, message = pcall(f, object, unpack({}, 1, nils))
            t.truthy(ok or type(message) == "string", className .. ":" .. name .. " with " .. nils .. " nils")
          end
        end
      end
    end
  end
  luarun.drain()
end)
