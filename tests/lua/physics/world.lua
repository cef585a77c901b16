-- tv.PhysicsWorld with contacts and their Lua handlers, queries and ray casts.
-- Stays in the runner: fixed calls read through their results; the frames only step the world.
local t = require "testing"
local errors = require "bindingerrors"
local physics = require "physicsscene"
luarun.fixture("engine")
luarun.fixture("physics")

-- A running physics scene with a static floor along y = 0 that reports every contact, and a
-- 20 x 20 box (no bounce) that falls onto it from y = 30.
local function fallingBox()
  local scene, world = physics.scene()
  local floorBody = tv.PhysicsBody:createEdgeSegment({x = -500, y = 0}, {x = 500, y = 0})
  floorBody:setContactTestBitmask(-1)
  floorBody:setTag(5)
  physics.node(scene, floorBody)
  local boxBody = tv.PhysicsBody:createBox({width = 20, height = 20}, {density = 1, friction = 0.5})
  local box = physics.node(scene, boxBody, 0, 30)
  return scene, world, box, boxBody
end

-- A listener of every contact with fn for kind, on the scene's dispatcher; returns what takes it
-- out again.
local function listenWith(kind, fn)
  local listener = tv.EventListenerPhysicsContact:create()
  t.eq(select("#", listener:registerScriptHandler(fn, kind)), 0, "registerScriptHandler returns nothing")
  return physics.listen(listener)
end

