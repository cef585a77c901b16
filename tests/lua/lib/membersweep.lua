-- Calls each function a class registers on fresh objects, with nothing and with up to four nils
-- for its arguments: each must return or raise a string, none may crash.
--   require("membersweep").run(t, {Sprite = function() return tv.Sprite:new() end}, {release = true})
local membersweep = {}

-- The names of the functions in the class's own metatable, sorted, without metamethods,
-- tolua's dotted fields, "new" and the names in skip.
function membersweep.ownFunctions(class, skip)
  local found = {}
  for name, value in pairs(getmetatable(class)) do
    if type(value) == "function" and not name:find("^[_.]") and name ~= "new" and not (skip and skip[name]) then
      found[#found + 1] = name
    end
  end
  table.sort(found)
  return found
end

-- makers maps a class name in tv to a function that makes a fresh object of it.
function membersweep.run(t, makers, skip)
  local names = {}
  for name in pairs(makers) do names[#names + 1] = name end
  table.sort(names)
  for _, className in ipairs(names) do
    for _, name in ipairs(membersweep.ownFunctions(tv[className], skip)) do
      for nils = 0, 4 do
        local object = makers[className]()
        local ok, message = pcall(object[name], object, unpack({}, 1, nils))
        t.truthy(ok or type(message) == "string", className .. ":" .. name .. " with " .. nils .. " nils")
      end
    end
    luarun.drain()
  end
end

return membersweep
