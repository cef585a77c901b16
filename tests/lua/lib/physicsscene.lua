-- A running scene made with physics, set up the way a game's script sets one up: through
-- tv.Scene:createWithPhysics, the director and the scene's event dispatcher. Frames are the
-- director's own (luarun.frames, from the "physics" fixture).
--   local physics = require "physicsscene"
--   local scene, world = physics.scene()
local physics = {}

-- Makes scene the running scene and lets it enter with a frame of no time.
function physics.run(scene)
  local director = tv.Director:getInstance()
  if director:getRunningScene() then
    director:replaceScene(scene)
  else
    director:runWithScene(scene)
  end
  luarun.frames(1, 0)
  return scene
end

-- A new running scene made with physics, and its 2D world.
function physics.scene()
  local scene = physics.run(tv.Scene:createWithPhysics())
  return scene, scene:getPhysicsWorld()
end

-- A node in parent carrying body, at (x, y).
function physics.node(parent, body, x, y)
  local node = tv.Node:create()
  node:setPhysicsBody(body)
  node:setPosition(x or 0, y or 0)
  parent:addChild(node)
  return node
end

-- Adds listener to the running scene's event dispatcher; returns a function that takes it out.
function physics.listen(listener)
  local dispatcher = tv.Director:getInstance():getRunningScene():getEventDispatcher()
  dispatcher:addEventListenerWithFixedPriority(listener, 1)
  return function() dispatcher:removeEventListener(listener) end
end

-- Runs each case ({name, function(stage, value)}) with each value on a fresh stage() through
-- five frames, then check(stage, name), where name(what) names the case and the value.
function physics.throughFrames(cases, values, stage, check)
  for _, case in ipairs(cases) do
    for _, v in ipairs(values) do
      local s = stage()
      case[2](s, v)
      luarun.frames(5)
      check(s, function(what) return string.format("%s with %s: %s", case[1], tostring(v), what) end)
      luarun.drain()
    end
  end
end

return physics
