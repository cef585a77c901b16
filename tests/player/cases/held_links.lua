-- What an object keeps of another is a hold or a link that ends with the other: an owner, armature,
-- parent bone or batch node set by a script and then let go reads as nil frames later, and the
-- clone of a script's custom or acceleration listener calls its own copy of the handler, whatever
-- is made after its original ends. What is pushed is what it is: the reverse of every grid action
-- is an object of a class it truly is, and runs. What the engine keeps is never handed to a
-- script's collector: taking ownership of it is refused, and the game draws on after a collection.
-- player: expects log: tolua.takeownership: the engine keeps this
local T = require "playertest"

local director = tv.Director:getInstance()

-- {what, make the holder, set the link, read it back, make the referent}
local links = {
  {"a component's owner", function() return tv.Component:create() end, "setOwner", "getOwner",
   function() return tv.Node:create() end},
  {"a bone's armature", function() return tvs.Bone:create("b") end, "setArmature", "getArmature",
   function() return tvs.Armature:create() end},
  {"a bone's parent bone", function() return tvs.Bone:create("b") end, "setParentBone", "getParentBone",
   function() return tvs.Bone:create("p") end},
  {"an armature's parent bone", function() return tvs.Armature:create() end, "setParentBone", "getParentBone",
   function() return tvs.Bone:create("p") end},
  {"an armature's batch node", function() return tvs.Armature:create() end, "setBatchNode", "getBatchNode",
   function() return tvs.BatchNode:create() end},
}

local function expectScene(where)
  T.expectAt({{230, 130, {255, 0, 0}, "the red square"}, {330, 130, {0, 255, 0}, "the green square"}}, 8, where)
end

T.run(function()
  local scene = tv.Scene:create()
  scene:addChild(T.rect({255, 0, 0}, 200, 100, 60, 60))
  scene:addChild(T.rect({0, 255, 0}, 300, 100, 60, 60))
  T.show(scene)

  for _, link in ipairs(links) do
    local holder = link[2]()
    holder:retain()
    holder[link[3]](holder, link[5]())
    T.check(holder[link[4]](holder) ~= nil, link[1] .. ": set")
    T.frames(2)  -- the referent's pool drains: nothing holds it
    -- Objects made now take the memory it had.
    local others = {}
    for i = 1, 20 do others[i] = link[5]() end
    T.eq(holder[link[4]](holder), nil, link[1] .. " once it is gone")
    holder:release()
    T.frames(1)
  end

  -- Clones of listeners whose handler came with create.
  local dispatcher = director:getEventDispatcher()
  local heard = {}
  local clone
  do
    local original = tv.EventListenerCustom:create("clone-me", function() heard[#heard + 1] = "the original's handler" end)
    clone = original:clone()
    clone:retain()
  end
  T.frames(2)
  collectgarbage()
  for i = 1, 20 do
    local other = tv.EventListenerCustom:create("other-" .. i, function() heard[#heard + 1] = "the handler of other-" .. i end)
    dispatcher:addEventListenerWithFixedPriority(other, 1)
  end
  dispatcher:addEventListenerWithFixedPriority(clone, 1)
  clone:release()
  dispatcher:dispatchEvent(tv.EventCustom:new("clone-me"))
  T.eq(table.concat(heard, ", "), "the original's handler", "what the custom listener's clone calls")
  heard = {}
  local accelerationClone
  do
    local original = tv.EventListenerAcceleration:create(function() heard[#heard + 1] = "the original's handler" end)
    accelerationClone = original:clone()
    accelerationClone:retain()
  end
  T.frames(2)
  for i = 1, 20 do
    tv.EventListenerAcceleration:create(function() heard[#heard + 1] = "the handler of another " .. i end):retain()
  end
  T.eq(accelerationClone:checkAvailable(), true, "the acceleration listener's clone has a handler")
  accelerationClone:release()
  expectScene("after the links")

  -- The reverse of every grid action is pushed as a class it is, and its methods run on it.
  local grid = tv.NodeGrid:create()
  scene:addChild(grid)
  local size = {width = 4, height = 4}
  local gridActions = {
    tv.Waves3D:create(1, size, 2, 5), tv.FlipX3D:create(1), tv.FlipY3D:create(1),
    tv.Lens3D:create(1, size, {x = 0, y = 0}, 10), tv.Ripple3D:create(1, size, {x = 0, y = 0}, 10, 2, 5),
    tv.Shaky3D:create(1, size, 2, false), tv.Liquid:create(1, size, 2, 5), tv.Waves:create(1, size, 2, 5, true, true),
    tv.Twirl:create(1, size, {x = 0, y = 0}, 2, 5), tv.PageTurn3D:create(1, size),
    tv.ShakyTiles3D:create(1, size, 2, false), tv.ShatteredTiles3D:create(1, size, 2, false),
    tv.ShuffleTiles:create(1, size, 3), tv.FadeOutTRTiles:create(1, size), tv.FadeOutBLTiles:create(1, size),
    tv.FadeOutUpTiles:create(1, size), tv.FadeOutDownTiles:create(1, size), tv.TurnOffTiles:create(1, size),
    tv.WavesTiles3D:create(1, size, 2, 5), tv.JumpTiles3D:create(1, size, 2, 5), tv.SplitRows:create(1, 3),
    tv.SplitCols:create(1, 3),
  }
  for _, action in ipairs(gridActions) do
    local reversed = action:reverse()
    local what = "the reverse of a " .. tolua.type(action)
    T.check(reversed ~= nil, what)
    -- Every function of the class it is pushed as runs on it (a wrong one refuses or reads no
    -- other class's memory).
    local class = reversed and getmetatable(reversed)
    if reversed then
      for _, name in ipairs({"getGrid", "getDuration", "isDone", "getElapsed", "clone", "reverse"}) do
        local f = class and class[name]
        if f then pcall(f, reversed) end
      end
      pcall(reversed.initWithDuration, reversed, 1)
      grid:runAction(reversed)
    end
  end
  T.frames(5)
  grid:removeFromParent()
  expectScene("after the grid actions' reverses")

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
