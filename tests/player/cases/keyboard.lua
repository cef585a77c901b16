-- player: real input
-- The keyboard in the window: a layer's keypad handler hears every released key (back and menu
-- by name, any other key as nil) and keyboard listeners get the engine's key codes; an attached
-- text field receives the typed text and deletions (within its maximum length, masked in password
-- mode); an edit box opens the player's text field over itself and reports began, changed, ended
-- and return.
local T = require "playertest"

local KEY_A, KEY_X = 93, 116

-- Real key presses reach the keypad handler and the keyboard listeners.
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
  T.frames(1)

  T.key("x")
  T.waitUntil(function() return #keypad == 1 end, "the keypad handler")
  T.eq(keypad[1], "1:nil", "any other key reaches the handler as nil")
  T.eq(table.concat(codes, ","), "down" .. KEY_X .. ",up" .. KEY_X, "the key's code, pressed and released")

  T.key("a", "x")
  T.waitUntil(function() return #keypad == 3 end, "two more keys")
  T.eq(table.concat(codes, ",", 3), "down" .. KEY_A .. ",up" .. KEY_A .. ",down" .. KEY_X .. ",up" .. KEY_X, "in order")
  dispatcher:removeEventListener(listener)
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
  T.waitUntil(function() return saw(0) end, "the field attached")
  T.type("abc")
  T.waitUntil(function() return field:getString() == "abc" and saw(2) end, "the typed text")
  T.key("BackSpace")
  T.waitUntil(function() return field:getString() == "ab" and saw(3) end, "the deletion")

  field:setMaxLengthEnabled(true)
  field:setMaxLength(4)
  T.type("xyz")
  T.waitUntil(function() return field:getStringLength() == 4 end, "the text at its maximum length")
  T.frames(3)
  T.eq(field:getString(), "abxy", "input past the maximum is refused")

  field:setPasswordEnabled(true)
  T.eq(field:getVirtualRenderer():getString(), "****", "password mode shows the mask")
  T.eq(field:getString(), "abxy", "and keeps the text")

  -- A click elsewhere detaches the field: typing no longer reaches it.
  T.click(400, 300)
  T.waitUntil(function() return saw(1) end, "the field detached")
  T.type("q")
  T.frames(5)
  T.eq(field:getString(), "abxy", "a detached field hears no typing")

  T.click(140, 100)
  T.waitUntil(function() return boxEvents[1] ~= nil end, "the edit box began")
  T.eq(boxEvents[1], "began=", "began with the box's empty text")
  T.type("hi")
  T.waitUntil(function() return boxEvents[#boxEvents] == "changed=hi" end, "the edit box's changes")
  T.key("Return")
  T.waitUntil(function() return boxEvents[#boxEvents] == "return=hi" end, "the edit box's return")
  T.eq(table.concat(boxEvents, ","), "began=,changed=h,changed=hi,ended=hi,return=hi", "the edit box's events")
  T.eq(box:getText(), "hi", "the box keeps the text")

  -- The keyboard is the game's again once the edit box's field closed.
  T.click(140, 240)
  T.type("k")
  T.waitUntil(function() return field:getString() == "abxy" and saw(0) end, "the field attached again")
end)