t.case("bodies, tags and the world's settings", function()
  local scene, world, _, boxBody = fallingBox()
  t.eq(#world:getAllBodies(), 2, "bodies")
  t.same(world:getBody(5):getNode(), scene:getChildren()[1], "a body by tag, and its node")
  t.same(world:getScene(), scene, "getScene")
  world:setDebugDrawMask(tv.PhysicsWorld.DEBUGDRAW_ALL)
  t.eq(world:getDebugDrawMask(), tv.PhysicsWorld.DEBUGDRAW_ALL, "debug draw mask")
  world:setGravity({x = 0, y = -10})
  t.eq(world:getGravity().y, -10, "gravity")
  t.eq(#world:getShapes({x = 300, y = 300}), 0, "no shape there: an empty table")
  t.eq(tolua.type(world:getShape({x = 0, y = 30})), "tv.PhysicsShapeBox", "the box, under its class")
  t.raises(errors.count("member", "tv.PhysicsWorld:removeBody", 1, 1), function() return world:removeBody("five") end)
  world:removeBody(5)
  t.eq(#world:getAllBodies(), 1, "removed by tag")
  world:removeBody(boxBody)
  t.eq(#world:getAllBodies(), 0, "removed by body")
  t.eq(boxBody:getWorld(), nil, "the body has left")
end)

t.case("a begin handler answers the engine with the truth of its result", function()
  for _, case in ipairs({{function() return true end, true}, {function() return 1 end, true},
                         {function() return 0 end, false}, {function() end, false},
                         {function() error("no") end, false, {"no"}}, {42, false}}) do
    local _, _, box = fallingBox()
    local heard = 0
    local handler = case[1]
    local unlisten = listenWith(53, type(handler) == "function" and function(contact)
      heard = heard + 1
      t.eq(tolua.type(contact), "tv.PhysicsContact", "the contact")
      local data = contact:getContactData()
      t.eq(data.POINT_MAX, 4, "POINT_MAX")
      t.truthy(#data.points >= 1, "contact points")
      return handler()
    end or handler)
    luarun.frames(60)
    t.eq(box:getPositionY() > 0, case[2], "rests on the floor: " .. tostring(case[2]))
    if type(handler) == "function" then t.eq(heard, 1, "begins heard") end
    t.logged(case[3] or {}, "the handler's errors")
    unlisten()
  end
end)

t.case("step returns the world also when handlers ran during it", function()
  local _, world = fallingBox()
  world:setAutoStep(false)
  local heard = 0
  local unlisten = listenWith(53, function() heard = heard + 1 return true end)
  local results = {}
  for i = 1, 40 do results[i] = world:step(1 / 60) end
  t.eq(heard, 1, "a begin during the steps")
  for i = 1, 40 do t.same(results[i], world, "step " .. i) end
  unlisten()
end)

t.case("kinds: 53.9 is 53, 57 is nothing, a second handler replaces the first", function()
  local _, _, box = fallingBox()
  local calls = {}
  local listener = tv.EventListenerPhysicsContact:create()
  listener:registerScriptHandler(function() calls[#calls + 1] = "first" return true end, 53.9)
  listener:registerScriptHandler(function() calls[#calls + 1] = "second" return true end, 53)
  listener:registerScriptHandler(function() calls[#calls + 1] = "57" return false end, 57)
  listener:registerScriptHandler(function(contact) calls[#calls + 1] = "separate" end, 56)
  local unlisten = physics.listen(listener)
  luarun.frames(60)
  box:removeFromParent()
  t.eq(table.concat(calls, " "), "second separate", "handlers called")
  t.raises("'registerScriptHandler' has wrong number of arguments: 1, was expecting 2\n",
           function() return listener:registerScriptHandler(print) end)
  unlisten()
end)

t.case("solver records live only during their call", function()
  local _, _, box = fallingBox()
  local kept
  local listener = tv.EventListenerPhysicsContact:create()
  listener:registerScriptHandler(function() return true end, 53)
  listener:registerScriptHandler(function(contact, solve)
    t.eq(tolua.type(solve), "tv.PhysicsContactPreSolve", "pre-solve record")
    solve:setFriction(0.25)
    t.eq(solve:getFriction(), 0.25, "friction")
    kept = solve
    return true
  end, 54)
  local unlisten = physics.listen(listener)
  luarun.frames(60)
  t.truthy(kept, "pre-solve heard")
  t.raises("invalid 'cobj' in function 'lua_tavik_physics_PhysicsContactPreSolve_getFriction'",
           function() return kept:getFriction() end)
  t.truthy(box:getPositionY() > 0, "solved: the box rests")
  unlisten()
end)

t.case("every contact that begins ends, whichever body is set resting or leaves first", function()
  -- A box on a box on the floor, all reporting contacts; after they meet, one is set resting and
  -- then something leaves. A box that touches an awake one stays awake (the touch would wake it
  -- at the next step), so its pair begins once; a box on the floor alone rests.
  local function stacked()
    local scene, world, lowerNode, lowerBody = fallingBox()
    lowerBody:setContactTestBitmask(-1)
    local upperBody = tv.PhysicsBody:createBox({width = 20, height = 20}, {density = 1, friction = 0.5})
    upperBody:setContactTestBitmask(-1)
    local upperNode = physics.node(scene, upperBody, 0, 60)
    return {scene = scene, world = world, lower = lowerNode, lowerBody = lowerBody, upper = upperNode,
            upperBody = upperBody}
  end
  -- Takes a box's node out of the scene; gives the box's body.
  local function leaves(key) return function(s) s[key]:removeFromParent() return s[key .. "Body"] end end
  local rows = {
    -- name, what happens first, which body is set resting, whether it rests, what leaves
    {"the upper box rested, then it leaves", nil, "upperBody", false, leaves("upper")},
    {"the upper box rested, then the lower one leaves", nil, "upperBody", false, leaves("lower")},
    {"the lower box rested, then the world ends", nil, "lowerBody", false, function() physics.scene() end},
    {"a box alone on the floor rested, then it leaves", leaves("upper"), "lowerBody", true, leaves("lower")},
  }
  for _, row in ipairs(rows) do
    local name, first, which, rests, leave = row[1], row[2], row[3], row[4], row[5]
    local s = stacked()
    local begun, contacts, bodies = {}, {}, {}
    local listener = tv.EventListenerPhysicsContact:create()
    listener:registerScriptHandler(function(contact)
      local a, b = contact:getShapeA():getBody(), contact:getShapeB():getBody()
      local boxes = (rawequal(a, s.upperBody) or rawequal(b, s.upperBody)) and
                    (rawequal(a, s.lowerBody) or rawequal(b, s.lowerBody))
      begun[#begun + 1] = boxes and "boxes" or "floor"
      contacts[#contacts + 1] = contact
      bodies[#bodies + 1] = {a, b}
      return true
    end, 53)
    local unlisten = physics.listen(listener)
    luarun.frames(60)
    t.truthy(table.concat(begun, " "):find("boxes"), name .. ": the boxes meet")
    if first then
      first(s)
      luarun.frames(5)
    end
    local before = #begun
    s[which]:setResting(true)
    luarun.frames(10)
    t.eq(s[which]:isResting(), rests, name .. ": resting")
    t.eq(#begun, before, name .. ": no contact begins again")
    local left = leave(s)
    luarun.frames(2)
    for i, contact in ipairs(contacts) do
      if not left or rawequal(bodies[i][1], left) or rawequal(bodies[i][2], left) then
        t.truthy(tolua.isnull(contact), name .. ": contact " .. i .. " (" .. begun[i] .. ") ends with what left")
      end
    end
    physics.scene()
    for i, contact in ipairs(contacts) do
      t.truthy(tolua.isnull(contact), name .. ": contact " .. i .. " (" .. begun[i] .. ") ends with the world")
    end
    unlisten()
  end
end)

t.case("queries hand each shape to the function, which is let go afterwards", function()
  local _, world, box = fallingBox()
  local seen = {}
  local function collect(w, shape)
    t.same(w, world, "the world")
    seen[#seen + 1] = tolua.type(shape)
    return true
  end
  local weak = setmetatable({collect}, {__mode = "v"})
  t.same(world:queryPoint(collect, {x = 0, y = 30}), world, "queryPoint returns the world")
  t.eq(table.concat(seen, " "), "tv.PhysicsShapeBox", "the shape at the point")
  seen = {}
  t.same(world:queryRect(collect, {x = -600, y = -5, width = 1200, height = 50}), world, "queryRect")
  table.sort(seen)
  t.eq(table.concat(seen, " "), "tv.PhysicsShapeBox tv.PhysicsShapeEdgeSegment", "the shapes in the rectangle")
  collect = nil
  collectgarbage("collect")
  t.eq(weak[1], nil, "the function is no longer referenced")
  t.same(world:queryPoint(42, {x = 0, y = 30}), world, "a number for the function: no error")
  t.eq(select("#", world:queryPoint(print, "here")), 0, "an unreadable point: nothing")
  t.raises(errors.count("member", "queryPoint", 1, 3), function() return world:queryPoint(print) end)
end)

t.case("a ray cast reports hits as tables, nearest first", function()
  local _, world = fallingBox()
  local hits = {}
  world:rayCast(function(w, info)
    hits[#hits + 1] = info
    return true
  end, {x = 0, y = 100}, {x = 0, y = -100})
  t.eq(#hits, 2, "the box and the floor")
  t.eq(tolua.type(hits[1].shape), "tv.PhysicsShapeBox", "nearest first")
  t.eq(hits[1].ended.y, -100, "the end point under 'ended'")
  t.truthy(math.abs(hits[1].contact.y - 40) < 1e-3, "contact on the box's top")
  t.truthy(math.abs(hits[1].fraction - 0.3) < 1e-5, "fraction")
  t.eq(hits[1].normal.y, 1, "normal")
  local first = 0
  world:rayCast(function() first = first + 1 end, {x = 0, y = 100}, {x = 0, y = -100})
  t.eq(first, 1, "an answer of nothing stops the ray")
end)

-- luarun steps frames only where the player's main loop would, never inside a handler the engine
-- called: a frame there, after the handler replaced the scene, freed the world under its own ray
-- cast.
t.case("a ray cast's handler that replaces the scene cannot step a frame inside the cast", function()
  local _, world = fallingBox()
  local refused
  world:rayCast(function()
    tv.Director:getInstance():replaceScene(tv.Scene:create())
    refused = select(2, pcall(luarun.frames, 1))
    return true
  end, {x = 0, y = 100}, {x = 0, y = -100})
  t.eq(refused, "luarun: a frame stepped inside a handler the engine called, where the player never runs one", "refused")
  luarun.frames(2)
end)
