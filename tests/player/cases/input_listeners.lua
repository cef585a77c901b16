-- player: real input
-- Event listeners of a script hear the window's real mouse. A mouse listener hears each button
-- go down and come up where the pointer is, with the button (left 0, right 1, middle 2), the
-- pointer's moves, and the wheel as scroll steps (up -1, down 1); a kind registered again calls
-- only the new function. A one-touch listener hears the
-- left button as a touch: its began handler claims the touch with true or a non-zero number, and
-- only a claimed touch moves and ends. An all-at-once listener gets the touches as an array, but
-- not a touch that a one-touch listener before it claimed and swallowed. A
-- listener's clone hears with the handlers copied from it, its source being nowhere or gone.
local T = require "playertest"

local director = tv.Director:getInstance()
local MOUSE_DOWN, MOUSE_UP, MOUSE_MOVE, MOUSE_SCROLL = 48, 49, 50, 51
local TOUCH_BEGAN, TOUCH_MOVED, TOUCH_ENDED = 40, 41, 42
local TOUCHES_BEGAN, TOUCHES_ENDED = 44, 46
local KEY_RELEASED, KEY_X = 39, 116

-- Fails unless the design point p is within a point of (x, y).
local function expectPoint(p, x, y, what)
  if math.abs(p.x - x) > 1 or math.abs(p.y - y) > 1 then
    error(string.format("%s: at (%g, %g), expected (%g, %g)", what, p.x, p.y, x, y), 2)
  end
end

