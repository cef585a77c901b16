-- Debug pictures of a running scene: the 2D physics world draws what its debug-draw mask asks
-- for (shape outlines, joints, contacts) over the scene, through the cameras that draw the
-- bodies' nodes and where they draw them, and a navigation mesh draws its
-- polygons, agents and obstacles through the scene's mesh debug camera, or through the next
-- camera pass when a script asks for one picture. Both pictures are read in every state a scene
-- is drawn in (still, visited into a render texture, going out and coming in through a
-- transition), through every camera that draws them; every transition class meets the pictures
-- in player/scene_content_moves.
local T = require "playertest"

local GREEN, BLUE, RED, WHITE = {0, 255, 0}, {77, 128, 255}, {255, 0, 0}, {255, 255, 255}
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

  -- The picture is drawn where the bodies' nodes are, by the cameras that draw them, wherever
  -- the scene is drawn: a table of every context of T.eachContext (moved, scaled and turned
  -- parents, a zoomed and a perspective user camera, two groups seen by two cameras) by every
  -- state of the scene (still, visited into a render texture shown off its middle, going out in
  -- a RotoZoom and in a slide, coming in in a slide). Each group: a ground of 80 x 10 whose top
  -- runs along y = -25 of the group, a ball of radius 10 lying on it (the world's gravity points
  -- down the group), a bob hanging on a rod from a hook 30 above it at x = 50, and a white
  -- square of 4 drawn by the group's node at (-30, 20): where the camera shows the nodes.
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
    -- Where it rests: a scene that comes in through a transition does not step its world.
    part(tv.PhysicsBody:createCircle(10, {density = 1, restitution = 0, friction = 1}), 0, -15)
    local hookBody = part(tv.PhysicsBody:createCircle(3), 50, 30)
    hookBody:setDynamic(false)
    local bobBody = part(tv.PhysicsBody:createCircle(3), 50, 0)
    node:addChild(T.rect(WHITE, -32, 18, 4, 4))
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
  local size = director:getWinSize()
  local failures, cells = {}, 0
  local function expect(condition, what)
    if not condition then failures[#failures + 1] = what end
  end
  -- The scene in each state: {name, run(scene, read)}, run bringing the scene into the state,
  -- calling read(where, onScreen) there (onScreen takes a point of the window the scene is
  -- drawn for to the window shown, nil for the same), and leaving the scene running again or,
  -- for the last, running.
  local blank = function() return tv.Scene:create() end
  -- Runs transition (pushed, or in place of the running scene) at a tenth of the time until
  -- held() says the scene is where it is read, holds it there, reads, and lets it end.
  local function through(transition, push, scene, held, read, where)
    scheduler:setTimeScale(0.1)
    if push then director:pushScene(transition) else director:replaceScene(transition) end
    local ok = false
    for _ = 1, 3000 do
      ok = rawequal(director:getRunningScene(), transition) and held()
      if ok then break end
      T.frames(1)
    end
    scheduler:setTimeScale(0)
    scene:pause()
    if ok then
      T.frames(1)
      read(where, nil)
    else
      expect(false, where .. ": not held on its way")
    end
    scene:resume()
    scheduler:setTimeScale(1)
    T.waitUntil(function() return not rawequal(director:getRunningScene(), transition) end, where .. ": the end", 600)
  end
  -- A slide is held at a whole point.
  local function slideHeld(scene, from, to)
    return function()
      local x = scene:getPositionX()
      if x <= from or x >= to then return false end
      scene:setPositionX(math.floor(x + 0.5))
      return true
    end
  end
  local states = {
    {"still", function(scene, read) read("still", nil) end},
    {"visited into a render texture", function(scene, read)
       -- A game's pause screen: the running scene visited into a texture of the window's size,
       -- shown on a scene of its own 40 right and 20 up of the middle.
       local shot = tv.RenderTexture:create(size.width, size.height, 2 --[[RGBA8888]], 0x88F0 --[[depth and stencil]])
       shot:beginWithClear(0, 0, 0, 1, 1)
       scene:visit()
       shot:endToLua()
       local screen = tv.Scene:create()
       shot:setPosition(size.width / 2 + 40, size.height / 2 + 20)
       screen:addChild(shot)
       director:pushScene(screen)
       T.frames(2)
       read("visited into a render texture", function(p) return {x = p.x + 40, y = p.y + 20} end)
       director:popScene()
       T.waitUntil(function() return rawequal(director:getRunningScene(), scene) end, "the scene back")
       T.frames(1)
     end},
    {"going out in a RotoZoom", function(scene, read)
       -- Pushed: the scene stays below, and comes back when the other is popped.
       through(tv.TransitionRotoZoom:create(1, blank()), true, scene, function()
         return scene:getScale() > 0.6 and scene:getScale() < 0.9
       end, read, "going out in a RotoZoom")
       director:popScene()
       T.waitUntil(function() return rawequal(director:getRunningScene(), scene) end, "the scene back")
       T.frames(1)
     end},
    {"going out in a slide", function(scene, read)
       -- Kept for its way back in.
       scene:retain()
       through(tv.TransitionSlideInL:create(1, blank()), false, scene, slideHeld(scene, 40, 120), read,
               "going out in a slide")
     end},
    {"coming in in a slide", function(scene, read)
       through(tv.TransitionSlideInL:create(1, scene), false, scene, slideHeld(scene, -70, -20), read,
               "coming in in a slide")
       scene:release()
     end},
  }
  T.eachContext(makeGroup, function(name, placed)
    local scene = placed[1].subject:getScene()
    local world2d = scene:getPhysicsWorld()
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
    local function read(state, onScreen)
      onScreen = onScreen or function(p) return p end
      -- Whether a contact is drawn at a time of no steps (a transition) is not asked.
      local contacts = state == "still"
      for i, p in ipairs(placed) do
        cells = cells + 1
        -- Where the group's point (x, y) shows, and where the scene has it: the default camera
        -- shows the scene where it stands; a camera in the scene moves with it, and its picture
        -- spans the window's area placed where the scene stands (moved, turned and scaled).
        local function shown(x, y)
          local plain = p.subject:convertToWorldSpace({x = x, y = y})
          local seen = p.camera:projectGL(plain)
          if not rawequal(p.camera, scene:getDefaultCamera()) then seen = scene:convertToWorldSpace(seen) end
          return onScreen(seen), onScreen(plain)
        end
        local group = name .. ", " .. state .. " (the scene at " .. math.floor(scene:getPositionX() + 0.5)
                      .. ", scaled " .. string.format("%.2f", scene:getScale()) .. "), group " .. i
        local function drawn(colour, x, y, what)
          local at = shown(x, y)
          if at.x < 3 or at.y < 3 or at.x > size.width - 3 or at.y > size.height - 3 then
            expect(false, group .. ": " .. what .. " would be outside the window, at " .. at.x .. ", " .. at.y)
          else
            expect(near(colour, at) > 0, group .. ": " .. what .. " drawn at " .. at.x .. ", " .. at.y)
          end
        end
        drawn(GREEN, -30, -25, "the ground's top edge")
        drawn(GREEN, -10, -15, "the ball's ring")
        drawn(BLUE, 50, 15, "the rod")
        if contacts then drawn(RED, 0, -25, "the ball's contact") end
        drawn(WHITE, -30, 20, "the node's own square")
        -- Nothing at the places the nodes have in the scene, where a picture that ignored the
        -- camera would be (unless the camera shows them there); a turned scene's lines may
        -- cross any place.
        local turned = scene:getRotation() % 360 ~= 0
        for _, probe in ipairs(turned and {} or {{-30, -25}, {50, 15}}) do
          local seen, plain = shown(probe[1], probe[2])
          if math.abs(plain.x - seen.x) + math.abs(plain.y - seen.y) > 12 and #placed == 1 then
            expect(near(GREEN, plain) + near(BLUE, plain) == 0,
                   group .. ": nothing drawn unzoomed at " .. plain.x .. ", " .. plain.y)
          end
        end
      end
    end
    for _, state in ipairs(states) do state[2](scene, read) end
  end, function() return tv.Scene:createWithPhysics() end)
  T.check(#failures == 0, #failures .. " reads failed in " .. cells .. " cells:\n" .. table.concat(failures, "\n"))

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

  -- The mesh's picture moves with its scene wherever the scene is drawn, in each state of the
  -- table above, through the perspective camera and through an orthographic one that looks down
  -- on the floor at 10 points a unit: the middle of the mesh's, the agent's and the obstacle's
  -- lines each lies where the scene, as it is drawn, has the middle they have in the still
  -- picture.
  local function middle(colour)
    local w, h = T.frameSize()
    local bytes = T.region(0, 0, w, h)
    local n, sx, sy = 0, 0, 0
    for i = 1, #bytes, 4 do
      if math.abs(bytes[i] - colour[1]) <= 40 and math.abs(bytes[i + 1] - colour[2]) <= 40
         and math.abs(bytes[i + 2] - colour[3]) <= 40 then
        local at = (i - 1) / 4
        n, sx, sy = n + 1, sx + at % w, sy + math.floor(at / w)
      end
    end
    if n == 0 then return nil, 0 end
    local x0, y0 = T.pointToPixel(0, 0)
    local x1, y1 = T.pointToPixel(1, 1)
    return {x = (sx / n + 0.5 - x0) / (x1 - x0), y = (sy / n + 0.5 - y0) / (y1 - y0)}, n
  end
  local meshParts = {{"the mesh's polygons", MESH}, {"the agent's ring", AGENT}, {"the obstacle's ring", OBSTACLE}}
  -- The floor from (-24, 16) to (24, -16) (x, z) fills the window.
  local above = tv.Camera:createOrthographic(48, 32, 1, 100)
  above:setCameraFlag(2)
  above:setPosition3D({x = -24, y = 30, z = 16})
  above:lookAt({x = -24, y = 0, z = 16}, {x = 0, y = 0, z = -1})
  scene3d:addChild(above)
  mesh:setDebugDrawEnable(true)
  for _, eye in ipairs({{"through the perspective camera", camera}, {"through an orthographic camera", above}}) do
    scene3d:setNavMeshDebugCamera(eye[2])
    T.frames(1)
    local still = {}
    for _, part in ipairs(meshParts) do
      local at, n = middle(part[2])
      T.check(n > 10, eye[1] .. ", " .. part[1] .. " drawn still: " .. n)
      still[part[1]] = {at = at, n = n}
    end
    for _, state in ipairs(states) do
      state[2](scene3d, function(where, onScreen)
        onScreen = onScreen or function(p) return p end
        cells = cells + 1
        for _, part in ipairs(meshParts) do
          local at, n = middle(part[2])
          local expected = onScreen(scene3d:convertToWorldSpace(still[part[1]].at))
          -- The lines keep their width in pixels: a scene drawn smaller has about as many of
          -- them as it has length.
          local enough = n > 0.4 * still[part[1]].n * math.min(1, scene3d:getScale())
          expect(enough and math.abs(at.x - expected.x) < 4 and math.abs(at.y - expected.y) < 4,
                 string.format("the mesh's picture %s, %s: %s at %s (%d pixels), expected at %.1f, %.1f (%d still)",
                               eye[1], where, part[1], at and string.format("%.1f, %.1f", at.x, at.y) or "nowhere",
                               n, expected.x, expected.y, still[part[1]].n))
        end
      end)
    end
  end
  T.check(#failures == 0, #failures .. " reads failed in " .. cells .. " cells:\n" .. table.concat(failures, "\n"))
  above:removeFromParent()
  scene3d:setNavMeshDebugCamera(camera)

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
