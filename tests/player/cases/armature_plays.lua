-- An armature from an armature file plays in the window: a movement moves the parent bone and the
-- child bone's picture goes along, a frame switches the child's display, the listeners hear the
-- movement's start, its frame event and its end, and records the script puts together play the
-- same way. A display the script forces holds against the movement's frames; the armature's blend
-- function blends its pictures and a bone's own wins over it.
-- res/hero.ExportJson: bones body (part-red.png of the file's sheet, 16 x 16 red) and arm (a
-- child of body, 60 to the right: part-blue.png, 16 x 16 blue; display 1 res/quad.png, 32 x 32:
-- red top left, white bottom right). Movements: walk (20 frames, body up 100, event "step" at
-- frame 10), swap (arm shows display 1 from frame 5), idle (loops). Armature rider: one bone
-- mount showing the armature hero (display 0) or res/quad.png (display 1).
local T = require "playertest"

local RED, BLUE, WHITE, BLACK = {255, 0, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}

T.run(function()
  local manager = tvs.ArmatureDataManager:getInstance()
  manager:addArmatureFileInfo("res/hero.ExportJson")
  local scene = tv.Scene:create()
  local hero = tvs.Armature:create("hero")
  hero:setPosition(100, 100)
  scene:addChild(hero)
  T.show(scene)
  T.expectAt({{100, 100, RED, "body"}, {160, 100, BLUE, "arm"}, {130, 100, BLACK, "between"}}, 8, "at rest")

  local heard = {}
  local animation = hero:getAnimation()
  animation:setMovementEventCallFunc(function(_, kind, id) heard[#heard + 1] = id .. ":" .. kind end)
  animation:setFrameEventCallFunc(function(bone, name, origin, current)
    heard[#heard + 1] = bone:getName() .. "@" .. origin .. ":" .. name
    T.check(current >= origin, "the frame event's current frame is at or past its frame")
  end)
  animation:play("walk")
  T.waitUntil(function() return heard[#heard] == "walk:1" end, "the walk's end")
  T.eq(table.concat(heard, ", "), "walk:0, body@10:step, walk:1", "what the listeners heard")
  T.frames(1)
  T.expectAt({{100, 200, RED, "body"}, {160, 200, BLUE, "arm, carried by the body"},
              {160, 100, BLACK, "where the arm was"}, {100, 100, BLACK, "where the body was"}}, 8, "after the walk")
  local arm = hero:getBone("arm")
  local p = arm:convertToWorldSpace({x = 0, y = 0})
  T.near(p.x, 160, 0.01, "the arm's x read back")
  T.near(p.y, 200, 0.01, "the arm's y read back")

  -- The body, moved by the walk and without frames in swap, goes back to rest.
  animation:play("swap")
  T.waitUntil(function() return heard[#heard] == "swap:1" end, "the swap's end")
  T.eq(arm:getDisplayManager():getCurrentDisplayIndex(), 1, "display 1")
  T.frames(1)
  T.expectAt({{100, 100, RED, "body back at rest"}, {152, 108, RED, "the picture's top left"},
              {168, 92, WHITE, "its bottom right"}, {160, 200, BLACK, "nothing left above"}}, 8, "after the swap")

  animation:play("idle")
  T.waitUntil(function() return heard[#heard] == "idle:2" and heard[#heard - 1] == "idle:2" end, "two rounds")

  -- The file's bone records and the walk's body frames, in records the script made.
  local fileArmature = manager:getArmatureData("hero")
  local built = tvs.ArmatureData:create()
  built:addBoneData(fileArmature:getBoneData("body")):addBoneData(fileArmature:getBoneData("arm"))
  local walkBody = manager:getAnimationData("hero"):getMovement("walk"):getMovementBoneData("body")
  manager:addArmatureData("built", built)
  manager:addAnimationData("built", tvs.AnimationData:create():addMovement(
    tvs.MovementData:create():addMovementBoneData(walkBody)))
  local copy = tvs.Armature:create("built")
  copy:setPosition(300, 100)
  scene:addChild(copy)
  copy:getAnimation():play("")  -- the script's movement has no name
  copy:getAnimation():gotoAndPause(20)
  T.frames(2)
  T.expectAt({{300, 200, RED, "body"}, {360, 200, BLUE, "arm"}, {360, 100, BLACK, "not at rest"}}, 8,
             "the script's records at frame 20")

  -- A forced display holds while a movement's frames ask for another; an unforced one gives way.
  local swaps = 0
  animation:setMovementEventCallFunc(function(_, kind, id) if id == "swap" and kind == 1 then swaps = swaps + 1 end end)
  arm:changeDisplayWithIndex(0, true)
  animation:play("swap")
  T.waitUntil(function() return swaps == 1 end, "the forced swap's end")
  T.frames(1)
  T.eq(arm:getDisplayManager():getCurrentDisplayIndex(), 0, "the forced display holds")
  T.expectAt({{160, 100, BLUE, "the arm's own picture"}}, 8, "forced")
  arm:changeDisplayWithIndex(0, false)
  animation:play("swap")
  T.waitUntil(function() return swaps == 2 end, "the unforced swap's end")
  T.frames(1)
  T.eq(arm:getDisplayManager():getCurrentDisplayIndex(), 1, "the movement changes it again")
  arm:changeDisplayWithIndex(0, false)

  -- Blend functions over a green ground: the armature's adds its pictures to it; the arm's own
  -- blend function draws the arm over it.
  local GREEN = {0, 128, 0}
  scene:addChild(T.rect(GREEN, 0, 0, 480, 320), -1)
  T.frames(2)
  T.expectAt({{100, 100, RED, "body"}, {160, 100, BLUE, "arm"}, {130, 100, GREEN, "ground"}}, 8, "plain blend")
  hero:setBlendFunc({src = 1, dst = 1})
  T.frames(2)
  T.expectAt({{100, 100, {255, 128, 0}, "body added to the ground"}, {160, 100, {0, 128, 255}, "arm added"}}, 8,
             "the armature's blend")
  arm:setBlendFunc({src = 1, dst = 0x0303})
  T.frames(2)
  T.expectAt({{100, 100, {255, 128, 0}, "body still added"}, {160, 100, BLUE, "the arm by its own"}}, 8,
             "the bone's blend")
  T.eq(arm:isBlendDirty(), true, "the bone has a blend function of its own")

  -- A bone that shows an armature (display type 1) gives it as its child armature: the one
  -- that draws, and plays what the script asks of it. Once the bone shows a picture it has none.
  local rider = tvs.Armature:create("rider")
  rider:setPosition(240, 100)
  local riding = tv.Scene:create()
  riding:addChild(rider)
  T.show(riding)
  local mount = rider:getBone("mount")
  local child = mount:getChildArmature()
  T.eq(tolua.type(child), "tvs.Armature", "the bone's child armature")
  T.expectAt({{240, 100, RED, "the shown armature's body"}, {300, 100, BLUE, "its arm"}}, 8, "shown armature")
  local childEnded = false
  child:getAnimation():setMovementEventCallFunc(function(_, kind, id)
    if id == "walk" and kind == 1 then childEnded = true end
  end)
  child:getAnimation():play("walk")
  T.waitUntil(function() return childEnded end, "the child's walk")
  T.frames(1)
  T.expectAt({{240, 200, RED, "the child's body walked up"}, {240, 100, BLACK, "from where it stood"}}, 8,
             "the child armature plays")
  mount:changeDisplayWithIndex(1, true)
  T.frames(2)
  T.eq(mount:getChildArmature(), nil, "a bone showing a picture has no child armature")
  T.expectAt({{232, 108, RED, "the picture's top left"}, {240, 200, BLACK, "the armature gone"}}, 8, "picture shown")

  manager:removeArmatureFileInfo("res/hero.ExportJson")
  T.eq(manager:getArmatureData("hero"), nil, "the file's armature is gone")
end)
