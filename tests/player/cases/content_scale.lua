-- The content scale factor: with 2, a picture's pixels are half points each, so a sprite from a
-- 32 x 32 picture, or from a sheet's 32 x 16 frame, shows half as large; a system-font label
-- keeps its size in points (its text drawn at twice the pixels); put back to 1, pictures show at
-- their size again.
-- res/quad.png is 32 x 32: red top left, green top right, blue bottom left, white bottom right;
-- res/sheet.plist's frame "wide.png" is 32 x 16 with the same quarters.
local T = require "playertest"

local RED, GREEN, BLUE, WHITE, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}
local director = tv.Director:getInstance()

-- The lowest and highest frame-buffer rows holding ink in the design box (x, y, w, h).
local function inkRows(x, y, w, h)
  local x1, y1 = T.pointToPixel(x, y)
  local x2, y2 = T.pointToPixel(x + w, y + h)
  x1, y1 = math.floor(x1), math.floor(y1)
  local pw, ph = math.floor(x2) - x1, math.floor(y2) - y1
  local bytes = T.region(x1, y1, pw, ph)
  local low, high
  for row = 0, ph - 1 do
    for column = 0, pw - 1 do
      local i = (row * pw + column) * 4 + 1
      if bytes[i] + bytes[i + 1] + bytes[i + 2] > 200 then
        low = low or row
        high = row
        break
      end
    end
  end
  return low, high
end

-- A scene with a sprite of res/quad.png at (100, 100), one of the frame "wide.png" at (300, 100)
-- and a label "Hg" of 40 points centred on (240, 240).
local function scene()
  local s = tv.Scene:create()
  local quad = tv.Sprite:create("res/quad.png")
  quad:setPosition(100, 100)
  s:addChild(quad)
  local wide = tv.Sprite:createWithSpriteFrameName("wide.png")
  wide:setPosition(300, 100)
  s:addChild(wide)
  local label = tv.Label:createWithSystemFont("Hg", "Arial", 40)
  label:setPosition(240, 240)
  s:addChild(label)
  return s
end

T.run(function()
  T.eq(director:getContentScaleFactor(), 1, "the factor at start")
  local cache = tv.SpriteFrameCache:getInstance()
  cache:addSpriteFrames("res/sheet.plist")
  T.show(scene())
  T.expectAt({{86, 114, RED, "the picture's top left"}, {114, 86, WHITE, "its bottom right"},
              {286, 106, RED, "the frame's top left"}, {314, 94, WHITE, "its bottom right"}}, 8, "at 1")
  local low1, high1 = inkRows(180, 200, 120, 80)
  T.check(low1 and high1 - low1 > 20, "the label shows at 1")

  -- Frames take the factor when they are made: the sheet is read again.
  director:setContentScaleFactor(2)
  cache:removeSpriteFramesFromFile("res/sheet.plist")
  cache:addSpriteFrames("res/sheet.plist")
  T.show(scene())
  T.expectAt({{94, 106, RED, "the picture's top left"}, {106, 106, GREEN, "its top right"},
              {94, 94, BLUE, "its bottom left"}, {106, 94, WHITE, "its bottom right"},
              {112, 100, BLACK, "past its right edge, 8 points from its middle"},
              {100, 111, BLACK, "above it"},
              {294, 102, RED, "the frame's top left"}, {306, 98, WHITE, "its bottom right"},
              {312, 100, BLACK, "past the frame's right edge"}, {300, 106, BLACK, "above the frame"}},
             8, "at 2")
  local low2, high2 = inkRows(180, 200, 120, 80)
  T.check(low2 and math.abs(low2 - low1) <= 2 and math.abs(high2 - high1) <= 2,
          string.format("the label keeps its size in points: rows %s to %s at 2, %d to %d at 1",
                        tostring(low2), tostring(high2), low1, high1))

  director:setContentScaleFactor(1)
  cache:removeSpriteFramesFromFile("res/sheet.plist")
  cache:addSpriteFrames("res/sheet.plist")
  T.show(scene())
  T.expectAt({{86, 114, RED, "the picture's top left"}, {112, 104, GREEN, "its top right"},
              {286, 106, RED, "the frame's top left"}}, 8, "back at 1")
end)
