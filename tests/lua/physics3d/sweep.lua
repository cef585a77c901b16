-- Every 3D physics function called the wrong ways: with nil self, no arguments and twenty
-- arguments, and every member on live objects with nils. None may crash; each returns or raises.
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("physics3d")

local sweep = require "sweep"

local classes = {
  "Physics3DConstraint", "Physics3D6DofConstraint", "Physics3DObject", "Physics3DRigidBody", "Physics3DWorld",
  "Physics3DSliderConstraint", "Physics3DComponent", "Physics3DConeTwistConstraint",
  "Physics3DPointToPointConstraint", "PhysicsSprite3D", "Physics3DHingeConstraint", "Physics3DShape",
}

t.case("nil self, no arguments, twenty arguments", function()
  sweep.wrongCalls(t, tv, classes, {})
  luarun.drain()
end)

-- Live objects of every class, joined the way a scene joins them.
local function objects()
  local world = tv.Physics3DWorld:new()
  local shape = tv.Physics3DShape:createBox({x = 1, y = 1, z = 1})
  local a = tv.Physics3DRigidBody:create({mass = 1, shape = shape})
  local b = tv.Physics3DRigidBody:create({mass = 0, shape = tv.Physics3DShape:createSphere(1)})
  world:addPhysics3DObject(a)
  world:addPhysics3DObject(b)
  local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
  local hinge = tv.Physics3DHingeConstraint:create(a, b, identity, identity)
  world:addPhysics3DConstraint(hinge)
  a:setCollisionCallback(function() end)
  return {
    Physics3DWorld = world, Physics3DShape = shape, Physics3DObject = a, Physics3DRigidBody = a,
    Physics3DConstraint = hinge, Physics3DHingeConstraint = hinge,
    Physics3DPointToPointConstraint = tv.Physics3DPointToPointConstraint:create(a, b, {}, {}),
    Physics3DSliderConstraint = tv.Physics3DSliderConstraint:create(a, b, identity, identity, true),
    Physics3DConeTwistConstraint = tv.Physics3DConeTwistConstraint:create(a, b, identity, identity),
    Physics3D6DofConstraint = tv.Physics3D6DofConstraint:create(a, b, identity, identity, true),
    Physics3DComponent = tv.Physics3DComponent:create(a),
    PhysicsSprite3D = tv.PhysicsSprite3D:create("fixtures/physics3d/box.obj", {mass = 1, shape = shape}),
  }
end

t.case("every member on live objects with 0 to 4 nils, then a step", function()
  for _, className in ipairs(classes) do
    for _, name in ipairs(sweep.functionsOf(tv[className])) do
      if name ~= "release" then
        for nils = 0, 4 do
          local live = objects()
          local object = live[className]
          local ok, message = pcall(object[name], object, unpack({}, 1, nils))
          t.truthy(ok or type(message) == "string", className .. ":" .. name .. " with " .. nils .. " nils")
          live.Physics3DWorld:stepSimulate(1 / 60)
          live.Physics3DWorld:removeAllPhysics3DObjects()
        end
      end
    end
    luarun.drain()
  end
end)
