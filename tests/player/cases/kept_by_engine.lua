-- What the engine keeps is never handed to a script's collector: taking ownership of it is refused,
-- and after a collection it works and the game draws on.
-- player: expects log: tolua.takeownership: the engine keeps this
local T = require "playertest"

local function expectScene(where)
  T.expectAt({{230, 130, {255, 0, 0}, "the red square"}, {330, 130, {0, 255, 0}, "the green square"}}, 8, where)
end

T.run(function()
  local scene = tv.Scene:create()
  scene:addChild(T.rect({255, 0, 0}, 200, 100, 60, 60))
  scene:addChild(T.rect({0, 255, 0}, 300, 100, 60, 60))
  T.show(scene)

  -- What the engine keeps is not the script's to free.
  local sprite = tv.Sprite3D:create("res/plain.obj")
  scene:addChild(sprite)
  local properties = tv.Properties:createNonRefCounted("res/crate.material")
  local keptByEngine = {
    {"a 3D sprite's box", function() return sprite:getAABB() end},
    {"a namespace inside a tree", function() properties:rewind() return properties:getNextNamespace() end},
    {"the shared task pool", function() return tv.AsyncTaskPool:getInstance() end},
    {"a node", function() return tv.Node:create() end},
  }
  for _, row in ipairs(keptByEngine) do
    local object = row[2]()
    T.eq(tolua.takeownership(object), false, "ownership of " .. row[1])
    object = nil
    collectgarbage()
    collectgarbage()
  end
  T.check(sprite:getAABB():getCenter() ~= nil, "the sprite's box after a collection")
  properties:rewind()
  T.check(properties:getNextNamespace() ~= nil, "the tree's namespace after a collection")
  T.eq(tv.AsyncTaskPool:getInstance():stopTasks(0) ~= nil, true, "the shared pool after a collection")
  sprite:removeFromParent()
  T.frames(2)
  expectScene("after the collections")
end)
