-- Values scripts really pass that the physics library cannot take (not a number, infinities, a
-- negative friction, a zero gear ratio) and finite ones far too large for it: every body and
-- shape creator, setter, joint and query given one runs through the director's frames without
-- ending the player, and what is refused leaves what was there.
-- Stays in the runner: a fixed table of known values, no finder; the frames only step the world.
local t = require "testing"
local physics = require "physicsscene"
luarun.fixture("engine")
luarun.fixture("physics")

local NaN, inf = 0 / 0, 1 / 0
local hostile = {NaN, inf, -inf, -1, 0, 2 ^ 31, -2 ^ 31, 1e12, -1e12, 3.4e38, -3.4e38}

-- A running scene with a ground and two dynamic bodies that joints can join.
local function stage()
  local scene, world = physics.scene()
  local ground = tv.PhysicsBody:createBox({width = 400, height = 20})
  ground:setDynamic(false)
  ground:setContactTestBitmask(-1)
  physics.node(scene, ground, 0, 0)
  local a = tv.PhysicsBody:createBox({width = 20, height = 20}, {density = 1, restitution = 0.2, friction = 0.5})
  local b = tv.PhysicsBody:createCircle(10)
  a:setContactTestBitmask(-1)
  return {scene = scene, world = world, a = a, b = b, nodeA = physics.node(scene, a, -30, 40),
          nodeB = physics.node(scene, b, 30, 40)}
end

local triangle = {{x = 0, y = 0}, {x = 10, y = 0}, {x = 0, y = 10}}
local function materials(v) return {{density = v}, {restitution = v}, {friction = v}} end

-- A body made by a creator joins the scene on a node of its own.
local function place(s, body)
  if body then physics.node(s.scene, body, 0, 100) end
end

