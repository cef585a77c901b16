-- Physics in a running scene of the player: a scene made with physics steps its world with the
-- player's own frames, a box on a node falls onto the ground and is drawn where its body is, a
-- contact listener on the scene's dispatcher hears it land, a ray cast and a query find it, a
-- node the script moves takes its body along, and the 3D world and a navigation mesh of the
-- scene work with the same frames.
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
end)
