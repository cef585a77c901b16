-- player: real input
-- Edit boxes as a user meets them: the box shows its placeholder and its text inside itself in
-- their fonts and colours; a click opens the player's text field over it, where what is typed
-- can be read; Return and Escape end the editing (only Return reports "return"); a password
-- shows neither in the scene nor in the field; a box its own "began" handler takes away (or
-- releases) gets no field and no further events; a box of absurd size still edits. While a field
-- is open it shows what the box's "changed" handler sets and takes no more than the maximum
-- length; a multi-line box's field wraps at the box's width. The field's text stands where the
-- box drew it: it does not jump when editing starts.
local T = require "playertest"

local PASSWORD = 0
local SIZE = {width = 200, height = 40}
local GREY = {60, 60, 60}  -- res/widgets/box.png

local function red(r, g, b) return r > 150 and g < 90 and b < 90 end
local function green(r, g, b) return g > 150 and r < 90 and b < 90 end

-- How many pixels of the box (centred on its point) pass isInk.
local function inkIn(box, isInk)
  local x, y = box:getPosition()
  local x1, y1 = T.pointToPixel(x - SIZE.width / 2, y - SIZE.height / 2)
  local bytes = T.region(math.floor(x1 + 0.5), math.floor(y1 + 0.5), SIZE.width, SIZE.height)
  local count = 0
  for i = 1, #bytes, 4 do
    if isInk(bytes[i], bytes[i + 1], bytes[i + 2]) then count = count + 1 end
  end
  return count, bytes
end

