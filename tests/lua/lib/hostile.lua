-- Hostile values by argument kind, and the receivers a sweep calls on: what scripts really hand
-- the bindings when they are wrong. The sweep (sweep.lua) draws from these.
local hostile = {}

local nan, inf = 0 / 0, 1 / 0
local big = string.rep("x", 20 * 1024)

-- A table that holds itself, a table whose every field is `value`, and one whose fields raise.
local function selfTable()
  local t = {1, 2, x = 1, width = 1}
  t[3], t.self, t.x2 = t, t, t
  return t
end

local function everyField(value)
  return setmetatable({}, {__index = function() return value end})
end

local raising = setmetatable({}, {__index = function(_, key) error("field " .. tostring(key) .. " raised") end})

-- The error of the raising handler the sweeps hand the bindings; the engine logs it and goes on.
hostile.handlerError = "a handler that raises"

-- Takes the script errors logged since the last look: each must be the raising handler's; any
-- other is a fault of whatever `where` names. They come from the runner, or from
-- hostile.errorSource (a function giving those met since it was last called) where another host
-- runs the script.
function hostile.takeErrors(where)
  for _, message in ipairs((hostile.errorSource or luarun.scriptErrors)()) do
    if not message:find(hostile.handlerError, 1, true) then
      error(where .. " logged a script error: " .. message, 0)
    end
  end
end

hostile.numbers = {0, -1, nan, inf, -inf, 2 ^ 31, -2 ^ 31, 2 ^ 32, 1e12, -1e12, 2 ^ 53, 0.5,
                   2 ^ 31 - 1, -2 ^ 31 - 1, 1e9, 1e300, -1e300}
hostile.strings = {"", big, "a\0b", "%s%s%n%d", "../../../../../../nonexistent/..//x", "\255\254\253"}

local function numberFields(fields, value)
  local t = {}
  for _, f in ipairs(fields) do t[f] = value end
  return t
end

-- Records read field by field: each field hostile in turn, and the generic hostile tables.
local recordFields = {
  Vec2 = {"x", "y"}, Vec3 = {"x", "y", "z"}, Vec4 = {"x", "y", "z", "w"}, Quaternion = {"x", "y", "z", "w"},
  Size = {"width", "height"}, Rect = {"x", "y", "width", "height"},
  Color3B = {"r", "g", "b"}, Color4B = {"r", "g", "b", "a"}, Color4F = {"r", "g", "b", "a"},
  BlendFunc = {"src", "dst"}, AffineTransform = {"a", "b", "c", "d", "tx", "ty"},
}

