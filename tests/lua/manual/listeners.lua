-- Event-listener bindings: handlers by kind, clones with copied handlers, and when the functions
-- are released; custom events a script dispatches, two touches at once and accelerometer samples
-- (which the desktop's input never makes), as their listeners receive them. What listeners hear of
-- the window's real mouse and keyboard is the player's input_listeners and keyboard cases. Stays
-- in the runner: the player has no path for two touches at once nor for accelerometer samples.
local t = require "testing"
local refs = require "handlerrefs"
luarun.fixture("engine")
luarun.fixture("manual")
local m = luarun.manual
local err = refs.count_error

t.case("a one-touch listener keeps a handler per kind and returns nothing", function()
  local listener = tv.EventListenerTouchOneByOne:create()
  t.eq(tolua.type(listener), "tv.EventListenerTouchOneByOne", "type")
  t.eq(refs.results(listener:registerScriptHandler(function() return true end, 40)), 0, "no result")
  listener:registerScriptHandler(function() end, 42)
  local kinds = {}
  for _, pair in ipairs(m.handlers(listener)) do kinds[#kinds + 1] = pair[1] end
  t.eq(table.concat(kinds, ","), "40,42", "began and ended")
end)

t.case("kinds of another class or out of range register nothing", function()
  local keyboard = tv.EventListenerKeyboard:create()
  local f = function() end
  keyboard:registerScriptHandler(f, 40)
  keyboard:registerScriptHandler(f, 52)
  keyboard:registerScriptHandler(f, 1e100)
  t.eq(#m.handlers(keyboard), 0, "nothing registered")
  t.eq(refs.count(f), 0, "and nothing kept")
  keyboard:registerScriptHandler(f, 38.9)
  t.eq(m.handlers(keyboard)[1][1], 38, "38.9 registers kind 38")
end)

t.case("registering a kind again releases the old function", function()
  local listener = tv.EventListenerMouse:create()
  local f, g = function() end, function() end
  listener:registerScriptHandler(f, 48)
  listener:registerScriptHandler(g, 48)
  t.eq(refs.count(f), 0, "f released")
  t.eq(refs.count(g), 1, "g kept")
  t.eq(#m.handlers(listener), 1, "one handler of the kind")
end)

t.case("all-at-once handlers get an array of touches", function()
  local listener = tv.EventListenerTouchAllAtOnce:create()
  local got
  listener:registerScriptHandler(function(touches, event) got = {touches, event} end, 44)
  m.listen(listener)
  m.touch(0, {1, 0, 0}, {2, 5, 5})
  t.eq(#got[1], 2, "two touches")
  t.eq(tolua.type(got[1][1]), "tv.Touch", "as touches")
  t.eq(tolua.type(got[2]), "tv.EventTouch", "then the event")
end)

t.case("a clone carries copies of the handlers and the swallow flag", function()
  local keyboard = tv.EventListenerKeyboard:create()
  local calls = 0
  local f = function() calls = calls + 1 end
  keyboard:registerScriptHandler(f, 39)
  local copy = keyboard:clone()
  t.eq(tolua.type(copy), "tv.EventListenerKeyboard", "same class")
  t.eq(refs.count(f), 2, "a second id for f")
  t.eq(#m.handlers(copy), 1, "only the registered kind")
  t.eq(m.handlers(copy)[1][1], 39, "kind 39")
  t.eq(m.registered(copy), false, "not added anywhere")
  copy:retain()
  keyboard = nil
  luarun.drain()
  t.eq(refs.count(f), 1, "the source's copy went with the source, the clone keeps its own")
  copy:release()

  local touches = tv.EventListenerTouchOneByOne:create()
  m.swallow(touches, true)
  t.eq(m.swallow(touches:clone()), true, "swallowing copied")
  t.eq(m.swallow(tv.EventListenerTouchOneByOne:create():clone()), false, "and not swallowing")
  local mouse = tv.EventListenerMouse:create()
  mouse:registerScriptHandler(f, 50)
  mouse:registerScriptHandler(f, 48)
  local kinds = {}
  for _, pair in ipairs(m.handlers(mouse:clone())) do kinds[#kinds + 1] = pair[1] end
  t.eq(table.concat(kinds, ","), "48,50", "mouse kinds copied in the order down, move, scroll, up")
end)

t.case("custom and acceleration listeners take their function at creation", function()
  local names = {}
  local custom = tv.EventListenerCustom:create("game.over", function(event)
    names[#names + 1] = tolua.type(event)
  end)
  t.eq(tolua.type(custom), "tv.EventListenerCustom", "type")
  local dispatcher = tv.Director:getInstance():getEventDispatcher()
  dispatcher:addEventListenerWithFixedPriority(custom, 1)
  dispatcher:dispatchEvent(tv.EventCustom:new("game.over"))
  dispatcher:dispatchEvent(tv.EventCustom:new("other"))
  t.eq(table.concat(names, ","), "tv.EventCustom", "only its own event")
  local unnamed = tv.EventListenerCustom:create(nil, function() names[#names + 1] = "unnamed" end)
  dispatcher:addEventListenerWithFixedPriority(unnamed, 1)
  dispatcher:dispatchEvent(tv.EventCustom:new(""))
  t.eq(names[#names], "unnamed", "nil names the event \"\"")
  dispatcher:removeEventListener(custom)
  dispatcher:removeEventListener(unnamed)

  local got
  local acc = tv.EventListenerAcceleration:create(function(...) got = {...} end)
  m.listen(acc)
  m.accelerate(0.1, 0.2, 0.3, 9)
  t.eq(#got, 5, "event, x, y, z, timestamp")
  t.eq(tolua.type(got[1]), "tv.EventAcceleration", "the event")
  t.eq(got[2], 0.1, "x at double precision")
  t.eq(got[5], 9, "timestamp")
end)

t.case("count errors", function()
  local keyboard = tv.EventListenerKeyboard:create()
  for _, c in ipairs {
    {err("tv.EventListenerKeyboard:create", 1, 0), function() return tv.EventListenerKeyboard:create(1) end},
    {err("tv.EventListenerTouchAllAtOnce:create", 1, 0), function() return tv.EventListenerTouchAllAtOnce:create(1) end},
    {err("tv.EventListenerMouse:create", 2, 0), function() return tv.EventListenerMouse:create(1, 2) end},
    {err("tv.EventListenerTouchOneByOne:create", 1, 0), function() return tv.EventListenerTouchOneByOne:create({}) end},
    {err("tv.EventListenerMouse:registerScriptHandler", 1, 2),
     function() local l = tv.EventListenerMouse:create() return l:registerScriptHandler(print) end},
    {err("tv.EventListenerKeyboard:clone", 1, 0), function() return keyboard:clone(1) end},
    {err("tv.EventListenerCustom:create", 1, 2), function() return tv.EventListenerCustom:create("x") end},
    {err("tv.EventListenerAcceleration:create", 0, 1), function() return tv.EventListenerAcceleration:create() end},
  } do
    t.raises(c[1], c[2])
  end
  t.raises("error in function 'lua_tavik_EventListenerKeyboard_registerScriptHandler'.\n" ..
           "     argument #1 is 'tv.EventListenerMouse'; 'tv.EventListenerKeyboard' expected.\n",
           keyboard.registerScriptHandler, tv.EventListenerMouse:create(), print, 38)
end)

t.case("a node's listeners die with it whichever dispatcher holds them", function()
  local dispatcher = tv.Director:getInstance():getEventDispatcher()
  local heard = 0
  local function listenFor(node)
    local listener = tv.EventListenerCustom:create("node-gone", function() heard = heard + 1 end)
    dispatcher:addEventListenerWithSceneGraphPriority(listener, node)
  end
  local elsewhere, without = tv.Node:create(), tv.Node:create()
  elsewhere:setEventDispatcher(tv.EventDispatcher:new())
  without:setEventDispatcher(nil)
  listenFor(elsewhere)
  listenFor(without)
  luarun.drain()  -- both nodes die
  dispatcher:dispatchEvent(tv.EventCustom:new("node-gone"))
  t.eq(heard, 0, "no listener left for a dead node")
end)