-- Each case applies the value v to what stage() made.
local cases = {
  -- shapes
  {"shape setters", function(s, v)
    local shape = s.a:getFirstShape()
    for _, name in ipairs({"setFriction", "setRestitution", "setDensity", "setMass", "setMoment"}) do shape[name](shape, v) end
  end},
  {"shape setMaterial", function(s, v)
    for _, m in ipairs(materials(v)) do s.a:getFirstShape():setMaterial(m) end
  end},
  {"body creators with a material", function(s, v)
    for _, m in ipairs(materials(v)) do
      place(s, tv.PhysicsBody:createCircle(5, m))
      place(s, tv.PhysicsBody:createBox({width = 5, height = 5}, m))
      place(s, tv.PhysicsBody:createPolygon(triangle, m))
      place(s, tv.PhysicsBody:createEdgeSegment({x = -5, y = 0}, {x = 5, y = 0}, m))
      place(s, tv.PhysicsBody:createEdgeBox({width = 5, height = 5}, m))
      place(s, tv.PhysicsBody:createEdgePolygon(triangle, m))
      place(s, tv.PhysicsBody:createEdgeChain(triangle, m))
    end
  end},
  {"shape creators with a material, added to a body", function(s, v)
    for _, m in ipairs(materials(v)) do
      for _, shape in ipairs({tv.PhysicsShapeCircle:create(5, m), tv.PhysicsShapeBox:create({width = 5, height = 5}, m),
                              tv.PhysicsShapePolygon:create(triangle, m),
                              tv.PhysicsShapeEdgeSegment:create({x = 0, y = 0}, {x = 5, y = 0}, m),
                              tv.PhysicsShapeEdgeBox:create({width = 5, height = 5}, m),
                              tv.PhysicsShapeEdgePolygon:create(triangle, m), tv.PhysicsShapeEdgeChain:create(triangle, m)}) do
        s.b:addShape(shape)
      end
    end
  end},
  {"creators given the value as geometry", function(s, v)
    local p, m = {x = v, y = 1}, {density = 0.1, restitution = 0.5, friction = 0.5}
    place(s, tv.PhysicsBody:createCircle(v))
    place(s, tv.PhysicsBody:createCircle(5, m, p))
    place(s, tv.PhysicsBody:createBox({width = v, height = 5}))
    place(s, tv.PhysicsBody:createBox({width = 5, height = 5}, m, p))
    place(s, tv.PhysicsBody:createPolygon({{x = 0, y = 0}, p, {x = 0, y = 10}}))
    place(s, tv.PhysicsBody:createEdgeSegment({x = 0, y = 0}, p))
    place(s, tv.PhysicsBody:createEdgeSegment({x = 0, y = 0}, {x = 5, y = 0}, m, v))
    place(s, tv.PhysicsBody:createEdgeBox({width = 5, height = 5}, m, v, p))
    place(s, tv.PhysicsBody:createEdgeChain({{x = 0, y = 0}, p}, m, v))
    place(s, tv.PhysicsBody:create(v, v))
    s.b:addShape(tv.PhysicsShapeCircle:create(5, m, p))
    tv.PhysicsShapeCircle:calculateMoment(v, v, p)
    tv.PhysicsShapePolygon:calculateMoment(v, {{x = 0, y = 0}, p, {x = 0, y = v}})
    tv.PhysicsShape:getPolyonCenter({{x = 0, y = 0}, p, {x = 0, y = v}})
    tv.PhysicsShape:recenterPoints({{x = 0, y = 0}, p, {x = 0, y = v}}, p)
  end},
  -- bodies
  {"body motion", function(s, v)
    local p = {x = v, y = v}
    s.a:setVelocity(p)
    s.b:setAngularVelocity(v)
    for _ = 1, 2 do
      s.a:applyForce(p)
      s.b:applyForce({x = 1e30, y = 0}, p)
      s.a:applyTorque(v)
    end
    s.a:applyImpulse(p)
    s.b:applyImpulse({x = 1, y = 1}, p)
  end},
  {"body mass, limits and offsets", function(s, v)
    for _, name in ipairs({"setMass", "setMoment", "addMass", "addMoment", "setVelocityLimit", "setAngularVelocityLimit",
                           "setLinearDamping", "setAngularDamping", "setRotationOffset"}) do
      s.a[name](s.a, v)
    end
    s.b:setPositionOffset({x = v, y = 0})
  end},
  {"nodes moved, turned and scaled", function(s, v)
    s.nodeA:setPosition(v, 0)
    s.nodeB:setRotation(v)
    s.scene:getChildren()[1]:setScale(v)
    s.nodeA:getParent():setPositionY(v)
  end},
  -- the world
  {"world settings and steps", function(s, v)
    s.world:setGravity({x = v, y = v})
    s.world:setSpeed(v)
    s.world:step(v)
  end},
  {"queries and ray casts", function(s, v)
    local keep = function() return true end
    s.world:queryPoint(keep, {x = v, y = v})
    s.world:queryRect(keep, {x = v, y = 0, width = v, height = v})
    s.world:rayCast(keep, {x = v, y = 0}, {x = 0, y = v})
    s.world:getShape({x = v, y = 0})
    s.world:getShapes({x = 0, y = v})
  end},
  {"a pre-solve handler changing its contact", function(s, v)
    local listener = tv.EventListenerPhysicsContact:create()
    listener:registerScriptHandler(function() return true end, 53)
    listener:registerScriptHandler(function(contact, solve)
      solve:setFriction(v)
      solve:setRestitution(v)
      solve:setSurfaceVelocity({x = v, y = v})
      return true
    end, 54)
    local unlisten = physics.listen(listener)
    luarun.frames(30)
    unlisten()
  end},
  -- joints: each made with the value in each place, then each setter given it
  {"joints made with the value", function(s, v)
    local a, b, p, o = s.a, s.b, {x = v, y = v}, {x = 0, y = 0}
    for _, joint in ipairs({
      tv.PhysicsJointFixed:construct(a, b, p),
      tv.PhysicsJointLimit:construct(a, b, p, o), tv.PhysicsJointLimit:construct(a, b, o, o, v, 1),
      tv.PhysicsJointLimit:construct(a, b, o, o, 0, v),
      tv.PhysicsJointPin:construct(a, b, p), tv.PhysicsJointPin:construct(a, b, o, p),
      tv.PhysicsJointDistance:construct(a, b, p, o),
      tv.PhysicsJointSpring:construct(a, b, p, o, 1, 1), tv.PhysicsJointSpring:construct(a, b, o, o, v, 1),
      tv.PhysicsJointSpring:construct(a, b, o, o, 1, v),
      tv.PhysicsJointGroove:construct(a, b, p, o, o), tv.PhysicsJointGroove:construct(a, b, o, {x = 5, y = 0}, p),
      tv.PhysicsJointRotarySpring:construct(a, b, v, 1), tv.PhysicsJointRotarySpring:construct(a, b, 1, v),
      tv.PhysicsJointRotaryLimit:construct(a, b, v, 1), tv.PhysicsJointRotaryLimit:construct(a, b, -1, v),
      tv.PhysicsJointRatchet:construct(a, b, v, 1), tv.PhysicsJointRatchet:construct(a, b, 0, v),
      tv.PhysicsJointGear:construct(a, b, v, 1), tv.PhysicsJointGear:construct(a, b, 0, v),
      tv.PhysicsJointMotor:construct(a, b, v),
    }) do
      s.world:addJoint(joint)
    end
  end},
  {"joint setters given the value", function(s, v)
    local a, b, o, p = s.a, s.b, {x = 0, y = 0}, {x = v, y = v}
    local joints = {
      {tv.PhysicsJointLimit:construct(a, b, o, o, 0, 10), {"setMin", "setMax"}, {"setAnchr1", "setAnchr2"}},
      {tv.PhysicsJointDistance:construct(a, b, o, o), {"setDistance"}, {}},
      {tv.PhysicsJointSpring:construct(a, b, o, o, 1, 1), {"setRestLength", "setStiffness", "setDamping"}, {"setAnchr1", "setAnchr2"}},
      {tv.PhysicsJointGroove:construct(a, b, o, {x = 5, y = 0}, o), {}, {"setGrooveA", "setGrooveB", "setAnchr2"}},
      {tv.PhysicsJointRotarySpring:construct(a, b, 1, 1), {"setRestAngle", "setStiffness", "setDamping"}, {}},
      {tv.PhysicsJointRotaryLimit:construct(a, b, -1, 1), {"setMin", "setMax"}, {}},
      {tv.PhysicsJointRatchet:construct(a, b, 0, 1), {"setAngle", "setPhase", "setRatchet"}, {}},
      {tv.PhysicsJointGear:construct(a, b, 0, 1), {"setPhase", "setRatio"}, {}},
      {tv.PhysicsJointMotor:construct(a, b, 1), {"setRate"}, {}},
      {tv.PhysicsJointPin:construct(a, b, o), {"setMaxForce"}, {}},
    }
    for _, entry in ipairs(joints) do
      local joint = entry[1]
      s.world:addJoint(joint)
      for _, name in ipairs(entry[2]) do joint[name](joint, v) end
      for _, name in ipairs(entry[3]) do joint[name](joint, p) end
    end
  end},
}

