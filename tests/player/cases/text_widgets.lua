-- Text widgets in the window: a text area wraps and keeps its text inside, the alignments place
-- the text in the area (text, text field, button title), the label effects draw around the
-- glyphs, and a rich text wraps its text inside its width. Ink is read back from the frame.
local T = require "playertest"

local LEFT, CENTER, RIGHT = 0, 1, 2
local TOP, MIDDLE, BOTTOM = 0, 1, 2
local OUTLINE, SHADOW, GLOW = 1, 2, 3

local function isLight(r, g, b) return r > 100 or g > 100 or b > 100 end

-- The ink of the design-point box (x, y, w, h): how many pixels pass isInk (default: any light
-- pixel) and the design-point bounds {left, right, bottom, top} of those pixels.
local function ink(x, y, w, h, isInk)
  isInk = isInk or isLight
  local x1, y1 = T.pointToPixel(x, y)
  local x2, y2 = T.pointToPixel(x + w, y + h)
  x1, y1 = math.floor(x1 + 0.5), math.floor(y1 + 0.5)
  local pw, ph = math.max(1, math.floor(x2 + 0.5) - x1), math.max(1, math.floor(y2 + 0.5) - y1)
  local bytes = T.region(x1, y1, pw, ph)
  local count, bounds = 0, nil
  for row = 0, ph - 1 do
    for column = 0, pw - 1 do
      local i = (row * pw + column) * 4 + 1
      if isInk(bytes[i], bytes[i + 1], bytes[i + 2]) then
        count = count + 1
        local px, py = x + (column + 0.5) * w / pw, y + (row + 0.5) * h / ph
        if not bounds then
          bounds = {left = px, right = px, bottom = py, top = py}
        else
          bounds.left, bounds.right = math.min(bounds.left, px), math.max(bounds.right, px)
          bounds.bottom, bounds.top = math.min(bounds.bottom, py), math.max(bounds.top, py)
        end
      end
    end
  end
  return count, bounds
end

-- A scene holding the node with its lower left corner at (x, y).
local function showAt(node, x, y)
  if node:getParent() then node:removeFromParent() end
  node:setAnchorPoint({x = 0, y = 0})
  T.show(T.sceneWith(node, x, y))
end

local WORDS = string.rep("wrap these words ", 30)

local function textAreas()
  -- Both ways of giving a text its area wrap the words at the area's width and cut off what runs
  -- below it.
  for _, keepsSize in ipairs({false, true}) do
    local what = keepsSize and "a text that keeps its size" or "a text with an area"
    local text = tvui.Text:create(WORDS, "Arial", 16)
    if keepsSize then
      text:ignoreContentAdaptWithSize(false)
      text:setContentSize({width = 160, height = 80})
    else
      text:setTextAreaSize({width = 160, height = 80})
    end
    showAt(text, 40, 40)
    local inside, box = ink(40, 40, 160, 80)
    T.check(inside > 300, what .. ": ink in the area (" .. inside .. ")")
    T.check(box.top - box.bottom > 50, what .. ": several lines, not one (" .. box.bottom .. " to " .. box.top .. ")")
    T.eq(ink(203, 0, 277, 320), 0, what .. ": no ink right of the area")
    T.eq(ink(0, 122, 480, 198), 0, what .. ": no ink above the area")
    T.eq(ink(0, 0, 480, 38), 0, what .. ": the text below the area is cut off")
  end
end