T.run(function()
  local scene = tv.Scene:create()
  T.show(scene)
  T.window()
  local dispatcher = director:getEventDispatcher()

  -- The mouse listener, by the scene's graph priority; it records moves apart from the rest.
  local heard, moves = {}, {}
  local function recorder(kind)
    return function(event)
      T.eq(tolua.type(event), "tv.EventMouse", kind .. ": the event's type")
      local list = kind == "move" and moves or heard
      list[#list + 1] = {kind = kind, button = event:getMouseButton(), at = event:getLocation(),
                         scroll = event:getScrollY()}
    end
  end
  local source = tv.EventListenerMouse:create()
  -- Registered again, a kind calls only the new function.
  source:registerScriptHandler(function() error("the replaced down handler was called") end, MOUSE_DOWN)
  source:registerScriptHandler(recorder("down"), MOUSE_DOWN)
  source:registerScriptHandler(recorder("up"), MOUSE_UP)
  source:registerScriptHandler(recorder("move"), MOUSE_MOVE)
  source:registerScriptHandler(recorder("scroll"), MOUSE_SCROLL)
  -- The clone goes to the dispatcher: it hears with the handlers copied from its source.
  local mouse = source:clone()
  dispatcher:addEventListenerWithSceneGraphPriority(mouse, scene)

  local rows = {
    {"a left click", "click 1", 100, 80, "down 0,up 0"},
    {"a right click", "click 3", 300, 200, "down 1,up 1"},
    {"a middle click", "click 2", 380, 60, "down 2,up 2"},
    {"the wheel turned up", "click 4", 240, 160, "scroll -1"},
    {"the wheel turned down", "click 5", 60, 260, "scroll 1"},
  }
  for _, row in ipairs(rows) do
    local what, x, y = row[1], row[3], row[4]
    moves = {}
    T.moveTo(x, y)
    T.waitOffFrame(function() return #moves > 0 end, what .. ": the pointer's move")
    expectPoint(moves[#moves].at, x, y, what .. ": the move")
    heard = {}
    T.mouse(row[2], x, y)
    local count = select(2, row[5]:gsub(",", "")) + 1
    T.waitOffFrame(function() return #heard >= count end, what .. ": the mouse listener")
    T.frames(3)
    local got = {}
    for i, event in ipairs(heard) do
      local step = event.kind == "scroll" and event.scroll or event.button
      got[i] = event.kind .. " " .. string.format("%g", step)
      expectPoint(event.at, x, y, what .. ": " .. event.kind)
    end
    T.eq(table.concat(got, ","), row[5], what .. ": what the mouse listener heard")
  end
  dispatcher:removeEventListener(mouse)

  -- A one-touch listener of fixed priority: what its began handler answers decides whether the
  -- touch moves and ends for it.
  local calls, answer = {}, nil
  local one = tv.EventListenerTouchOneByOne:create()
  one:registerScriptHandler(function(touch, event)
    T.eq(tolua.type(touch) .. " " .. tolua.type(event), "tv.Touch tv.EventTouch", "began: the touch and its event")
    calls[#calls + 1] = {"began", touch:getLocation()}
    return answer
  end, TOUCH_BEGAN)
  one:registerScriptHandler(function(touch) calls[#calls + 1] = {"moved", touch:getLocation()} end, TOUCH_MOVED)
  one:registerScriptHandler(function(touch) calls[#calls + 1] = {"ended", touch:getLocation()} end, TOUCH_ENDED)
  dispatcher:addEventListenerWithFixedPriority(one, 1)
  for _, case in ipairs({{true, true}, {false, false}, {nil, false}, {0, false}, {2, true}, {"1", true}}) do
    local what = "began answering " .. tostring(case[1]) .. (type(case[1]) == "string" and " (a string)" or "")
    calls, answer = {}, case[1]
    T.drag(140, 100, 200, 120, 3)
    T.waitOffFrame(function() return #calls > 0 end, what .. ": the touch")
    T.frames(4)
    expectPoint(calls[1][2], 140, 100, what .. ": began")
    local kinds = {}
    for i, call in ipairs(calls) do kinds[i] = call[1] end
    local last = calls[#calls]
    if case[2] then
      T.eq(kinds[#kinds], "ended", what .. ": a claimed touch ends")
      T.check(#calls > 2 and kinds[2] == "moved", what .. ": and moves first: " .. table.concat(kinds, ","))
      expectPoint(last[2], 200, 120, what .. ": the end")
    else
      T.eq(table.concat(kinds, ","), "began", what .. ": a touch not claimed neither moves nor ends")
    end
  end
  dispatcher:removeEventListener(one)

  -- An all-at-once listener: the touches as an array, then the event.
  local got = {}
  local all = tv.EventListenerTouchAllAtOnce:create()
  local function touches(phase)
    return function(list, event)
      got[#got + 1] = {phase = phase, count = #list, type = tolua.type(list[1]), event = tolua.type(event),
                       at = list[1]:getLocation()}
    end
  end
  all:registerScriptHandler(touches("began"), TOUCHES_BEGAN)
  all:registerScriptHandler(touches("ended"), TOUCHES_ENDED)
  dispatcher:addEventListenerWithFixedPriority(all, 1)
  T.click(320, 240)
  T.waitOffFrame(function() return #got >= 2 end, "the all-at-once listener")
  for i, phase in ipairs({"began", "ended"}) do
    T.eq(got[i].phase, phase, "all at once: phase " .. i)
    T.eq(got[i].count .. " " .. got[i].type .. " " .. got[i].event, "1 tv.Touch tv.EventTouch",
         "all at once, " .. phase .. ": one touch in the array, then the event")
    expectPoint(got[i].at, 320, 240, "all at once, " .. phase)
  end
  dispatcher:removeEventListener(all)

  -- A touch that a one-touch listener claims and swallows reaches no all-at-once listener after
  -- it; one it claims without swallowing, or swallows without claiming, reaches them, began and
  -- ended.
  for _, row in ipairs({{"claimed and swallowed", true, true, ""},
                        {"claimed, not swallowed", true, false, "began,ended"},
                        {"swallowed, not claimed", false, true, "began,ended"}}) do
    local what = "a touch a one-touch listener before it " .. row[1]
    local first, phases = {}, {}
    local one = tv.EventListenerTouchOneByOne:create()
    one:setSwallowTouches(row[3])
    one:registerScriptHandler(function() first[#first + 1] = "began"; return row[2] end, TOUCH_BEGAN)
    one:registerScriptHandler(function() first[#first + 1] = "ended" end, TOUCH_ENDED)
    local later = tv.EventListenerTouchAllAtOnce:create()
    later:registerScriptHandler(function() phases[#phases + 1] = "began" end, TOUCHES_BEGAN)
    later:registerScriptHandler(function() phases[#phases + 1] = "ended" end, TOUCHES_ENDED)
    dispatcher:addEventListenerWithFixedPriority(one, 1)
    dispatcher:addEventListenerWithFixedPriority(later, 2)
    T.click(240, 160)
    -- The touch's end goes to the one-touch listener that claimed it before the others, in the
    -- same dispatch; an unclaimed one, to the all-at-once listener only.
    T.waitOffFrame(function() return first[#first] == "ended" or #phases >= 2 end, what .. ": the touch's end")
    T.frames(2)
    T.eq(table.concat(phases, ","), row[4], what .. ": what the all-at-once listener heard")
    dispatcher:removeEventListener(one)
    dispatcher:removeEventListener(later)
  end

  -- A keyboard listener's clone has only the handler its source had, released keys, and keeps it
  -- once its source is gone.
  local released = {}
  local copy
  do
    local keys = tv.EventListenerKeyboard:create()
    keys:registerScriptHandler(function(code, event)
      T.eq(tolua.type(event), "tv.EventKeyboard", "the key's event")
      released[#released + 1] = code
    end, KEY_RELEASED)
    copy = keys:clone()
  end
  dispatcher:addEventListenerWithFixedPriority(copy, 1)
  collectgarbage()
  T.frames(2)
  T.key("x")
  T.waitOffFrame(function() return #released >= 1 end, "the cloned keyboard listener")
  T.frames(3)
  T.eq(table.concat(released, ","), tostring(KEY_X), "the clone hears the release once")
  dispatcher:removeEventListener(copy)
end)
