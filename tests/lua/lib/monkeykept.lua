-- What a script keeps and what it asks of the Lua side of objects, in the monkey's pool (see
-- monkey.lua): the events, touches and contacts its handlers are handed join the pool there (the
-- monkey's handler does that) and are used steps later, when their dispatch has long ended;
-- tolua's own functions (cast to any class of the bindings, take and give back ownership, a peer
-- set, read and taken away, the kind asked); actions and listeners reversed and cloned and the
-- copies run and added; and listeners and events named as the engine names its own, so that a
-- script's name meets the engine's listeners and events.
local monkeykept = {}

-- The names the engine gives its own listeners and events.
monkeykept.engineNames = {
  "__tv_touch_one_by_one", "__tv_touch_all_at_once", "__tv_keyboard", "__tv_mouse", "__tv_acceleration",
  "__tv_focus_event", "__tv_controller", "PhysicsContactEvent", "animate3d_key_frame",
  "director_projection_changed", "director_before_update", "director_after_update", "director_after_visit",
  "director_after_draw", "director_before_set_next_scene", "director_after_set_next_scene",
}

-- Calls left out while a fault stands, each naming it: true for receiver:name(...).
function monkeykept.keptOut(receiver, name)
  -- None stands today (a grid action's reverse, pushed as a grid action once, is pushed as the
  -- class it is since; seeds 54 and 339 met it).
  return false
end

-- run: the monkey's random, say, add, pick, pickKind, handler, wire, director and classes.
function monkeykept.start(run)
  local random, say, add = run.random, run.say, run.add
  local director = run.director

  local function isLive(value) return type(value) == "userdata" and not tolua.isnull(value) end
  local function isKind(value, luaType) return isLive(value) and tolua.iskindof(value, luaType) end

  local types = {}
  for luaType in pairs(run.classes) do types[#types + 1] = luaType end
  table.sort(types)   -- the same seed takes the same steps

  local function engineName() return monkeykept.engineNames[random(#monkeykept.engineNames)] end

  local function toluaCall()
    local object = run.pick()
    local what = random(6)
    if what == 1 then
      local luaType = types[random(#types)]
      say("tolua.cast of a " .. (isLive(object) and tolua.type(object) or "dead object") .. " to " .. luaType)
      local ok, cast = pcall(tolua.cast, object, luaType)
      if ok and isLive(cast) then add(cast) end
    elseif what == 2 then
      say("tolua.takeownership of a " .. (isLive(object) and tolua.type(object) or "dead object"))
      pcall(tolua.takeownership, object)
      if random(2) == 1 then collectgarbage() end
    elseif what == 3 then
      -- Given back and taken again: what a script gives back and never takes again is its own
      -- leak, which the leak checker would report.
      say("tolua.releaseownership and takeownership of a " .. (isLive(object) and tolua.type(object) or "dead object"))
      local ok, released = pcall(tolua.releaseownership, object)
      if ok and released then pcall(tolua.takeownership, object) end
    elseif what == 4 then
      say("tolua.setpeer of a " .. (isLive(object) and tolua.type(object) or "dead object"))
      local peer = ({function() return {} end, function() return nil end,
                     function() return {x = run.pick()} end})[random(3)]()
      pcall(tolua.setpeer, object, peer)
      pcall(tolua.getpeer, object)
    elseif what == 5 then
      say("tolua.iskindof and tolua.type of a kept value")
      pcall(tolua.iskindof, object, types[random(#types)])
      pcall(tolua.type, object)
    else
      say("tolua.getpeer of a " .. (isLive(object) and tolua.type(object) or "dead object"))
      local ok, peer = pcall(tolua.getpeer, object)
      if ok and type(peer) == "table" then peer.monkey = run.pick() end
    end
  end

  -- Actions reversed and cloned and the copies run; listeners cloned and the copies added.
  local function copy()
    local action = run.pickKind("tv.Action")
    local listener = run.pickKind("tv.EventListener")
    if action and (random(2) == 1 or not listener) then
      local how = random(2) == 1 and "reverse" or "clone"
      if monkeykept.keptOut(action, how) then how = "clone" end
      say(how .. " a " .. tolua.type(action))
      local ok, made = pcall(action[how], action)
      if ok and isKind(made, "tv.Action") then
        add(made)
        local node = run.nodeOrStage()
        pcall(node.runAction, node, made)
      end
    elseif listener then
      say("clone a " .. tolua.type(listener))
      local ok, made = pcall(listener.clone, listener)
      if ok and isKind(made, "tv.EventListener") then run.wire(add(made)) end
    end
  end

  -- Listeners and events of the engine's names.
  local function named()
    local dispatcher = director:getEventDispatcher()
    local name = engineName()
    local what = random(3)
    if what == 1 then
      say("a custom listener named " .. name)
      local ok, listener = pcall(tv.EventListenerCustom.create, tv.EventListenerCustom, name, run.handler("custom " .. name))
      if ok and isLive(listener) then run.wire(add(listener)) end
    elseif what == 2 then
      say("a custom event named " .. name .. " dispatched")
      local event = tv.EventCustom:new(name)
      add(event)
      pcall(dispatcher.dispatchEvent, dispatcher, event)
    else
      say("the custom listeners named " .. name .. " removed")
      pcall(dispatcher.removeCustomEventListeners, dispatcher, name)
    end
  end

  local kinds = {toluaCall, toluaCall, copy, named}
  return {weight = 6, step = function() kinds[random(#kinds)]() end}
end

return monkeykept
