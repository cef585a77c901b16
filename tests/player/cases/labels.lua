-- Labels in the window: TTF, system, bitmap-font and char-map labels put their ink in their box;
-- alignment, wrapping, line height, outline, shadow and glow change where the ink goes, and
-- letters taken as sprites keep them; the clip margin trims the box and cuts the ink to it; the
-- deprecated labels, atlas labels and text textures draw too, a flipped LabelTTF mirrored in
-- place; bad fonts and text draw nothing and leave the rest of the frame drawn.
local T = require "playertest"

local DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local WHITE, BLACK, RED, GREEN, BLUE = {255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}

-- The ink of a box of design points: how many pixels are not black, their bounds and centre,
-- and how many of them are mostly of one channel (1 red, 2 green, 3 blue).
local function ink(x, y, w, h)
  local px, py = T.pointToPixel(x, y)
  local bytes = T.region(px, py, w, h)
  local result = {count = 0, sx = 0, sy = 0, minX = math.huge, maxX = -1, minY = math.huge, maxY = -1,
                  channel = {0, 0, 0}}
  for row = 0, h - 1 do
    for col = 0, w - 1 do
      local i = (row * w + col) * 4
      local r, g, b = bytes[i + 1], bytes[i + 2], bytes[i + 3]
      if math.max(r, g, b) > 60 then
        result.count = result.count + 1
        result.sx, result.sy = result.sx + col, result.sy + row
        result.minX, result.maxX = math.min(result.minX, col), math.max(result.maxX, col)
        result.minY, result.maxY = math.min(result.minY, row), math.max(result.maxY, row)
        local rgb = {r, g, b}
        for c = 1, 3 do
          local others = 0
          for o = 1, 3 do if o ~= c then others = math.max(others, rgb[o]) end end
          if rgb[c] > 120 and others < 80 then result.channel[c] = result.channel[c] + 1 end
        end
      end
    end
  end
  if result.count > 0 then result.cx, result.cy = x + result.sx / result.count, y + result.sy / result.count end
  return result
end

local W, H = 480, 320

-- A scene of the nodes the function adds, shown until drawn.
local function show(build)
  local scene = tv.Scene:create()
  build(scene)
  T.show(scene)
  return scene
end

local function place(scene, node, x, y)
  node:setAnchorPoint({x = 0, y = 0})
  node:setPosition(x, y)
  scene:addChild(node)
  return node
end

-- Fails unless the label's ink lies inside its box (allowing a pixel of filtering) and fills some of it.
local function expectInkInBox(label, x, y, what, least)
  local size = label:getContentSize()
  local all = ink(0, 0, W, H)
  local inside = ink(x - 1, y - 1, math.ceil(size.width) + 2, math.ceil(size.height) + 2)
  T.check(inside.count >= (least or 20), what .. ": ink inside its box (" .. inside.count .. ")")
  T.eq(all.count - inside.count, 0, what .. ": ink outside its box")
end