t.case("every hostile value, in every place, runs through frames", function()
  physics.throughFrames(cases, hostile, stage, function(s, name)
    for _, body in ipairs(s.world:getAllBodies()) do
      local position = body:getPosition()
      t.truthy(position.x == position.x and position.y == position.y, name("a body's position is a number"))
    end
  end)
end)

t.case("refused values leave what was there", function()
  local s = stage()
  local shape = s.a:getFirstShape()
  for _, v in ipairs({-1, NaN, inf, -inf}) do
    t.same(shape:setFriction(v), shape, "setFriction returns the shape")
    shape:setRestitution(v)
  end
  t.eq(shape:getFriction(), 0.5, "friction kept")
  t.truthy(math.abs(shape:getRestitution() - 0.2) < 1e-6, "restitution kept")
  shape:setMaterial({density = 2, restitution = 0.25, friction = -1})
  t.eq(shape:getDensity(), 2, "the usable density of the material taken")
  t.eq(shape:getRestitution(), 0.25, "and its restitution")
  t.eq(shape:getFriction(), 0.5, "not its negative friction")
  local circle = tv.PhysicsShapeCircle:create(5, {density = 1, restitution = -0.5, friction = NaN})
  t.eq(circle:getRestitution(), 0, "a creator keeps the default restitution")
  t.eq(circle:getFriction(), 0, "and friction")
  t.eq(tv.PhysicsShapeCircle:create(5):setFriction(-1):getFriction(), 0, "the issue's own line")

  local a, b, o = s.a, s.b, {x = 0, y = 0}
  local spring = tv.PhysicsJointSpring:construct(a, b, o, {x = 5, y = 0}, 3, 0.5)
  s.world:addJoint(spring)
  spring:setStiffness(NaN)
  spring:setDamping(inf)
  spring:setRestLength(NaN)
  spring:setAnchr1({x = NaN})
  t.eq(spring:getStiffness(), 3, "stiffness kept")
  t.eq(spring:getDamping(), 0.5, "damping kept")
  t.eq(spring:getAnchr1().x, 0, "anchor kept")
  local gear = tv.PhysicsJointGear:construct(a, b, 0, 2)
  s.world:addJoint(gear)
  gear:setRatio(0)
  gear:setRatio(NaN)
  t.eq(gear:getRatio(), 2, "a zero or NaN ratio is refused")
  local ratchet = tv.PhysicsJointRatchet:construct(a, b, 0, 1)
  ratchet:setRatchet(0)
  t.eq(ratchet:getRatchet(), 1, "a zero ratchet is refused")
  t.eq(tv.PhysicsJointGear:construct(a, b, 0, 0), nil, "no gear of ratio 0")
  t.eq(tv.PhysicsJointPin:construct(a, b, {x = NaN, y = 0}), nil, "no pin at NaN")
  t.eq(tv.PhysicsJointGroove:construct(a, b, o, {x = inf, y = 0}, o), nil, "no groove to infinity")
  t.eq(tv.PhysicsJointRotarySpring:construct(a, b, NaN, 1), nil, "no rotary spring of NaN stiffness")
  local velocity = a:getVelocity()
  a:setVelocity({x = NaN, y = 0})
  t.eq(a:getVelocity().x, velocity.x, "a NaN velocity is refused")
  luarun.frames(5)
end)

