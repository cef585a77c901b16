-- Physics in a running scene of the player: a scene made with physics steps its world with the
-- player's own frames, a box on a node falls onto the ground and is drawn where its body is, a
-- contact listener on the scene's dispatcher hears it land, a ray cast and a query find it, a
-- node the script moves takes its body along, and the 3D world and a navigation mesh of the
-- scene work with the same frames. Bodies collide only where both collision masks name the
-- other body's category.
local T = require "playertest"

local RED, BLACK = {255, 0, 0}, {0, 0, 0}

T.run(function()
  local scene = tv.Scene:createWithPhysics()
  local world = scene:getPhysicsWorld()
  world:setGravity({x = 0, y = -980})
  -- Frames of the real player last what they last (long ones on a busy machine): short drops,
  -- small substeps and a deep ground keep a long frame from carrying the box through it.
  world:setSubsteps(20)

  local ground = tv.PhysicsBody:createBox({width = 480, height = 400})
  ground:setDynamic(false)
  ground:setContactTestBitmask(-1)
  local groundNode = tv.Node:create()
  groundNode:setPhysicsBody(ground)
  groundNode:setPosition(240, -160)
  scene:addChild(groundNode)

  local box = tv.PhysicsBody:createBox({width = 40, height = 40}, {density = 1, restitution = 0, friction = 1})
  box:setContactTestBitmask(-1)
  local boxNode = tv.Node:create()
  boxNode:setPhysicsBody(box)
  boxNode:setPosition(240, 140)
  scene:addChild(boxNode)

  -- The game draws the box where its node stands, after the frame's physics step.
  local painter = tv.GLNode:create()
  painter:registerScriptDrawHandler(function()
    gl.clearColor(0, 0, 0, 1)
    gl.clear(0x4000)
    local x, y = boxNode:getPositionX(), boxNode:getPositionY()
    tv.DrawPrimitives.drawSolidRect({x = x - 20, y = y - 20}, {x = x + 20, y = y + 20}, {r = 1, g = 0, b = 0, a = 1})
  end)
  scene:addChild(painter, -1)

  local landed = 0
  local listener = tv.EventListenerPhysicsContact:create()
  listener:registerScriptHandler(function(contact)
    landed = landed + 1
    return true
  end, 53)
  scene:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, boxNode)

  tv.Director:getInstance():runWithScene(scene)
  T.waitUntil(function() return boxNode:getPositionY() < 135 end, "the box falling with the player's frames", 240)
  local y = boxNode:getPositionY()
  if y > 80 then T.expectColor(T.pixelAt(240, y), RED, 8, "drawn where it is in the fall") end

  T.waitUntil(function() return landed > 0 end, "the box landing", 240)
  T.frames(30)
  T.check(landed >= 1, "the landing heard")
  T.check(math.abs(boxNode:getPositionY() - 60) < 2, "resting on the ground, y = " .. boxNode:getPositionY())
  T.expectColor(T.pixelAt(240, 60), RED, 8, "drawn on the ground")
  T.expectColor(T.pixelAt(240, 140), BLACK, 8, "no longer up there")

  local hit
  world:rayCast(function(_, info) hit = info.shape:getBody() return false end, {x = 0, y = 60}, {x = 480, y = 60})
  T.check(rawequal(hit, box), "a ray along the ground meets the box")
  local found
  world:queryPoint(function(_, shape) found = shape:getBody() return false end, {x = 250, y = 70})
  T.check(rawequal(found, box), "a query at the box finds it")

  boxNode:setPosition(100, 200)
  T.frames(1)
  T.check(box:getPosition().x < 101 and box:getPosition().x > 99, "the body went with its node")
  T.expectColor(T.pixelAt(100, boxNode:getPositionY()), RED, 8, "drawn where the script put it and it fell")
  T.waitUntil(function() return boxNode:getPositionY() < 61 end, "the second fall", 240)

  -- The 3D world of the scene steps with the same frames.
  local world3d = scene:getPhysics3DWorld()
  T.eq(tolua.type(world3d), "tv.Physics3DWorld", "the scene's 3D world")
  local body3d = tv.Physics3DRigidBody:create({mass = 1, shape = tv.Physics3DShape:createSphere(0.5)})
  local node3d = tv.Node:create()
  node3d:addComponent(tv.Physics3DComponent:create(body3d))
  scene:addChild(node3d)
  T.frames(30)
  T.check(node3d:getPosition3D().y < -0.5, "a 3D body fell with the frames: y = " .. node3d:getPosition3D().y)

  -- So does the navigation mesh set on the scene.
  local mesh = tv.NavMesh:create("res/floor.obj", "")
  T.check(mesh ~= nil, "a mesh from the project's floor")
  local walker = tv.Node:create()
  walker:setPosition3D({x = -5, y = 0, z = 0})
  local agent = tv.NavMeshAgent:create({maxSpeed = 10})
  walker:addComponent(agent)
  scene:addChild(walker)
  scene:setNavMesh(mesh)
  T.check(rawequal(scene:getNavMesh(), mesh), "the scene's mesh")
  agent:move({x = 5, y = 0, z = 0})
  T.waitUntil(function() return walker:getPosition3D().x > 4.5 end, "the agent arriving", 240)

  -- Two bodies collide only when each one's collision mask holds the other's category: a box
  -- whose mask and the ground's both name the other lands on the ground; where either side
  -- leaves the other out, the box falls through it, out of the window. Each box is a red square
  -- drawn with its node; the ground is deep, under the window.
  scene = tv.Scene:createWithPhysics()
  world = scene:getPhysicsWorld()
  world:setGravity({x = 0, y = -980})
  world:setSubsteps(20)
  ground = tv.PhysicsBody:createBox({width = 480, height = 400})
  ground:setDynamic(false)
  ground:setCategoryBitmask(1)
  ground:setCollisionBitmask(2 + 4)  -- not 8 or 16
  groundNode = tv.Node:create()
  groundNode:setPhysicsBody(ground)
  groundNode:setPosition(240, -160)
  scene:addChild(groundNode)
  local rows = {
    {"the box and the ground each name the other", 2, 1, true},
    {"the ground names the box, the box not the ground", 4, 2, false},
    {"the box names the ground, the ground not the box", 8, 1, false},
    {"neither names the other", 16, 2, false},
  }
  local boxes = {}
  for i, row in ipairs(rows) do
    local body = tv.PhysicsBody:createBox({width = 40, height = 40}, {density = 1, restitution = 0, friction = 1})
    body:setCategoryBitmask(row[2])
    body:setCollisionBitmask(row[3])
    local node = T.redSquare(tv.Node:create(), 40)
    node:setPhysicsBody(body)
    node:setPosition(60 + (i - 1) * 120, 140)
    scene:addChild(node)
    boxes[i] = node
  end
  T.show(scene)
  -- They fall side by side: once the first rests, the others have reached the ground too, and
  -- half a second of frames later one that passed it is out of the window.
  T.waitUntil(function() return math.abs(boxes[1]:getPositionY() - 60) < 2 end, "the first box landing", 600)
  T.frames(30)
  for i, row in ipairs(rows) do
    local x = 60 + (i - 1) * 120
    T.eq(T.inkAt(x - 15, 45, 30, 30) > 800, row[4], row[1] .. ": a box drawn on the ground")
  end
end)
