-- Bodies at rest in a physics scene: crates that stop moving fall asleep and stay drawn where
-- they lie; a contact, a force, an impulse or a move wakes one; a script rests a body in mid-air,
-- also before its scene runs, and lets it go again.
local T = require "playertest"

local RED, BLACK = {255, 0, 0}, {0, 0, 0}

T.run(function()
  local scene = tv.Scene:createWithPhysics()
  scene:getPhysicsWorld():setGravity({x = 0, y = -980})
  local ground = tv.Node:create()
  ground:setPhysicsBody(tv.PhysicsBody:createEdgeSegment({x = 0, y = 40}, {x = 480, y = 40}))
  scene:addChild(ground)

  local crates = {}
  local function crate(x, y)
    local body = tv.PhysicsBody:createBox({width = 30, height = 30}, {density = 1, restitution = 0, friction = 1})
    local node = tv.Node:create()
    node:setPhysicsBody(body)
    node:setPosition(x, y)
    scene:addChild(node)
    crates[#crates + 1] = node
    return node, body
  end
  T.redSquares(scene, 30, crates)

  local low, lowBody = crate(50, 120)
  local bottom, bottomBody = crate(200, 80)
  local top, topBody = crate(200, 160)
  -- Rested before the scene runs: it hangs where it is put once it joins the world.
  local hanging, hangingBody = crate(400, 200)
  hangingBody:setResting(true)
  T.check(hangingBody:isResting(), "resting before the world takes it")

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
end)
