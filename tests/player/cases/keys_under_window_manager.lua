-- player: real input
-- Under a window manager that gives the keyboard to a window when it is clicked, every key
-- pressed after a click on the game reaches the game's keyboard listeners, round after round,
-- and again once an edit box's field has been opened (by a quick click) and closed. Alt tapped
-- alone reaches the game with its release and takes no key after it; a key held while the
-- display repeats it is one press and one release; a menu opened from the menu bar and closed
-- by Escape or by a second click gives the keys back to the game, and a key held while a menu
-- opens hears its release then and is pressed anew afterwards.
local T = require "playertest"

local KEY_X, KEY_ALT = 116, 16

T.run(function()
  local scene = tv.Scene:create()
  T.show(scene)
  T.windowManager()
  T.window()

  -- A keyboard listener of a node, as a game has it, and the clicks the game saw.
  local layer = tv.Layer:create()
  scene:addChild(layer)
  local presses = 0
  local keys = tv.EventListenerKeyboard:create()
  keys:registerScriptHandler(function(code) if code == KEY_X then presses = presses + 1 end end, 38)
  local dispatcher = tv.Director:getInstance():getEventDispatcher()
  dispatcher:addEventListenerWithSceneGraphPriority(keys, layer)
  local clicks = 0
  local touches = tv.EventListenerTouchOneByOne:create()
  touches:registerScriptHandler(function() return true end, 40)
  touches:registerScriptHandler(function() clicks = clicks + 1 end, 42)
  dispatcher:addEventListenerWithSceneGraphPriority(touches, layer)

  local box = tvui.EditBox:create({width = 160, height = 40}, "")
  box:setPosition(240, 280)
  scene:addChild(box)
  local began, ended = 0, 0
  box:registerScriptEditBoxHandler(function(event)
    if event == "began" then began = began + 1 end
    if event == "ended" then ended = ended + 1 end
  end)
  T.frames(2)

  -- Clicks an empty spot, waits until the game saw the click, presses x: whether the game heard it.
  local function clickThenKey(x, y)
    local before = clicks
    T.click(x, y)
    T.waitOffFrame(function() return clicks > before end, "the click")
    T.frames(2)
    local pressed = presses
    T.key("x")
    T.inputHandled()
    T.frames(1)
    return presses > pressed
  end

  local heard = {}
  for round = 1, 15 do
    if round == 8 then
      -- The edit box's field takes the keyboard while it is open, also when the click that
      -- opened it was quick; Return gives it back.
      T.quickClick(240, 280)
      T.waitOffFrame(function() return began == 1 end, "the edit box's field")
      T.type("ab")
      T.key("Return")
      T.waitOffFrame(function() return ended == 1 end, "the field to close")
      T.eq(box:getText(), "ab", "what was typed in the field")
    end
    heard[round] = clickThenKey(40 + round * 20, 60 + (round % 3) * 50) and "1" or "0"
  end
  T.eq(table.concat(heard), string.rep("1", 15), "the key after each click reaches the game")

  -- What the game's keyboard listeners hear, row by row.
  local codes = {}
  local listener = tv.EventListenerKeyboard:create()
  listener:registerScriptHandler(function(code) codes[#codes + 1] = "down" .. code end, 38)
  listener:registerScriptHandler(function(code) codes[#codes + 1] = "up" .. code end, 39)
  dispatcher:addEventListenerWithSceneGraphPriority(listener, layer)
  local typing = tvui.TextField:create("", "Arial", 20)
  typing:setPosition(400, 40)
  scene:addChild(typing)
  T.frames(1)

  local windows = T.shownWindows()
  local function openMenu()
    T.clickMenuBar(20)
    T.waitOffFrame(function() return T.shownWindows() > windows end, "the File menu shown")
  end
  local function menuClosed()
    T.waitOffFrame(function() return T.shownWindows() == windows end, "the menu closed")
  end
  local function pair(code) return "down" .. code .. ",up" .. code end
  local rows = {
    {"a lone tap of Alt, then x", function() T.key("Alt_L", "x") end, pair(KEY_ALT) .. "," .. pair(KEY_X)},
    {"x held while the display repeats it", function()
       typing:setString("")
       typing:attachWithIME()
       T.holdKey("x", function() return typing:getStringLength() >= 6 end, "the key's repeats typed")
       typing:didNotSelectSelf()
     end, pair(KEY_X)},
    {"a menu closed by Escape, then x", function()
       openMenu()
       T.key("Escape")
       menuClosed()
       T.key("x")
     end, pair(KEY_X)},
    {"a menu closed by a second click, then x", function()
       openMenu()
       T.clickMenuBar(20)
       menuClosed()
       T.key("x")
     end, pair(KEY_X)},
    {"x held while a menu opens, released there, then x", function()
       local from = #codes
       T.keyDown("x")
       T.waitOffFrame(function() return #codes > from end, "the held key's press")
       openMenu()
       T.waitOffFrame(function() return #codes > from + 1 end, "the held key's release as the menu opens")
       T.keyUp("x")
       T.key("Escape")
       menuClosed()
       T.key("x")
     end, pair(KEY_X) .. "," .. pair(KEY_X)},
  }
  for i, row in ipairs(rows) do
    local x, y = 60 + i * 30, 120
    local before = clicks
    T.click(x, y)
    T.waitOffFrame(function() return clicks > before end, row[1] .. ": the click")
    T.frames(2)
    local from = #codes + 1
    row[2]()
    local count = select(2, row[3]:gsub(",", "")) + 1
    T.waitOffFrame(function() return #codes >= from + count - 1 end, row[1] .. ": the keys heard")
    T.frames(3)
    T.eq(table.concat(codes, ",", from), row[3], row[1] .. ": what the game's keyboard listener heard")
  end
end)