t.case("a body driven beyond the finite numbers by finite values is stopped, not the player", function()
  local s = stage()
  local spring = tv.PhysicsJointSpring:construct(s.a, s.b, {x = 0, y = 0}, {x = 0, y = 0}, 3.4e38, 0)
  s.world:addJoint(spring)
  spring:setRestLength(1000)
  s.world:setSpeed(3.4e38)
  for _ = 1, 5 do s.a:applyForce({x = 3.4e38, y = 0}) end
  luarun.frames(20)
  for _, body in ipairs({s.a, s.b}) do
    local v = body:getVelocity()
    t.truthy(v.x == v.x and v.y == v.y, "a velocity that is a number")
  end
end)

t.case("joints the library cannot solve sit out, and the player goes on", function()
  local s = stage()
  local ground = s.world:getAllBodies()[1]
  -- A body of the largest mass held off its centre: the pivots' and the groove's matrix is
  -- singular in doubles.
  s.a:setMass(PHYSICS_INFINITY)
  local held = {tv.PhysicsJointPin:construct(ground, s.a, {x = -20, y = 50}),
                tv.PhysicsJointFixed:construct(ground, s.a, {x = -25, y = 45}),
                tv.PhysicsJointGroove:construct(ground, s.a, {x = -100, y = 100}, {x = 100, y = 100}, {x = 5, y = 5})}
  for _, joint in ipairs(held) do s.world:addJoint(joint) end
  luarun.frames(10)
  -- Joints between bodies that cannot move, or turn, wait until one can.
  local other = tv.PhysicsBody:createBox({width = 10, height = 10})
  other:setDynamic(false)
  physics.node(s.scene, other, 100, 100)
  s.b:setRotationEnable(false)
  for _, joint in ipairs({tv.PhysicsJointPin:construct(ground, other, {x = 50, y = 50}),
                          tv.PhysicsJointSpring:construct(ground, other, {x = 0, y = 0}, {x = 0, y = 0}, 10, 1),
                          tv.PhysicsJointGear:construct(ground, s.b, 0, 2),
                          tv.PhysicsJointMotor:construct(ground, s.b, 5),
                          tv.PhysicsJointRotaryLimit:construct(ground, s.b, 1, 2)}) do
    s.world:addJoint(joint)
  end
  luarun.frames(10)
  local turned = s.b:getRotation()
  s.b:setRotationEnable(true)
  luarun.frames(10)
  t.truthy(s.b:getRotation() ~= turned, "once the body may turn, the motor turns it")
  other:setDynamic(true)
  luarun.frames(10)
  for _, body in ipairs(s.world:getAllBodies()) do
    local v = body:getVelocity()
    t.truthy(v.x == v.x and v.y == v.y and body:getAngularVelocity() == body:getAngularVelocity(), "velocities are numbers")
  end
end)
