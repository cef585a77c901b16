-- The shared sweeps of the Lua tests: the functions of a class, and the hostile sweep of a binding
-- module's functions (see sweep.hostile below).
--   local sweep = require "sweep"
--   sweep.functionsOf(tv.Node)                     -- its own function names, sorted
--   sweep.hostile(t, "core", {seed = 11})          -- the functions swept and the calls made
local sweep = {}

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

-- ---------------------------------------------------------------------------------------------
-- The hostile sweep: every function of every class of a module's binding tables (the list the
-- generator writes, with each row's signatures), and the hand-written functions the classes
-- carry besides, called with hostile values in each argument position (see hostile.lua) on
-- receivers that are live, freshly new, running in a scene with director frames, and destroyed;
-- and with wrong receivers: none, nil, the class table, an object of another class, a destroyed
-- object, and twenty arguments. Node receivers have children to walk, and functions handed to
-- the bindings include handlers that change the tree they are called from. Each call must return
-- or raise a string; under the sanitizers none may touch freed or foreign memory or leak.
--   sweep.hostile(t, "core", {seed = 11, shard = {1, 4}, makers = {Sprite = function() ... end},
--                 skip = {["Director.end"] = "ends the director"}})
-- options:
--   seed: the module's fixed seed; values are sampled per position with it
--   shard: {i, n}: only the classes whose place in the list is i modulo n
--   makers: class name -> function making a live object (default: create(), else new())
--   skip: "Class.name" or "name" -> why it is left out
--   perPosition: how many hostile values each argument position gets (default 4)
-- Gives the number of functions swept and of calls made.

local hostile = require "hostile"

-- The director's running scene, run first when there is none (a maker may have replaced it, with
-- a physics scene, say).
function sweep.stage()
  local director = tv.Director:getInstance()
  local scene = director:getRunningScene()
  if not scene or tolua.isnull(scene) then
    scene = tv.Scene:create()
    if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end
    luarun.frames(1)
  end
  return scene
end

local function isKind(value, luaType)
  return type(value) == "userdata" and not tolua.isnull(value) and tolua.iskindof(value, luaType)
end

local function keep(object)
  if isKind(object, "tv.Ref") then object:retain() end
  return object
end

local function letGo(object)
  if isKind(object, "tv.Ref") then pcall(object.release, object) end
end

-- Ends an object: a reference-counted one the pool alone holds is released to its death; one
-- that Lua owns goes through its class's collector. Gives the box, empty, or nil when the object
-- cannot be ended that way.
local function destroy(object)
  if type(object) ~= "userdata" or tolua.isnull(object) then return nil end
  if isKind(object, "tv.Ref") then
    if object:getReferenceCount() ~= 1 then return nil end
    object:release()
  else
    local collector = rawget(getmetatable(object), ".collector")
    if collector then collector(object) end
  end
  return tolua.isnull(object) and object or nil
end

-- Reference counting is swept in balanced pairs, so that the sweep never drops an object under
-- its holders nor leaks one: a release or autorelease is made only on an object retained for it
-- first, and whatever a call took or gave is given back after it.
local counting = {retain = true, release = true, autorelease = true}

local function countOf(object)
  return isKind(object, "tv.Ref") and object:getReferenceCount() or nil
end

local function balancedCall(f, name, self, args, n)
  local before = countOf(self)
  if before and name ~= "retain" then self:retain() end
  local ok, message = pcall(f, self, unpack(args, 1, n))
  if name == "autorelease" then luarun.drain() end
  local after = countOf(self)
  if before and after then
    for _ = before + 1, after do self:release() end
    for _ = after + 1, before do self:retain() end
  end
  return ok, message
end

-- The kinds of the hand-written functions that call back while they walk, so that their walks
-- meet callbacks that change the tree (the other hand-written ones get three unknown arguments).
local walkers = {
  enumerateChildren = {{"str", "func"}},
  scheduleScriptFunc = {{"func", "num", "bool"}},
  registerScriptHandler = {{"func"}, {"func", "int"}},
}

-- Gives a node receiver something to walk: children named as the plausible text ("a"), each with
-- a child of that name.
local function withChildren(object)
  if isKind(object, "tv.Node") then
    for _ = 1, 3 do
      local kid = tv.Node:create()
      kid:setName("a")
      local grandchild = tv.Node:create()
      grandchild:setName("a")
      kid:addChild(grandchild)
      pcall(object.addChild, object, kid)
    end
  end
  return object
end

