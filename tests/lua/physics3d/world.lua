-- tv.Physics3DWorld, tv.Physics3DObject and tv.Physics3DComponent: a world that really steps its
-- bodies, the rows that depart from a plain conversion, and their exact errors.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("physics3d")

local function translation(matrix) return matrix[13], matrix[14], matrix[15] end

local function sphereBody(mass, position)
  local transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, position.x, position.y, position.z, 1}
  return tv.Physics3DRigidBody:create({mass = mass, shape = tv.Physics3DShape:createSphere(0.5),
                                       originalTransform = transform})
end

local function steps(world, n)
  for _ = 1, n do world:stepSimulate(1 / 60) end
end

t.case("a dynamic body falls under the world's gravity; a merely referenced one does not", function()
  local world = tv.Physics3DWorld:new()
  local g = world:getGravity()
  t.eq(g.x, 0, "gravity x")
  t.truthy(math.abs(g.y + 9.8) < 1e-6, "gravity y is -9.8")
  local falling = sphereBody(1, {x = 0, y = 0, z = 0})
  local idle = sphereBody(1, {x = 5, y = 0, z = 0})
  t.same(world:addPhysics3DObject(falling), world, "add returns the world")
  idle:setPhysicsWorld(world)
  t.same(idle:getPhysicsWorld(), world, "the reference is kept")
  steps(world, 60)
  local _, y = translation(falling:getWorldTransform())
  t.truthy(y < -4 and y > -5.5, "fell about 4.9 in a second, got " .. y)
  t.eq(select(2, translation(idle:getWorldTransform())), 0, "the referenced body stays")
  t.same(falling:getPhysicsWorld(), world, "an added body refers to its world")

  world:setGravity({x = 0, y = 0, z = 0})
  t.eq(world:getGravity().y, 0, "gravity set")
  world:removePhysics3DObject(falling)
  t.eq(falling:getPhysicsWorld(), nil, "a removed body forgets the world")
  luarun.drain()
end)

t.case("a constraint added with the default flag stops its bodies colliding; false lets them", function()
  for _, case in ipairs({{args = {}, collides = false}, {args = {true}, collides = false}, {args = {false}, collides = true}}) do
    local world = tv.Physics3DWorld:new()
    world:setGravity({x = 0, y = 0, z = 0})
    local a, b = sphereBody(0, {x = 0, y = 0, z = 0}), sphereBody(1, {x = 0, y = 0.5, z = 0})
    world:addPhysics3DObject(a)
    world:addPhysics3DObject(b)
    local touched = false
    b:setCollisionCallback(function() touched = true end)
    t.eq(world:needCollisionChecking(), true, "a callback asks for collision checks")
    local joint = tv.Physics3DPointToPointConstraint:create(a, b, {x = 0, y = 0.25, z = 0}, {x = 0, y = -0.25, z = 0})
    t.same(world:addPhysics3DConstraint(joint, unpack(case.args)), world, "returns the world")
    steps(world, 10)
    t.eq(touched, case.collides, "collision with flag " .. tostring(case.args[1]))
    world:removeAllPhysics3DConstraints()
    world:removeAllPhysics3DObjects()
    luarun.drain()
  end
  local world = tv.Physics3DWorld:new()
  t.raises(errors.count("member", "tv.Physics3DWorld:addPhysics3DConstraint", 0, 1),
           function() return world:addPhysics3DConstraint() end)
  t.raises(errors.invalid("lua_tavik_physics3d_Physics3DWorld_addPhysics3DConstraint"),
           function() return world:addPhysics3DConstraint(world) end)
  t.raises(errors.count("member", "tv.Physics3DWorld:addPhysics3DConstraint", 3, 1),
           function() return world:addPhysics3DConstraint(nil, true, 1) end)
end)