local function makeBox(scene, x, y)
  local box = tvui.EditBox:create(SIZE, "res/widgets/box.png")
  box:setPosition(x, y)
  box:setFont("Arial", 20)
  scene:addChild(box)
  local events = {}
  box:registerScriptEditBoxHandler(function(name, sender) events[#events + 1] = name .. "=" .. tostring(sender:getText()) end)
  return box, events
end

local function last(events) return events[#events] end

-- The screen over the box as two captures differ: how many pixels and how many columns.
local function difference(a, b)
  local pixels, columns = 0, 0
  for column = 0, a.width - 1 do
    local differs = false
    for row = 0, a.height - 1 do
      local p, q = a.at(column, row), b.at(column, row)
      if math.abs(p[1] - q[1]) > 60 or math.abs(p[2] - q[2]) > 60 or math.abs(p[3] - q[3]) > 60 then
        pixels = pixels + 1
        differs = true
      end
    end
    if differs then columns = columns + 1 end
  end
  return pixels, columns
end

local function capture(box)
  local x, y = box:getPosition()
  return T.capture(x - SIZE.width / 2, y - SIZE.height / 2, SIZE.width, SIZE.height)
end

T.run(function()
  local scene = tv.Scene:create()
  tv.Director:getInstance():runWithScene(scene)

  -- The placeholder, then the text, inside the box in their own colours.
  local shown, shownEvents = makeBox(scene, 130, 270)
  shown:setPlaceHolder("name")
  shown:setPlaceholderFontColor({r = 0, g = 255, b = 0})
  shown:setFontColor({r = 255, g = 0, b = 0})
  T.frames(2)
  T.check(inkIn(shown, green) > 20, "the placeholder shows in its colour")
  T.eq(inkIn(shown, red), 0, "no text yet")
  shown:setText("abc")
  T.frames(2)
  local abc = inkIn(shown, red)
  T.check(abc > 20, "the text shows in its colour")
  T.eq(inkIn(shown, green), 0, "the placeholder is gone")

  -- Typed text, confirmed with Return, shows in the box.
  T.click(130, 270)
  T.waitOffFrame(function() return shownEvents[1] == "began=abc" end, "the box's editing began")
  T.key("ctrl+a")
  T.type("abcdefgh")
  T.waitOffFrame(function() return last(shownEvents) == "changed=abcdefgh" end, "the typed text")
  T.key("Return")
  T.waitOffFrame(function() return last(shownEvents) == "return=abcdefgh" end, "Return")
  T.frames(2)
  T.check(inkIn(shown, red) > abc * 2, "the box shows the longer text")

  -- A white text stays legible in the field: typing changes what the field shows.
  local white, whiteEvents = makeBox(scene, 130, 200)
  T.frames(2)
  T.click(130, 200)
  T.waitOffFrame(function() return whiteEvents[1] == "began=" end, "the white box's editing began")
  T.frames(10)
  local empty = capture(white)
  T.type("WWWWWW")
  T.waitOffFrame(function() return last(whiteEvents) == "changed=WWWWWW" end, "the typed W's")
  T.frames(10)
  local typed = capture(white)
  local pixels = difference(empty, typed)
  T.check(pixels > 400, "the typed text can be seen in the field (" .. pixels .. " pixels changed)")

  -- Escape ends the editing without "return"; the box keeps the text.
  T.key("Escape")
  T.waitOffFrame(function() return last(whiteEvents) == "ended=WWWWWW" end, "Escape")
  T.frames(3)
  T.eq(table.concat(whiteEvents, ","), "began=,changed=W,changed=WW,changed=WWW,changed=WWWW,changed=WWWWW," ..
       "changed=WWWWWW,ended=WWWWWW", "Escape's events")

  -- A password shows as many stars as it has characters: the box shows what a box holding the
  -- stars shows, and the field shows the same whatever characters are typed.
  local secret, secretEvents = makeBox(scene, 360, 270)
  secret:setInputFlag(PASSWORD)
  secret:setText("secret")
  local stars = makeBox(scene, 360, 200)
  stars:setText("******")
  T.frames(2)
  local _, secretPixels = inkIn(secret, function() return false end)
  local _, starPixels = inkIn(stars, function() return false end)
  local same = #secretPixels == #starPixels
  for i = 1, #secretPixels do same = same and math.abs(secretPixels[i] - starPixels[i]) <= 8 end
  T.check(same, "the password box shows only stars")
  T.check(inkIn(secret, function(r, g, b) return r > 200 and g > 200 and b > 200 end) > 20, "the stars show")

  T.click(360, 270)
  T.waitOffFrame(function() return secretEvents[1] == "began=secret" end, "the password box's editing began")
  T.frames(10)
  local before = capture(secret)
  T.key("ctrl+a")
  T.type("WWWWWW")
  T.waitOffFrame(function() return last(secretEvents) == "changed=WWWWWW" end, "the new password")
  T.frames(10)
  local after = capture(secret)
  local _, columns = difference(before, after)
  T.check(columns <= 3, "the field shows the same mask for other characters (" .. columns .. " columns changed)")
  T.key("Return")
  T.waitOffFrame(function() return last(secretEvents) == "return=WWWWWW" end, "the password confirmed")

  -- Taken away (or also released) by its own "began" handler: no field, nothing more.
  local keys = {}
  local listener = tv.EventListenerKeyboard:create()
  listener:registerScriptHandler(function(code) keys[#keys + 1] = code end, 39 --[[released]])
  tv.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
  for _, release in ipairs({false, true}) do
    local what = release and "a box removed and released in began" or "a box removed in began"
    local gone = tvui.EditBox:create(SIZE, "res/widgets/box.png")
    gone:setPosition(240, 100)
    scene:addChild(gone)
    if release then gone:retain() end
    local events = {}
    gone:registerScriptEditBoxHandler(function(name, sender)
      events[#events + 1] = name
      if name == "began" then
        sender:removeFromParent()
        if release then sender:release() end
      end
    end)
    gone = nil
    T.frames(2)
    keys = {}
    T.click(240, 100)
    T.waitOffFrame(function() return events[1] ~= nil end, what .. ": began")
    T.type("zz")
    T.key("Return")
    T.waitOffFrame(function() return #keys >= 3 end, what .. ": the keys reach the game")
    T.frames(3)
    T.eq(table.concat(events, ","), "began", what .. ": no further events")
    collectgarbage()
  end
  tv.Director:getInstance():getEventDispatcher():removeEventListener(listener)

  -- A box far larger than any screen still edits: its field is brought within reach.
  local huge, hugeEvents = makeBox(scene, 240, 160)
  huge:setContentSize({width = 1e30, height = 1e30})
  T.frames(2)
  T.click(240, 160)
  T.waitOffFrame(function() return hugeEvents[1] ~= nil end, "the huge box began")
  T.type("x")
  T.key("Return")
  T.waitOffFrame(function() return last(hugeEvents) == "return=x" end, "the huge box's return")

  -- While a field is open it shows what its box holds: what the box's own "changed" handler sets
  -- (typing goes on from there), within the maximum length, which holds for what is typed too.
  local editing = tv.Scene:create()
  T.show(editing)
  local upper, upperEvents = makeBox(editing, 130, 270)
  upper:registerScriptEditBoxHandler(function(name, sender)
    upperEvents[#upperEvents + 1] = name .. "=" .. sender:getText()
    if name == "changed" then sender:setText(string.upper(sender:getText())) end
  end)
  local short, shortEvents = makeBox(editing, 130, 200)
  short:setMaxLength(3)
  short:setFontColor({r = 0, g = 0, b = 0})
  T.frames(2)
  T.click(130, 270)
  T.waitOffFrame(function() return upperEvents[1] == "began=" end, "the upper-casing box began")
  T.type("abc")
  T.waitOffFrame(function() return last(upperEvents) == "changed=ABc" end, "the typed text after the handler's")
  T.key("Return")
  T.waitOffFrame(function() return last(upperEvents) == "return=ABC" end, "the upper-casing box's return")
  T.eq(table.concat(upperEvents, ","), "began=,changed=a,changed=Ab,changed=ABc,ended=ABC,return=ABC",
       "the field holds what the handler set")

  T.click(130, 200)
  T.waitOffFrame(function() return shortEvents[1] == "began=" end, "the short box began")
  T.type("abc")
  T.waitOffFrame(function() return last(shortEvents) == "changed=abc" end, "three characters")
  T.frames(10)
  local three = capture(short)
  T.type("def")
  T.frames(10)
  local _, columns = difference(three, capture(short))
  T.eq(columns, 0, "the field takes no fourth character")
  T.key("Return")
  T.waitOffFrame(function() return last(shortEvents) == "return=abc" end, "the short box's return")
  T.eq(table.concat(shortEvents, ","), "began=,changed=a,changed=ab,changed=abc,ended=abc,return=abc",
       "typing past the maximum changes nothing")

  -- A multi-line box's field wraps its lines at the box's width.
  local lines = tvui.EditBox:create({width = 120, height = 100}, "res/widgets/box.png")
  lines:setInputMode(0)  -- any text, on several lines
  lines:setFont("Arial", 16)
  lines:setFontColor({r = 0, g = 0, b = 0})
  lines:setPosition(360, 220)
  editing:addChild(lines)
  local linesEvents = {}
  lines:registerScriptEditBoxHandler(function(name, sender) linesEvents[#linesEvents + 1] = name .. "=" .. sender:getText() end)
  T.frames(2)
  T.click(360, 220)
  T.waitOffFrame(function() return linesEvents[1] == "began=" end, "the multi-line box began")
  local text = "aaaa bbbb cccc dddd eeee ffff"
  T.type(text)
  T.waitOffFrame(function() return last(linesEvents) == "changed=" .. text end, "the long text")
  T.frames(10)
  local shot = T.capture(300, 170, 120, 100)
  local first, lastRow
  -- Inside the field's frame and clear of a scroll bar.
  for row = 4, shot.height - 5 do
    for column = 4, shot.width - 20 do
      local p = shot.at(column, row)
      if p[1] < 100 and p[2] < 100 and p[3] < 100 then
        first, lastRow = first or row, row
        break
      end
    end
  end
  T.check(first and lastRow - first > 30, "the text runs over several lines (ink from row " .. tostring(first) ..
          " to " .. tostring(lastRow) .. ")")
  T.key("Escape")
  T.waitOffFrame(function() return last(linesEvents) == "ended=" .. text end, "the multi-line box ended")

  -- The text stays put when editing starts: its ink in the field starts at the column and spans
  -- the rows it did in the box, whatever the box's height, font size or lines, also with a font
  -- nearly as tall as the box and in a box drawn larger or smaller by its parent.
  local function inkBounds(shot)
    local minX, maxX, minY, maxY = math.huge, -1, math.huge, -1
    for row = 0, shot.height - 1 do
      for column = 0, shot.width - 1 do
        local p = shot.at(column, row)
        if red(p[1], p[2], p[3]) then
          minX, maxX = math.min(minX, column), math.max(maxX, column)
          minY, maxY = math.min(minY, row), math.max(maxY, row)
        end
      end
    end
    return {minX, maxX, minY, maxY}
  end
  local steady = tv.Scene:create()
  T.show(steady)
  for _, case in ipairs({
    {"a single-line box", 1, {width = 200, height = 40}, 20},
    {"a taller box with a larger font", 1, {width = 200, height = 80}, 30},
    {"a multi-line box", 0, {width = 200, height = 100}, 20},
    {"a box drawn 1.5 times as large", 1, {width = 160, height = 40}, 20, 1.5},
    {"a font of 30 in a box of 44", 1, {width = 200, height = 44}, 30},
    {"a font of 40 in a box of 44", 1, {width = 200, height = 44}, 40},
    {"a font of 30 in a box of 44 drawn 0.6 times as large", 1, {width = 200, height = 44}, 30, 0.6},
    {"a font of 40 in a box of 44 drawn 0.6 times as large", 1, {width = 200, height = 44}, 40, 0.6},
  }) do
    local box = tvui.EditBox:create(case[3], "res/widgets/box.png")
    box:setInputMode(case[2])
    box:setFont("Arial", case[4])
    box:setFontColor({r = 255, g = 0, b = 0})
    box:setText("abcH")
    local holder = tv.Node:create()
    holder:setScale(case[5] or 1)
    holder:setPosition(240, 160)
    holder:addChild(box)
    steady:addChild(holder)
    local began, ended = false, false
    box:registerScriptEditBoxHandler(function(name)
      began = began or name == "began"
      ended = ended or name == "ended"
    end)
    local scale = case[5] or 1
    local w, h = case[3].width * scale, case[3].height * scale
    local function shot() return T.capture(240 - w / 2, 160 - h / 2, w, h) end
    T.frames(3)
    local before = inkBounds(shot())
    T.click(240, 160)
    T.waitOffFrame(function() return began end, case[1] .. ": editing began")
    T.frames(10)
    local after = inkBounds(shot())
    local names = {"left", "right", "top", "bottom"}
    for _, i in ipairs({1, 3, 4}) do
      T.check(math.abs(after[i] - before[i]) <= 2, string.format("%s: the text's %s edge moved from %d to %d pixels",
                                                                 case[1], names[i], before[i], after[i]))
    end
    T.key("Escape")
    T.waitOffFrame(function() return ended end, case[1] .. ": editing ended")
    holder:removeFromParent()
  end
end)