T.run(function()
  -- A TTF label and a system-font label cover their boxes.
  local ttf, system
  show(function(scene) ttf = place(scene, tv.Label:createWithTTF("Hello", DEJAVU, 40), 20, 200) end)
  T.check(ttf:getContentSize().width > 80 and ttf:getContentSize().height > 40, "the TTF label's size")
  expectInkInBox(ttf, 20, 200, "the TTF label", 300)
  show(function(scene) system = place(scene, tv.Label:createWithSystemFont("World", "Arial", 30), 20, 40) end)
  expectInkInBox(system, 20, 40, "the system-font label", 200)

  -- A bitmap-font label: 'A' is a full 16 x 16 block 2 below the line's top, 'B' its left half,
  -- 'C' its top half; advances of 18.
  local bm
  show(function(scene)
    bm = place(scene, tv.Label:createWithBMFont("res/font.fnt", "ABC"), 100, 100)
  end)
  T.eq(bm:getContentSize().width, 3 * 18, "the bitmap font's width: three advances")
  T.eq(bm:getContentSize().height, 20, "its line height")
  T.expectAt({{108, 110, WHITE, "A"}, {122, 110, WHITE, "B's left half"}, {130, 110, BLACK, "B's right half"},
              {144, 114, WHITE, "C's top half"}, {144, 105, BLACK, "C's bottom half"},
              {108, 119, BLACK, "above A (its top is 2 below the line's)"}}, 40)
  expectInkInBox(bm, 100, 100, "the bitmap-font label", 400)

  -- A char map: the characters from '0' are the cells of the same image; an atlas-font menu
  -- item shows its text from its char map too.
  local map, atlas, item
  show(function(scene)
    map = place(scene, tv.Label:createWithCharMap("res/glyphs.png", 16, 16, 48), 100, 100)
    map:setString("012")
    atlas = place(scene, tv.LabelAtlas:_create("120", "res/glyphs.png", 16, 16, 48), 100, 200)
    item = tv.MenuItemAtlasFont:new()
    T.check(item:initWithString("201", "res/glyphs.png", 16, 16, 48, nil), "an atlas-font item")
    local menu = tv.Menu:create(item)
    menu:setPosition(0, 0)
    place(scene, menu, 0, 0)
    item:setPosition(324, 208)
  end)
  T.eq(map:getContentSize().width, 48, "three cells")
  T.eq(item:getContentSize().width .. "x" .. item:getContentSize().height, "48x16", "the item's three cells")
  T.expectAt({{108, 108, WHITE, "0: full"}, {120, 108, WHITE, "1: left half"}, {128, 108, BLACK, "1: right half"},
              {140, 112, WHITE, "2: top half"}, {140, 104, BLACK, "2: bottom half"},
              {104, 208, WHITE, "atlas 1: left half"}, {112, 208, BLACK, "atlas 1: right half"},
              {124, 212, WHITE, "atlas 2: top half"}, {124, 204, BLACK, "atlas 2: bottom half"},
              {140, 208, WHITE, "atlas 0: full"},
              {308, 212, WHITE, "item 2: top half"}, {308, 204, BLACK, "item 2: bottom half"},
              {324, 208, WHITE, "item 0: full"}, {336, 208, WHITE, "item 1: left half"},
              {344, 208, BLACK, "item 1: right half"}}, 40)

  -- A tile map atlas: map pixel (x, y), counted from the bottom row, shows the tile of its red value
  -- at x, y times the tile size; 0 and a tile the image lacks show nothing.
  local tiles
  show(function(scene)
    tiles = place(scene, tv.TileMapAtlas:create("res/glyphs.png", "res/map.tga", 16, 16), 300, 100)
  end)
  T.eq(tiles:getContentSize().width .. "x" .. tiles:getContentSize().height, "48x32", "three by two tiles")
  T.expectAt({{304, 108, WHITE, "(0, 0): tile 1's left half"}, {312, 108, BLACK, "(0, 0): its right half"},
              {324, 108, BLACK, "(1, 0): no tile"}, {340, 112, WHITE, "(2, 0): tile 2's top half"},
              {340, 104, BLACK, "(2, 0): its bottom half"}, {308, 124, BLACK, "(0, 1): no tile"},
              {320, 124, WHITE, "(1, 1): tile 1's left half"}, {328, 124, BLACK, "(1, 1): its right half"},
              {340, 124, BLACK, "(2, 1): a tile beyond the image"}}, 40)
  T.eq(ink(0, 0, W, H).count, ink(300, 100, 48, 32).count, "no ink outside the map")

  -- Horizontal and vertical alignment inside the dimensions move the ink.
  local centres = {}
  for _, case in ipairs({{0, 0}, {1, 1}, {2, 2}}) do
    show(function(scene)
      place(scene, tv.Label:createWithTTF("H", DEJAVU, 30, {width = 300, height = 200}, case[1], case[2]), 50, 50)
    end)
    local i = ink(50, 50, 300, 200)
    T.check(i.count > 50, "an aligned label has ink")
    centres[#centres + 1] = i
  end
  T.check(centres[1].cx < 100 and centres[1].cy > 200, "left and top")
  T.check(math.abs(centres[2].cx - 200) < 15 and math.abs(centres[2].cy - 150) < 20, "centred both ways")
  T.check(centres[3].cx > 300 and centres[3].cy < 100, "right and bottom")

  -- A width limit wraps the text onto more lines; the line height spreads them.
  local long, wrapped, spread
  show(function(scene)
    long = place(scene, tv.Label:createWithTTF("aaa bbb ccc", DEJAVU, 20), 10, 280)
    wrapped = place(scene, tv.Label:createWithTTF("aaa bbb ccc", DEJAVU, 20, {width = 60, height = 0}), 10, 10)
    spread = place(scene, tv.Label:createWithTTF("aaa bbb ccc", DEJAVU, 20, {width = 60, height = 0}), 200, 10)
    spread:setLineHeight(40)
  end)
  T.eq(long:getStringNumLines(), 1, "one line without a limit")
  T.eq(wrapped:getStringNumLines(), 3, "three wrapped lines")
  local one, three, wide = ink(0, 270, 480, 50), ink(0, 0, 150, 150), ink(190, 0, 150, 270)
  T.check(three.maxY - three.minY > 2 * (one.maxY - one.minY), "the wrapped label is taller")
  T.check(three.maxX - three.minX < one.maxX - one.minX, "and narrower")
  T.check(wide.maxY - wide.minY > 1.5 * (three.maxY - three.minY), "a larger line height spreads the lines")

  -- Overflow: with a dimension height, lines beyond it are cut off.
  local clipped
  show(function(scene)
    clipped = place(scene, tv.Label:createWithTTF("a\nb\nc\nd", DEJAVU, 20, {width = 100, height = 30}), 100, 100)
  end)
  T.eq(ink(100, 130, 100, 150).count, 0, "nothing above the box")
  T.eq(ink(100, 0, 100, 100).count, 0, "nothing below the box")
  T.check(ink(100, 100, 100, 30).count > 20, "the first line shows")

  -- Outline, shadow and glow put ink where the plain label has none.
  local function plainAndWith(effect)
    local plain, fancy
    show(function(scene)
      plain = place(scene, tv.Label:createWithTTF("H", DEJAVU, 60), 60, 100)
      fancy = place(scene, tv.Label:createWithTTF("H", DEJAVU, 60), 260, 100)
      effect(fancy)
    end)
    return ink(40, 80, 150, 120), ink(240, 80, 150, 120)
  end
  local plain, outlined = plainAndWith(function(l) l:enableOutline({r = 255, g = 0, b = 0, a = 255}, 4) end)
  T.check(outlined.channel[1] > 100, "the outline is red (" .. outlined.channel[1] .. ")")
  T.check(outlined.count > plain.count + 100, "and adds ink around the glyph")
  T.check(outlined.maxX - outlined.minX >= plain.maxX - plain.minX + 6, "a wider glyph")
  local _, shadowed = plainAndWith(function(l) l:enableShadow({r = 0, g = 255, b = 0, a = 255}, {width = 6, height = -6}) end)
  T.check(shadowed.channel[2] > 100, "the shadow is green (" .. shadowed.channel[2] .. ")")
  T.check(shadowed.maxX > plain.maxX + 4 and shadowed.minY < plain.minY - 4, "offset right and down")
  local _, glowing = plainAndWith(function(l) l:enableGlow({r = 0, g = 0, b = 255, a = 255}) end)
  T.check(glowing.channel[3] > 50, "the glow is blue (" .. glowing.channel[3] .. ")")
  T.check(glowing.count > plain.count + 100, "and spreads around the glyph")

  -- A letter taken as a sprite shows what the label showed for it, effect and all: the label
  -- drawn whole on the left, the same label with its letter taken on the right, pixel for pixel
  -- (a few edge pixels may round differently); the letter moved away takes its effect along.
  local function differing(x1, x2, y, w, h)
    local left, right = T.region(x1, y, w, h), T.region(x2, y, w, h)
    local count = 0
    for i = 1, w * h * 4, 4 do
      for c = 0, 2 do
        if math.abs(left[i + c] - right[i + c]) > 40 then
          count = count + 1
          break
        end
      end
    end
    return count
  end
  for _, case in ipairs({
    {"outline", function(l) l:enableOutline({r = 255, g = 0, b = 0, a = 255}, 4) end, 1},
    {"shadow", function(l) l:enableShadow({r = 0, g = 255, b = 0, a = 255}, {width = 6, height = -6}, 2) end, 2},
    {"glow", function(l) l:enableGlow({r = 0, g = 0, b = 255, a = 255}) end, 3},
  }) do
    local name, effect, channel = case[1], case[2], case[3]
    local whole, taken, letter
    show(function(scene)
      whole = place(scene, tv.Label:createWithTTF("Hi", DEJAVU, 60), 40, 100)
      taken = place(scene, tv.Label:createWithTTF("Hi", DEJAVU, 60), 260, 100)
      effect(whole)
      effect(taken)
      letter = taken:getLetter(0)
    end)
    T.check(letter ~= nil, name .. ": the letter")
    local wholeInk = ink(20, 80, 200, 120)
    T.check(wholeInk.channel[channel] > 50, name .. ": the label shows it (" .. wholeInk.channel[channel] .. ")")
    local off = differing(20, 240, 80, 200, 120)
    T.check(off < wholeInk.count / 20, name .. ": the taken letter draws as the label did (" .. off .. " of " ..
            wholeInk.count .. " pixels differ)")
    local x, y = letter:getPosition()
    letter:setPosition(x, y - 60)
    T.frames(2)
    local moved = ink(240, 20, 100, 100)
    T.check(moved.channel[channel] > wholeInk.channel[channel] / 4,
            name .. ": the moved letter keeps it (" .. moved.channel[channel] .. ")")
  end

  -- A taken letter of a TTF label draws in the label's text colour tinted by the label's
  -- colour, as the label draws it in place, and follows both when they change (the colour
  -- tints it once, whether or not the label passes it down to its children); let go of by the
  -- label, it draws as a plain sprite (white) again.
  local whole, taken, letter
  show(function(scene)
    whole = place(scene, tv.Label:createWithTTF("Hi", DEJAVU, 60), 40, 100)
    taken = place(scene, tv.Label:createWithTTF("Hi", DEJAVU, 60), 260, 100)
    letter = taken:getLetter(0)
  end)
  for _, case in ipairs({
    {"red text", function(l) l:setTextColor({r = 255, g = 0, b = 0, a = 255}) end, 1},
    {"green text", function(l) l:setTextColor({r = 0, g = 255, b = 0, a = 255}) end, 2},
    {"tinted by the label", function(l) l:setColor({r = 0, g = 180, b = 255}) end, 2},
    {"tint passed down", function(l) l:setCascadeColorEnabled(true) end, 2},
  }) do
    local name, change, channel = case[1], case[2], case[3]
    change(whole)
    change(taken)
    T.frames(2)
    local wholeInk, takenInk = ink(20, 80, 200, 120), ink(240, 80, 200, 120)
    T.check(takenInk.channel[channel] > wholeInk.count / 2,
            name .. ": the taken letter has the colour (" .. takenInk.channel[channel] .. " of " ..
            takenInk.count .. " pixels)")
    local off = differing(20, 240, 80, 200, 120)
    T.check(off < wholeInk.count / 20, name .. ": the taken letter draws as the label did (" .. off .. " of " ..
            wholeInk.count .. " pixels differ)")
  end
  letter:retain()
  taken:removeChild(letter)
  letter:setPosition(300, 60)
  taken:getParent():addChild(letter)
  letter:release()
  T.frames(2)
  local freed = ink(240, 0, 120, 95)
  T.check(freed.count > 100, "the let-go letter draws (" .. freed.count .. ")")
  T.eq(freed.channel[1] + freed.channel[2] + freed.channel[3], 0, "in white")

  -- A taken letter fades with its label as the label's own letters do: the label's opacity,
  -- whether or not the label passes it down, and the opacity a parent passes down to the label.
  -- Each case fades both labels; the taken letter's ink follows the whole label's, and it reports
  -- the opacity it draws with.
  for _, case in ipairs({
    {"the label half faded", function(l) l:setOpacity(128) end},
    {"the label faded out", function(l) l:setOpacity(0) end},
    {"the label passing its opacity down", function(l) l:setCascadeOpacityEnabled(true); l:setOpacity(0) end},
    {"a parent passing its opacity down", function(l)
       l:getParent():setCascadeOpacityEnabled(true)
       l:getParent():setOpacity(0)
     end},
  }) do
    local name, fade = case[1], case[2]
    local whole, taken, letter
    show(function(scene)
      for i, x in ipairs({40, 260}) do
        local holder = tv.Node:create()
        scene:addChild(holder)
        local label = place(holder, tv.Label:createWithTTF("Hi", DEJAVU, 60), x, 100)
        if i == 1 then whole = label else taken = label end
      end
      letter = taken:getLetter(0)
    end)
    local full = ink(20, 80, 200, 120)
    fade(whole)
    fade(taken)
    T.frames(2)
    local wholeInk, takenInk = ink(20, 80, 200, 120), ink(240, 80, 200, 120)
    T.check(math.abs(takenInk.count - wholeInk.count) <= full.count / 20,
            string.format("%s: the taken letter's label shows %d inked pixels, the whole label %d (of %d unfaded)",
                          name, takenInk.count, wholeInk.count, full.count))
    -- The opacity the letter reports is the one it draws with: its white glyph's fullest pixel.
    local px, py = T.pointToPixel(240, 80)
    local bytes, fullest = T.region(px, py, 200, 120), 0
    for i = 1, #bytes, 4 do fullest = math.max(fullest, bytes[i]) end
    T.near(letter:getDisplayedOpacity(), fullest, 12, name .. ": the letter's displayed opacity")
    if name == "the label half faded" then
      local function light(x)
        local px, py = T.pointToPixel(x, 80)
        local bytes, sum = T.region(px, py, 200, 120), 0
        for i = 1, #bytes, 4 do sum = sum + bytes[i] end
        return sum
      end
      local a, b = light(20), light(240)
      T.check(math.abs(a - b) <= a / 10, string.format("half faded alike: light %d and %d", a, b))
    else
      T.eq(takenInk.count, 0, name .. ": ink left")
    end
  end

  -- The clip margin: without a dimension height the label is only as tall as its ink, which
  -- then spans the box; the letters, outline and all, stay inside the box.
  local loose, tight, ringed
  show(function(scene)
    loose = place(scene, tv.Label:createWithTTF("ace", DEJAVU, 40), 20, 200)
    tight = place(scene, tv.Label:createWithTTF("ace", DEJAVU, 40), 260, 200)
    tight:setClipMarginEnabled(true)
    ringed = place(scene, tv.Label:createWithTTF("Wo", DEJAVU, 40), 260, 60)
    ringed:enableOutline({r = 255, g = 0, b = 0, a = 255}, 8)
    ringed:setClipMarginEnabled(true)
  end)
  T.check(tight:isClipMarginEnabled(), "the clip margin is enabled")
  local tightSize = tight:getContentSize()
  T.check(tightSize.height < loose:getContentSize().height - 10,
          "the margins are trimmed (" .. tightSize.height .. " against " .. loose:getContentSize().height .. ")")
  local tightInk = ink(250, 150, 220, 150)
  T.check(math.abs(150 + tightInk.minY - 200) <= 2 and math.abs(150 + tightInk.maxY + 1 - (200 + tightSize.height)) <= 2,
          "the ink spans the trimmed box (" .. (150 + tightInk.minY) .. " to " .. (150 + tightInk.maxY + 1) .. ")")
  local ringedInk = ink(200, 0, 280, 140)
  local ringedSize = ringed:getContentSize()
  local inBox = ink(259, 59, math.ceil(ringedSize.width) + 2, math.ceil(ringedSize.height) + 2)
  T.check(inBox.count > 200, "the outlined label shows")
  T.eq(ringedInk.count - inBox.count, 0, "the outline is cut at the box")
  tight:setClipMarginEnabled(false)
  T.eq(tight:getContentSize().height, loose:getContentSize().height, "disabled again: the margins are back")

  -- The node's colour and opacity tint the text, and the text colour too.
  show(function(scene)
    local tinted = place(scene, tv.Label:createWithTTF("H", DEJAVU, 60), 60, 100)
    tinted:setColor({r = 255, g = 0, b = 0})
    local coloured = place(scene, tv.Label:createWithTTF("H", DEJAVU, 60), 260, 100)
    coloured:setTextColor({r = 0, g = 0, b = 255, a = 255})
  end)
  T.check(ink(40, 80, 150, 120).channel[1] > 100, "setColor tints red")
  T.check(ink(240, 80, 150, 120).channel[3] > 100, "setTextColor makes it blue")

  -- Letters rendered after the glyph page was drawn from show as the first ones do: a label of
  -- "ab" drawn, then two more lines of capitals (more than a shelf of the page holds at this
  -- size, so a new shelf starts below): each line inks its third of the box, as "ab" did alone.
  local grown
  show(function(scene) grown = place(scene, tv.Label:createWithTTF("ab", DEJAVU, 21), 20, 40) end)
  local first = ink(0, 0, W, H).count
  T.check(first > 40, "ab is drawn (" .. first .. ")")
  grown:setString("ab\nABCDEFGHIJKLM\nNOPQRSTUVWXYZ")
  T.frames(2)
  local grownSize = grown:getContentSize()
  local band = math.floor(grownSize.height / 3)
  local lines = {}
  for line = 1, 3 do
    lines[line] = ink(20, 40 + math.ceil(grownSize.height) - line * band, math.ceil(grownSize.width), band).count
  end
  T.check(math.abs(lines[1] - first) <= first / 10, "ab inks as before (" .. lines[1] .. " against " .. first .. ")")
  T.check(lines[2] > 4 * first and lines[3] > 4 * first,
          "the new letters show (" .. lines[2] .. " and " .. lines[3] .. " inked pixels)")
  expectInkInBox(grown, 20, 40, "the grown label", 8 * first)

  -- The deprecated labels and a text texture draw their text.
  local ttfLabel, bmLabel
  show(function(scene)
    ttfLabel = tv.LabelTTF:create("Old", "Arial", 30)
    ttfLabel:setPosition(100, 250)
    scene:addChild(ttfLabel)
    bmLabel = tv.LabelBMFont:create("AB", "res/font.fnt")
    bmLabel:setPosition(100, 150)
    scene:addChild(bmLabel)
    local texture = tv.Texture2D:new()
    T.check(texture:initWithString("Text", "Arial", 30), "a text texture")
    T.check(texture:getContentSize().width > 40, "sized by its text")
    place(scene, tv.Sprite:createWithTexture(texture), 300, 40)
  end)
  T.check(ink(30, 220, 150, 60).count > 100, "the LabelTTF has ink")
  T.expectAt({{100 - 17 + 8, 150 - 10 + 10, WHITE, "the LabelBMFont's A"}}, 40)
  T.check(ink(300, 40, 150, 50).count > 100, "the text texture has ink")

  -- A flipped LabelTTF mirrors its text in place, as a flipped sprite does: its ink is the plain
  -- label's mirrored across the middle of the label's box; also under a parent moved and scaled
  -- 1.5.
  for _, context in ipairs({{"at the root", 1, 0, 0}, {"under a parent moved and scaled 1.5", 1.5, -80, -50}}) do
    local middle
    local function inkOf(flipX, flipY)
      show(function(scene)
        local parent = tv.Node:create()
        parent:setScale(context[2])
        parent:setPosition(context[3], context[4])
        scene:addChild(parent)
        local label = tv.LabelTTF:create("Fg", "Arial", 40)
        label:setPosition(240, 160)
        if flipX then label:setFlippedX(true) end
        if flipY then label:setFlippedY(true) end
        parent:addChild(label)
        local size = label:getContentSize()
        middle = label:convertToWorldSpace({x = size.width / 2, y = size.height / 2})
      end)
      return ink(0, 0, W, H)
    end
    local plain = inkOf(false, false)
    T.check(plain.count > 100, context[1] .. ": the plain label has ink")
    -- Ink columns and rows count pixel centres from the window's corner.
    local mx, my = middle.x - 0.5, middle.y - 0.5
    for _, flip in ipairs({{"flipped across", true, false}, {"upside down", false, true}, {"flipped both ways", true, true}}) do
      local what = context[1] .. ", " .. flip[1]
      local flipped = inkOf(flip[2], flip[3])
      T.check(math.abs(flipped.count - plain.count) <= plain.count / 10,
              string.format("%s: %d inked pixels against %d", what, flipped.count, plain.count))
      local want = {minX = plain.minX, maxX = plain.maxX, minY = plain.minY, maxY = plain.maxY,
                    cx = plain.sx / plain.count, cy = plain.sy / plain.count}
      if flip[2] then want.minX, want.maxX, want.cx = 2 * mx - plain.maxX, 2 * mx - plain.minX, 2 * mx - want.cx end
      if flip[3] then want.minY, want.maxY, want.cy = 2 * my - plain.maxY, 2 * my - plain.minY, 2 * my - want.cy end
      for _, edge in ipairs({"minX", "maxX", "minY", "maxY"}) do
        T.check(math.abs(flipped[edge] - want[edge]) <= 2, string.format("%s: the ink's %s at %s, not %.1f", what, edge,
                                                                          tostring(flipped[edge]), want[edge]))
      end
      local cx, cy = flipped.sx / flipped.count, flipped.sy / flipped.count
      T.check(math.abs(cx - want.cx) <= 1.5 and math.abs(cy - want.cy) <= 1.5,
              string.format("%s: the ink's middle at (%.1f, %.1f), not (%.1f, %.1f)", what, cx, cy, want.cx, want.cy))
    end
  end

  -- Bad fonts and text: a log line each, nothing drawn for them, the rest of the frame drawn.
  T.eq(tv.Label:createWithTTF("x", "res/missing.ttf", 20), nil, "no label of a missing font")
  T.eq(tv.Label:createWithTTF("x", "res/font.fnt", 20), nil, "no label of a file that is no font")
  T.eq(tv.Label:createWithTTF("x", DEJAVU, 100000), nil, "no label of a huge font size")
  T.eq(tv.Label:createWithBMFont("res/missing.fnt", "x"), nil, "no label of a missing .fnt")
  T.eq(tv.Label:createWithBMFont("res/glyphs.png", "x"), nil, "no label of a file that is no .fnt")
  T.eq(tv.TileMapAtlas:create("res/glyphs.png", "res/missing.tga", 16, 16), nil, "no tile map of a missing map")
  T.eq(tv.LabelAtlas:_create("1", "res/missing.png", 16, 16, 48), nil, "no atlas label of a missing image")
  local badText, hugeBox
  show(function(scene)
    scene:addChild(tv.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 480, 40))
    badText = place(scene, tv.Label:createWithTTF("bad \255\254 text", DEJAVU, 30), 20, 100)
    place(scene, tv.Label:createWithSystemFont("huge", "Arial", 5000), 20, 200)
    hugeBox = place(scene, tv.Label:createWithTTF("box", DEJAVU, 20, {width = 1e9, height = 1e9}, 2, 1), 0, 0)
    place(scene, tv.Label:createWithTTF("fine", DEJAVU, 20), 300, 250)
  end)
  T.eq(badText:getStringNumLines(), 0, "malformed text lays out nothing")
  T.eq(badText:getString(), "bad \255\254 text", "but is kept")
  T.eq(ink(0, 60, 290, 260).count, 0, "nothing drawn for the bad pieces")
  T.check(ink(300, 250, 100, 40).count > 30, "the good label is drawn")
  T.expectAt({{240, 20, GREEN, "the layer"}}, 3)
end)