t.case("untyped pointers and callbacks have no Lua form", function()
  local body = sphereBody(1, {x = 0, y = 0, z = 0})
  t.eq(body:getUserData(), nil, "getUserData")
  t.eq(body:getCollisionCallback(), nil, "getCollisionCallback")
  t.eq(body:needCollisionCallback(), false, "no callback yet")
  for _, value in ipairs({{}, 1, "s", true, body}) do
    t.raises(errors.invalid("lua_tavik_physics3d_Physics3DObject_setUserData"),
             function() return body:setUserData(value) end)
  end
  t.raises(errors.invalid("lua_tavik_physics3d_Physics3DObject_setUserData"), function() return body:setUserData(nil) end)
  t.raises(errors.count("member", "tv.Physics3DObject:setUserData", 0, 1), function() return body:setUserData() end)
  t.eq(body:getObjType(), 1, "a rigid body's object type")
  local world = tv.Physics3DWorld:new()
  t.same(world:debugDraw(nil), world, "debugDraw with no renderer")
  t.raises(errors.invalid("lua_tavik_physics3d_Physics3DWorld_debugDraw"), function() return world:debugDraw(world) end)
  luarun.drain()
end)

t.case("the collision mask keeps all 32 bits", function()
  local body = sphereBody(1, {x = 0, y = 0, z = 0})
  t.eq(body:getMask(), 4294967295, "default mask")
  for _, case in ipairs({{4294967295, 4294967295}, {-1, 4294967295}, {5, 5}, {0, 0}}) do
    body:setMask(case[1])
    t.eq(body:getMask(), case[2], "mask set from " .. case[1])
  end
  -- Objects whose masks share no bit pass through each other.
  local world = tv.Physics3DWorld:new()
  world:setGravity({x = 0, y = 0, z = 0})
  local a, b = sphereBody(0, {x = 0, y = 0, z = 0}), sphereBody(1, {x = 0, y = 0.5, z = 0})
  a:setMask(1)
  b:setMask(2)
  world:addPhysics3DObject(a)
  world:addPhysics3DObject(b)
  local touched = false
  b:setCollisionCallback(function() touched = true end)
  steps(world, 5)
  t.eq(touched, false, "masks 1 and 2 never meet")
  b:setMask(3)
  world:removePhysics3DObject(b)
  world:addPhysics3DObject(b)
  steps(world, 5)
  t.eq(touched, true, "masks 1 and 3 meet")
  world:removeAllPhysics3DObjects()
  luarun.drain()
end)

t.case("a component ties a body to its node", function()
  t.eq(tv.Physics3DComponent:getPhysics3DComponentName(), "___Physics3DComponent___", "component name")
  t.raises(errors.count("static", "tv.Physics3DComponent:getPhysics3DComponentName", 1, 0),
           function() return tv.Physics3DComponent:getPhysics3DComponentName(1) end)
  t.eq(tv.Physics3DComponent:new():getPhysics3DObject(), nil, "a new component has no object")
  t.eq(tv.Physics3DComponent:create():getPhysics3DObject(), nil, "nor does create()")

  local world = tv.Physics3DWorld:new()
  local node = tv.Node:create()
  local body = sphereBody(1, {x = 0, y = 0, z = 0})
  local component = tv.Physics3DComponent:create(body, {x = 0, y = 1, z = 0})
  t.eq(node:addComponent(component), true, "added to the node")
  t.same(node:getComponent(tv.Physics3DComponent:getPhysics3DComponentName()), component, "found by name")
  node:setPosition3D({x = 3, y = 10, z = 0})
  component:setSyncFlag(1)  -- the node leads
  component:addToPhysicsWorld(world)
  t.same(body:getPhysicsWorld(), world, "the body joined the world")
  steps(world, 1)
  local x, y = translation(body:getWorldTransform())
  t.eq(x, 3, "body x follows the node")
  t.truthy(math.abs(y - 11) < 0.1, "body y is the node's plus the offset, got " .. y)
  component:setSyncFlag(2)  -- the body leads
  steps(world, 30)
  local p = node:getPosition3D()
  local _, bodyY = translation(body:getWorldTransform())
  t.truthy(p.y < 10, "the node fell with its body, got " .. p.y)
  t.truthy(math.abs(p.y - (bodyY - 1)) < 1e-3, "the node sits at the body less the offset")
  world:removeAllPhysics3DObjects()
  luarun.drain()
end)