local function textAlignments()
  -- "Hi" in a 300 x 150 area from (90, 80): each alignment puts its ink in its third.
  local cases = {
    {LEFT, TOP, 1, 3}, {CENTER, MIDDLE, 2, 2}, {RIGHT, BOTTOM, 3, 1}, {LEFT, BOTTOM, 1, 1}, {RIGHT, TOP, 3, 3},
  }
  for _, case in ipairs(cases) do
    local what = string.format("alignment %d, %d", case[1], case[2])
    local text = tvui.Text:create("Hi", "Arial", 24)
    text:setTextAreaSize({width = 300, height = 150})
    text:setTextHorizontalAlignment(case[1])
    text:setTextVerticalAlignment(case[2])
    showAt(text, 90, 80)
    local count, box = ink(90, 80, 300, 150)
    T.check(count > 20, what .. ": the text shows")
    local column = math.floor(((box.left + box.right) / 2 - 90) / 100) + 1
    local row = math.floor(((box.bottom + box.top) / 2 - 80) / 50) + 1
    T.eq(column .. "," .. row, case[3] .. "," .. case[4], what .. ": third (column, row from the bottom) of the ink")
  end

  -- A text field and a button title follow theirs too.
  local field = tvui.TextField:create("", "Arial", 24)
  field:setString("abc")
  field:setTextAreaSize({width = 300, height = 60})
  local button = tvui.Button:create()
  button:setTitleText("Go")
  button:setTitleFontSize(24)
  button:ignoreContentAdaptWithSize(false)
  button:setContentSize({width = 300, height = 60})
  -- Each is shown in a scene after another: kept alive between them.
  field:retain()
  button:retain()
  for _, widget in ipairs({field, button}) do
    for _, alignment in ipairs({LEFT, CENTER, RIGHT}) do
      local what = tolua.type(widget) .. " aligned " .. alignment
      if widget == field then
        field:setTextHorizontalAlignment(alignment)
        field:setTextVerticalAlignment(MIDDLE)
      else
        button:setTitleAlignment(alignment)
      end
      showAt(widget, 90, 130)
      local count, box = ink(90, 130, 300, 60)
      T.check(count > 20, what .. ": the text shows")
      T.eq(math.floor(((box.left + box.right) / 2 - 90) / 100), alignment, what .. ": third of the ink")
    end
  end
  button:setTitleAlignment(CENTER, TOP)
  showAt(button, 90, 130)
  local _, box = ink(90, 130, 300, 60)
  T.check(box.bottom > 160, "a title aligned to the top stands in the button's upper half (" .. box.bottom .. ")")
  field:release()
  button:release()
end

local function effects()
  local function red(r, g, b) return r > 150 and g < 90 and b < 90 end
  local function green(r, g, b) return g > 150 and r < 90 and b < 90 end
  local function blue(r, g, b) return b > 100 and r < 90 and g < 90 end
  local cases = {
    {"outline", function(text) text:enableOutline({r = 255, g = 0, b = 0, a = 255}, 3) end, red, OUTLINE},
    {"shadow", function(text) text:enableShadow({r = 0, g = 255, b = 0, a = 255}, {width = 5, height = -5}) end,
     green, SHADOW},
    {"glow", function(text) text:enableGlow({r = 0, g = 0, b = 255, a = 255}) end, blue, GLOW},
  }
  for _, case in ipairs(cases) do
    local text = tvui.Text:create("Hello", "Arial", 40)
    text:setTextColor({r = 255, g = 255, b = 255, a = 255})
    showAt(text, 100, 100)
    T.eq(ink(80, 80, 300, 100, case[3]), 0, case[1] .. ": none of its colour before")
    case[2](text)
    T.frames(2)
    local coloured = ink(80, 80, 300, 100, case[3])
    T.check(coloured > 40, case[1] .. ": pixels of its colour around the glyphs (" .. coloured .. ")")
    T.check(ink(80, 80, 300, 100, function(r, g, b) return r > 200 and g > 200 and b > 200 end) > 40,
            case[1] .. ": the white glyphs still show")
    text:disableEffect(case[4])
    T.frames(2)
    T.eq(ink(80, 80, 300, 100, case[3]), 0, case[1] .. ": gone once disabled")
  end
end

