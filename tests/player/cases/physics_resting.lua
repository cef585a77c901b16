-- Bodies at rest in a physics scene: crates that stop moving fall asleep and stay drawn where
-- they lie, while bodies that move slowly (weightless, or on frictionless ground) keep moving
-- until they are stopped; a contact, a force, an impulse or a move wakes one; a script rests a
-- body in mid-air, also before its scene runs, and lets it go again. 3D bodies asleep take the
-- gravity their world is given.
local T = require "playertest"

local RED, BLACK = {255, 0, 0}, {0, 0, 0}

T.run(function()
  local scene = tv.Scene:createWithPhysics()
  scene:getPhysicsWorld():setGravity({x = 0, y = -980})
  local ground = tv.Node:create()
  ground:setPhysicsBody(tv.PhysicsBody:createEdgeSegment({x = 0, y = 40}, {x = 480, y = 40}))
  scene:addChild(ground)

  -- A crate: a body of 30 x 30 on a node that shows a red square of its size.
  local function crate(x, y)
    local body = tv.PhysicsBody:createBox({width = 30, height = 30}, {density = 1, restitution = 0, friction = 1})
    local node = T.redSquare(tv.Node:create(), 30)
    node:setPhysicsBody(body)
    node:setPosition(x, y)
    scene:addChild(node)
    return node, body
  end

  local low, lowBody = crate(50, 120)
  local bottom, bottomBody = crate(200, 80)
  local top, topBody = crate(200, 160)
  -- Rested before the scene runs: it hangs where it is put once it joins the world.
  local hanging, hangingBody = crate(400, 200)
  hangingBody:setResting(true)
  T.check(hangingBody:isResting(), "resting before the world takes it")

  -- Slow movers up on the left: small boxes gliding right, weightless above, or on a shelf
  -- without friction at y = 230; the faster ones start ahead.
  local shelf = tv.Node:create()
  shelf:setPhysicsBody(tv.PhysicsBody:createEdgeSegment({x = 0, y = 230}, {x = 300, y = 230},
                                                         {density = 0, restitution = 0, friction = 0}))
  scene:addChild(shelf)
  local movers = {}
  for i, speed in ipairs({5, 10, 15}) do
    for _, weightless in ipairs({true, false}) do
      local body = tv.PhysicsBody:createBox({width = 10, height = 10}, {density = 1, restitution = 0, friction = 0})
      body:setGravityEnable(not weightless)
      body:setVelocity({x = speed, y = 0})
      local node = tv.Node:create()
      node:setPhysicsBody(body)
      node:setPosition(i * 30 - 20, weightless and 250 + i * 15 or 235)
      scene:addChild(node)
      movers[#movers + 1] = {node = node, body = body, speed = speed,
                             what = (weightless and "a weightless box" or "a box on frictionless ground") .. " at " .. speed}
    end
  end

  tv.Director:getInstance():runWithScene(scene)
  T.frames(2)
  T.check(hangingBody:isResting(), "resting in the world")

  -- Crates that have stopped fall asleep by themselves, the stacked pair together.
  T.waitUntil(function() return lowBody:isResting() and bottomBody:isResting() and topBody:isResting() end,
              "the crates falling asleep", 300)
  local places = {low:getPositionY(), bottom:getPositionY(), top:getPositionY()}
  T.check(math.abs(places[1] - 55) < 2 and math.abs(places[2] - 55) < 2 and math.abs(places[3] - 85) < 2,
          "lying on the ground and on each other: " .. table.concat(places, ", "))
  T.frames(20)
  T.eq(low:getPositionY(), places[1], "a resting crate stays put")
  T.eq(top:getPositionY(), places[3], "so does the top of the stack")
  T.expectAt({{50, 55, RED, "the low crate"}, {200, 55, RED, "the bottom one"}, {200, 85, RED, "the top one"},
              {400, 200, RED, "the hanging one"}, {400, 100, BLACK, "nothing under it"}}, 8, "at rest")

  -- Well past the time still bodies take to fall asleep, the slow movers go on at their speed,
  -- and report it.
  local from = {}
  for i, mover in ipairs(movers) do from[i] = mover.node:getPositionX() end
  local time = 0
  for _ = 1, 60 do
    T.frames(1)
    time = time + math.min(tv.Director:getInstance():getDeltaTime(), 0.25)
  end
  for i, mover in ipairs(movers) do
    local moved = mover.node:getPositionX() - from[i]
    T.check(not mover.body:isResting(), mover.what .. " is awake")
    T.check(math.abs(moved - mover.speed * time) < mover.speed * 2 / 60 + 0.05,
            mover.what .. " keeps moving: " .. moved .. " in " .. time .. " s")
    T.check(math.abs(mover.body:getVelocity().x - mover.speed) < 0.05,
            mover.what .. " reports its speed: " .. mover.body:getVelocity().x)
  end
  -- Stopped, they fall asleep where they stand, and report no speed.
  for _, mover in ipairs(movers) do mover.body:setVelocity({x = 0, y = 0}) end
  T.waitUntil(function()
    for _, mover in ipairs(movers) do
      if not mover.body:isResting() then return false end
    end
    return true
  end, "the stopped movers falling asleep", 300)
  for i, mover in ipairs(movers) do
    from[i] = mover.node:getPositionX()
    local v = mover.body:getVelocity()
    T.check(v.x == 0 and v.y == 0, mover.what .. " at rest reports no speed: " .. v.x .. ", " .. v.y)
  end
  T.frames(10)
  for i, mover in ipairs(movers) do T.eq(mover.node:getPositionX(), from[i], mover.what .. " stays put") end

  -- An impulse wakes a crate and throws it up; it comes down and rests again.
  lowBody:applyImpulse({x = 0, y = 900 * 400})
  T.check(not lowBody:isResting(), "awake after an impulse")
  T.waitUntil(function() return low:getPositionY() > 100 end, "the crate thrown up", 60)
  T.expectColor(T.pixelAt(low:getPositionX(), low:getPositionY()), RED, 8, "drawn in the air")
  T.waitUntil(function() return lowBody:isResting() end, "the crate back at rest", 300)

  -- A force wakes it and pushes it along the ground.
  local x = low:getPositionX()
  lowBody:applyForce({x = 900 * 1500, y = 0})
  T.check(not lowBody:isResting(), "awake after a force")
  T.waitUntil(function() return low:getPositionX() > x + 10 end, "the crate pushed", 60)
  lowBody:resetForces()

  -- A move by the script wakes it: lifted, it falls back.
  T.waitUntil(function() return lowBody:isResting() end, "the pushed crate at rest", 300)
  low:setPosition(low:getPositionX(), 200)
  T.frames(1)
  T.check(not lowBody:isResting(), "awake after a move")
  T.waitUntil(function() return low:getPositionY() < 60 end, "the lifted crate falling", 120)

  -- A contact wakes the stack: a crate dropped onto it.
  local dropped, droppedBody = crate(200, 160)
  T.waitUntil(function() return not topBody:isResting() and not bottomBody:isResting() end, "the stack woken by the hit", 120)
  T.check(dropped:getPositionY() < 120, "woken when hit: the dropped crate at " .. dropped:getPositionY())
  T.waitUntil(function() return droppedBody:isResting() and topBody:isResting() end, "the three at rest again", 300)
  T.check(math.abs(dropped:getPositionY() - 115) < 2, "the dropped crate on the stack: y = " .. dropped:getPositionY())

  -- A script rests a falling crate in mid-air, and lets it go.
  local falling, fallingBody = crate(330, 280)
  T.waitUntil(function() return falling:getPositionY() < 250 end, "the crate falling", 60)
  fallingBody:setResting(true)
  local y = falling:getPositionY()
  T.frames(10)
  T.eq(falling:getPositionY(), y, "rested in mid-air")
  T.expectColor(T.pixelAt(330, y), RED, 8, "drawn where it rests")
  fallingBody:setResting(false)
  hangingBody:setResting(false)
  T.waitUntil(function() return falling:getPositionY() < 60 and hanging:getPositionY() < 60 end, "both let go", 120)
  T.frames(1)
  T.expectAt({{400, 55, RED, "the hanging crate on the ground"}, {400, 200, BLACK, "no longer up there"}}, 8,
             "let go")

  -- 3D bodies asleep take the gravity their world is given while they rest: red unit cubes
  -- resting on a floor (top at y = -1) long enough to fall asleep rise to a ceiling (bottom at
  -- y = 2) once gravity points up, and come down again when it points down. Through a
  -- perspective and an orthographic camera, under a parent scaled and moved, and two cubes side
  -- by side in one world.
  local director = tv.Director:getInstance()
  local size = director:getWinSize()
  local cubeFile = T.writeProjectFile("cube.obj", "v -0.5 -0.5 0.5\nv 0.5 -0.5 0.5\nv 0.5 0.5 0.5\nv -0.5 0.5 0.5\n" ..
    "v -0.5 -0.5 -0.5\nv 0.5 -0.5 -0.5\nv 0.5 0.5 -0.5\nv -0.5 0.5 -0.5\n" ..
    "f 1 2 3 4\nf 6 5 8 7\nf 2 6 7 3\nf 5 1 4 8\nf 4 3 7 8\nf 5 6 2 1\n")
  local function at(x, y, z) return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1} end
  local function slab(scene, y)
    local body = tv.Physics3DRigidBody:create({mass = 0, shape = tv.Physics3DShape:createBox({x = 20, y = 1, z = 20}),
                                               originalTransform = at(0, y, 0)})
    scene:getPhysics3DWorld():addPhysics3DObject(body)
  end
  local function cubeIn(parent, x)
    local body = tv.Physics3DRigidBody:create({mass = 1, shape = tv.Physics3DShape:createBox({x = 1, y = 1, z = 1}),
                                               originalTransform = at(x, -0.49, 0)})
    local sprite = tv.Sprite3D:create(cubeFile)
    sprite:setColor({r = 255, g = 0, b = 0})
    sprite:addComponent(tv.Physics3DComponent:create(body))
    parent:addChild(sprite)
    return {x = x, body = body, node = sprite}
  end
  local function perspective(scene)
    local camera = T.userCamera(scene, tv.Camera:createPerspective(60, size.width / size.height, 0.1, 100))
    camera:setPosition3D({x = 0, y = 0.5, z = 8})
    camera:lookAt({x = 0, y = 0.5, z = 0})
    return camera
  end
  local contexts3d = {
    {"a perspective camera", function(scene) return {cubeIn(scene, 0)}, perspective(scene) end},
    {"an orthographic camera", function(scene)
       local camera = T.userCamera(scene, tv.Camera:createOrthographic(12, 8, 0.1, 100))
       camera:setPosition3D({x = -6, y = -3.5, z = 10})
       return {cubeIn(scene, 0)}, camera
     end},
    {"a parent scaled 0.5 and moved", function(scene)
       local parent = tv.Node:create()
       parent:setScale(0.5)
       parent:setPosition3D({x = 1, y = 0.5, z = 0})
       scene:addChild(parent)
       return {cubeIn(parent, 1)}, perspective(scene)
     end},
    {"two cubes in one world", function(scene) return {cubeIn(scene, -1.5), cubeIn(scene, 1.5)}, perspective(scene) end},
  }
  local function redAt(camera, x, y)
    local shown = camera:projectGL({x = x, y = y, z = 0})
    local pixel = T.pixelAt(shown.x, shown.y)
    return pixel[1] > 150 and pixel[2] < 80 and pixel[3] < 80
  end
  for _, context in ipairs(contexts3d) do
    local scene = tv.Scene:createWithPhysics()
    slab(scene, -1.5)
    slab(scene, 2.5)
    local cubes, camera = context[2](scene)
    scene:setCameraMask(2, true)
    T.show(scene)
    -- Still for well past the two seconds a body takes to fall asleep.
    local still = 0
    T.waitUntil(function()
      still = still + director:getDeltaTime()
      return still > 3
    end, context[1] .. ": the cubes at rest", 600)
    -- Each cube shows at the height y and not at the other place.
    local function placed(y, other, what)
      T.waitUntil(function()
        for _, cube in ipairs(cubes) do
          if not redAt(camera, cube.x, y) or redAt(camera, cube.x, other) then return false end
        end
        return true
      end, context[1] .. ": " .. what, 180)
    end
    placed(-0.5, 1.5, "on the floor")
    scene:getPhysics3DWorld():setGravity({x = 0, y = 9.8, z = 0})
    placed(1.5, -0.5, "risen to the ceiling")
    scene:getPhysics3DWorld():setGravity({x = 0, y = -9.8, z = 0})
    placed(-0.5, 1.5, "back on the floor")
  end
end)
