-- player: real input
-- The keyboard in the window: a layer's keypad handler hears every released key (back and menu
-- by name, any other key as nil) and keyboard listeners get the engine's key codes; an attached
-- text field receives the typed text and deletions (within its maximum length, masked in password
-- mode); an edit box opens the player's text field over itself and reports began, changed, ended
-- and return.
local T = require "playertest"

local KEY_A, KEY_X, KEY_ALT, KEY_BACK, KEY_MENU = 93, 116, 16, 7, 18

-- Real key presses reach the keypad handler and the keyboard listeners: each key pressed and
-- released once, Alt alone too (no menu takes it or the keys after it), and a key held down
-- while the display repeats it is one press and one release (the repeats type, as a text field
-- attached meanwhile shows).
local function keys(scene)
  local layer = tv.Layer:create()
  scene:addChild(layer)
  local keypad = {}
  layer:registerScriptKeypadHandler(function(...)
    keypad[#keypad + 1] = select("#", ...) .. ":" .. tostring((...))
  end)
  layer:setKeyboardEnabled(true)
  local codes = {}
  local listener = tv.EventListenerKeyboard:create()
  listener:registerScriptHandler(function(code) codes[#codes + 1] = "down" .. code end, 38)
  listener:registerScriptHandler(function(code) codes[#codes + 1] = "up" .. code end, 39)
  local dispatcher = tv.Director:getInstance():getEventDispatcher()
  dispatcher:addEventListenerWithFixedPriority(listener, 1)
  local typing = tvui.TextField:create("", "Arial", 20)
  typing:setPosition(240, 40)
  scene:addChild(typing)
  T.frames(1)

  local function pair(code) return "down" .. code .. ",up" .. code end
  local rows = {
    {"a key", function() T.key("x") end, pair(KEY_X)},
    {"two keys", function() T.key("a", "x") end, pair(KEY_A) .. "," .. pair(KEY_X)},
    {"a lone tap of Alt, then a key", function() T.key("Alt_L", "x") end, pair(KEY_ALT) .. "," .. pair(KEY_X)},
    {"a key held while the display repeats it", function()
       typing:setString("")
       typing:attachWithIME()
       T.holdKey("x", function() return typing:getStringLength() >= 6 end, "the key's repeats typed")
       typing:didNotSelectSelf()
     end, pair(KEY_X)},
    {"a key after the held one", function() T.key("x") end, pair(KEY_X)},
    {"the back key", function() T.key("XF86Back") end, pair(KEY_BACK), "1:backClicked"},
    {"the menu key", function() T.key("Menu") end, pair(KEY_MENU), "1:menuClicked"},
  }
  for _, row in ipairs(rows) do
    local from, heardBefore = #codes + 1, #keypad
    row[2]()
    local expected = row[3]
    local count = select(2, expected:gsub(",", "")) + 1
    T.waitOffFrame(function() return #codes >= from + count - 1 end, row[1] .. ": the keys heard")
    T.frames(3)
    T.eq(table.concat(codes, ",", from), expected, row[1] .. ": what the keyboard listener heard")
    T.eq(#keypad - heardBefore, count / 2, row[1] .. ": the keypad handler hears each release")
    T.eq(keypad[#keypad], row[4] or "1:nil",
         row[1] .. ": back and menu reach the keypad handler by name, any other key as nil")
  end
  dispatcher:removeEventListener(listener)
  typing:removeFromParent()
  layer:removeFromParent()
end

T.run(function()
  local scene = tv.Scene:create()
  tv.Director:getInstance():runWithScene(scene)
  keys(scene)

  local field = tvui.TextField:create("name", "Arial", 20)
  field:ignoreContentAdaptWithSize(false)
  field:setContentSize(200, 40)
  field:setPosition(140, 240)
  scene:addChild(field)
  local events = {}
  field:addEventListener(function(sender, event)
    events[#events + 1] = tostring(rawequal(sender, field)) .. ":" .. event
  end)
  local function saw(event)
    for _, e in ipairs(events) do if e == "true:" .. event then return true end end
    return false
  end

  local box = tvui.EditBox:create({width = 200, height = 40}, "")
  box:setPosition(140, 100)
  scene:addChild(box)
  local boxEvents = {}
  box:registerScriptEditBoxHandler(function(name, sender)
    boxEvents[#boxEvents + 1] = name .. "=" .. tostring(sender:getText()) .. (rawequal(sender, box) and "" or "?")
  end)
  T.frames(2)

  T.click(140, 240)
  T.waitOffFrame(function() return saw(0) end, "the field attached")
  T.type("abc")
  T.waitOffFrame(function() return field:getString() == "abc" and saw(2) end, "the typed text")
  T.key("BackSpace")
  T.waitOffFrame(function() return field:getString() == "ab" and saw(3) end, "the deletion")

  field:setMaxLengthEnabled(true)
  field:setMaxLength(4)
  T.type("xyz")
  T.waitOffFrame(function() return field:getStringLength() == 4 end, "the text at its maximum length")
  T.frames(3)
  T.eq(field:getString(), "abxy", "input past the maximum is refused")

  field:setPasswordEnabled(true)
  T.eq(field:getVirtualRenderer():getString(), "****", "password mode shows the mask")
  T.eq(field:getString(), "abxy", "and keeps the text")

  -- A click elsewhere detaches the field: typing no longer reaches it.
  T.click(400, 300)
  T.waitOffFrame(function() return saw(1) end, "the field detached")
  T.type("q")
  T.inputHandled()
  T.frames(1)
  T.eq(field:getString(), "abxy", "a detached field hears no typing")

  T.click(140, 100)
  T.waitOffFrame(function() return boxEvents[1] ~= nil end, "the edit box began")
  T.eq(boxEvents[1], "began=", "began with the box's empty text")
  T.type("hi")
  T.waitOffFrame(function() return boxEvents[#boxEvents] == "changed=hi" end, "the edit box's changes")
  T.key("Return")
  T.waitOffFrame(function() return boxEvents[#boxEvents] == "return=hi" end, "the edit box's return")
  T.eq(table.concat(boxEvents, ","), "began=,changed=h,changed=hi,ended=hi,return=hi", "the edit box's events")
  T.eq(box:getText(), "hi", "the box keeps the text")

  -- The keyboard is the game's again once the edit box's field closed.
  T.click(140, 240)
  T.type("k")
  T.waitOffFrame(function() return field:getString() == "abxy" and saw(0) end, "the field attached again")
end)
