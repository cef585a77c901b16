-- Values a game hands the physics, as the running player takes them: the area of a concave
-- outline and the moment of points on a line; damping and speed limits that are negative or not
-- numbers refused, so a body keeps falling as its twin does; 3D bodies refusing negative friction
-- and restitution, so they slide and bounce as their twins; a ball made without its inertia
-- keeps a place with rolling friction and holds up the ball dropped on it; a 3D pendulum built
-- before its scene runs swings on its constraint, and it and a 2D one keep their joints when their bobs' nodes
-- move to another layer, within a frame or over frames; navigation meshes from models holding nan, inf or malformed numbers
-- refused; and an impulse given off a body's centre, at a point on the body, spinning it as far
-- and as fast as that point says.
-- The 2D pendulum's rod is as long as its bob stands from its hook when it is made, before the
-- bodies were ever stepped: the physics library must not be handed a rod of no length.
-- player: expects no log: You created a 0 length pin joint
local T = require "playertest"

local RED, BLACK = {255, 0, 0}, {0, 0, 0}
local NaN, INF = 0 / 0, math.huge

-- A 4 x 4 matrix that moves by (x, y, z).
local function at(x, y, z) return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1} end

T.run(function()
  -- An L of 20 x 20 less a 10 x 10 corner: 300, where its hull has 350.
  local ell = {{x = 0, y = 0}, {x = 20, y = 0}, {x = 20, y = 10}, {x = 10, y = 10}, {x = 10, y = 20}, {x = 0, y = 20}}
  T.eq(tv.PhysicsShapePolygon:calculateArea(ell), 300, "the area of a concave outline")
  T.eq(tv.PhysicsShapePolygon:calculateArea({{x = 0, y = 0}, {x = 10, y = 0}, {x = 0, y = 10}}), 50, "of a triangle")
  for _, points in ipairs({
    {{x = 0, y = 0}, {x = 10, y = 0}, {x = 20, y = 0}},
    {{x = 5, y = 5}},
    {{x = 1, y = 1}, {x = 1, y = 1}, {x = 1, y = 1}, {x = 1, y = 1}},
  }) do
    T.eq(tv.PhysicsShapePolygon:calculateMoment(2, points), 0, "the moment of " .. #points .. " points enclosing nothing")
  end
  T.check(tv.PhysicsShapePolygon:calculateMoment(2, ell) > 0, "the moment of the L")

  -- Twin boxes fall side by side; the left one was given damping and limits that are no numbers.
  local scene = tv.Scene:createWithPhysics()
  scene:getPhysicsWorld():setGravity({x = 0, y = -300})
  local twins = {}
  for i, x in ipairs({100, 200}) do
    local body = tv.PhysicsBody:createBox({width = 20, height = 20})
    local node = tv.Node:create()
    node:setPhysicsBody(body)
    node:setPosition(x, 300)
    scene:addChild(node)
    twins[i] = {node = node, body = body}
  end
  -- Both fall damped and held to 60 units a second; the left one was then given values that
  -- mean nothing, and keeps its own.
  for _, twin in ipairs(twins) do
    twin.body:setLinearDamping(0.5)
    twin.body:setAngularDamping(0.5)
    twin.body:setVelocityLimit(60)
    twin.body:setAngularVelocityLimit(1)
  end
  local odd = twins[1].body
  for _, value in ipairs({NaN, -INF, INF, -1}) do
    odd:setLinearDamping(value)
    odd:setAngularDamping(value)
    odd:setVelocityLimit(value)
    odd:setAngularVelocityLimit(value)
  end
  for _, twin in ipairs(twins) do T.redSquare(twin.node, 20) end

  -- A pendulum of the scene's 3D world, built before the scene runs: a fixed anchor at the
  -- origin and a bob 2 to its side on a point-to-point constraint.
  local world3d = scene:getPhysics3DWorld()
  local function body3d(mass, x, y, z, shape)
    local inertia = mass * 0.1
    local body = tv.Physics3DRigidBody:create({mass = mass, shape = shape or tv.Physics3DShape:createSphere(0.25),
                                               localInertia = {x = inertia, y = inertia, z = inertia},
                                               originalTransform = at(x, y, z)})
    local node = tv.Node:create()
    node:addComponent(tv.Physics3DComponent:create(body))
    scene:addChild(node)
    return body, node
  end
  local anchor = body3d(0, 0, 0, 0)
  local bob, bobNode = body3d(1, 2, 0, 0)
  world3d:addPhysics3DConstraint(tv.Physics3DPointToPointConstraint:create(anchor, bob, {x = 0, y = 0, z = 0},
                                                                          {x = -2, y = 0, z = 0}))
  -- A 2D pendulum: a fixed hook at (400, 250) and a bob 40 to its side on a rod.
  local function body2d(body, x, y)
    local node = tv.Node:create()
    node:setPhysicsBody(body)
    node:setPosition(x, y)
    scene:addChild(node)
    return body, node
  end
  local hook = body2d(tv.PhysicsBody:createCircle(3), 400, 250)
  hook:setDynamic(false)
  local bob2d, bob2dNode = body2d(tv.PhysicsBody:createCircle(5), 440, 250)
  -- Another layer, elsewhere, that the bobs' nodes move to.
  local layer = tv.Node:create()
  layer:setPosition(30, -20)
  scene:addChild(layer)

  -- Twin 3D boxes slide on a floor far below, with the same friction; the one given a negative
  -- friction and restitution afterwards keeps its own.
  local floor3d = body3d(0, 0, -20, 0, tv.Physics3DShape:createBox({x = 100, y = 1, z = 100}))
  floor3d:setRestitution(0.5)
  local sliders = {}
  for i, z in ipairs({-10, 10}) do
    local body, node = body3d(1, 0, -19, z, tv.Physics3DShape:createBox({x = 1, y = 1, z = 1}))
    body:setFriction(0.5)
    body:setRestitution(0.2)
    body:setLinearVelocity({x = 5, y = 0, z = 0})
    sliders[i] = {body = body, node = node}
  end
  sliders[1].body:setFriction(-1)
  sliders[1].body:setRollingFriction(-1)
  sliders[1].body:setRestitution(-1)

  -- A ball made without its inertia (the default: it cannot turn) and given rolling friction, on
  -- a static box far to the side, and a ball dropped right over it. Where neither body of a
  -- contact can turn, rolling friction made the library divide by zero: the lower ball's place
  -- became no number and the upper one fell through it. Now the upper ball comes to rest on it.
  local function ball(y, inertia)
    local body = tv.Physics3DRigidBody:create({mass = 1, shape = tv.Physics3DShape:createSphere(0.5),
                                               localInertia = inertia, originalTransform = at(50, y, 0)})
    local node = tv.Node:create()
    node:addComponent(tv.Physics3DComponent:create(body))
    scene:addChild(node)
    return body, node
  end
  body3d(0, 50, 0, 0, tv.Physics3DShape:createBox({x = 20, y = 1, z = 20})):setRollingFriction(0.05)
  local lowerBall, lowerBallNode = ball(2)
  lowerBall:setRollingFriction(0.05)
  local _, upperBallNode = ball(4, {x = 0.1, y = 0.1, z = 0.1})

  tv.Director:getInstance():runWithScene(scene)
  scene:getPhysicsWorld():addJoint(tv.PhysicsJointDistance:construct(hook, bob2d, {x = 0, y = 0}, {x = 0, y = 0}))
  T.waitUntil(function() return twins[2].node:getPositionY() < 150 end, "the twins falling", 240)
  T.eq(twins[1].node:getPositionY(), twins[2].node:getPositionY(), "the box refused its values and falls as its twin")
  local y = twins[1].node:getPositionY()
  T.expectAt({{100, y, RED, "the left twin"}, {200, y, RED, "the right twin"}, {100, y + 40, BLACK, "above it"}}, 8,
             "the twins")

  -- The bob swings on its constraint, down to 2 under the anchor; free, it would have fallen
  -- to the floor far below.
  local lowest = 0
  for _ = 1, 90 do
    T.frames(1)
    local p = bobNode:getPosition3D()
    local distance = math.sqrt(p.x * p.x + p.y * p.y + p.z * p.z)
    T.check(math.abs(distance - 2) < 0.1, "the bob on its constraint: at distance " .. distance)
    lowest = math.min(lowest, p.y)
  end
  T.check(lowest < -1.8, "the bob swung down to " .. lowest)

  -- Each bob's node moves to the other layer within one frame, as a game moves a node between
  -- layers, keeping its place in the world: the bob stays on its joint.
  local pendulums = {
    {what = "the 2D bob", node = bob2dNode, length = 40,
     joints = function() return #hook:getJoints() + #bob2d:getJoints() end,
     distance = function()
       local a, b = hook:getPosition(), bob2d:getPosition()
       return math.sqrt((a.x - b.x) ^ 2 + (a.y - b.y) ^ 2)
     end},
    {what = "the 3D bob", node = bobNode, length = 2,
     joints = function() return anchor:getConstraintCount() + bob:getConstraintCount() end,
     distance = function()
       local m = bob:getWorldTransform()
       return math.sqrt(m[13] ^ 2 + m[14] ^ 2 + m[15] ^ 2)
     end},
  }
  for _, p in ipairs(pendulums) do
    T.eq(p.joints(), 2, p.what .. ": one joint, listed by both bodies")
    local at = p.node:getPosition3D()
    local there = layer:convertToNodeSpace(p.node:getParent():convertToWorldSpace({x = at.x, y = at.y}))
    p.node:retain()
    p.node:removeFromParent()
    p.node:setPosition3D({x = there.x, y = there.y, z = at.z})
    layer:addChild(p.node)
    p.node:release()
    T.eq(p.joints(), 2, p.what .. ": the joint kept through the move")
  end
  local function swings(when)
    for _ = 1, 60 do
      T.frames(1)
      for _, p in ipairs(pendulums) do
        T.check(math.abs(p.distance() - p.length) < p.length * 0.05,
                p.what .. " on its joint " .. when .. " at " .. p.distance())
      end
    end
  end
  swings("after a move within a frame")
  -- Each moves back over frames, as a game takes a node out and puts it in later: out of the
  -- tree for a few frames, then put back into the scene where it stood in the world, it swings on
  -- its joint from there, which both bodies list again.
  local world = {}
  for i, p in ipairs(pendulums) do
    local at = p.node:getPosition3D()
    local there = layer:convertToWorldSpace({x = at.x, y = at.y})
    world[i] = {x = there.x, y = there.y, z = at.z}
    p.node:retain()
    p.node:removeFromParent()
  end
  T.frames(3)
  for i, p in ipairs(pendulums) do
    p.node:setPosition3D(world[i])
    scene:addChild(p.node)
    p.node:release()
  end
  swings("after a move over frames")
  for _, p in ipairs(pendulums) do T.eq(p.joints(), 2, p.what .. ": the joint back after a move over frames") end
  -- Taken out for good, a bob lets go of the hook.
  for _, p in ipairs(pendulums) do p.node:removeFromParent() end
  T.frames(2)
  T.eq(#hook:getJoints(), 0, "the 2D hook holds no joint")
  T.eq(anchor:getConstraintCount(), 0, "the 3D anchor holds no constraint")

  local lower, upper = lowerBallNode:getPosition3D(), upperBallNode:getPosition3D()
  T.check(math.abs(lower.y - 1) < 0.05, "the ball without inertia rests on its box: y = " .. lower.y)
  T.check(math.abs(upper.y - 2) < 0.05, "the ball dropped on it rests on it: y = " .. upper.y)

  local a, b = sliders[1].node:getPosition3D(), sliders[2].node:getPosition3D()
  T.check(b.x > 0.5 and b.x < 7, "the slider slowed by its friction: x = " .. b.x)
  T.check(math.abs(a.x - b.x) < 1e-3, "the refused values left its twin's: " .. a.x .. " and " .. b.x)

  -- Navigation meshes from models whose positions are no numbers are refused; the player goes on.
  for _, bad in ipairs({"nan", "inf", "-inf", "1e39", "0x10", "--5", "12abc", "1.5.2"}) do
    local path = T.writeProjectFile("bad_" .. bad:gsub("%W", "_") .. ".obj",
                                   "v -10 0 -10\nv 10 0 -10\nv 10 0 10\nv " .. bad .. " 0 10\nf 1 4 3 2\n")
    T.eq(tv.NavMesh:create(path, ""), nil, "a model with " .. bad)
  end
  local floor = T.writeProjectFile("floor.obj", "v -10 0 -10\nv 10 0 -10\nv 10 0 10\nv -10 0 10\nf 1 4 3 2\n")
  T.check(tv.NavMesh:create(floor, "") ~= nil, "a good model still makes a mesh")
  T.frames(2)

  -- An impulse's offset is a point on the body, from its centre and turning with it. Red bars of
  -- 120 x 8, mass 1 and moment 1200, weightless, away from the origin (where an offset read as a
  -- world point would spin them the other way, five times as fast): an impulse J at offset r
  -- sends a bar on at J / 1 and spins it at r x J / 1200, so by the time it has gone d it has
  -- turned (r x J) / (1200 |J|) d radians, anticlockwise when positive, whatever the frames
  -- lasted.
  local bars = {
    {"pushed up right of its centre", 120, 90, 0, {x = 40, y = 0}, {x = 0, y = 30}, 40 / 1200},
    {"pushed up half as far left of it", 360, 90, 0, {x = -20, y = 0}, {x = 0, y = 30}, -20 / 1200},
    {"pushed up at its centre", 120, 230, 0, {x = 0, y = 0}, {x = 0, y = 30}, 0},
    -- Turned a quarter anticlockwise: the point 40 right of its centre is now above it.
    {"turned upright, pushed right at the point that was right of its centre", 360, 230, 90,
     {x = 40, y = 0}, {x = 30, y = 0}, -40 / 1200},
  }
  local spinning = tv.Scene:createWithPhysics()
  spinning:getPhysicsWorld():setGravity({x = 0, y = 0})
  for _, bar in ipairs(bars) do
    local body = tv.PhysicsBody:createBox({width = 120, height = 8})
    body:setMass(1)
    body:setMoment(1200)
    local node = tv.Node:create()
    node:addChild(T.rect(RED, -60, -4, 120, 8))
    node:setPhysicsBody(body)
    node:setPosition(bar[2], bar[3])
    node:setRotation(-bar[4])
    spinning:addChild(node)
    bar.body = body
  end
  T.show(spinning)
  -- The red pixels of the 180 x 140 design-point box around a bar's start: their centre in design
  -- points and the angle of their long axis (radians, anticlockwise, from -pi/2 to pi/2).
  local function seen(bar)
    local w, h = 180, 140
    local x0, y0 = T.pointToPixel(bar[2] - w / 2, bar[3] - h / 2)
    local x1 = T.pointToPixel(bar[2] + w / 2, bar[3])
    local scale = (x1 - x0) / w
    local pw, ph = math.floor(w * scale + 0.5), math.floor(h * scale + 0.5)
    local bytes = T.region(math.floor(x0 + 0.5), math.floor(y0 + 0.5), pw, ph)
    local n, sx, sy, sxx, syy, sxy = 0, 0, 0, 0, 0, 0
    for row = 0, ph - 1 do
      for col = 0, pw - 1 do
        local i = (row * pw + col) * 4 + 1
        if bytes[i] > 128 and bytes[i + 1] < 80 and bytes[i + 2] < 80 then
          n, sx, sy = n + 1, sx + col, sy + row
          sxx, syy, sxy = sxx + col * col, syy + row * row, sxy + col * row
        end
      end
    end
    T.check(n > 600 * scale * scale, bar[1] .. ": the bar is seen (" .. n .. " pixels)")
    local cx, cy = sx / n, sy / n
    local angle = 0.5 * math.atan2(2 * (sxy / n - cx * cy), (sxx / n - cx * cx) - (syy / n - cy * cy))
    return {x = cx / scale, y = cy / scale, angle = angle}
  end
  local before = {}
  for i, bar in ipairs(bars) do before[i] = seen(bar) end
  for _, bar in ipairs(bars) do bar.body:applyImpulse(bar[6], bar[5]) end
  -- Read once each has gone about a third of a second at 30 units a second, whatever the frames
  -- lasted: far less than the 70 units to its box's edge, which long frames on a loaded machine
  -- took it past (into its neighbour's box) in a fixed count of frames.
  T.waitUntil(function()
    for _, bar in ipairs(bars) do
      local node = bar.body:getNode()
      if (node:getPositionX() - bar[2]) ^ 2 + (node:getPositionY() - bar[3]) ^ 2 < 10 ^ 2 then return false end
    end
    return true
  end, "the bars going on", 600)
  for i, bar in ipairs(bars) do
    local after = seen(bar)
    local gone = math.sqrt((after.x - before[i].x) ^ 2 + (after.y - before[i].y) ^ 2)
    T.check(gone > 5, bar[1] .. ": the bar went on (" .. gone .. ")")
    local turned = after.angle - before[i].angle
    if turned > math.pi / 2 then turned = turned - math.pi elseif turned < -math.pi / 2 then turned = turned + math.pi end
    local expected = bar[7] * gone
    T.near(turned, expected, 0.03 + math.abs(expected) * 0.08,
           string.format("%s: radians turned over %.1f units gone", bar[1], gone))
  end
end)
