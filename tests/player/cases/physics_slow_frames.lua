-- A physics scene on a slow machine: with frames of a quarter second, a crate dropped on a thin
-- edge lands on it instead of passing through between two frames; a frame held up for a second
-- moves the bodies by no more than a quarter second; the script's own steps with automatic
-- stepping off take short steps too.
local T = require "playertest"

local RED, BLACK = {255, 0, 0}, {0, 0, 0}

-- A crate of 30 x 30 at (x, y), drawn red where its node stands after each frame's step.
local function crate(scene, x, y)
  local body = tv.PhysicsBody:createBox({width = 30, height = 30}, {density = 1, restitution = 0, friction = 1})
  local node = tv.Node:create()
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
  local drawn = {dropped, slider}
  T.redSquares(scene, 30, drawn)

  director:setAnimationInterval(0.25)
  director:runWithScene(scene)
  T.frames(2)
  T.check(director:getDeltaTime() > 0.2, "frames of a quarter second: " .. director:getDeltaTime())
  T.waitUntil(function() return dropped:getPositionY() < 120 end, "the crate falling", 20)
  T.frames(6)
  T.check(math.abs(dropped:getPositionY() - 75) < 2, "the crate stands on the edge: y = " .. dropped:getPositionY())
  T.expectColor(T.pixelAt(120, 75), RED, 8, "drawn on the edge")
  T.expectColor(T.pixelAt(120, 30), BLACK, 8, "nothing under the edge")

  -- A frame held up for a second: the bodies move by a quarter second at most, not the whole
  -- second, and the frames after it are as before.
  local before = slider:getPositionX()
  busy(1)
  T.frames(1)
  local moved = slider:getPositionX() - before
  T.check(director:getDeltaTime() > 0.9, "the held frame lasted: " .. director:getDeltaTime())
  T.check(moved > 20 and moved < 26, "a quarter second's way in the held frame: " .. moved)
  T.expectColor(T.pixelAt(before + moved, 250), RED, 8, "the slider drawn where it went")
  T.check(math.abs(dropped:getPositionY() - 75) < 2, "the crate still on the edge")

  -- Steps the script makes itself, with automatic stepping off, are short ones as well: a second
  -- at once drops a crate onto the edge, not through it.
  director:setAnimationInterval(1 / 60)
  world:setAutoStep(false)
  local second = crate(scene, 60, 300)
  drawn[#drawn + 1] = second
  T.frames(2)
  T.eq(second:getPositionY(), 300, "no step without the script")
  for _ = 1, 4 do world:step(0.25) end
  T.frames(1)
  T.check(math.abs(second:getPositionY() - 75) < 2, "the script's steps land it on the edge: y = " .. second:getPositionY())
  T.expectColor(T.pixelAt(60, 75), RED, 8, "drawn on the edge")
end)
