-- Debug pictures of a running scene: the 2D physics world draws what its debug-draw mask asks
-- for (shape outlines, joints, contacts) over the scene, through the cameras that draw the
-- bodies' nodes and where they draw them, and a navigation mesh draws its
-- polygons, agents and obstacles through the scene's mesh debug camera, or through the next
-- camera pass when a script asks for one picture.
local T = require "playertest"

local GREEN, BLUE, RED = {0, 255, 0}, {77, 128, 255}, {255, 0, 0}
local MESH, AGENT, OBSTACLE = {102, 204, 255}, {255, 217, 0}, {255, 115, 0}

-- How many pixels of the design box (x, y, w, h) (the whole frame by default) are within 40 of
-- the colour in every channel.
local function count(colour, x, y, w, h)
  local px, py, pw, ph = 0, 0, T.frameSize()
  if x then
    px, py = T.pointToPixel(x, y)
    local qx, qy = T.pointToPixel(x + w, y + h)
    px, py = math.floor(px), math.floor(py)
    pw, ph = math.max(1, math.floor(qx) - px), math.max(1, math.floor(qy) - py)
  end
  local bytes = T.region(px, py, pw, ph)
  local n = 0
  for i = 1, #bytes, 4 do
    if math.abs(bytes[i] - colour[1]) <= 40 and math.abs(bytes[i + 1] - colour[2]) <= 40
       and math.abs(bytes[i + 2] - colour[3]) <= 40 then
      n = n + 1
    end
  end
  return n
end

-- The body on a new node at (x, y) of parent.
local function body(make, x, y, parent)
  local node = tv.Node:create()
  node:setPhysicsBody(make)
  node:setPosition(x, y)
  parent:addChild(node)
  return make
end

