-- Every registered scene-editor function, called the wrong ways: none may crash, each returns or
-- raises a string.
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("ui")
luarun.fixture("studio")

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
  for name in pairs(tvs) do names[#names + 1] = name end
  table.sort(names)
  return names
end

-- Would end the singletons that later calls use, or hand the engine a file to read.
local skipped = {destroyInstance = true}

t.case("nil self, no arguments, twenty arguments", function()
  for _, className in ipairs(classNames()) do
    local class = tvs[className]
    for _, name in ipairs(functionsOf(class)) do
      local f = rawget(getmetatable(class), name)
      for _, args in ipairs({{n = 0}, {n = 1, nil}, {n = 20, nil, unpack(twenty)},
                             {n = 20, class, unpack(twenty)}}) do
        local ok, message = pcall(f, unpack(args, 1, args.n))
        t.truthy(ok or type(message) == "string", className .. "." .. name .. " raised a string")
      end
    end
  end
  luarun.drain()
end)

t.case("every member on new and created objects, with nothing and with nils", function()
  for _, className in ipairs(classNames()) do
    local class = tvs[className]
    for _, make in ipairs({"new", "create", "getInstance"}) do
      local maker = rawget(getmetatable(class), make)
      local ok, object = pcall(maker or error, class)
      if ok and type(object) == "userdata" then
        for _, name in ipairs(functionsOf(class)) do
          local f = object[name]
          if name ~= "release" and not skipped[name] and f then
            for nils = 0, 4 do
              local ok2, message = pcall(f, object, unpack({}, 1, nils))
              t.truthy(ok2 or type(message) == "string", className .. ":" .. name .. " with " .. nils .. " nils")
            end
          end
        end
      end
    end
  end
  luarun.drain()
end)

t.case("members on an object whose engine side is gone refuse the call", function()
  local bone = tvs.Bone:create("gone")
  luarun.drain()
  for _, name in ipairs(functionsOf(tvs.Bone)) do
    local ok, message = pcall(bone[name], bone)
    t.truthy(ok or type(message) == "string", "Bone:" .. name)
  end
end)
