-- Armatures in the window: a bone draws the display it holds at the bone's place in the
-- armature, follows the bone when an action moves it, and shows another display when changed to
-- it; a hidden display shows nothing.
-- res/quad.png: red top left, green top right, blue bottom left, white bottom right (32 x 32);
-- res/sheet.plist's "wide.png": the same quarters, 32 x 16.
local T = require "playertest"

local R, W, BLACK = {255, 0, 0}, {255, 255, 255}, {0, 0, 0}

T.run(function()
  tv.SpriteFrameCache:getInstance():addSpriteFrames("res/sheet.plist")
  local scene = tv.Scene:create()
  local armature = tvs.Armature:create()
  local bone = tvs.Bone:create("arm")
  bone:addDisplay(tv.Sprite:create("res/quad.png"), 0)
  bone:addDisplay(tvs.Skin:createWithSpriteFrameName("wide.png"), 1)
  bone:changeDisplayWithIndex(0, true)
  armature:addBone(bone, "")
  bone:setPosition(40, 0)
  armature:setPosition(200, 150)
  scene:addChild(armature)
  T.show(scene)
  T.expectAt({{232, 158, R, "top left"}, {248, 142, W, "bottom right"}, {200, 150, BLACK, "the armature's origin"}}, 8,
             "the bone's display")

  bone:runAction(tv.MoveBy:create(0.2, {x = 0, y = 60}))
  T.waitUntil(function() return bone:getNumberOfRunningActions() == 0 end, "the bone's move")
  T.frames(1)
  T.expectAt({{232, 218, R, "top left"}, {248, 202, W, "bottom right"}, {232, 158, BLACK, "where it was"}}, 8,
             "the display after the bone moved")

  bone:changeDisplayWithIndex(1, true)
  T.frames(2)
  T.expectAt({{232, 214, R, "top left"}, {248, 206, W, "bottom right"}, {232, 222, BLACK, "above the shorter frame"}}, 8,
             "the other display")

  bone:getDisplayManager():setVisible(false)
  T.frames(2)
  T.expectAt({{232, 214, BLACK, "a hidden display"}}, 8)
end)
