-- player: real input
-- A control button's title in the font its state asks for, met with the real pointer in each
-- context (as placed, under parents scaled up, scaled down and turned, through a zoomed
-- orthographic camera, through a tilted perspective camera, and two buttons in one place seen by
-- two cameras): the title "AAA" shows in its system font, in the bitmap font of the highlighted
-- state while the button is held, and in its system font again once released. A button made
-- with a bitmap-font label keeps that font.
-- res/studio/font.fnt draws "A" as a white 16 x 16 block advancing 18, on a 20-high line: the
-- bitmap title fills most of its box, the system font's letters far less of theirs.
local T = require "playertest"

local HIGH_LIGHTED = 2
local FONT = "res/studio/font.fnt"

local function ink(r, g, b) return r > 60 or g > 60 or b > 60 end

local function makeButton()
  local button = tv.ControlButton:create("AAA", "Arial", 30)
  button:setTitleBMFontForState(FONT, HIGH_LIGHTED)
  return button
end

-- A button as a context shows it: the button and the camera that draws it.
local Shown = {}
Shown.__index = Shown

-- The design point where the point (x, y) of the button's title shows.
function Shown:at(x, y)
  local world = self.button:getTitleLabel():convertToWorldSpace({x = x, y = y})
  return self.camera:projectGL({x = world.x, y = world.y, z = 0})
end

-- The share of the frame-buffer box round the title's corners that holds ink.
function Shown:inkShare()
  local size = self.button:getTitleLabel():getContentSize()
  local x0, y0, x1, y1 = math.huge, math.huge, -math.huge, -math.huge
  for _, corner in ipairs({{0, 0}, {size.width, 0}, {0, size.height}, {size.width, size.height}}) do
    local p = self:at(corner[1], corner[2])
    local px, py = T.pointToPixel(p.x, p.y)
    x0, y0, x1, y1 = math.min(x0, px), math.min(y0, py), math.max(x1, px), math.max(y1, py)
  end
  x0, y0, x1, y1 = math.floor(x0), math.floor(y0), math.ceil(x1), math.ceil(y1)
  local w, h = x1 - x0, y1 - y0
  local bytes = T.region(x0, y0, w, h)
  local n = 0
  for i = 1, w * h * 4, 4 do
    if ink(bytes[i], bytes[i + 1], bytes[i + 2]) then n = n + 1 end
  end
  return n / (w * h)
end

function Shown:expectFont(bitmap, what)
  local share = self:inkShare()
  if bitmap then
    T.check(share > 0.45, what .. ": the title in the bitmap font (ink " .. share .. ")")
  else
    T.check(share > 0.02 and share < 0.3, what .. ": the title in its system font (ink " .. share .. ")")
  end
end

local function shown(button, camera)
  return setmetatable({button = button, camera = camera}, Shown)
end

T.run(function()
  T.window()

  T.eachContext(makeButton, function(name, placed)
    local entries = {}
    for i, p in ipairs(placed) do entries[i] = shown(p.subject, p.camera) end
    for index, entry in ipairs(entries) do
      local what = name .. (#entries > 1 and (", button " .. index) or "")
      entry:expectFont(false, what .. ", at rest")

      local middle = entry.button:getTitleLabel():getContentSize()
      local at = entry:at(middle.width / 2, middle.height / 2)
      T.press(at.x, at.y)
      T.waitOffFrame(function() return entry.button:isHighlighted() end, what .. ": held down")
      T.frames(2)
      entry:expectFont(true, what .. ", held")
      for other_index, other in ipairs(entries) do
        if other_index ~= index then
          T.eq(other.button:isHighlighted(), false, what .. ": the other button is not held")
          other:expectFont(false, what .. ": the other button")
        end
      end

      T.release(at.x, at.y)
      T.waitOffFrame(function() return not entry.button:isHighlighted() end, what .. ": let go")
      T.frames(2)
      entry:expectFont(false, what .. ", let go")
    end
  end)

  -- A button made with a bitmap-font label keeps that font; a system font set for its normal
  -- state replaces it.
  local scene = tv.Scene:create()
  local button = tv.ControlButton:create(tv.Label:createWithBMFont(FONT, "AAA"), tvui.Scale9Sprite:create())
  button:setPosition(240, 160)
  scene:addChild(button)
  T.show(scene)
  local entry = shown(button, scene:getDefaultCamera())
  entry:expectFont(true, "a button made with a bitmap-font label")
  button:setTitleTTFForState("Arial", 1)
  T.frames(2)
  entry:expectFont(false, "that button given a system font")
end)
