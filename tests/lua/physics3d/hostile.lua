-- Values scripts really pass that the 3D physics cannot use (not a number, infinities, zero axes,
-- two billion solver rounds) and finite ones far too large: every rigid-body, world, shape,
-- component and constraint setter or creator given one runs through the frames of a scene made
-- with physics, no body's place becomes not a number, and what is refused leaves what was there.
-- Stays in the runner: a fixed table of known values, no finder; the frames only step the world.
local t = require "testing"
local physics = require "physicsscene"
luarun.fixture("engine")
luarun.fixture("physics")
luarun.fixture("physics3d")

local NaN, inf = 0 / 0, 1 / 0
local hostile = {NaN, inf, -inf, -1, 0, 2 ^ 31, -2 ^ 31, 1e12, -1e12, 3.4e38, -3.4e38}

local function matrix(v) return {v, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, v, 0, 1} end
local identity = matrix(1)
local origin = {x = 0, y = 0, z = 0}

-- A running scene made with physics whose 3D world holds two spheres and a floor; returns them.
local function stage()
  local scene = physics.scene()
  local world = scene:getPhysics3DWorld()
  local bodies = {}
  local function body(mass, y)
    local b = tv.Physics3DRigidBody:create({mass = mass, localInertia = {x = 1, y = 1, z = 1},
                                           shape = tv.Physics3DShape:createSphere(0.5),
                                           originalTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, y, 0, 1}})
    world:addPhysics3DObject(b)
    bodies[#bodies + 1] = b
    return b
  end
  return {scene = scene, world = world, bodies = bodies, body = body, a = body(1, 2), b = body(1, 4), floor = body(0, -1)}
end

local function each(list, fn) for _, item in ipairs(list) do fn(item) end end

local cases = {
  {"body numbers", function(s, v)
    each({"applyDamping", "setFriction", "setRollingFriction", "setRestitution", "setHitFraction",
          "setCcdMotionThreshold", "setCcdSweptSphereRadius", "setAngularFactor"}, function(name) s.a[name](s.a, v) end)
    s.b:setDamping(v, v)
  end},
  {"body vectors", function(s, v)
    local p = {x = v, y = v, z = v}
    each({"applyCentralForce", "applyCentralImpulse", "applyTorque", "applyTorqueImpulse", "setLinearVelocity",
          "setAngularVelocity", "setLinearFactor", "setAngularFactor", "setGravity", "setInvInertiaDiagLocal"},
         function(name) s.a[name](s.a, p) end)
    s.b:applyForce(p, {x = 1, y = 0, z = 0})
    s.b:applyImpulse({x = 1, y = 0, z = 0}, p)
    s.b:setMassProps(v, p)
    s.a:setCenterOfMassTransform(matrix(v))
  end},
  {"the world", function(s, v)
    s.world:setGravity({x = 0, y = v, z = 0})
    s.world:stepSimulate(v)
    s.world:rayCast({x = v, y = 0, z = 0}, {x = 0, y = v, z = 0}, nil)
  end},
  {"bodies and shapes made with the value", function(s, v)
    local p = {x = v, y = 1, z = 1}
    for _, shape in ipairs({tv.Physics3DShape:createBox(p), tv.Physics3DShape:createSphere(v),
                            tv.Physics3DShape:createCylinder(v, 1), tv.Physics3DShape:createCapsule(1, v),
                            tv.Physics3DShape:createConvexHull(nil, v),
                            tv.Physics3DShape:createMesh({origin, p, {x = 0, y = 0, z = 1}}, 1),
                            tv.Physics3DShape:createHeightfield(2, 2, {v, 0, 0, 0}, 1, -1, 1, false, false),
                            tv.Physics3DShape:createHeightfield(2, 2, {0, 0, 0, 0}, v, -1, 1, false, false),
                            tv.Physics3DShape:createCompoundShape({{tv.Physics3DShape:createSphere(1), matrix(v)}})}) do
      local made = tv.Physics3DRigidBody:create({mass = 1, shape = shape, originalTransform = identity})
      if made then
        s.world:addPhysics3DObject(made)
        s.bodies[#s.bodies + 1] = made
      end
    end
    for _, des in ipairs({{mass = v}, {mass = 1, localInertia = p}, {mass = 1, originalTransform = matrix(v)}}) do
      des.shape = tv.Physics3DShape:createSphere(1)
      local made = tv.Physics3DRigidBody:create(des)
      if made then s.world:addPhysics3DObject(made) s.bodies[#s.bodies + 1] = made end
    end
  end},
  {"nodes carrying bodies", function(s, v)
    local node = tv.Node:create()
    node:addComponent(tv.Physics3DComponent:create(s.body(1, 0), {x = v, y = 0, z = 0}, {x = v, y = 0, z = 0, w = 1}))
    s.scene:addChild(node)
    luarun.frames(1)
    node:setPosition3D({x = v, y = v, z = 0})
    node:setScale(v)
  end},
  {"constraints made with the value", function(s, v)
    local a, b, p = s.a, s.b, {x = v, y = 0, z = 0}
    for _, c in ipairs({
      tv.Physics3DPointToPointConstraint:create(a, b, p, origin),
      tv.Physics3DHingeConstraint:create(a, origin, p),
      tv.Physics3DHingeConstraint:create(a, p, {x = 0, y = 1, z = 0}),
      tv.Physics3DHingeConstraint:create(a, b, origin, origin, p, {x = 0, y = 0, z = 1}),
      tv.Physics3DHingeConstraint:create(a, b, matrix(v), identity),
      tv.Physics3DSliderConstraint:create(a, b, matrix(v), identity, true),
      tv.Physics3DConeTwistConstraint:create(a, b, identity, matrix(v)),
      tv.Physics3D6DofConstraint:create(a, b, matrix(v), identity, true),
    }) do
      s.world:addPhysics3DConstraint(c)
    end
  end},
  {"constraint setters", function(s, v)
    local a, b, p, m = s.a, s.b, {x = v, y = v, z = v}, matrix(v)
    local p2p = tv.Physics3DPointToPointConstraint:create(a, b, origin, origin)
    local hinge = tv.Physics3DHingeConstraint:create(a, b, origin, origin, {x = 0, y = 1, z = 0}, {x = 0, y = 1, z = 0})
    local slider = tv.Physics3DSliderConstraint:create(a, b, identity, identity, true)
    local cone = tv.Physics3DConeTwistConstraint:create(a, b, identity, identity)
    local dof = tv.Physics3D6DofConstraint:create(a, b, identity, identity, true)
    for _, c in ipairs({p2p, hinge, slider, cone, dof}) do
      s.world:addPhysics3DConstraint(c)
      c:setBreakingImpulse(v)
      c:setOverrideNumSolverIterations(v)
    end
    p2p:setPivotPointInA(p)
    p2p:setPivotPointInB(p)
    hinge:setLimit(v, v, v, v, v)
    hinge:enableAngularMotor(true, v, v)
    hinge:setMaxMotorImpulse(v)
    hinge:setAxis(p)
    hinge:setFrames(m, identity)
    for name, f in pairs(getmetatable(tv.Physics3DSliderConstraint)) do
      if type(name) == "string" and name:match("^set") and name ~= "setFrames" and name ~= "setUseFrameOffset"
         and not name:match("Powered") and name ~= "setUserData" and name ~= "setEnabled" then
        f(slider, v)
      end
    end
    slider:setFrames(identity, m)
    cone:setLimit(v, v, v, v, v, v)
    cone:setFixThresh(v)
    cone:setDamping(v)
    cone:setMaxMotorImpulse(v)
    cone:setMaxMotorImpulseNormalized(v)
    cone:setFrames(m, m)
    each({"setLinearLowerLimit", "setLinearUpperLimit", "setAngularLowerLimit", "setAngularUpperLimit"},
         function(name) dof[name](dof, p) end)
  end},
}

t.case("every hostile value, in every place, runs through frames", function()
  physics.throughFrames(cases, hostile, stage, function(s, name)
    for _, body in ipairs(s.bodies) do
      local m = body:getWorldTransform()
      t.truthy(m[13] == m[13] and m[14] == m[14] and m[15] == m[15], name("a body's place is a number"))
    end
  end)
end)

t.case("refused values leave what was there", function()
  local s = stage()
  s.a:setFriction(0.25)
  s.a:setFriction(NaN)
  t.eq(s.a:getFriction(), 0.25, "friction kept")
  s.a:setLinearVelocity({x = 1, y = 0, z = 0})
  s.a:setLinearVelocity({x = inf, y = 0, z = 0})
  t.eq(s.a:getLinearVelocity().x, 1, "velocity kept")
  s.world:setGravity({x = 0, y = NaN, z = 0})
  t.truthy(math.abs(s.world:getGravity().y + 9.8) < 1e-6, "gravity kept")
  t.eq(tv.Physics3DRigidBody:create({mass = NaN}), nil, "no body of NaN mass")
  t.eq(tv.Physics3DHingeConstraint:create(s.a, origin, origin), nil, "no hinge about a zero axis")
  t.eq(tv.Physics3DPointToPointConstraint:create(s.a, s.b, {x = inf, y = 0, z = 0}, origin), nil, "no joint at infinity")
  local hinge = tv.Physics3DHingeConstraint:create(s.a, origin, {x = 0, y = 1, z = 0})
  hinge:setLimit(-1, 1)
  hinge:setLimit(NaN, 1)
  t.eq(hinge:getLowerLimit(), -1, "limit kept")
  hinge:setOverrideNumSolverIterations(5)
  hinge:setOverrideNumSolverIterations(2 ^ 31 - 1)
  t.eq(hinge:getOverrideNumSolverIterations(), 5, "two billion solver rounds are refused")
  local fallen = s.a:getWorldTransform()[14]
  s.world:stepSimulate(inf)
  s.world:stepSimulate(1 / 60)
  t.truthy(s.a:getWorldTransform()[14] < fallen, "an infinite step is refused and the world steps on")
  luarun.drain()
end)
