-- A physics scene on a slow machine: with frames of a quarter second, a crate dropped on a thin
-- edge lands on it instead of passing through between two frames, and the 2D and 3D worlds both
-- keep real time; a frame held up for a second moves the bodies by no more than a quarter second;
-- a world stepped every few frames keeps real time too; the script's own steps with automatic
-- stepping off take short steps as well.
local T = require "playertest"

local RED, BLACK = {255, 0, 0}, {0, 0, 0}

-- A crate of 30 x 30 at (x, y), a node that shows a red square of its size.
local function crate(scene, x, y)
  local body = tv.PhysicsBody:createBox({width = 30, height = 30}, {density = 1, restitution = 0, friction = 1})
  local node = T.redSquare(tv.Node:create(), 30)
  node:setPhysicsBody(body)
  node:setPosition(x, y)
  scene:addChild(node)
  return node, body
end

-- A static edge segment one unit wide from (x1, y) to (x2, y).
local function edge(scene, x1, x2, y)
  local node = tv.Node:create()
  node:setPhysicsBody(tv.PhysicsBody:createEdgeSegment({x = x1, y = y}, {x = x2, y = y}))
  scene:addChild(node)
end

local function busy(seconds)
  local stop = os.clock() + seconds
  while os.clock() < stop do end
end

-- Runs n frames; the physics time they hold: each frame's time, a stalled one cut to a quarter
-- second.
local function framesTime(n)
  local director, time = tv.Director:getInstance(), 0
  for _ = 1, n do
    T.frames(1)
    time = time + math.min(director:getDeltaTime(), 0.25)
  end
  return time
end

T.run(function()
  local director = tv.Director:getInstance()
  local scene = tv.Scene:createWithPhysics()
  local world = scene:getPhysicsWorld()
  world:setGravity({x = 0, y = -980})
  edge(scene, 40, 440, 60)
  -- It reaches the edge at some 700 units a second: 170 units a frame, six crates' heights.
  local dropped = crate(scene, 120, 300)
  -- A second one slides along at 100 units a second, weightless, to time the steps by.
  local slider, sliderBody = crate(scene, 20, 250)
  sliderBody:setGravityEnable(false)
  sliderBody:setVelocity({x = 100, y = 0})
  -- A ball of the scene's 3D world drifts along x at 2 units a second, weightless.
  local world3d = scene:getPhysics3DWorld()
  world3d:setGravity({x = 0, y = 0, z = 0})
  local ball = tv.Physics3DRigidBody:create({mass = 1, shape = tv.Physics3DShape:createSphere(0.5), disableSleep = true})
  ball:setLinearVelocity({x = 2, y = 0, z = 0})
  local ballNode = tv.Node:create()
  ballNode:addComponent(tv.Physics3DComponent:create(ball))
  scene:addChild(ballNode)
  -- What keeps time, read from where it goes: {what, its place, its speed}.
  local movers = {
    {"the 2D slider", function() return slider:getPositionX() end, 100},
    {"the 3D ball", function() return ballNode:getPosition3D().x end, 2},
  }
  local function places()
    local at = {}
    for i, mover in ipairs(movers) do at[i] = mover[2]() end
    return at
  end

  director:setAnimationInterval(0.25)
  director:runWithScene(scene)
  T.frames(2)
  T.check(director:getDeltaTime() > 0.2, "frames of a quarter second: " .. director:getDeltaTime())
  T.waitUntil(function() return dropped:getPositionY() < 120 end, "the crate falling", 20)
  T.frames(6)
  T.check(math.abs(dropped:getPositionY() - 75) < 2, "the crate stands on the edge: y = " .. dropped:getPositionY())
  T.expectColor(T.pixelAt(120, 75), RED, 8, "drawn on the edge")
  T.expectColor(T.pixelAt(120, 30), BLACK, 8, "nothing under the edge")
  -- Both worlds step the whole of each long frame, in ticks of a sixtieth: what is left of a
  -- tick waits for the next frame.
  local from = places()
  local time = framesTime(6)
  for i, mover in ipairs(movers) do
    local moved = mover[2]() - from[i]
    T.check(math.abs(moved - mover[3] * time) <= mover[3] * 2 / 60,
            mover[1] .. " kept real time in quarter-second frames: " .. moved .. " in " .. time .. " s")
  end

  -- A frame held up for a second: the bodies move by a quarter second at most, not the whole
  -- second, and the frames after it are as before.
  local before = places()
  busy(1)
  T.frames(1)
  T.check(director:getDeltaTime() > 0.9, "the held frame lasted: " .. director:getDeltaTime())
  for i, mover in ipairs(movers) do
    local moved = (mover[2]() - before[i]) / mover[3]
    T.check(moved > 0.2 and moved < 0.26, mover[1] .. " went a quarter second's way in the held frame: " .. moved)
  end
  T.expectColor(T.pixelAt(slider:getPositionX(), 250), RED, 8, "the slider drawn where it went")
  T.check(math.abs(dropped:getPositionY() - 75) < 2, "the crate still on the edge")

  -- Frames at the usual pace, the world stepped once every n of them: it steps the time of all n
  -- (n frames of a sixtieth are no stall), so the slider keeps its speed.
  director:setAnimationInterval(1 / 60)
  slider:setPosition(20, 250)
  T.frames(1)
  for _, rate in ipairs({1, 5, 20, 30}) do
    world:setUpdateRate(rate)
    local x = slider:getPositionX()
    local time = framesTime(60)
    local moved = slider:getPositionX() - x
    T.check(math.abs(moved - 100 * time) <= 100 * 2 / 60,
            "stepped every " .. rate .. " frames, the slider kept real time: " .. moved .. " in " .. time .. " s")
  end
  world:setUpdateRate(1)

  -- Steps the script makes itself, with automatic stepping off, are short ones as well: a second
  -- at once drops a crate onto the edge, not through it.
  world:setAutoStep(false)
  local second = crate(scene, 60, 300)
  T.frames(2)
  T.eq(second:getPositionY(), 300, "no step without the script")
  for _ = 1, 4 do world:step(0.25) end
  T.frames(1)
  T.check(math.abs(second:getPositionY() - 75) < 2, "the script's steps land it on the edge: y = " .. second:getPositionY())
  T.expectColor(T.pixelAt(60, 75), RED, 8, "drawn on the edge")
end)
