-- player: real input
-- player: expects error: a scheduled function's error
-- player: expects error: a call-func's error
-- player: expects error: a listener's error
-- player: expects error: a touch handler's error
-- A game's main.lua installs __G__TRACKBACK__, as games do, here one that says nothing: an error
-- raised in a callback of the engine (a scheduled function, a call-func, an event listener, a
-- touch handler given a click) reaches it with its message, once, and the game goes on: the
-- scheduled function ticks on and the frames go on. The runner counts these errors all the same
-- (each is named above), so a check that fails in a callback of a game with its own handler
-- still fails its case.
local T = require "playertest"

local caught = {}
function __G__TRACKBACK__(message)
  caught[#caught + 1] = tostring(message)
  return message
end

-- How many errors the handler took whose message ends with text.
local function count(text)
  local n = 0
  for _, message in ipairs(caught) do
    if message:sub(-#text) == text then n = n + 1 end
  end
  return n
end

T.run(function()
  local director = tv.Director:getInstance()
  local scene = tv.Scene:create()
  local layer = tv.Layer:create()
  scene:addChild(layer)
  T.show(scene)

  local ticks = 0
  local entry = director:getScheduler():scheduleScriptFunc(function()
    ticks = ticks + 1
    if ticks == 1 then error("a scheduled function's error") end
  end, 0, false)
  T.waitUntil(function() return ticks >= 3 end, "the scheduled function ticking on")
  director:getScheduler():unscheduleScriptEntry(entry)
  T.eq(count("a scheduled function's error"), 1, "the scheduled function's error reached the handler once")

  local after = false
  layer:runAction(tv.Sequence:create(tv.CallFunc:create(function() error("a call-func's error") end),
                                     tv.CallFunc:create(function() after = true end)))
  T.waitUntil(function() return after end, "the sequence going on past the call-func that raised")
  T.eq(count("a call-func's error"), 1, "the call-func's error reached the handler")

  local listener = tv.EventListenerCustom:create("game event", function() error("a listener's error") end)
  director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, layer)
  T.frames(1)  -- a listener added while the body runs (in a dispatch) is taken in once it ends
  director:getEventDispatcher():dispatchEvent(tv.EventCustom:new("game event"))
  T.eq(count("a listener's error"), 1, "the listener's error reached the handler")

  local touches = 0
  layer:registerScriptTouchHandler(function(phase)
    if phase == "began" then
      touches = touches + 1
      error("a touch handler's error")
    end
  end)
  layer:setTouchEnabled(true)
  T.click(240, 160)
  T.waitOffFrame(function() return touches > 0 end, "the click reaching the touch handler")
  T.eq(count("a touch handler's error"), 1, "the touch handler's error reached the handler")
  T.frames(3)
  T.eq(#caught, 4, "nothing else raised")
end)
