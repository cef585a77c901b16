-- Every physics member on live objects, with nothing and with nils for its arguments, and every
-- static with nils: none may crash, each returns or raises.
local t = require "testing"
local sweep = require "sweep"
luarun.fixture("engine")
luarun.fixture("physics")

-- A fresh object of each class, in a running physics scene where that matters.
local function objects()
  local scene, world = luarun.physicsScene()
  local a, b = tv.Node:create(), tv.Node:create()
  local bodyA, bodyB = tv.PhysicsBody:createCircle(5), tv.PhysicsBody:createBox({width = 4, height = 4})
  luarun.setPhysicsBody(a, bodyA)
  luarun.setPhysicsBody(b, bodyB)
  scene:addChild(a)
  scene:addChild(b)
  local triangle = {{x = 0, y = 0}, {x = 4, y = 0}, {x = 0, y = 3}}
  local joint = tv.PhysicsJointSpring:construct(bodyA, bodyB, {}, {}, 1, 1)
  world:addJoint(joint)
  return {
    PhysicsBody = bodyA, PhysicsWorld = world, PhysicsJoint = joint, PhysicsJointSpring = joint,
    PhysicsShape = bodyB:getFirstShape(), PhysicsShapeBox = bodyB:getFirstShape(),
    PhysicsShapePolygon = tv.PhysicsShapePolygon:create(triangle),
    PhysicsShapeCircle = bodyA:getFirstShape(),
    PhysicsShapeEdgeSegment = tv.PhysicsShapeEdgeSegment:create({}, {x = 1}),
    PhysicsShapeEdgePolygon = tv.PhysicsShapeEdgePolygon:create(triangle),
    PhysicsShapeEdgeBox = tv.PhysicsShapeEdgeBox:create({width = 1, height = 1}),
    PhysicsShapeEdgeChain = tv.PhysicsShapeEdgeChain:create(triangle),
    EventListenerPhysicsContact = tv.EventListenerPhysicsContact:create(),
    EventListenerPhysicsContactWithGroup = tv.EventListenerPhysicsContactWithGroup:create(1),
    EventListenerPhysicsContactWithBodies = tv.EventListenerPhysicsContactWithBodies:create(bodyA, bodyB),
    EventListenerPhysicsContactWithShapes = tv.EventListenerPhysicsContactWithShapes:create(nil, nil),
  }
end

t.case("members on live objects with 0 to 4 nils, and statics with nils", function()
  local makers = {}
  for className in pairs(objects()) do
    makers[className] = function() return objects()[className] end
  end
  local calls = sweep.onObjects(t, tv, sweep.entries(makers), {
    skip = {},
    selves = function(object, class) return {object, class} end,
    afterEach = function() luarun.frames(2) end,
  })
  t.truthy(calls > 1000, "calls made: " .. calls)
  luarun.drain()
end)
