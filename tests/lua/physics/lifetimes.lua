-- Bodies, shapes and joints whose node or body dies first: the world steps on without touching
-- freed memory (the suite runs under the sanitizers).
-- Stays in the runner: a fixed table of holders, no finder; the frames only step the world.
local t = require "testing"
local physics = require "physicsscene"
luarun.fixture("engine")
luarun.fixture("physics")

t.case("a body outlives its node, a joint its bodies", function()
  local scene, world = physics.scene()
  local bodyA, bodyB = tv.PhysicsBody:createCircle(5), tv.PhysicsBody:createBox({width = 4, height = 4})
  bodyA:retain()
  local shape = bodyB:getFirstShape()
  shape:retain()
  local a, b = physics.node(scene, bodyA), physics.node(scene, bodyB)
  local joint = tv.PhysicsJointPin:construct(bodyA, bodyB, {x = 0, y = 0})
  world:addJoint(joint)
  luarun.frames(3)
  b:removeFromParent()
  luarun.frames(3)
  t.eq(tolua.isnull(b), true, "the second node died")
  t.eq(shape:getBody(), nil, "its shape no longer names a body")
  a:removeFromParent()
  luarun.frames(3)
  t.eq(tolua.isnull(a), true, "the first node died")
  t.eq(bodyA:getNode(), nil, "the body no longer names its node")
  world:step(1 / 60)
  luarun.frames(3)
  bodyA:release()
  shape:release()
end)
