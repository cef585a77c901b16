-- player: real input
-- Under a window manager that gives the keyboard to a window when it is clicked, every key
-- pressed after a click on the game reaches the game's keyboard listeners, round after round,
-- and again once an edit box's field has been opened (by a quick click) and closed.
local T = require "playertest"

local KEY_X = 116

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
    T.waitUntil(function() return clicks > before end, "the click")
    T.frames(2)
    local pressed = presses
    T.key("x")
    for _ = 1, 60 do
      if presses > pressed then return true end
      T.frames(1)
    end
    return false
  end

  local heard = {}
  for round = 1, 15 do
    if round == 8 then
      -- The edit box's field takes the keyboard while it is open, also when the click that
      -- opened it was quick; Return gives it back.
      T.quickClick(240, 280)
      T.waitUntil(function() return began == 1 end, "the edit box's field")
      T.type("ab")
      T.key("Return")
      T.waitUntil(function() return ended == 1 end, "the field to close")
      T.eq(box:getText(), "ab", "what was typed in the field")
    end
    heard[round] = clickThenKey(40 + round * 20, 60 + (round % 3) * 50) and "1" or "0"
  end
  T.eq(table.concat(heard), string.rep("1", 15), "the key after each click reaches the game")
end)