function sweep.hostile(t, moduleName, options)
  local list = require("bindings." .. moduleName .. ".functions")
  local module = _G[list.table]
  local random = hostile.random(options.seed)
  local skip = options.skip or {}
  local perPosition = options.perPosition or 4
  local stage = sweep.stage
  stage()
  luarun.frames(1)
  local functions, calls = 0, 0

  -- Objects of other classes, for wrong receivers and wrong arguments.
  local other = keep(tv.Node:create())
  local otherAction = keep(tv.DelayTime:create(1))
  local destroyedNode = tv.Node:create()
  destroyedNode:release()

  local function makerOf(className, class)
    if options.makers and options.makers[className] then return options.makers[className] end
    local mt = getmetatable(class)
    for _, name in ipairs({"create", "getInstance", "new"}) do
      local f = rawget(mt, name)
      if f then
        local ok, object = pcall(f, class)
        if ok and type(object) == "userdata" and not tolua.isnull(object) then
          -- The engine's shared instance is never ended by the sweep.
          return function() return f(class) end, name == "getInstance"
        end
      end
    end
    return nil
  end
  local liveCache = {}
  local function live(luaType)
    if liveCache[luaType] ~= nil then return liveCache[luaType] or nil end
    local tableName, className = luaType:match("^(.-)%.(.+)$")
    local class = tableName and _G[tableName] and _G[tableName][className]
    local make = class and type(class) == "table" and makerOf(className, class)
    local ok, object = false, nil
    if make then ok, object = pcall(make) end
    liveCache[luaType] = ok and type(object) == "userdata" and keep(object) or false
    return liveCache[luaType] or nil
  end

  local function check(ok, message, what)
    if not ok and type(message) ~= "string" then
      error(what .. " raised a " .. type(message), 0)
    end
    calls = calls + 1
  end

  local function call(f, what, self, args, n)
    local ok, message = pcall(f, self, unpack(args, 1, n))
    check(ok, message, what)
  end

  local function callBalanced(name)
    return function(f, what, self, args, n) check(balancedCall(f, name, self, args, n), what) end
  end

  local twenty = {}
  for i = 1, 20 do twenty[i] = ({1, "s", {}, true})[i % 4 + 1] end

  local function sweepFunction(classEntry, class, f, name, sigs, isMember, receivers)
    functions = functions + 1
    local what = classEntry.type .. ":" .. name
    local call = counting[name] and callBalanced(name) or call
    local ctx = {other = isKind(receivers.live, "tv.Node") and otherAction or other, destroyed = destroyedNode,
                 classTable = class, live = live}
    -- Wrong receivers and counts.
    local ok, message = pcall(f)
    check(ok, message, what .. " with nothing")
    local wrong = {class, ctx.other, destroyedNode}
    call(f, what, nil, {}, 0)
    for _, self in ipairs(wrong) do call(f, what, self, {}, 0) end
    local states = {}
    for _, state in ipairs({"live", "fresh", "running", "destroyed"}) do
      if receivers[state] then states[#states + 1] = receivers[state] end
    end
    if not isMember then states = {class} end
    if #states == 0 then return end
    call(f, what, states[1], twenty, 20)
    for _, sig in ipairs(sigs) do
      local plausible = {}
      for i, kind in ipairs(sig) do plausible[i] = hostile.plausible(kind, ctx) end
      local n = #sig
      for _, self in ipairs(states) do call(f, what, self, plausible, sig.required or n) end
      for position, kind in ipairs(sig) do
        local values, count = hostile.values(kind, ctx)
        for _ = 1, math.min(perPosition, count) do
          local args = {unpack(plausible, 1, n)}
          args[position] = values[random(count)]
          call(f, what .. " (argument " .. position .. ": " .. kind .. ")", states[random(#states)], args, n)
        end
      end
    end
  end

  for index, classEntry in ipairs(list.classes) do
    local class = module[classEntry.name]
    local inShard = not options.shard or (index - 1) % options.shard[2] == options.shard[1] - 1
    if inShard and type(class) == "table" and getmetatable(class) then
      local make, shared = makerOf(classEntry.name, class)
      local receivers = {}
      if make then
        local ok, object = pcall(make)
        receivers.live = ok and keep(withChildren(object)) or nil
        local okRunning, running = pcall(make)
        if okRunning and type(running) == "userdata" then
          if isKind(running, "tv.Node") and not isKind(running, "tv.Scene") then
            pcall(stage().addChild, stage(), running)
          elseif isKind(running, "tv.Action") then
            local target = tv.Node:create()
            stage():addChild(target)
            pcall(target.runAction, target, running)
          end
          receivers.running = keep(withChildren(running))
        end
        local okDead, dead = pcall(make)
        if okDead and not shared then receivers.destroyed = destroy(dead) end
        luarun.frames(2)
      end
      local newOf = rawget(getmetatable(class), "new")
      if newOf then
        local ok, fresh = pcall(newOf, class)
        if ok and type(fresh) == "userdata" then receivers.fresh = keep(fresh) end
      end
      local seen = {}
      for _, row in ipairs(classEntry.rows) do
        local kind, name, sigs = row[1], row[2], row[3]
        seen[name] = true
        local f = rawget(getmetatable(class), name)
        if f and not skip[name] and not skip[classEntry.name .. "." .. name] then
          sweepFunction(classEntry, class, f, name, sigs, kind == "m", receivers)
        end
      end
      -- Hand-written functions of the class: their kinds are unknown to the tables.
      for _, name in ipairs(sweep.functionsOf(class, {hidden = "^[_.]"})) do
        if not seen[name] and not skip[name] and not skip[classEntry.name .. "." .. name] then
          local f = rawget(getmetatable(class), name)
          sweepFunction(classEntry, class, f, name, walkers[name] or {{"?", "?", "?"}}, true, receivers)
        end
      end
      for _, object in pairs(receivers) do letGo(object) end
      stage():removeAllChildren()
      luarun.frames(1)
      luarun.drain()
      hostile.takeErrors(classEntry.type)
    end
  end
  for _, object in pairs(liveCache) do if object then letGo(object) end end
  letGo(other)
  letGo(otherAction)
  luarun.frames(1)
  luarun.drain()
  hostile.takeErrors("the sweep's clean-up")
  io.stdout:write(string.format("hostile sweep of %s%s: %d functions, %d calls\n", moduleName,
                      options.shard and (" part " .. options.shard[1] .. "/" .. options.shard[2]) or "", functions, calls))
  t.truthy(functions > 0, "functions swept")
  return functions, calls
end

return sweep
