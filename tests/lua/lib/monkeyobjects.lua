-- Objects in the monkey's pool (see monkey.lua) that the engine could read as something they are
-- not: objects of every class made with `new` (no engine factory set them up) and handed to the
-- director, to parents, to actions that hold actions, to nodes as components, bodies, textures
-- and programs; events of every class made with `new` (a plain event with a kind's type number
-- among them) dispatched again and again; the classes' destroy functions called with objects of
-- the pool; and actions given huge finite values (3e38 and the like), which overflow only as they
-- run and add up.
local monkeyobjects = {}

-- Finite as floats, and large enough that a sum, a product or a square of them is not.
local huge = {3e38, -3e38, 3.4e38, 1e30, -1e30, 1e20, 2 ^ 31, 1e10}

-- run: the monkey's random, say, add, pick, pickKind, handler, wire, nodeOrStage, argument(kind),
-- director, and classes (per Lua type: rows, base, class) with skippedTypes.
function monkeyobjects.start(run)
  local random, say, add = run.random, run.say, run.add
  local director = run.director

  local function isKind(value, luaType)
    return type(value) == "userdata" and not tolua.isnull(value) and tolua.iskindof(value, luaType)
  end
  local function inherits(luaType, base)
    local at, guard = luaType, 0
    while at and run.classes[at] and guard < 30 do
      if at == base then return true end
      at, guard = run.classes[at].base, guard + 1
    end
    return false
  end

  -- The class functions (`s` rows) of a class whose names match pattern, each with its Lua type,
  -- class table, function and argument kinds, appended to list.
  local function addStatics(list, luaType, entry, pattern)
    local meta = getmetatable(entry.class)
    for _, row in ipairs(entry.statics or {}) do
      if row.name:find(pattern) then
        list[#list + 1] = {type = luaType, name = row.name, class = entry.class, f = rawget(meta, row.name),
                           sigs = row.sigs}
      end
    end
  end

  -- Per class with a `new`: its Lua type, class table, the new's argument kinds; the events among
  -- them; and the classes' destroy functions.
  local newable, events, destroyers = {}, {}, {}
  local types = {}
  for luaType in pairs(run.classes) do types[#types + 1] = luaType end
  table.sort(types)   -- the same seed takes the same steps
  for _, luaType in ipairs(types) do
    local entry = run.classes[luaType]
    local meta = type(entry.class) == "table" and getmetatable(entry.class)
    if meta and not run.skippedTypes[luaType] then
      local new = rawget(meta, "new")
      if type(new) == "function" then
        local made = {type = luaType, new = new, class = entry.class, sigs = entry.newSigs or {{"?", "?"}}}
        newable[#newable + 1] = made
        if inherits(luaType, "tv.Event") then events[#events + 1] = made end
      end
      addStatics(destroyers, luaType, entry, "^destroy")
    end
  end

  local function argumentsFor(sigs, kindOf)
    local sig = sigs[random(#sigs)] or {}
    local n = #sig
    if sig.required and random(3) == 1 then n = sig.required end
    local args = {}
    for i = 1, n do args[i] = kindOf(sig[i]) end
    return args, n
  end

  local function newOne(list, kindOf)
    local made = list[random(#list)]
    local args, n = argumentsFor(made.sigs, kindOf or run.argument)
    say(string.format("new %s (%d arguments)", made.type, n))
    local ok, object = pcall(made.new, made.class, unpack(args, 1, n))
    if ok and type(object) == "userdata" and not tolua.isnull(object) then return add(object) end
    return nil
  end

  -- Where a made object goes: the director, a parent, an action that holds it, a node that uses it.
  local function handOver(object)
    local node = run.nodeOrStage()
    local r = random(4)
    if isKind(object, "tv.Scene") then
      say("hand a " .. tolua.type(object) .. " over (" .. r .. ")")
      if r == 1 then pcall(director.replaceScene, director, object)
      elseif r == 2 then pcall(director.pushScene, director, object)
      elseif r == 3 then
        local ok, fade = pcall(tv.TransitionFade.create, tv.TransitionFade, 0.1, object)
        if ok and fade then add(fade); pcall(director.replaceScene, director, fade) end
      else pcall(node.addChild, node, object) end
    elseif isKind(object, "tv.Node") then
      say("hand a " .. tolua.type(object) .. " over (" .. r .. ")")
      if r == 1 then pcall(director.setNotificationNode, director, object)
      elseif r == 2 then
        local clip = tv.ClippingNode:create(object)
        add(clip)
        pcall(node.addChild, node, clip)
      else run.wire(object) end
      if r == 1 and random(2) == 1 then pcall(director.setNotificationNode, director, nil) end
    elseif isKind(object, "tv.Action") then
      local holders = {
        function() return tv.Sequence:create(object, tv.DelayTime:create(0.1)) end,
        function() return tv.Spawn:create(object, tv.DelayTime:create(0.1)) end,
        function() return tv.RepeatForever:create(object) end,
        function() return tv.Repeat:create(object, 2) end,
        function() return tv.Speed:create(object, 2) end,
        function() return tv.EaseIn:create(object, 2) end,
        function() return tv.TargetedAction:create(node, object) end,
        function() return object end,
      }
      say("run a " .. tolua.type(object) .. " (" .. r .. ")")
      local ok, action = pcall(holders[random(#holders)])
      if ok and isKind(action, "tv.Action") then pcall(node.runAction, node, add(action)) end
    elseif isKind(object, "tv.Event") then
      say("dispatch a " .. tolua.type(object))
      local dispatcher = director:getEventDispatcher()
      pcall(dispatcher.dispatchEvent, dispatcher, object)
    else
      -- Uses a node makes of an object: its component, body, texture, frame or program.
      local uses = {
        {"tv.Component", "addComponent"}, {"tv.PhysicsBody", "setPhysicsBody"},
        {"tv.Texture2D", "setTexture"}, {"tv.SpriteFrame", "setSpriteFrame"},
        {"tv.GLProgram", "setGLProgram"}, {"tv.GLProgramState", "setGLProgramState"},
        {"tv.EventListener", nil},
      }
      for _, use in ipairs(uses) do
        if isKind(object, use[1]) then
          say("hand a " .. tolua.type(object) .. " to a node")
          if use[2] then
            local target = use[2]:find("Sprite") and run.pickKind("tv.Sprite") or node
            local f = target and target[use[2]]
            if f then pcall(f, target, object) end
          else
            run.wire(object)
          end
          break
        end
      end
    end
  end

  -- Events of every class made with `new`, a plain one now and then with a kind's type number,
  -- dispatched many times.
  local function eventArgument(kind)
    if kind == "int" and random(2) == 1 then return random(8) - 1 end
    return run.argument(kind)
  end
  local function dispatchNew()
    if #events == 0 then return end
    local event = newOne(events, eventArgument)
    if not event then return end
    local dispatcher = director:getEventDispatcher()
    local times = ({1, 2, 50, 500})[random(4)]
    say(string.format("dispatch a %s %d times", tolua.type(event), times))
    for _ = 1, times do
      local ok, message = pcall(dispatcher.dispatchEvent, dispatcher, event)
      if not ok and type(message) ~= "string" then error("dispatchEvent raised a " .. type(message), 0) end
    end
  end

  local function destroyOne()
    if #destroyers == 0 then return end
    local d = destroyers[random(#destroyers)]
    -- The objects such a function takes are made by their class's factories now and then.
    if d.type == "tv.Bundle3D" and random(2) == 1 then
      local ok, bundle = pcall(tv.Bundle3D.createBundle, tv.Bundle3D)
      if ok and bundle then add(bundle) end
    end
    local args, n = argumentsFor(d.sigs, run.argument)
    say(string.format("%s:%s (%d arguments)", d.type, d.name, n))
    local ok, message = pcall(d.f, d.class, unpack(args, 1, n))
    if not ok and type(message) ~= "string" then error(d.type .. ":" .. d.name .. " raised a " .. type(message), 0) end
  end

  -- Actions of huge finite values: the action classes' own factories with every number, point
  -- and size huge, and the effects whose factories are written by hand.
  local function hugeValue(kind)
    local h = huge[random(#huge)]
    if kind == "num" or kind == "int" or kind == "uint" then return h
    elseif kind == "Vec2" then return {x = h, y = huge[random(#huge)]}
    elseif kind == "Vec3" then return {x = h, y = h, z = huge[random(#huge)]}
    elseif kind == "Size" then return {width = h, height = h}
    elseif kind == "tv.ActionInterval" or kind == "tv.FiniteTimeAction" then return tv.MoveBy:create(0.1, {x = h, y = h})
    end
    return run.argument(kind)
  end
  local factories = {}
  for _, luaType in ipairs(types) do
    local entry = run.classes[luaType]
    if inherits(luaType, "tv.Action") and type(entry.class) == "table" and getmetatable(entry.class) then
      addStatics(factories, luaType, entry, "^create")
    end
  end
  local function h() return huge[random(#huge)] end
  local grid = {width = 4, height = 4}
  local handMade = {
    function() return tv.RepeatForever:create(tv.ScaleBy:create(0.05, 10)) end,
    function() return tv.Sequence:create(tv.MoveBy:create(0.1, {x = h(), y = 0}), tv.MoveBy:create(0.1, {x = h(), y = 0})) end,
    function() return tv.CardinalSplineBy:create(0.3, {{x = 0, y = 0}, {x = h(), y = 10}, {x = 20, y = h()}}, h()) end,
    function() return tv.CatmullRomBy:create(0.3, {{x = 0, y = 0}, {x = h(), y = 10}, {x = 20, y = 5}}) end,
    function() return tv.BezierBy:create(0.3, {{x = h(), y = 0}, {x = 0, y = h()}, {x = h(), y = h()}}) end,
    function()
      local ease = tv.EaseBezierAction:create(tv.MoveBy:create(0.3, {x = 10, y = 10}))
      ease:setBezierParamer(h(), h(), h(), h())
      return ease
    end,
    function() return tv.Liquid:create(0.3, grid, 2, h()) end,
    function() return tv.Lens3D:create(0.3, grid, {x = h(), y = h()}, h()) end,
    function() return tv.Twirl:create(0.3, grid, {x = h(), y = 0}, 2, h()) end,
    function() return tv.Waves3D:create(0.3, grid, 2, h()) end,
    function() return tv.JumpTiles3D:create(0.3, grid, 2, h()) end,
    function() return tv.Ripple3D:create(0.3, grid, {x = 0, y = 0}, h(), 2, h()) end,
  }
  local function hugeAction()
    local action
    if random(2) == 1 or #factories == 0 then
      local r = random(#handMade)
      say("an action of huge values (" .. r .. ")")
      local ok, made = pcall(handMade[r])
      action = ok and made or nil
    else
      local f = factories[random(#factories)]
      local args, n = argumentsFor(f.sigs, hugeValue)
      say(string.format("%s:%s of huge values (%d arguments)", f.type, f.name, n))
      local ok, made = pcall(f.f, f.class, unpack(args, 1, n))
      action = ok and made or nil
    end
    if not isKind(action, "tv.Action") then return end
    add(action)
    local node = run.pickKind("tv.Node") or run.nodeOrStage()
    if isKind(action, "tv.GridAction") and random(2) == 1 then
      local holder = tv.NodeGrid:create()
      add(holder)
      pcall(node.addChild, node, holder)
      node = holder
    end
    pcall(node.runAction, node, action)
  end

  local kinds = {
    function() local o = newOne(newable); if o then handOver(o) end end,
    dispatchNew, destroyOne, hugeAction,
  }
  return {weight = 8, step = function() kinds[random(#kinds)]() end}
end

return monkeyobjects
