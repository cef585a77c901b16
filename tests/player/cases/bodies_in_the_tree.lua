-- Bodies where the tree puts them. 2D and 3D bodies at the root of a physics scene and under a
-- parent moved, scaled, turned, built off the scene or moved while they fall (a scrolling world)
-- keep the root's world places, frame by frame for 120 frames, moved, scaled and turned as the
-- parent is (the world's gravity turned and scaled with it), and are drawn there. A resting body
-- the game moves, in each of the ways a game moves one, falls again; so does one whose support
-- the game takes away, moves or stops meeting. Under a turned parent in a world whose gravity
-- is straight down, bodies fall straight down. Navigation agents under parents moved, turned,
-- scaled or moved by an action arrive at their destination on the mesh. A ball on a distance
-- joint, and a cube on a point-to-point constraint, under a moved or turned parent keep their
-- distance from what holds them as they swing.
--
-- The worlds step with the player's own frames, whose lengths differ from run to run: each scene
-- holds a clock, a body gliding at one unit a tick that nothing touches, and the places are
-- compared at equal ticks.
-- player: row bodies2d
-- player: row bodies3d
-- player: row woken2d
-- player: row woken3d
-- player: row unsupported3d
-- player: row agents3d
-- player: row straightdown
-- player: row joints2d
-- player: row constraints3d
local T = require "playertest"

local director = tv.Director:getInstance()
local FRAMES = 120
local RED, BLUE, YELLOW, BLACK = {255, 0, 0}, {0, 0, 255}, {255, 255, 0}, {0, 0, 0}

-- ---------------------------------------------------------------------------------------------
-- Transforms as 4 x 4 matrices (16 numbers, column by column, as nodes give them).

local function apply(m, p)
  local x, y, z = p.x, p.y, p.z or 0
  return {x = m[1] * x + m[5] * y + m[9] * z + m[13], y = m[2] * x + m[6] * y + m[10] * z + m[14],
          z = m[3] * x + m[7] * y + m[11] * z + m[15]}
end

-- The matrix without its translation: how it turns and scales a direction (gravity).
local function applyLinear(m, v)
  return {x = m[1] * v.x + m[5] * v.y + m[9] * (v.z or 0), y = m[2] * v.x + m[6] * v.y + m[10] * (v.z or 0),
          z = m[3] * v.x + m[7] * v.y + m[11] * (v.z or 0)}
end

local IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}

local function distance(a, b)
  return math.sqrt((a.x - b.x) ^ 2 + (a.y - b.y) ^ 2 + ((a.z or 0) - (b.z or 0)) ^ 2)
end

local function fmt(p)
  return p.z and string.format("(%.2f, %.2f, %.2f)", p.x, p.y, p.z) or string.format("(%.2f, %.2f)", p.x, p.y)
end

-- A coloured square of side size centred on the node's point, drawn with the node.
local function square(node, size, colour)
  local layer = tv.LayerColor:create({r = colour[1], g = colour[2], b = colour[3], a = 255}, size, size)
  layer:setPosition(-size / 2, -size / 2)
  node:addChild(layer)
  return node
end

-- Runs frames until `ticks` ticks of the clock have passed; after each frame that stepped,
-- record(tick) with the clock's tick count (clock() gives it).
local function runTicks(clock, ticks, record)
  local last = -1
  for _ = 1, 1200 do
    T.frames(1)
    local tick = clock()
    if tick ~= last then
      last = tick
      record(tick)
    end
    if tick >= ticks then return end
  end
  error("the clock did not reach " .. ticks .. " ticks")
end

-- ---------------------------------------------------------------------------------------------
-- The contexts: a parent of the scene (or none, at the root) that holds what the row builds, with
-- its transform; `offScene` builds the parent's content before the parent joins the scene;
-- `scroll` moves the parent by that much once `scrollTick` ticks have passed.

local SCROLL_TICK = 40

-- The same contexts in the units of the row: `move` a parent's move, `about` the point a parent
-- is scaled and turned about, `scroll` the scrolling parent's move.
local function contexts(u)
  local function at(p) return {x = p[1], y = p[2]} end
  return {
    {name = "at the root"},
    {name = "under a moved parent", position = at(u.move)},
    {name = "built off the scene under a moved parent", position = at(u.move), offScene = true},
    -- Scaled about `about`: that point stays.
    {name = "under a parent scaled 2", position = {x = -u.about[1], y = -u.about[2]}, scale = 2},
    {name = "under a parent turned 30 degrees", turn = 30, about = at(u.about)},
    {name = "under a parent that scrolls", scroll = at(u.scroll)},
  }
end

-- Makes the context's parent in scene (not yet added when it is built off the scene); returns
-- it, and a function that adds it when it is not added yet.
local function makeParent(scene, context, is3d)
  if not context.position and not context.scale and not context.turn and not context.scroll then
    return scene, function() end
  end
  local parent = tv.Node:create()
  if context.scale then parent:setScale(context.scale) end
  if context.turn then
    local a = math.rad(context.turn)
    local c = context.about
    if is3d then
      parent:setRotation3D({x = 0, y = 0, z = context.turn})
      parent:setPosition3D({x = 0, y = 0, z = 0})
      -- Turned about c: the parent stands where c goes back to c.
      local m = parent:getNodeToWorldTransform()
      local moved = apply(m, c)
      parent:setPosition3D({x = c.x - moved.x, y = c.y - moved.y, z = 0})
    else
      parent:setRotation(context.turn)
      -- Clockwise by a: (x, y) -> (x cos a + y sin a, -x sin a + y cos a).
      local tx = c.x - (c.x * math.cos(a) + c.y * math.sin(a))
      local ty = c.y - (-c.x * math.sin(a) + c.y * math.cos(a))
      parent:setPosition(tx, ty)
    end
  elseif context.position then
    if is3d then
      parent:setPosition3D({x = context.position.x, y = context.position.y, z = context.position.z or 0})
    else
      parent:setPosition(context.position.x, context.position.y)
    end
  end
  if context.offScene then
    return parent, function() scene:addChild(parent) end
  end
  scene:addChild(parent)
  return parent, function() end