local function richText()
  -- A narrow rich text: two text elements and a word wider than the whole width.
  local rich = tvui.RichText:create()
  rich:ignoreContentAdaptWithSize(false)
  rich:setContentSize({width = 150, height = 200})
  local white = {r = 255, g = 255, b = 255}
  rich:pushBackElement(tvui.RichElementText:create(1, white, 255, "the first words wrap ", "Arial", 18))
  rich:pushBackElement(tvui.RichElementText:create(2, white, 255, "along the width", "Arial", 18))
  rich:pushBackElement(tvui.RichElementText:create(3, white, 255, string.rep("x", 40), "Arial", 18))
  showAt(rich, 40, 100)
  local count, box = ink(0, 0, 480, 320)
  T.check(count > 200, "the rich text shows")
  T.eq(ink(193, 0, 287, 320), 0, "no ink right of the rich text's width")
  T.check(box.top - box.bottom > 100, "the elements run over several rows (" .. box.bottom .. " to " .. box.top .. ")")
  -- The long word fills rows of its own: its letters reach the right edge on some row.
  T.check(box.right > 170, "the long word is cut between letters at the width (ink to " .. box.right .. ")")

  -- Rows break at spaces: "aaaa bbbb" in a width with room for "aaaa bb" puts all of "bbbb" on
  -- the second row, so the first row's ink ends where "aaaa" alone ends.
  local alone = tvui.RichText:create()
  alone:pushBackElement(tvui.RichElementText:create(1, white, 255, "aaaa", "Arial", 18))
  showAt(alone, 40, 200)
  local _, aaaa = ink(0, 150, 480, 170)
  local wide = tvui.RichText:create()
  wide:pushBackElement(tvui.RichElementText:create(1, white, 255, "aaaa bb", "Arial", 18))
  showAt(wide, 40, 200)
  local _, aaaabb = ink(0, 150, 480, 170)
  local split = tvui.RichText:create()
  split:ignoreContentAdaptWithSize(false)
  split:setContentSize({width = aaaabb.right - 40 + 2, height = 100})
  split:pushBackElement(tvui.RichElementText:create(1, white, 255, "aaaa bbbb", "Arial", 18))
  showAt(split, 40, 150)
  local _, rows = ink(0, 0, 480, 320)
  T.check(rows.top - rows.bottom > 25, "two rows")
  -- The top row's letters (no ascenders) stand above the second row's.
  local _, top = ink(0, rows.top - 8, 480, 9)
  T.near(top.right, aaaa.right, 1.5, "the first row ends after aaaa: bbbb went whole to the next row")
end

local function badSizes()
  -- Sizes that are no numbers, or absurd, are refused or drawn as nothing; the frames go on.
  local nan, huge = 0 / 0, 1e30
  local text = tvui.Text:create("still here", "Arial", 20)
  text:setTextAreaSize({width = nan, height = 40})
  text:setTextAreaSize({width = -5, height = 40})
  local other = tvui.Text:create(WORDS, "Arial", 20)
  other:setTextAreaSize({width = huge, height = huge})
  other:setTextHorizontalAlignment(CENTER)
  other:setTextVerticalAlignment(MIDDLE)
  local kept = tvui.Text:create(WORDS, "Arial", 20)
  kept:ignoreContentAdaptWithSize(false)
  kept:setContentSize({width = nan, height = nan})
  local rich = tvui.RichText:create()
  rich:ignoreContentAdaptWithSize(false)
  rich:setContentSize({width = nan, height = huge})
  rich:pushBackElement(tvui.RichElementText:create(1, {r = 255, g = 255, b = 255}, 255, WORDS, "Arial", nan))
  rich:pushBackElement(tvui.RichElementText:create(2, {r = 255, g = 255, b = 255}, 255, WORDS, "Arial", huge))
  local field = tvui.TextField:create("", "Arial", 20)
  field:setTextAreaSize({width = nan, height = nan})
  local scene = tv.Scene:create()
  for _, node in ipairs({other, kept, rich, field}) do scene:addChild(node) end
  text:setAnchorPoint({x = 0, y = 0})
  text:setPosition(20, 20)
  scene:addChild(text)
  -- A rich text told to show the scene that holds it leaves the scene where it is.
  rich:pushBackElement(tvui.RichElementCustomNode:create(3, {r = 255, g = 255, b = 255}, 255, scene))
  T.show(scene)
  T.check(ink(20, 20, 200, 40) > 20, "a text whose bad area was refused still shows, where it was put")
  rich:removeElement(2)
end

T.run(function()
  textAreas()
  textAlignments()
  effects()
  richText()
  badSizes()
end)