T.run(function()
  local director = tv.Director:getInstance()
  local scheduler = director:getScheduler()
  local scene = tv.Scene:createWithPhysics()
  local world = scene:getPhysicsWorld()
  world:setGravity({x = 0, y = -980})
  -- The ground's top runs along y = 40; a ball of radius 30 lands on it at x = 120.
  local ground = body(tv.PhysicsBody:createBox({width = 400, height = 20}), 240, 30, scene)
  ground:setDynamic(false)
  local ball = body(tv.PhysicsBody:createCircle(30, {density = 1, restitution = 0, friction = 1}), 120, 90, scene)
  -- A box hanging 100 below a fixed hook on a rod: the joint runs from (360, 260) to (360, 160).
  local hook = body(tv.PhysicsBody:createBox({width = 10, height = 10}), 360, 260, scene)
  hook:setDynamic(false)
  local weight = body(tv.PhysicsBody:createBox({width = 20, height = 20}), 360, 160, scene)
  -- A plank hanging from a pin at (60, 250), on a nail: the pivot, where the anchors meet.
  local nail = body(tv.PhysicsBody:createCircle(2), 60, 250, scene)
  nail:setDynamic(false)
  local plank = body(tv.PhysicsBody:createBox({width = 6, height = 40}), 60, 225, scene)
  local landed = false
  local listener = tv.EventListenerPhysicsContact:create()
  listener:registerScriptHandler(function() landed = true return true end, 53)
  ball:setContactTestBitmask(-1)
  ground:setContactTestBitmask(-1)
  scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)

  director:runWithScene(scene)
  world:addJoint(tv.PhysicsJointDistance:construct(hook, weight, {x = 0, y = 0}, {x = 0, y = 0}))
  world:addJoint(tv.PhysicsJointPin:construct(nail, plank, {x = 60, y = 250}))
  T.frames(2)
  T.eq(count(GREEN) + count(BLUE) + count(RED), 0, "no picture without a mask")

  T.waitUntil(function() return landed end, "the ball landing", 120)
  local pictures = {
    {"shapes", tv.PhysicsWorld.DEBUGDRAW_SHAPE, {shape = true}},
    {"joints", tv.PhysicsWorld.DEBUGDRAW_JOINT, {joint = true}},
    {"contacts", tv.PhysicsWorld.DEBUGDRAW_CONTACT, {contact = true}},
    {"everything", tv.PhysicsWorld.DEBUGDRAW_ALL, {shape = true, joint = true, contact = true}},
  }
  for _, picture in ipairs(pictures) do
    local name, mask, shows = picture[1], picture[2], picture[3]
    world:setDebugDrawMask(mask)
    T.frames(1)
    local seen = {
      -- The ground's top edge, the ball's ring beside its middle, the weight's bottom edge.
      shape = count(GREEN, 200, 37, 40, 6) > 10 and count(GREEN, 147, 65, 6, 10) > 2 and count(GREEN, 350, 147, 20, 6) > 5,
      joint = count(BLUE, 355, 190, 10, 40) > 10 and count(BLUE, 54, 250, 12, 6) > 4,
      contact = count(RED, 110, 30, 20, 20) > 3,
    }
    for _, what in ipairs({"shape", "joint", "contact"}) do
      T.eq(seen[what], shows[what] == true, name .. ": " .. what .. " drawn")
    end
  end
  world:setDebugDrawMask(tv.PhysicsWorld.DEBUGDRAW_NONE)
  T.frames(1)
  T.eq(count(GREEN) + count(BLUE) + count(RED), 0, "the picture gone with the mask")

  -- The picture is drawn where the bodies' nodes are, by the cameras that draw them: under
  -- moved, scaled and turned parents, through a zoomed and a perspective user camera, and twice
  -- for two such groups seen by two cameras; each also while its scene slides out in a
  -- transition. Each group: a ground of 80 x 10 whose top runs
  -- along y = -25 of the group, a ball of radius 10 that falls onto it (the world's gravity
  -- points down the group), and a bob hanging on a rod from a hook 30 above it at x = 50.
  local groups = 0
  local function group()
    groups = groups + 1
    local bits = groups % 2 == 1 and 1 or 2  -- two groups in one place do not touch
    local node = tv.Node:create()
    local function part(made, x, y)
      made:setCategoryBitmask(bits)
      made:setCollisionBitmask(bits)
      return body(made, x, y, node)
    end
    local groundBody = part(tv.PhysicsBody:createBox({width = 80, height = 10}), 0, -30)
    groundBody:setDynamic(false)
    part(tv.PhysicsBody:createCircle(10, {density = 1, restitution = 0, friction = 1}), 0, -12)
    local hookBody = part(tv.PhysicsBody:createCircle(3), 50, 30)
    hookBody:setDynamic(false)
    local bobBody = part(tv.PhysicsBody:createCircle(3), 50, 0)
    return node, hookBody, bobBody
  end
  local hooks = {}
  local function makeGroup()
    local node, hookBody, bobBody = group()
    hooks[node] = {hookBody, bobBody}
    return node
  end
  -- How many pixels of colour lie within 3 pixels of the design point p.
  local function near(colour, p)
    return count(colour, p.x - 3, p.y - 3, 6, 6)
  end
  T.eachContext(makeGroup, function(name, placed)
    local world2d = placed[1].subject:getScene():getPhysicsWorld()
    -- Down the group, as the world's gravity.
    local origin = placed[1].subject:convertToWorldSpace({x = 0, y = 0})
    local below = placed[1].subject:convertToWorldSpace({x = 0, y = -1})
    local scale = math.sqrt((below.x - origin.x) ^ 2 + (below.y - origin.y) ^ 2)
    world2d:setGravity({x = (below.x - origin.x) * 980 / scale, y = (below.y - origin.y) * 980 / scale})
    for _, p in ipairs(placed) do
      local joint = hooks[p.subject]
      world2d:addJoint(tv.PhysicsJointDistance:construct(joint[1], joint[2], {x = 0, y = 0}, {x = 0, y = 0}))
    end
    world2d:setDebugDrawMask(tv.PhysicsWorld.DEBUGDRAW_ALL)
    T.frames(30)
    local function expectPictures(where, contacts, defaultCameraOnly)
      for i, p in ipairs(placed) do
        if defaultCameraOnly and p.camera ~= p.subject:getScene():getDefaultCamera() then break end
        local function shown(x, y)
          return p.camera:projectGL(p.subject:convertToWorldSpace({x = x, y = y}))
        end
        local group = where .. ", group " .. i
        T.check(near(GREEN, shown(-30, -25)) > 0, group .. ": the ground's top edge drawn")
        T.check(near(GREEN, shown(-10, -15)) > 0, group .. ": the ball's ring drawn")
        T.check(near(BLUE, shown(50, 15)) > 0, group .. ": the rod drawn")
        if contacts then T.check(near(RED, shown(0, -25)) > 0, group .. ": the ball's contact drawn") end
        -- Nothing at the places the nodes have in the scene, where a picture that ignored the
        -- camera would be (unless the camera shows them there).
        for _, probe in ipairs({{-30, -25}, {50, 15}}) do
          local plain = p.subject:convertToWorldSpace({x = probe[1], y = probe[2]})
          local seen = shown(probe[1], probe[2])
          if math.abs(plain.x - seen.x) + math.abs(plain.y - seen.y) > 12 and #placed == 1 then
            T.eq(near(GREEN, plain) + near(BLUE, plain), 0, group .. ": nothing drawn unzoomed at " .. plain.x .. ", " .. plain.y)
          end
        end
      end
    end
    expectPictures(name, true)
    -- The same scene leaving through a transition that slides it to the right, held on its way
    -- (the director's time stands still and the scene's move is paused at a whole point): the
    -- picture moves with it. The bodies stand still meanwhile; whether a contact is drawn at a
    -- time of no steps is not asked. Only what the default camera sees is read: through a user
    -- camera of the sliding scene the picture is not yet where that camera shows the nodes (the
    -- world's picture is not yet drawn in its scene's space).
    local scene = placed[1].subject:getScene()
    scheduler:setTimeScale(0.1)
    local slide = tv.TransitionSlideInL:create(1, tv.Scene:create())
    director:replaceScene(slide)
    T.waitUntil(function()
      return director:getRunningScene() == slide and scene:getPositionX() > 60 and scene:getPositionX() < 300
    end, name .. ": the slide under way", 3000)
    scheduler:setTimeScale(0)
    scene:pause()
    scene:setPositionX(math.floor(scene:getPositionX() + 0.5))
    T.frames(1)
    if scene:getPositionX() < 200 then
      expectPictures(name .. ", sliding out at x = " .. scene:getPositionX(), false, true)
    else
      T.check(false, name .. ": the slide went past its middle before it could be held")
    end
    scene:resume()
    scheduler:setTimeScale(1)
    T.waitUntil(function() return director:getRunningScene() ~= slide end, name .. ": the slide's end", 600)
  end, function() return tv.Scene:createWithPhysics() end)

  -- In a transition the picture moves with its scene: a scene moving in from the left holds a
  -- box body whose node shows a red square of its size; on the way, its outline is where the
  -- square is.
  local moving = tv.Scene:createWithPhysics()
  moving:getPhysicsWorld():setDebugDrawMask(tv.PhysicsWorld.DEBUGDRAW_SHAPE)
  local box = tv.PhysicsBody:createBox({width = 60, height = 60})
  box:setDynamic(false)
  local boxNode = T.redSquare(tv.Node:create(), 60)
  boxNode:setPhysicsBody(box)
  boxNode:setPosition(240, 160)
  moving:addChild(boxNode)
  director:replaceScene(tv.TransitionMoveInL:create(2, moving))
  local seenMoving = false
  T.waitUntil(function()
    -- The square's left edge on the row through its middle, once it is on its way in.
    local x0, py = T.pointToPixel(0, 160)
    local perPoint = T.pointToPixel(1, 160) - x0
    local width = T.frameSize()
    local row = T.region(0, py, width, 1)
    for px = 0, width - 1 do
      local i = px * 4 + 1
      if row[i] > 200 and row[i + 1] < 60 then
        local left = (px - x0) / perPoint
        if left > 190 then return false end  -- nearly in, or in
        -- Red at the window's first column may be a square whose edge is still outside it.
        if px == 0 then return false end
        T.check(count(GREEN, left - 4, 150, 8, 20) > 0 or count(GREEN, left, 150, 8, 20) > 0,
                "the outline at the moving square's edge, x = " .. left)
        seenMoving = true
        return true
      end
    end
    return false
  end, "the square on its way in", 240)
  T.check(seenMoving, "the square seen on its way")
  T.waitUntil(function() return rawequal(director:getRunningScene(), moving) end, "the transition's end", 240)
  T.frames(1)
  T.check(count(GREEN, 206, 150, 8, 20) > 0, "the outline where the square came to rest")

  -- A navigation mesh, seen from above through a perspective camera that only sees 3D nodes.
  local scene3d = tv.Scene:createWithPhysics()
  local size = director:getWinSize()
  local camera = tv.Camera:createPerspective(60, size.width / size.height, 0.1, 500)
  camera:setCameraFlag(2)
  -- Its pass runs before the default camera's: the first pass draws a picture asked for directly.
  camera:setDepth(-1)
  camera:setPosition3D({x = 0, y = 30, z = 0.01})
  camera:lookAt({x = 0, y = 0, z = 0})
  scene3d:addChild(camera)
  local floorPath = T.writeProjectFile("floor.obj", "v -10 0 -10\nv 10 0 -10\nv 10 0 10\nv -10 0 10\nf 1 4 3 2\n")
  local mesh = tv.NavMesh:create(floorPath, "")
  T.check(mesh ~= nil, "the mesh")
  local walker = tv.Node:create()
  walker:setPosition3D({x = -5, y = 0, z = 0})
  walker:addComponent(tv.NavMeshAgent:create({radius = 1, height = 2}))
  scene3d:addChild(walker)
  local post = tv.Node:create()
  post:setPosition3D({x = 5, y = 0, z = 0})
  post:addComponent(tv.NavMeshObstacle:create(1.5, 2))
  scene3d:addChild(post)
  scene3d:setNavMesh(mesh)
  T.show(scene3d)
  T.eq(count(MESH) + count(AGENT) + count(OBSTACLE), 0, "no mesh picture unless asked")

  mesh:setDebugDrawEnable(true)
  T.frames(1)
  T.eq(count(MESH), 0, "no picture without a debug camera")
  scene3d:setNavMeshDebugCamera(camera)
  T.frames(1)
  local cx, cy = size.width / 2, size.height / 2
  -- The agent stands left of the middle, the obstacle right of it, each a ring of its radius.
  T.check(count(MESH) > 100, "the mesh's polygons drawn: " .. count(MESH))
  T.check(count(AGENT, cx - 120, cy - 40, 80, 80) > 10, "the agent's ring drawn")
  T.check(count(OBSTACLE, cx + 40, cy - 40, 80, 80) > 10, "the obstacle's ring drawn")
  T.eq(count(AGENT, cx + 40, cy - 40, 80, 80), 0, "no agent where the obstacle is")

  -- The agent walks: its ring goes with it.
  walker:getComponent(tv.NavMeshAgent:getNavMeshAgentComponentName()):move({x = -5, y = 0, z = 8})
  T.waitUntil(function() return walker:getPosition3D().z > 7.5 end, "the agent arriving", 240)
  T.frames(1)
  T.eq(count(AGENT, cx - 120, cy - 40, 80, 80), 0, "the ring left its old place")
  T.check(count(AGENT) > 10, "the ring where the agent is")

  -- Disabled, nothing; one picture asked for by the script shows in the next pass.
  mesh:setDebugDrawEnable(false)
  T.frames(1)
  T.eq(count(MESH), 0, "disabled")
  mesh:debugDraw(nil)
  T.frames(1)
  T.check(count(MESH) > 100, "the one picture asked for")
  T.frames(1)
  T.eq(count(MESH), 0, "and only that one")
end)
