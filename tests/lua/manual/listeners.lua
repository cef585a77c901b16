-- Event-listener bindings: handlers by kind, what they receive through the dispatcher, clones
-- with copied handlers, and when the functions are released.
local t = require "testing"
local refs = require "handlerrefs"
luarun.fixture("engine")
luarun.fixture("manual")
local m = luarun.manual
local err = refs.count_error

t.case("a one-touch listener's began handler claims the touch", function()
  local listener = tv.EventListenerTouchOneByOne:create()
  t.eq(tolua.type(listener), "tv.EventListenerTouchOneByOne", "type")
  local calls, claim = {}, true
  t.eq(refs.results(listener:registerScriptHandler(function(touch, event)
    calls[#calls + 1] = {"began", touch, event}
    return claim
  end, 40)), 0, "no result")
  listener:registerScriptHandler(function(touch) calls[#calls + 1] = {"ended", touch} end, 42)
  m.listen(listener)
  m.touch(0, {9, 1, 2})
  m.touch(2, {9, 1, 2})
  t.eq(#calls, 2, "began and, claimed, ended")
  t.eq(tolua.type(calls[1][2]), "tv.Touch", "the touch")
  t.eq(tolua.type(calls[1][3]), "tv.EventTouch", "the event with its own type")
  calls, claim = {}, false
  m.touch(0, {9, 1, 2})
  m.touch(2, {9, 1, 2})
  t.eq(#calls, 1, "not claimed: no ended")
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

t.case("keyboard handlers get the key code and the event", function()
  local listener = tv.EventListenerKeyboard:create()
  local got = {}
  listener:registerScriptHandler(function(code, event) got[#got + 1] = {"down", code, tolua.type(event)} end, 38)
  listener:registerScriptHandler(function(code) got[#got + 1] = {"up", code} end, 39)
  m.listen(listener)
  m.key(26, true)
  m.key(26, false)
  t.eq(#got, 2, "two calls")
  t.eq(got[1][1] .. got[1][2] .. got[1][3], "down26tv.EventKeyboard", "pressed")
  t.eq(got[2][1] .. got[2][2], "up26", "released")
end)

t.case("registering a kind again calls only the new function and releases the old", function()
  local listener = tv.EventListenerMouse:create()
  local who
  local f = function() who = "f" end
  local g = function(event) who = "g:" .. tolua.type(event) end
  listener:registerScriptHandler(f, 48)
  listener:registerScriptHandler(g, 48)
  t.eq(refs.count(f), 0, "f released")
  m.listen(listener)
  m.mouse(1)
  t.eq(who, "g:tv.EventMouse", "g gets the mouse event")
  who = nil
  m.mouse(3)
  t.eq(who, nil, "no move handler")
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
  m.listen(copy)
  m.key(5, true)
  m.key(5, false)
  t.eq(calls, 1, "the clone's released callback calls f; its pressed callback stays empty")
  keyboard = nil
  luarun.drain()
  t.eq(refs.count(f), 1, "the source's copy went with the source")
  m.key(5, false)
  t.eq(calls, 2, "the clone keeps its own")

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
  m.listen(custom)
  m.custom("game.over")
  m.custom("other")
  t.eq(table.concat(names, ","), "tv.EventCustom", "only its own event")
  local unnamed = tv.EventListenerCustom:create(nil, function() names[#names + 1] = "unnamed" end)
  m.listen(unnamed)
  m.custom("")
  t.eq(names[#names], "unnamed", "nil names the event \"\"")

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
  m.custom("node-gone")
  t.eq(heard, 0, "no listener left for a dead node")
end)