end

-- Runs every context of the row: build(scene, parent, context) makes the scene's bodies under
-- parent and returns the clock (a function giving its ticks) and the subjects {name = , node = ,
-- points = {local points}, world = function(local point) -> world point}; ready(scene, m) sets
-- the world's gravity for a parent of the transform m once the parent is in the scene. Places
-- are the subjects' points in the world after each tick; probe(scene, subjects, place) checks
-- the picture once the places hold, place(p) mapping a place of the root to the context's.
-- Returns the failures.
local function sweep(is3d, units, makeScene, build, ready, probe)
  local failures = {}
  local root = {}
  for _, context in ipairs(contexts(units)) do
    local scene = makeScene()
    local parent, addParent = makeParent(scene, context, is3d)
    local clock, subjects = build(scene, parent, context)
    addParent()
    -- What the parent does to the root's places and to its gravity.
    local m = parent == scene and IDENTITY or parent:getNodeToWorldTransform()
    ready(scene, m)
    if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end
    local scrolled = nil
    local worst, worstAt = 0, nil
    local records = {}
    runTicks(clock, FRAMES, function(tick)
      local places = {}
      for i, subject in ipairs(subjects) do
        places[i] = {}
        for j, point in ipairs(subject.points) do places[i][j] = subject.world(point) end
      end
      records[tick] = places
      if context.name == "at the root" then
        root[tick] = places
      elseif root[tick] then
        for i, subject in ipairs(subjects) do
          -- A body its node does not lead stays where the physics has it.
          local shift = scrolled and scrolled <= tick and subject.scrolls ~= false and context.scroll or {x = 0, y = 0}
          for j, point in ipairs(subject.points) do
            local want = apply(m, root[tick][i][j])
            want.x, want.y = want.x + shift.x, want.y + shift.y
            local off = distance(places[i][j], want) / (context.scale or 1)
            if off > worst then
              worst = off
              worstAt = string.format("%s at tick %d: %s, not %s", subject.name, tick, fmt(places[i][j]), fmt(want))
            end
          end
        end
      end
      if context.scroll and not scrolled and tick >= SCROLL_TICK then
        if is3d then
          local p = parent:getPosition3D()
          parent:setPosition3D({x = p.x + context.scroll.x, y = p.y + context.scroll.y, z = p.z})
        else
          parent:setPosition(parent:getPositionX() + context.scroll.x, parent:getPositionY() + context.scroll.y)
        end
        -- Places from the next tick on are moved with it.
        scrolled = tick + 1
      end
    end)
    -- The solvers let bodies sink into each other by amounts of their own, whatever the scale:
    -- at impacts a scaled world is a copy within some of those.
    local tolerance = is3d and 0.05 or 1.5
    if worst > tolerance then
      failures[#failures + 1] = string.format("%s: off the root's places by %.3f, worst %s", context.name, worst, worstAt)
    elseif probe then
      -- Drawn where they rest.
      local problem = probe(scene, subjects, function(p, subject)
        local q = apply(m, p)
        local shift = scrolled and subject.scrolls ~= false and context.scroll or {x = 0, y = 0}
        return {x = q.x + shift.x, y = q.y + shift.y, z = q.z}
      end)
      if problem then failures[#failures + 1] = context.name .. ": " .. problem end
    end
  end
  return failures
end

-- The clock of a 2D world: a body gliding along at the root at one unit a tick, touching nothing,
-- through no gravity of its own. Gives the function that reads its ticks.
local function clock2d(scene)
  local body = tv.PhysicsBody:createCircle(1)
  body:setGravityEnable(false)
  body:setCategoryBitmask(0)
  body:setCollisionBitmask(0)
  body:setVelocity({x = 60, y = 0})
  local node = tv.Node:create()
  node:setPhysicsBody(body)
  node:setPosition(-5000, -5000)
  scene:addChild(node)
  return function() return math.floor(node:getPositionX() + 5000 + 0.5) end
end

-- ---------------------------------------------------------------------------------------------
-- 2D: a static ground with its top at y = 40, two crates of 30 falling onto it and onto each
-- other, a ball of radius 15; one crate given its body before it joins its parent, the other and
-- the ball after.

local function bodies2d()
  local function makeScene()
    return tv.Scene:createWithPhysics()
  end
  local function build(scene, parent, context)
    local material = {density = 1, restitution = 0, friction = 1}
    -- Given its body, placed and added to its parent in the order `order` names.
    local function withBody(node, body, x, y, order)
      for step in order:gmatch("%a+") do
        if step == "body" then node:setPhysicsBody(body) end
        if step == "place" then node:setPosition(x, y) end
        if step == "join" then parent:addChild(node) end
      end
      return node
    end
    local ground = tv.PhysicsBody:createBox({width = 400, height = 20}, material)
    ground:setDynamic(false)
    local groundNode = tv.Node:create()
    local layer = tv.LayerColor:create({r = 90, g = 90, b = 90, a = 255}, 400, 20)
    layer:setPosition(-200, -10)
    groundNode:addChild(layer)
    withBody(groundNode, ground, 240, 30, "body place join")
    local low = withBody(square(tv.Node:create(), 30, RED), tv.PhysicsBody:createBox({width = 30, height = 30}, material),
                         200, 120, "place body join")
    local high = withBody(square(tv.Node:create(), 30, YELLOW),
                          tv.PhysicsBody:createBox({width = 30, height = 30}, material), 200, 200, "place join body")
    local ball = withBody(square(tv.Node:create(), 20, BLUE), tv.PhysicsBody:createCircle(15, material), 320, 150,
                          "body place join")
    local function world(node)
      return function(p) return node:convertToWorldSpace(p) end
    end
    local points = {{x = 0, y = 0}, {x = 10, y = 0}}
    return clock2d(scene), {
      {name = "the ground", node = groundNode, world = world(groundNode), points = points, colour = {90, 90, 90}},
      {name = "the low crate", node = low, world = world(low), points = points, colour = RED},
      {name = "the high crate", node = high, world = world(high), points = points, colour = YELLOW},
      {name = "the ball", node = ball, world = world(ball), points = points, colour = BLUE},
    }
  end
  local function gravity(scene, m)
    local g = applyLinear(m, {x = 0, y = -980})
    scene:getPhysicsWorld():setGravity({x = g.x, y = g.y})
  end
  -- Each subject's colour at its centre where the root case leaves it; the low crate's start is
  -- empty.
  local rest = {}
  local function probe(scene, subjects, place)
    for i, subject in ipairs(subjects) do
      if not rest[i] then rest[i] = subject.node:getParent():convertToWorldSpace({x = subject.node:getPositionX(),
                                                                                  y = subject.node:getPositionY()}) end
      local at = place(rest[i], subject)
      local pixel = T.pixelAt(at.x, at.y)
      for c = 1, 3 do
        if math.abs(pixel[c] - subject.colour[c]) > 12 then
          return string.format("%s not drawn at %s: %d, %d, %d", subject.name, fmt(at), pixel[1], pixel[2], pixel[3])
        end
      end
    end
    local start = place({x = 200, y = 120}, subjects[2])
    local pixel = T.pixelAt(start.x, start.y)
    if pixel[1] + pixel[2] + pixel[3] > 30 then return "something still drawn where the low crate started, " .. fmt(start) end
  end
  return sweep(false, {move = {60, 40}, about = {240, 40}, scroll = {-100, 0}}, makeScene, build, gravity, probe)
end

-- ---------------------------------------------------------------------------------------------
-- 3D, seen through a perspective camera: a static slab with its top at y = -0.5 whose node
-- leads it; a red cube of 1 on a component that syncs both ways, falling 2 onto it; a yellow
-- physics sprite placed by its node once (syncNodeToPhysics) and then led by its body.

local CUBE = "v -0.5 -0.5 0.5\nv 0.5 -0.5 0.5\nv 0.5 0.5 0.5\nv -0.5 0.5 0.5\n" ..
  "v -0.5 -0.5 -0.5\nv 0.5 -0.5 -0.5\nv 0.5 0.5 -0.5\nv -0.5 0.5 -0.5\n" ..
  "f 1 2 3 4\nf 6 5 8 7\nf 2 6 7 3\nf 5 1 4 8\nf 4 3 7 8\nf 5 6 2 1\n"
local cubeFile

-- A box body of mass and size, standing at `place` (a point) when given.
local function box3d(mass, x, y, z, place)
  place = place or {x = 0, y = 0, z = 0}
  local inertia = mass * x * x / 6
  return {mass = mass, shape = tv.Physics3DShape:createBox({x = x, y = y, z = z}),
          localInertia = mass > 0 and {x = inertia, y = inertia, z = inertia} or nil,
          originalTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, place.x, place.y, place.z, 1}}
end

local function cube(colour)
  local sprite = tv.Sprite3D:create(cubeFile)
  sprite:setColor({r = colour[1], g = colour[2], b = colour[3]})
  return sprite
end

-- A perspective camera of flag 2 from (0, 0.5, 12) at the middle; what the scene holds is drawn by it.
local function camera3d(scene)
  local size = director:getWinSize()
  local camera = T.userCamera(scene, tv.Camera:createPerspective(60, size.width / size.height, 0.1, 100))
  camera:setPosition3D({x = 0, y = 0.5, z = 12})
  camera:lookAt({x = 0, y = 0.5, z = 0})
  return camera
end

-- Whether the pixel that shows the world point p through camera is mostly of colour.
local function shows(camera, p, colour)
  local at = camera:projectGL(p)
  local pixel = T.pixelAt(at.x, at.y)
  for c = 1, 3 do
    if (colour[c] > 128) ~= (pixel[c] > 100) then return false, pixel end
  end
  return true, pixel
end

-- A clock of the 3D world: a ball gliding along z at one unit a tick, moving along z only (so no
-- gravity turns it aside), that nothing touches.
local function clock3d(scene)
  local body = tv.Physics3DRigidBody:create({mass = 1, shape = tv.Physics3DShape:createSphere(0.1), disableSleep = true})
  body:setMask(0)
  body:setLinearFactor({x = 0, y = 0, z = 1})
  body:setLinearVelocity({x = 0, y = 0, z = 60})
  -- At the origin, where the body starts.
  local node = tv.Node:create()
  node:addComponent(tv.Physics3DComponent:create(body))
  scene:addChild(node)
  return node
end

local function world3d(node)
  return function(p) return apply(node:getNodeToWorldTransform(), p) end
end

local function bodies3d()
  cubeFile = cubeFile or T.writeProjectFile("cube.obj", CUBE)
  local cameras = {}
  local function makeScene()
    return tv.Scene:createWithPhysics()
  end
  local function build(scene, parent, context)
    cameras[scene] = camera3d(scene)
    -- Shapes are given in the world's units (a node's scale leaves them be): under a parent
    -- scaled 2 the game gives them twice the size, as it draws them.
    local s = context.scale or 1
    local slab = tv.Node:create()
    local slabBody = tv.Physics3DRigidBody:create(box3d(0, 8 * s, s, 8 * s))
    local look = cube({90, 90, 90})
    look:setScaleX(8)
    look:setScaleZ(8)
    slab:addChild(look)
    local slabPart = tv.Physics3DComponent:create(slabBody)
    slabPart:setSyncFlag(1)
    slab:addComponent(slabPart)
    slab:setPosition3D({x = 0, y = -1, z = 0})
    parent:addChild(slab)
    local red = cube(RED)
    local redPart = tv.Physics3DComponent:create(tv.Physics3DRigidBody:create(box3d(1, s, s, s)))
    redPart:setSyncFlag(3)
    red:addComponent(redPart)
    red:setPosition3D({x = -1.5, y = 1.5, z = 0})
    parent:addChild(red)
    local yellow = tv.PhysicsSprite3D:create(cubeFile, box3d(1, s, s, s))
    yellow:setColor({r = 255, g = 255, b = 0})
    yellow:setPosition3D({x = 1.5, y = 2, z = 0})
    parent:addChild(yellow)
    yellow:syncNodeToPhysics()
    local clock = clock3d(scene)
    local points = {{x = 0, y = 0, z = 0}, {x = 0.5, y = 0, z = 0}}
    return function() return math.floor(clock:getPositionZ() + 0.5) end, {
      {name = "the slab", node = slab, world = world3d(slab), points = points},
      {name = "the red cube", node = red, world = world3d(red), points = points, colour = RED},
      {name = "the yellow sprite", node = yellow, world = world3d(yellow), points = points, colour = YELLOW,
       scrolls = false},
    }
  end
  local function ready(scene, m)
    scene:setCameraMask(2, true)
    scene:getPhysics3DWorld():setGravity(applyLinear(m, {x = 0, y = -9.8, z = 0}))
  end
  local rest = {}
  local function probe(scene, subjects, place)
    for i, subject in ipairs(subjects) do
      if subject.colour then
        if not rest[i] then rest[i] = subject.world({x = 0, y = 0, z = 0}) end
        local at = place(rest[i], subject)
        local ok, pixel = shows(cameras[scene], at, subject.colour)
        if not ok then
          return string.format("%s not drawn at %s: %d, %d, %d", subject.name, fmt(at), pixel[1], pixel[2], pixel[3])
        end
      end
    end
  end
  return sweep(true, {move = {1, 0.5}, about = {0, -0.5}, scroll = {-1, 0}}, makeScene, build, ready, probe)
