-- Director:purgeCachedData lets go of the cached pictures, sprite frames and animations that
-- nothing uses, and keeps those in use: a picture file written anew shows anew once the old one
-- is no longer drawn, while a picture on screen stays as it was loaded.
-- res/sheet.plist: the frame "wide.png" of res/sheet.png.
local T = require "playertest"

local director = tv.Director:getInstance()
local RED, BLUE = {255, 0, 0}, {0, 0, 255}

-- Writes a 16 x 16 picture of one colour to the path.
local function writePicture(path, r, g, b)
  local target = tv.RenderTexture:create(16, 16)
  target:clear(r, g, b, 1)
  T.check(target:saveToFile(path, 1), "wrote " .. path)
end

local function sprite(scene, node, x, y)
  node:setPosition(x, y)
  scene:addChild(node)
  return node
end

T.run(function()
  local path = T.projectFile("swap.png")
  local frames, animations = tv.SpriteFrameCache:getInstance(), tv.AnimationCache:getInstance()

  -- A picture on screen, then its file written in another colour: the purge keeps the one in use.
  writePicture(path, 1, 0, 0)
  local scene = tv.Scene:create()
  local shown = sprite(scene, tv.Sprite:create(path), 40, 40)
  T.show(scene)
  writePicture(path, 0, 0, 1)
  director:purgeCachedData()
  local again = sprite(scene, tv.Sprite:create(path), 80, 40)
  T.frames(2)
  T.expectAt({{40, 40, RED, "the picture in use"}, {80, 40, RED, "made again from the kept texture"}}, 8, "in use")

  -- Once nothing draws it, the purge lets it go and the file is read again.
  shown:removeFromParent()
  again:removeFromParent()
  T.frames(2)
  director:purgeCachedData()
  sprite(scene, tv.Sprite:create(path), 120, 40)
  T.frames(2)
  T.expectAt({{120, 40, BLUE, "read again after the purge"}}, 8, "unused")

  -- Sprite frames and animations: unused ones go, one a sprite shows stays.
  frames:addSpriteFrames("res/sheet.plist")
  local walk = tv.Animation:createWithSpriteFrames({frames:getSpriteFrame("wide.png")}, 0.1)
  animations:addAnimation(walk, "walk")
  walk = nil
  T.frames(2)
  director:purgeCachedData()
  T.eq(tv.Sprite:createWithSpriteFrameName("wide.png"), nil, "an unused sprite frame is gone")
  T.eq(animations:getAnimation("walk"), nil, "an unused animation is gone")

  frames:addSpriteFrames("res/sheet.plist")
  local wide = sprite(scene, tv.Sprite:createWithSpriteFrameName("wide.png"), 240, 160)
  animations:addAnimation(tv.Animation:createWithSpriteFrames({frames:getSpriteFrame("wide.png")}, 0.1), "kept")
  local running = tv.Animate:create(animations:getAnimation("kept"))
  wide:runAction(tv.RepeatForever:create(running))
  T.frames(2)
  director:purgeCachedData()
  T.frames(2)
  T.check(tv.Sprite:createWithSpriteFrameName("wide.png") ~= nil, "a sprite frame in use stays")
  T.check(animations:getAnimation("kept") ~= nil, "an animation in use stays")
  T.expectAt({{232, 164, RED, "the frame's picture still draws"}}, 8, "frame in use")
end)
