-- What an object keeps of another is a hold or a link that ends with the other: an owner, armature,
-- parent bone or batch node set by a script and then let go of reads as nil frames later, and the
-- clone of a script's custom or acceleration listener calls its own copy of the handler, whatever
-- is made after its original ends. What a button shows of its own lives while it shows it.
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
  T.frames(1)  -- listeners added during a dispatch (the case runs in one) hear from the next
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

  -- What a button shows, it holds while it shows it. Taken off the button by the script, then let
  -- go of by the button made over, the old title is never reached freed; one the script put
  -- somewhere else stays there and draws.
  local function blueTitle() return T.rect({0, 0, 255}, 0, 0, 40, 20) end
  local madeOver = tv.ControlButton:create(blueTitle(), tvui.Scale9Sprite:create())
  madeOver:setPosition(100, 250)
  scene:addChild(madeOver)
  T.frames(1)
  madeOver:removeAllChildren()
  T.frames(2)  -- the title's pool drains: only the button holds it
  madeOver:initWithBackgroundSprite(tvui.Scale9Sprite:create())
  madeOver:setTitleLabel(blueTitle())
  local moved = blueTitle()
  local retitled = tv.ControlButton:create(moved, tvui.Scale9Sprite:create())
  scene:addChild(retitled)
  T.frames(1)
  moved:removeFromParent()
  scene:addChild(moved)
  moved:setPosition(400, 250)
  retitled:setTitleLabel(tv.Label:createWithSystemFont("new", "Arial", 20))
  T.frames(2)
  local title = madeOver:getTitleLabel():convertToWorldSpace({x = 20, y = 10})
  T.expectAt({{420, 260, {0, 0, 255}, "the title the script moved off a button"},
              {title.x, title.y, {255, 255, 255}, "the made-over button's new title, in its title colour"}}, 8, "a button's titles")
  expectScene("after the links")

end)