local function recordValues(kind)
  local fields = recordFields[kind]
  local list = {}
  if fields then
    for _, n in ipairs({nan, inf, -inf, -1, 1e12, -1e12, 2 ^ 31}) do list[#list + 1] = numberFields(fields, n) end
    local mixed = numberFields(fields, -1)
    mixed[fields[1]] = nan
    mixed[fields[#fields]] = 1e12
    list[#list + 1] = mixed
    -- One field alone not finite, the others plausible: a check of the first field only lets
    -- the others through.
    for _, f in ipairs(fields) do
      for _, n in ipairs({nan, inf}) do
        local alone = numberFields(fields, 1)
        alone[f] = n
        list[#list + 1] = alone
      end
    end
  end
  for _, v in ipairs({everyField(nan), everyField(-1), everyField(1e12), everyField(big), raising, selfTable(), {}}) do
    list[#list + 1] = v
  end
  return list
end

-- Containers read element by element (and recursively for values).
local function containerValues()
  local deep = {}
  local at = deep
  for _ = 1, 300 do at[1] = {}; at = at[1] end
  return {selfTable(), deep, {[1e9] = 1, [-1] = 2, [0.5] = 3}, {print, coroutine.create(function() end), true, nan},
          {a = selfTable(), [selfTable()] = 1}, everyField(nan), raising, {big, "a\0b", -1, 1e12}, {}}
end

local function mat4Values()
  local short = {1, 2, 3}
  local nans = {}
  for i = 1, 16 do nans[i] = nan end
  return {short, nans, everyField(inf), raising, selfTable(), {}}
end

-- The hostile values of a kind, each paired with a short name for the failure message.
-- ctx gives the objects: ctx.other (an object of an unrelated class), ctx.destroyed, ctx.classTable,
-- ctx.live(type) (a live object of a Lua type or nil).
function hostile.values(kind, ctx)
  local list = {nil, false, 0}
  local n = 3
  local function add(v) n = n + 1; list[n] = v end
  if kind == "num" or kind == "int" or kind == "uint" or kind == "ushort" or kind == "byte" or kind == "ssize"
     or kind == "long" or kind == "ulong" then
    for _, v in ipairs(hostile.numbers) do add(v) end
    add("12abc")
  elseif kind == "bool" then
    add("false"); add({})
  elseif kind == "str" then
    for _, v in ipairs(hostile.strings) do add(v) end
    add(-1); add(nan)
  elseif recordFields[kind] then
    for _, v in ipairs(recordValues(kind)) do add(v) end
  elseif kind == "Mat4" then
    for _, v in ipairs(mat4Values()) do add(v) end
  elseif kind == "?" then
    for _, v in ipairs(hostile.numbers) do add(v) end
    for _, v in ipairs(hostile.strings) do add(v) end
    add(print); add(ctx.other); add(ctx.destroyed); add(everyField(nan)); add(raising)
    for _, f in ipairs(hostile.treeChangers) do add(f) end
  elseif kind == "func" then
    add(function() error(hostile.handlerError) end); add(print)
    for _, f in ipairs(hostile.treeChangers) do add(f) end
  elseif kind:sub(1, 1) == "[" or kind:sub(1, 1) == "{" or kind == "Value" or kind == "ValueMap"
         or kind == "ValueVector" or kind == "IntKeyMap" then
    for _, v in ipairs(containerValues()) do add(v) end
    local objectType = kind:match("^%[(.+%..+)%]$")
    if objectType then
      add({ctx.other, ctx.destroyed, ctx.classTable})
      add({ctx.live(objectType), ctx.live(objectType), ctx.live(objectType)})
    end
  elseif kind:find("%.") then
    -- An object of a Lua type.
    add(ctx.other); add(ctx.destroyed); add(ctx.classTable)
    add({[".c_instance"] = ctx.other})
    local own = ctx.live(kind)
    if own then add(own) end
  else
    -- Records of their own readers (font definitions, physics materials, ...) and unknown kinds.
    for _, v in ipairs(recordValues(kind)) do add(v) end
    add(ctx.other)
  end
  add(big); add(selfTable()); add(ctx.classTable)
  return list, n
end

-- Handlers that change the tree they are called from, whatever walk calls them (a predicate, a
-- listener, an action, a scheduled function): given a node (the first among their arguments, or
-- an event's target), each adds children beside and under it, removes it, empties its parent or
-- moves it up a level. They never raise: what they meet on the way (a node gone meanwhile) ends
-- the change quietly.
local function nodeAmong(...)
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    if type(v) == "userdata" and not tolua.isnull(v) then
      if tolua.iskindof(v, "tv.Node") then return v end
      if tolua.iskindof(v, "tv.Event") then
        local target = v:getCurrentTarget()
        if target and not tolua.isnull(target) then return target end
      end
    end
  end
end

local function quietly(f)
  return function(...) pcall(f, ...) end
end

hostile.treeChangers = {
  function(...)
    local node = nodeAmong(...)
    if not node then return end
    for _ = 1, 3 do
      local kid = tv.Node:create()
      kid:setName(node:getName())
      ;(node:getParent() or node):addChild(kid)
      node:addChild(tv.Node:create())
    end
  end,
  function(...)
    local node = nodeAmong(...)
    if node then node:removeFromParent() end
  end,
  function(...)
    local node = nodeAmong(...)
    local parent = node and node:getParent()
    if parent then parent:removeAllChildren() end
  end,
  function(...)
    local node = nodeAmong(...)
    local parent = node and node:getParent()
    local above = parent and parent:getParent()
    if above then
      node:retain()
      node:removeFromParent()
      above:addChild(node)
      node:release()
    end
  end,
}
for i, f in ipairs(hostile.treeChangers) do hostile.treeChangers[i] = quietly(f) end

-- A value that converts for a kind, so that the other positions of a call get through.
function hostile.plausible(kind, ctx)
  if kind == "num" or kind == "int" or kind == "uint" or kind == "ushort" or kind == "byte" or kind == "ssize"
     or kind == "long" or kind == "ulong" then
    return 1
  elseif kind == "bool" then return true
  elseif kind == "str" then return "a"
  elseif kind == "?" then return nil
  elseif kind == "func" then return function() end
  elseif recordFields[kind] then return numberFields(recordFields[kind], 1)
  elseif kind == "Mat4" then return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
  elseif kind == "Value" then return 1
  elseif kind:find("%.") and kind:sub(1, 1) ~= "[" then return ctx.live(kind)
  end
  return {}
end

-- A small deterministic generator, so that a module's sweep is the same on every run whatever
-- else draws random numbers (Park and Miller's minimal standard).
function hostile.random(seed)
  local state = seed % 2147483647
  if state <= 0 then state = state + 2147483646 end
  return function(n)
    state = state * 16807 % 2147483647
    return state % n + 1
  end
end

return hostile
