-- Calls every function of a module's class tables the wrong ways: with nothing, with nil self,
-- with nil self and twenty arguments, and with the class table and twenty arguments; and on live
-- objects with nils or other wrong arguments. Each call must return or raise a string; under the
-- sanitizers none may touch freed or foreign memory.
--   local sweep = require "sweep"
--   sweep.module(tvexp, {"AudioEngine", "AudioProfile"})  -- the number of calls made
--   sweep.members(sp, {SkeletonAnimation = function() return sp.SkeletonAnimation:create(f, a) end})
--   sweep.wrongCalls(t, tv, {"NavMesh", "NavMeshAgent"}, {destroyInstance = true})
--   sweep.onNewObjects(t, tv, {"NavMesh"}, {}, 7)
--   sweep.onObjects(t, tv, sweep.entries({Sprite = function() return tv.Sprite:new() end}), {args = sweep.nils(2)})
local sweep = {}

local twenty = {}
for i = 1, 19 do twenty[i] = ({i, "s", {}, true})[i % 4 + 1] end

-- The class's functions, sorted. options (may be left out):
--   inherited: its bases' functions too
--   hidden: the pattern of names left out (default: metamethods and tolua's dotted entries)
--   skip: more names left out
function sweep.functionsOf(class, options)
  options = options or {}
  local found, seen = {}, {}
  local mt = getmetatable(class)
  while mt do
    for name, value in pairs(mt) do
      local hidden
      if options.hidden then
        hidden = name:find(options.hidden)
      else
        hidden = name:find("^__") or name:find("^%.")
      end
      if type(value) == "function" and not hidden and not seen[name] and not (options.skip and options.skip[name]) then
        seen[name] = true
        found[#found + 1] = name
      end
    end
    mt = options.inherited and getmetatable(mt) or nil
  end
  table.sort(found)
  return found
end

-- Argument lists of 0 to most nils.
function sweep.nils(most)
  local lists = {}
  for n = 0, most do lists[#lists + 1] = {n = n} end
  return lists
end

-- {className, make} entries, sorted by class name, from a map of class names to a maker or to a
-- list of makers.
function sweep.entries(makers)
  local names = {}
  for name in pairs(makers) do names[#names + 1] = name end
  table.sort(names)
  local entries = {}
  for _, name in ipairs(names) do
    local list = makers[name]
    if type(list) == "function" then list = {list} end
    for _, make in ipairs(list) do entries[#entries + 1] = {name, make} end
  end
  return entries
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

local function checkWith(t)
  return function(ok, message, what) t.truthy(ok or type(message) == "string", what) end
end

-- Calls the functions of each entry's class on objects from its maker; check(ok, message, what)
-- judges each call. Gives the number of calls made. See sweep.onObjects for the options.
local function liveCalls(module, entries, options, check)
  local skip = options.skip or {release = true}
  local argLists = options.args or sweep.nils(4)
  local calls = 0
  local function made(object, className)
    if object == nil and not options.optional then error(className .. ": the maker gave nothing") end
    return object
  end
  for _, entry in ipairs(entries) do
    local className, make = entry[1], entry[2]
    local class = module[className]
    local shared = options.shared and made(make(), className)
    for _, name in ipairs(sweep.functionsOf(class, options.functions)) do
      if not skip[name] then
        for _, args in ipairs(argLists) do
          if type(args) == "function" then args = args() end
          local object = shared or made(make(), className)
          local f
          if options.fromClass then
            f = rawget(getmetatable(class), name)
          else
            f = object and object[name]
          end
          if f then
            if options.before then options.before(object) end
            local selves = options.selves and options.selves(object, class, name) or {object}
            for _, self in ipairs(selves) do
              local ok, message = pcall(f, self, unpack(args, 1, args.n))
              check(ok, message, className .. ":" .. name .. " with " .. args.n .. " arguments")
              calls = calls + 1
            end
            if options.after then options.after(object) end
          end
        end
      end
    end
    if options.afterEach then options.afterEach() else luarun.drain() end
  end
  return calls
end

-- skip holds "Class.name" keys.
function sweep.module(module, classNames, skip)
  skip = skip or {}
  return wrongCalls(module, classNames, function(className, name) return skip[className .. "." .. name] end,
                    mustRaiseAString)
end

-- The same through a test object t; skip holds bare function names.
function sweep.wrongCalls(t, module, classNames, skip)
  return wrongCalls(module, classNames, function(_, name) return skip[name] end, checkWith(t))
end

-- makers maps a class name in the module to a function that makes a fresh object of it; skip
-- names functions left out ("release" would free what the maker's caller still uses).
function sweep.members(module, makers, skip)
  -- No draining between classes: a maker may hand out an object its caller made beforehand.
  return liveCalls(module, sweep.entries(makers), {skip = skip, afterEach = function() end}, mustRaiseAString)
end

-- Calls the functions of each entry's class ({className, make} in the order given) on objects
-- that make() gives, through a test object t. Gives the number of calls made. options (each may
-- be left out):
--   functions: options for sweep.functionsOf, which names the functions called
--   skip: names left out (default {release = true}: it would free what the maker's caller uses)
--   args: argument lists, each {n = count, ...} or a function giving one (default: 0 to 4 nils)
--   shared: one object per entry takes every call, instead of a fresh object per call
--   optional: a maker may give nil, and its object's calls are left out
--   fromClass: the function is taken from the class's own table rather than from the object
--   selves(object, class, name): the list of selves to call with (default: the object alone)
--   before(object), after(object): run around each call
--   afterEach(): run after each entry (default luarun.drain)
function sweep.onObjects(t, module, entries, options)
  return liveCalls(module, entries, options or {}, checkWith(t))
end

-- Each member on a fresh object from new(), with 0 to maxNils nils.
function sweep.onNewObjects(t, module, classNames, skip, maxNils)
  local entries = {}
  for _, className in ipairs(classNames) do
    local class = module[className]
    entries[#entries + 1] = {className, function() return class:new() end}
  end
  local skipped = {release = true}
  for name in pairs(skip) do skipped[name] = true end
  return sweep.onObjects(t, module, entries, {skip = skipped, args = sweep.nils(maxNils), optional = true})
end

return sweep
