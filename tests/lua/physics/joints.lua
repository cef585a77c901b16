-- The joint classes: construct forms and their errors, joints under their own classes, and
-- what a script holds of a joint its world destroyed.
local t = require "testing"
local errors = require "bindingerrors"
local physics = require "physicsscene"
luarun.fixture("engine")
luarun.fixture("physics")

local a, b = tv.PhysicsBody:create(), tv.PhysicsBody:create()
local p, q = {x = 0, y = 0}, {x = 10, y = 0}

t.case("construct picks its form by count and conversion", function()
  t.eq(tolua.type(tv.PhysicsJointPin:construct(a, b, p)), "tv.PhysicsJointPin", "pivot")
  t.eq(tolua.type(tv.PhysicsJointPin:construct(a, b, p, q)), "tv.PhysicsJointPin", "two anchors")
  t.raises(errors.count("overloaded", "tv.PhysicsJointPin:construct", 3, 3), function() return tv.PhysicsJointPin:construct(a, b, 5) end)
  t.truthy(tv.PhysicsJointRotaryLimit:construct(a, b), "two bodies")
  local limit = tv.PhysicsJointRotaryLimit:construct(a, b, -1, 1)
  t.eq(limit:getMax(), 1, "max")
  t.raises(errors.count("overloaded", "tv.PhysicsJointRotaryLimit:construct", 5, 4),
           function() return tv.PhysicsJointRotaryLimit:construct(a, b, 1, 2, 3) end)
  t.raises(errors.count("overloaded", "tv.PhysicsJointLimit:construct", 5, 4),
           function() return tv.PhysicsJointLimit:construct(a, b, p, q, 1) end)
  t.raises(errors.count("static", "tv.PhysicsJointFixed:construct", 2, 3),
           function() return tv.PhysicsJointFixed:construct(a, b) end)
  -- A nil body reaches the engine, which makes no joint of it.
  t.eq(tv.PhysicsJointMotor:construct(nil, b, 1), nil, "nil body")
end)

t.case("a joint answers its kind's methods and the base's", function()
  local spring = tv.PhysicsJointSpring:construct(a, b, p, q, 5, 0.5)
  t.eq(spring:getStiffness(), 5, "stiffness")
  t.eq(spring:getRestLength(), 10, "rest length: the anchors' distance")
  t.same(spring:setDamping(2), spring, "setters return the joint")
  t.same(spring:getBodyA(), a, "body a")
  spring:setTag(-7)
  t.eq(spring:getTag(), -7, "tag")
  t.truthy(spring:isCollisionEnabled(), "collision enabled by default")
  local joints = a:getJoints()
  local kinds = {}
  for _, joint in ipairs(joints) do kinds[tolua.type(joint)] = true end
  t.truthy(kinds["tv.PhysicsJointSpring"] and kinds["tv.PhysicsJointPin"], "getJoints: each under its class")
  t.eq(#tv.PhysicsBody:create():getJoints(), 0, "no joints: an empty table")
end)

t.case("a joint its world destroyed is refused, not reached", function()
  local scene, world = physics.scene()
  local bodyA, bodyB = tv.PhysicsBody:createCircle(5), tv.PhysicsBody:createCircle(5)
  physics.node(scene, bodyA)
  physics.node(scene, bodyB, 20, 0)
  local gear = tv.PhysicsJointGear:construct(bodyA, bodyB, 0, 2)
  t.same(world:addJoint(gear), world, "addJoint returns the world")
  t.same(gear:getWorld(), world, "the joint's world")
  t.eq(gear:getRatio(), 2, "ratio")
  t.truthy(gear:createConstraints(), "constraints made anew")
  world:removeJoint(gear)
  t.raises("invalid 'cobj' in function 'lua_tavik_physics_PhysicsJointGear_getRatio'", function() return gear:getRatio() end)
  local kept = tv.PhysicsJointMotor:construct(bodyA, bodyB, 1)
  world:addJoint(kept)
  world:removeJoint(kept, false)
  t.eq(kept:getWorld(), nil, "kept out of the world, alive")
  kept:removeFormWorld()
  t.eq(kept:getRate(), 1, "not in a world: removeFormWorld leaves it")
  world:addJoint(kept)
  kept:removeFormWorld()
  t.raises("invalid 'cobj' in function 'lua_tavik_physics_PhysicsJointMotor_getRate'", function() return kept:getRate() end)
end)
