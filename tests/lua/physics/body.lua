-- tv.PhysicsBody: creators and their defaults, overloads by count and conversion, bit masks, and
-- what forces and impulses do to a body in a running scene.
-- Stays in the runner: fixed calls read through their results; the frames only step the world.
local t = require "testing"
local errors = require "bindingerrors"
local physics = require "physicsscene"
luarun.fixture("engine")
luarun.fixture("physics")

local function near(a, b, what) t.truthy(math.abs(a - b) < 1e-4, string.format("%s: %s ~ %s", what, a, b)) end

t.case("create picks the creator by count", function()
  t.eq(tv.PhysicsBody:create():getMass(), 1, "no argument: the default mass")
  t.eq(tv.PhysicsBody:create(5):getMass(), 5, "a mass")
  local body = tv.PhysicsBody:create(5, 7)
  t.eq(body:getMoment(), 7, "a mass and a moment")
  t.eq(tolua.type(body), "tv.PhysicsBody", "type")
  t.raises(errors.count("overloaded", "tv.PhysicsBody:create", 3, 2),
           function() return tv.PhysicsBody:create(1, 2, 3) end)
  t.raises(errors.count("overloaded", "tv.PhysicsBody:create", 1, 2),
           function() return tv.PhysicsBody:create("heavy") end)
end)

t.case("createBox uses the body material and no offset when they are left out", function()
  local body = tv.PhysicsBody:createBox({width = 10, height = 20})
  local shape = body:getFirstShape()
  local m = shape:getMaterial()
  near(m.density, 0.1, "density")
  near(m.restitution, 0.5, "restitution")
  near(m.friction, 0.5, "friction")
  t.eq(shape:getOffset().x, 0, "offset")
  near(body:getMass(), 0.1 * 200, "mass from the shape")
  local partial = tv.PhysicsBody:createBox({width = 10, height = 20}, {density = 2}):getFirstShape():getMaterial()
  t.eq(partial.restitution, 0, "a missing field is 0")
  t.raises(errors.count("static", "tv.PhysicsBody:createBox", 0, 1), function() return tv.PhysicsBody:createBox() end)
  t.raises(errors.count("static", "tv.PhysicsBody:createEdgeSegment", 1, 2), function() return tv.PhysicsBody:createEdgeSegment({}) end)
  t.raises(errors.invalid("lua_tavik_physics_PhysicsBody_createCircle"),
           function() return tv.PhysicsBody:createCircle("r") end)
  t.falsy(tv.PhysicsBody:createEdgeBox({width = 4, height = 4}):isDynamic(), "edge bodies are static")
end)

t.case("removeShape takes a tag, then a shape, with or without the flag", function()
  local body = tv.PhysicsBody:create()
  local a = body:addShape(tv.PhysicsShapeCircle:create(1))
  t.eq(tolua.type(a), "tv.PhysicsShapeCircle", "addShape returns the shape")
  a:setTag(3)
  local b = body:addShape(tv.PhysicsShapeBox:create({width = 2, height = 2}), false)
  t.same(body:removeShape(3), body, "by tag, returns the body")
  t.eq(#body:getShapes(), 1, "shapes left")
  body:removeShape(b, false)
  t.eq(#body:getShapes(), 0, "by shape")
  t.raises(errors.count("member", "tv.PhysicsBody:removeShape", 1, 1), function() return body:removeShape("3x") end)
  t.raises(errors.count("member", "tv.PhysicsBody:removeShape", 0, 1), function() return body:removeShape() end)
  t.raises(errors.count("member", "tv.PhysicsBody:applyForce", 2, 1),
           function() return body:applyForce({x = 1}, "offset") end)
  t.same(body:applyForce({x = 1}), body, "applyForce with one vector")
  t.same(body:applyImpulse({x = 1}, {y = 1}), body, "applyImpulse with an offset")
end)

t.case("a force pushes its body for as long as it acts, an impulse at once; an offset on the body turns it", function()
  local scene, world = physics.scene()
  world:setGravity({x = 0, y = 0})
  -- Bodies of mass 2 and moment 100, away from the origin, so that an offset read as a world
  -- point would turn them another way and much faster.
  local function body(x, y)
    local b = tv.PhysicsBody:createCircle(10)
    b:setMass(2)
    b:setMoment(100)
    return b, physics.node(scene, b, x, y)
  end
  local function close(a, b, tolerance, what)
    t.truthy(math.abs(a - b) <= tolerance, string.format("%s: %s, expected %s", what, a, b))
  end
  local pushed, pushedNode = body(100, 50)
  local struck, struckNode = body(100, 150)
  local turned, turnedNode = body(300, 50)
  pushed:applyForce({x = 120, y = 0})
  struck:applyImpulse({x = 10, y = 0})
  turned:applyImpulse({x = 0, y = 10}, {x = 1, y = 0})
  luarun.frames(60)
  -- 120 on a mass of 2 for a second: 60 units a second faster, some 30 units on.
  close(pushedNode:getPositionX() - 100, 30, 1, "the pushed body's way")
  close(pushed:getVelocity().x, 60, 0.5, "the pushed body's speed")
  -- 10 on a mass of 2: 5 units a second from the start.
  close(struckNode:getPositionX() - 100, 5, 0.1, "the struck body's way")
  close(struckNode:getPositionY(), 150, 1e-3, "straight on")
  close(turnedNode:getPositionY() - 50, 5, 0.1, "the body struck off its centre goes on as well")
  -- 10 at 1 to the right of the centre: 0.1 radians a second anticlockwise (the node's rotation
  -- counts clockwise in degrees).
  close(turnedNode:getRotation(), -math.deg(0.1), 0.05, "and turns anticlockwise")
  close(turnedNode:getPositionX(), 300, 1e-3, "without going sideways")

  pushed:resetForces()
  local x = pushedNode:getPositionX()
  luarun.frames(60)
  close(pushedNode:getPositionX() - x, 60, 1, "once the force is taken away the body keeps its speed")
end)

t.case("bit masks are signed 32-bit integers", function()
  local body = tv.PhysicsBody:create()
  for _, case in ipairs({{-1, -1}, {2147483648, -2147483648}, {5, 5}}) do
    body:setCategoryBitmask(case[1])
    t.eq(body:getCategoryBitmask(), case[2], "category " .. case[1])
    body:setContactTestBitmask(case[1])
    t.eq(body:getContactTestBitmask(), case[2], "contact test " .. case[1])
  end
  t.eq(body:getCPBody(), nil, "the library's body has no Lua form")
end)

t.case("a destroyed body and a call with a dot are refused", function()
  t.raises("invalid 'cobj' in function 'lua_tavik_physics_PhysicsBody_getMass'",
           function() return tv.PhysicsBody.getMass(nil) end)
  local body = tv.PhysicsBody:create()
  luarun.drain()
  t.raises("invalid 'cobj' in function 'lua_tavik_physics_PhysicsBody_getMass'", function() return body:getMass() end)
end)