end

-- ---------------------------------------------------------------------------------------------
-- Resting bodies the game moves. Each way is {name, subject, move}: once every body rests,
-- move() runs for all at once; each must then show at its lifted place and come down to where
-- it rested. `place()` gives the subject's world place, `drawn(p)` whether it shows at p.

-- Runs the ways of one scene: waits until rested() (for `settle` ticks at least), moves them
-- all, and checks that each is seen lifted (above `up`) and back at its rest (within `near` of
-- it) within `ticks` ticks. Returns the failures.
local function wake(clock, ways, rested, settle, up, near, ticks)
  local failures = {}
  local start = clock()
  T.waitUntil(function() return clock() - start >= settle and rested() end, "the bodies at rest", 1200)
  local rest = {}
  for i, way in ipairs(ways) do rest[i] = way.place() end
  for _, way in ipairs(ways) do way.move() end
  local lifted, back, from = {}, {}, clock()
  runTicks(clock, from + ticks, function()
    for i, way in ipairs(ways) do
      local p = way.place()
      if p.y > rest[i].y + up and way.drawn(p) then lifted[i] = true end
      back[i] = lifted[i] and distance(p, rest[i]) < near and way.drawn(p)
    end
  end)
  for i, way in ipairs(ways) do
    if not lifted[i] then
      failures[#failures + 1] = way.name .. ": never seen lifted, at " .. fmt(way.place())
    elseif not back[i] then
      failures[#failures + 1] = way.name .. ": did not fall back to " .. fmt(rest[i]) .. ", at " .. fmt(way.place())
    end
  end
  return failures
end

local function woken2d()
  local scene = tv.Scene:createWithPhysics()
  scene:getPhysicsWorld():setGravity({x = 0, y = -980})
  local ground = tv.Node:create()
  ground:setPhysicsBody(tv.PhysicsBody:createEdgeSegment({x = 0, y = 40}, {x = 480, y = 40}))
  scene:addChild(ground)
  local clock = clock2d(scene)
  local bodies = {}
  local function crate(parent, x)
    local body = tv.PhysicsBody:createBox({width = 30, height = 30}, {density = 1, restitution = 0, friction = 1})
    local node = square(tv.Node:create(), 30, RED)
    node:setPhysicsBody(body)
    node:setPosition(x, 56)
    parent:addChild(node)
    bodies[#bodies + 1] = body
    return node, body
  end
  local function way(name, x, move, parent)
    local node, body = crate(parent or scene, x)
    return {name = "2D: " .. name, move = function() move(node, body) end,
            place = function() return node:convertToWorldSpace({x = 0, y = 0}) end,
            drawn = function(p)
              local pixel = T.pixelAt(p.x, p.y)
              return pixel[1] > 200 and pixel[2] < 60 and pixel[3] < 60
            end}
  end
  local holder = tv.Node:create()
  scene:addChild(holder)
  local ways = {
    way("the node lifted", 40, function(node) node:setPositionY(node:getPositionY() + 100) end),
    way("its parent lifted", 110, function(node) holder:setPositionY(100) end, holder),
    way("taken off its parent, lifted and added again", 180, function(node)
      node:retain()
      node:removeFromParent()
      node:setPositionY(node:getPositionY() + 100)
      scene:addChild(node)
      node:release()
    end),
    way("made static, lifted and made dynamic again", 250, function(node, body)
      body:setDynamic(false)
      node:setPositionY(node:getPositionY() + 100)
      body:setDynamic(true)
    end),
    way("taken out of the world, lifted and given its body again", 320, function(node, body)
      node:removeFromPhysicsWorld()
      node:setPositionY(node:getPositionY() + 100)
      body:retain()
      node:setPhysicsBody(nil)
      node:setPhysicsBody(body)
      body:release()
    end),
  }
  T.show(scene)
  return wake(clock, ways, function()
    for _, body in ipairs(bodies) do if not body:isResting() then return false end end
    return true
  end, 30, 60, 2, 90)
end

local function woken3d()
  cubeFile = cubeFile or T.writeProjectFile("cube.obj", CUBE)
  local function at(x, y, z) return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1} end
  local failures = {}
  -- Two scenes: the moves under a steady gravity, then gravity changed while bodies were out of
  -- its reach.
  local function scene3d()
    local scene = tv.Scene:createWithPhysics()
    local camera = camera3d(scene)
    local slab = tv.Physics3DRigidBody:create(box3d(0, 22, 1, 8, {x = 0, y = -1, z = 0}))
    local slabNode = tv.Node:create()
    slabNode:setPosition3D({x = 0, y = -1, z = 0})
    slabNode:addComponent(tv.Physics3DComponent:create(slab))
    scene:addChild(slabNode)
    return scene, camera, clock3d(scene)
  end
  local function way(name, node, move, camera)
    return {name = "3D: " .. name, move = move,
            place = function() return apply(node:getNodeToWorldTransform(), {x = 0, y = 0, z = 0}) end,
            drawn = function(p) return (shows(camera, p, RED)) end}
  end
  local function bodyCube(parent, x, y, flag, mass)
    local body = tv.Physics3DRigidBody:create(box3d(mass or 1, 1, 1, 1, {x = x, y = y, z = 0}))
    local node = cube(RED)
    local part = tv.Physics3DComponent:create(body)
    if flag then part:setSyncFlag(flag) end
    node:addComponent(part)
    node:setPosition3D({x = x, y = y, z = 0})
    parent:addChild(node)
    node:setCameraMask(2, true)
    return node, body
  end

  local scene, camera, clock = scene3d()
  local world = scene:getPhysics3DWorld()
  world:setGravity({x = 0, y = -9.8, z = 0})
  local sprite = tv.PhysicsSprite3D:create(cubeFile, box3d(1, 1, 1, 1))
  sprite:setColor({r = 255, g = 0, b = 0})
  sprite:setPosition3D({x = -5, y = 0.5, z = 0})
  scene:addChild(sprite)
  sprite:syncNodeToPhysics()
  local led = bodyCube(scene, -3, 0, 3)
  local comNode, comBody = bodyCube(scene, -1, 0)
  local outNode, outBody = bodyCube(scene, 1, 0)
  local offNode = bodyCube(scene, 3, 0, 3)
  local massNode, massBody = bodyCube(scene, 5, 2, nil, 0)
  local speedNode, speedBody = bodyCube(scene, -7, 0)
  local kickNode, kickBody = bodyCube(scene, 7, 0)
  local liftNode, liftBody = bodyCube(scene, 9, 0)
  scene:setCameraMask(2, true)
  local ways = {
    way("a physics sprite moved and synced", sprite, function()
      sprite:setPosition3D({x = -5, y = 2, z = 0})
      sprite:syncNodeToPhysics()
    end, camera),
    way("a node moved under sync flag 3", led, function() led:setPosition3D({x = -3, y = 2, z = 0}) end, camera),
    way("setCenterOfMassTransform", comNode, function() comBody:setCenterOfMassTransform(at(-1, 2, 0)) end, camera),
    way("taken out of the world, lifted and added back", outNode, function()
      world:removePhysics3DObject(outBody)
      outBody:setCenterOfMassTransform(at(1, 2, 0))
      world:addPhysics3DObject(outBody)
    end, camera),
    way("given a speed upwards", speedNode, function() speedBody:setLinearVelocity({x = 0, y = 6, z = 0}) end, camera),
    way("given an impulse upwards", kickNode, function() kickBody:applyCentralImpulse({x = 0, y = 6, z = 0}) end, camera),
    way("made kinematic, lifted and let go", liftNode, function()
      liftBody:setKinematic(true)
      liftBody:setCenterOfMassTransform(at(9, 2, 0))
      liftBody:setKinematic(false)
    end, camera),
    way("its node taken off the scene, lifted and added again", offNode, function()
      offNode:retain()
      offNode:removeFromParent()
      offNode:setPosition3D({x = 3, y = 2, z = 0})
      scene:addChild(offNode)
      offNode:release()
    end, camera),
  }
  T.show(scene)
  local clockTicks = function() return math.floor(clock:getPositionZ() + 0.5) end
  -- Bodies fall asleep after two seconds still; three and a half seconds at rest first.
  for _, failure in ipairs(wake(clockTicks, ways, function() return true end, 240, 1, 0.1, 90)) do
    failures[#failures + 1] = failure
  end
  -- Added without mass, it hangs; given a mass, it falls onto the slab.
  local hung = apply(massNode:getNodeToWorldTransform(), {x = 0, y = 0, z = 0})
  massBody:setMassProps(1, {x = 1 / 6, y = 1 / 6, z = 1 / 6})
  local from = clockTicks()
  runTicks(clockTicks, from + 90, function() end)
  local now = apply(massNode:getNodeToWorldTransform(), {x = 0, y = 0, z = 0})
  if not (math.abs(now.y) < 0.1 and shows(camera, now, RED)) then
    failures[#failures + 1] = "3D: added without mass and given one: not on the slab below " .. fmt(hung) .. ", at " .. fmt(now)
  end

  -- Gravity turned upwards while one body is kinematic and another out of the world: each feels
  -- it once it takes part again.
  scene, camera, clock = scene3d()
  world = scene:getPhysics3DWorld()
  world:setGravity({x = 0, y = -9.8, z = 0})
  local kinNode, kinBody = bodyCube(scene, -2, 0)
  local awayNode, awayBody = bodyCube(scene, 2, 0)
  scene:setCameraMask(2, true)
  T.show(scene)
  local start = clockTicks()
  runTicks(clockTicks, start + 240, function() end)
  kinBody:setKinematic(true)
  world:removePhysics3DObject(awayBody)
  world:setGravity({x = 0, y = 9.8, z = 0})
  T.frames(2)
  kinBody:setKinematic(false)
  world:addPhysics3DObject(awayBody)
  start = clockTicks()
  runTicks(clockTicks, start + 60, function() end)
  for _, case in ipairs({{"made kinematic", kinNode}, {"taken out of the world", awayNode}}) do
    local p = apply(case[2]:getNodeToWorldTransform(), {x = 0, y = 0, z = 0})
    if not (p.y > 1 and shows(camera, p, RED)) then
      failures[#failures + 1] = "3D: gravity changed while " .. case[1] .. ": not risen, at " .. fmt(p)
    end
  end
  return failures
end

-- Resting bodies whose support changes under them: each red cube rests on a slab of its own,
-- asleep after three and a half seconds, until the game takes the slab away, moves it down or
-- changes a mask so that the two no longer meet; each cube must then be seen falling (well below
-- where it rested, drawn there), and the one whose slab moved down comes to rest on it again.
local function unsupported3d()
  cubeFile = cubeFile or T.writeProjectFile("cube.obj", CUBE)
  local scene = tv.Scene:createWithPhysics()
  local camera = camera3d(scene)
  local world = scene:getPhysics3DWorld()
  world:setGravity({x = 0, y = -9.8, z = 0})
  local clock = clock3d(scene)
  local clockTicks = function() return math.floor(clock:getPositionZ() + 0.5) end
  -- A slab 2 wide with its top at y = -0.5, its node leading it, and a cube resting on it.
  local function supported(x)
    local slabNode = tv.Node:create()
    local slab = tv.Physics3DRigidBody:create(box3d(0, 2, 1, 4, {x = x, y = -1, z = 0}))
    local slabPart = tv.Physics3DComponent:create(slab)
    slabPart:setSyncFlag(1)
    slabNode:addComponent(slabPart)
    slabNode:setPosition3D({x = x, y = -1, z = 0})
    scene:addChild(slabNode)
    local body = tv.Physics3DRigidBody:create(box3d(1, 1, 1, 1, {x = x, y = 0, z = 0}))
    local node = cube(RED)
    node:addComponent(tv.Physics3DComponent:create(body))
    node:setPosition3D({x = x, y = 0, z = 0})
    scene:addChild(node)
    return node, body, slabNode, slab
  end
  local ways = {
    {"its slab taken out of the world", function(_, _, _, slab) world:removePhysics3DObject(slab) end, "falls"},
    {"its slab's node moved down 2 (sync flag 1)", function(_, _, slabNode)
      slabNode:setPosition3D({x = slabNode:getPositionX(), y = -3, z = 0})
    end, -2},
    {"its own mask set to 0", function(_, body) body:setMask(0) end, "falls"},
    {"its slab's mask set to 0", function(_, _, _, slab) slab:setMask(0) end, "falls"},
    {"its mask and the slab's made to share no bit", function(_, body, _, slab)
      body:setMask(2)
      slab:setMask(4)
    end, "falls"},
  }
  for i, way in ipairs(ways) do way.parts = {supported(-8 + (i - 1) * 4)} end
  scene:setCameraMask(2, true)
  T.show(scene)
  -- Bodies fall asleep after two seconds still.
  local start = clockTicks()
  runTicks(clockTicks, start + 210, function() end)
  local rest = {}
  for i, way in ipairs(ways) do rest[i] = apply(way.parts[1]:getNodeToWorldTransform(), {x = 0, y = 0, z = 0}) end
  for _, way in ipairs(ways) do way[2](unpack(way.parts)) end
  local fell, settled = {}, {}
  start = clockTicks()
  runTicks(clockTicks, start + 90, function()
    for i, way in ipairs(ways) do
      local p = apply(way.parts[1]:getNodeToWorldTransform(), {x = 0, y = 0, z = 0})
      if p.y < rest[i].y - 1.5 and shows(camera, p, RED) then fell[i] = true end
      if way[3] ~= "falls" then settled[i] = math.abs(p.y - (rest[i].y + way[3])) < 0.1 and shows(camera, p, RED) end
    end
  end)
  local failures = {}
  for i, way in ipairs(ways) do
    local p = apply(way.parts[1]:getNodeToWorldTransform(), {x = 0, y = 0, z = 0})
    if not fell[i] and way[3] == "falls" then
      failures[#failures + 1] = "3D, " .. way[1] .. ": never seen falling from " .. fmt(rest[i]) .. ", at " .. fmt(p)
    elseif way[3] ~= "falls" and not settled[i] then
      failures[#failures + 1] = "3D, " .. way[1] .. ": not resting " .. -way[3] .. " lower than " .. fmt(rest[i]) ..
                                ", at " .. fmt(p)
    end
  end
  return failures
end

-- Agents whose nodes stand under parents: an orthographic camera looks down on a floor of 20 x
-- 20 units, 8 points to a unit; a walker (a red square lying on the floor) starts where its
-- parent's origin stands and is sent to the floor's (6, 6). In every context it arrives there in
-- the world, and is drawn there.
local function agents3d()
  local meshFile = T.writeProjectFile("floor.obj", "v -10 0 -10\nv 10 0 -10\nv 10 0 10\nv -10 0 10\nf 1 4 3 2\n")
  local linkFile = T.writeProjectFile("nolinks.txt", "")
  -- The camera's left edge at x = -30, its top at z = -20.
  local function screen(p) return (p.x + 30) * 8, (20 - p.z) * 8 end
  local target = {x = 6, y = 0, z = 6}
  local failures = {}
  for _, context in ipairs({
    {"at the root"},
    {"under a parent moved (3, 0, 2)", function(parent) parent:setPosition3D({x = 3, y = 0, z = 2}) end},
    {"under a parent turned 90 degrees about y", function(parent) parent:setRotation3D({x = 0, y = 90, z = 0}) end},
    {"under a parent scaled 2", function(parent) parent:setScale(2) end},
    {"under a parent moved (2, 0, 0) by an action while it walks", nil,
     function(parent) parent:runAction(tv.MoveBy:create(1, {x = 2, y = 0})) end},
  }) do
    local scene = tv.Scene:createWithPhysics()
    local camera = T.userCamera(scene, tv.Camera:createOrthographic(60, 40, -1024, 1024))
    camera:setPosition3D({x = -30, y = 100, z = 20})
    camera:lookAt({x = -30, y = 0, z = 20}, {x = 0, y = 0, z = -1})
    local parent = tv.Node:create()
    if context[2] then context[2](parent) end
    scene:addChild(parent)
    local walker = tv.Node:create()
    local flat = T.redSquare(tv.Node:create(), 1)
    flat:setRotation3D({x = 90, y = 0, z = 0})
    walker:addChild(flat)
    local agent = tv.NavMeshAgent:create({maxSpeed = 6, maxAcceleration = 40})
    walker:addComponent(agent)
    parent:addChild(walker)
    scene:setCameraMask(2, true)
    scene:setNavMesh(tv.NavMesh:create(meshFile, linkFile))
    T.show(scene)
    local function place() return apply(walker:getNodeToWorldTransform(), {x = 0, y = 0, z = 0}) end
    local start = place()
    agent:move(target)
    if context[3] then context[3](parent) end
    -- The crowd stops an agent within about its radius of its target, on the mesh's surface
    -- (a little above the floor).
    local function near(p) return math.sqrt((p.x - target.x) ^ 2 + (p.z - target.z) ^ 2) < 0.75 end
    local function still()
      local v = agent:getCurrentVelocity()
      return math.sqrt(v.x ^ 2 + v.y ^ 2 + v.z ^ 2) < 0.05
    end
    local arrived = false
    for _ = 1, 900 do
      T.frames(1)
      if near(place()) and still() and parent:getNumberOfRunningActions() == 0 then
        T.frames(2)
        arrived = true
        break
      end
    end
    local p = place()
    local x, y = screen(p)
    local sx, sy = screen(start)
    local there, from = T.pixelAt(x, y), T.pixelAt(sx, sy)
    if not arrived or not near(p) then
      failures[#failures + 1] = string.format("agent %s: ends at %s, not at %s", context[1], fmt(p), fmt(target))
    elseif not (there[1] > 200 and there[2] < 60) or from[1] > 60 then
      failures[#failures + 1] = string.format("agent %s: not drawn at %s but %d, %d, %d (at its start %d, %d, %d)",
                                              context[1], fmt(p), there[1], there[2], there[3], from[1], from[2],
                                              from[3])
    end
  end
  return failures
end

-- The world's gravity straight down, as a game leaves it, and bodies under a parent turned 30
-- degrees: each falls straight down in the world, as its twin at the root does, and is drawn
-- where it falls, in 2D and in 3D.
local function straightDown()
  local failures = {}
  local function compare(what, twin, turned, drawn, tolerance)
    local a0, b0 = twin(), turned()
    return function()
      local a, b = twin(), turned()
      local da = {x = a.x - a0.x, y = a.y - a0.y, z = (a.z or 0) - (a0.z or 0)}
      local db = {x = b.x - b0.x, y = b.y - b0.y, z = (b.z or 0) - (b0.z or 0)}
      if not (da.y < 0) or distance(da, db) > tolerance then
        failures[#failures + 1] = string.format("%s: moved by %s, its twin at the root by %s", what, fmt(db), fmt(da))
      elseif not drawn(b) then
        failures[#failures + 1] = what .. ": not drawn at " .. fmt(b)
      end
    end
  end

  local scene = tv.Scene:createWithPhysics()
  -- A gravity that keeps the balls in the window for the frames the scene takes to show and
  -- the 30 ticks compared.
  scene:getPhysicsWorld():setGravity({x = 0, y = -200})
  local clock = clock2d(scene)
  local function ball(parent, x, y, colour)
    local node = square(tv.Node:create(), 20, colour)
    node:setPhysicsBody(tv.PhysicsBody:createCircle(10))
    node:setPosition(x, y)
    parent:addChild(node)
    return function() return node:convertToWorldSpace({x = 0, y = 0}) end
  end
  local parent = tv.Node:create()
  parent:setPosition(340, 250)
  parent:setRotation(30)
  scene:addChild(parent)
  local twin, turned = ball(scene, 140, 250, RED), ball(parent, 0, 0, BLUE)
  T.show(scene)
  local check = compare("2D", twin, turned, function(p)
    local pixel = T.pixelAt(p.x, p.y)
    return pixel[3] > 200 and pixel[1] < 60
  end, 1)
  local start = clock()
  runTicks(clock, start + 30, function() end)
  check()

  cubeFile = cubeFile or T.writeProjectFile("cube.obj", CUBE)
  scene = tv.Scene:createWithPhysics()
  local camera = camera3d(scene)
  scene:getPhysics3DWorld():setGravity({x = 0, y = -9.8, z = 0})
  local clock3 = clock3d(scene)
  -- Its body made where its node stands in the world, (wx, wy).
  local function fallingCube(parent, x, y, wx, wy)
    local node = cube(RED)
    node:addComponent(tv.Physics3DComponent:create(tv.Physics3DRigidBody:create(box3d(1, 1, 1, 1,
                                                                                         {x = wx, y = wy, z = 0}))))
    node:setPosition3D({x = x, y = y, z = 0})
    parent:addChild(node)
    return function() return apply(node:getNodeToWorldTransform(), {x = 0, y = 0, z = 0}) end
  end
  parent = tv.Node:create()
  parent:setPosition3D({x = 2, y = 2, z = 0})
  parent:setRotation3D({x = 0, y = 0, z = 30})
  scene:addChild(parent)
  twin = fallingCube(scene, -2, 2, -2, 2)
  turned = fallingCube(parent, 0, 0, 2, 2)
  scene:setCameraMask(2, true)
  T.show(scene)
  check = compare("3D", twin, turned, function(p) return (shows(camera, p, RED)) end, 0.02)
  local ticks = function() return math.floor(clock3:getPositionZ() + 0.5) end
  start = ticks()
  runTicks(ticks, start + 30, function() end)
  check()
  return failures
end

-- A ball hung by a distance joint from a static post, under a parent moved or turned, swings in
-- a world whose gravity is straight down: tick after tick it keeps the joint's length from the
-- post in the world, and is drawn where it swings.
local function joints2d()
  local failures = {}
  for _, context in ipairs({
    {"at the root"},
    {"under a moved parent", function(parent) parent:setPosition(60, -40) end},
    {"under a parent turned 30 degrees", function(parent)
      parent:setRotation(30)
      parent:setPosition(-60, 100)
    end},
  }) do
    local scene = tv.Scene:createWithPhysics()
    scene:getPhysicsWorld():setGravity({x = 0, y = -980})
    local clock = clock2d(scene)
    local parent = tv.Node:create()
    if context[2] then context[2](parent) end
    scene:addChild(parent)
    local post = tv.PhysicsBody:createBox({width = 10, height = 10})
    post:setDynamic(false)
    local postNode = tv.Node:create()
    postNode:setPhysicsBody(post)
    postNode:setPosition(200, 250)
    parent:addChild(postNode)
    local ball = tv.PhysicsBody:createCircle(10)
    local ballNode = square(tv.Node:create(), 14, BLUE)
    ballNode:setPhysicsBody(ball)
    ballNode:setPosition(280, 250)
    parent:addChild(ballNode)
    T.show(scene)
    local function span()
      return distance(ballNode:convertToWorldSpace({x = 0, y = 0}), postNode:convertToWorldSpace({x = 0, y = 0}))
    end
    -- The joint's length is what separates the two as it is made (the ball fell for the frames
    -- the scene took to show).
    local length = span()
    scene:getPhysicsWorld():addJoint(tv.PhysicsJointDistance:construct(post, ball, {x = 0, y = 0}, {x = 0, y = 0}))
    local worst, lowest = 0, math.huge
    local start = clock()
    runTicks(clock, start + 60, function()
      worst = math.max(worst, math.abs(span() - length))
      lowest = math.min(lowest, ballNode:convertToWorldSpace({x = 0, y = 0}).y)
    end)
    local p = ballNode:convertToWorldSpace({x = 0, y = 0})
    local pixel = T.pixelAt(p.x, p.y)
    local top = postNode:convertToWorldSpace({x = 0, y = 0}).y
    -- The solver lets a joint stretch by a little under a falling load.
    if worst > 4 then
      failures[#failures + 1] = string.format("joint %s: the ball strays %.2f from the joint's %.1f", context[1], worst,
                                              length)
    elseif not (lowest < top - 40) then
      failures[#failures + 1] = string.format("joint %s: the ball never swung down (lowest %.1f, post at %.1f)",
                                              context[1], lowest, top)
    elseif not (pixel[3] > 200 and pixel[1] < 60) then
      failures[#failures + 1] = string.format("joint %s: the ball not drawn at %s: %d, %d, %d", context[1], fmt(p),
                                              pixel[1], pixel[2], pixel[3])
    end
  end
  return failures
end

-- A cube hung by a point-to-point constraint from a static post, 2 to its right, under a parent
-- moved or turned: as it swings it keeps its distance from the post in the world, and is drawn
-- where it swings.
local function constraints3d()
  cubeFile = cubeFile or T.writeProjectFile("cube.obj", CUBE)
  local failures = {}
  for _, context in ipairs({
    {"at the root"},
    {"under a moved parent", function(parent) parent:setPosition3D({x = 1, y = 0.5, z = 0}) end},
    {"under a parent turned 30 degrees", function(parent) parent:setRotation3D({x = 0, y = 0, z = 30}) end},
  }) do
    local scene = tv.Scene:createWithPhysics()
    local camera = camera3d(scene)
    local world = scene:getPhysics3DWorld()
    world:setGravity({x = 0, y = -9.8, z = 0})
    local clock = clock3d(scene)
    local parent = tv.Node:create()
    if context[2] then context[2](parent) end
    scene:addChild(parent)
    -- Bodies are made where their nodes stand in the world.
    local function made(mass, x, y)
      local at = apply(parent:getNodeToWorldTransform(), {x = x, y = y, z = 0})
      local body = tv.Physics3DRigidBody:create(box3d(mass, 1, 1, 1, at))
      local node = mass > 0 and cube(RED) or tv.Node:create()
      node:addComponent(tv.Physics3DComponent:create(body))
      node:setPosition3D({x = x, y = y, z = 0})
      parent:addChild(node)
      return node, body
    end
    local postNode, post = made(0, -1, 2)
    local cubeNode, hung = made(1, 1, 2)
    world:addPhysics3DConstraint(tv.Physics3DPointToPointConstraint:create(post, hung, {x = 0, y = 0, z = 0},
                                                                           {x = -2, y = 0, z = 0}))
    scene:setCameraMask(2, true)
    T.show(scene)
    local function placeOf(node) return apply(node:getNodeToWorldTransform(), {x = 0, y = 0, z = 0}) end
    local worst, lowest = 0, math.huge
    local ticks = function() return math.floor(clock:getPositionZ() + 0.5) end
    local start = ticks()
    runTicks(ticks, start + 60, function()
      worst = math.max(worst, math.abs(distance(placeOf(cubeNode), placeOf(postNode)) - 2))
      lowest = math.min(lowest, placeOf(cubeNode).y)
    end)
    local p = placeOf(cubeNode)
    if worst > 0.1 then
      failures[#failures + 1] = string.format("constraint %s: the cube strays %.3f from 2 off the post", context[1], worst)
    elseif not (lowest < placeOf(postNode).y - 1) then
      failures[#failures + 1] = string.format("constraint %s: the cube never swung down (lowest %.2f)", context[1], lowest)
    elseif not shows(camera, p, RED) then
      failures[#failures + 1] = string.format("constraint %s: the cube not drawn at %s", context[1], fmt(p))
    end
  end
  return failures
end

local rows = {
  bodies2d = bodies2d,
  bodies3d = bodies3d,
  woken2d = woken2d,
  woken3d = woken3d,
  unsupported3d = unsupported3d,
  agents3d = agents3d,
  straightdown = straightDown,
  joints2d = joints2d,
  constraints3d = constraints3d,
}

T.run(function()
  local row = os.getenv("PLAYER_TEST_ROW")
  local failures = rows[row]()
  if #failures > 0 then error(#failures .. " rows failed:\n  " .. table.concat(failures, "\n  ")) end
end)
