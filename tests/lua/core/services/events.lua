-- Events, the dispatcher and the listener classes as scripts see them.
local t = require "testing"
luarun.fixture("engine")

local errors = require "bindingerrors"

local function handlerCount()
  local count = 0
  for _ in pairs(debug.getregistry()["toluafix_refid_function_mapping"]) do count = count + 1 end
  return count
end

t.case("addCustomEventListener calls the function with the event", function()
  local dispatcher = tv.EventDispatcher:new()
  local heard = {}
  local listener = dispatcher:addCustomEventListener("e", function(event) heard[#heard + 1] = event:getEventName() end)
  t.eq(tolua.type(listener), "tv.EventListenerCustom", "the listener")
  dispatcher:dispatchEvent(tv.EventCustom:new("e"))
  dispatcher:dispatchEvent(tv.EventCustom:new("other"))
  t.eq(table.concat(heard, ","), "e", "what the function heard")
  t.raises(errors.count("member", "tv.EventDispatcher:addCustomEventListener", 1, 2),
           function() return dispatcher:addCustomEventListener("e") end)
  t.eq(tolua.type(dispatcher:addCustomEventListener(nil, 5)), "tv.EventListenerCustom", "nil is the empty name, 5 no function")
  t.eq(tolua.type(dispatcher:addCustomEventListener(7, function() end)), "tv.EventListenerCustom", "a number is its text")
  dispatcher:dispatchEvent(tv.EventCustom:new(""))
  t.raises("invalid arguments in function 'lua_tavik_EventDispatcher_addCustomEventListener'",
           function() return dispatcher:addCustomEventListener({}, function() end) end)
end)

t.case("the target methods take an optional recursive flag", function()
  local dispatcher, node = tv.EventDispatcher:new(), tv.Node:create()
  for _, name in ipairs({"pauseEventListenersForTarget", "resumeEventListenersForTarget",
                         "removeEventListenersForTarget"}) do
    t.same(dispatcher[name](dispatcher, node), dispatcher, name .. " returns self")
    t.same(dispatcher[name](dispatcher, node, true), dispatcher, name .. " with the flag")
    t.same(dispatcher[name](dispatcher, nil), dispatcher, name .. " with no node")
    t.raises(errors.count("member", "tv.EventDispatcher:" .. name, 3, 1), function() return dispatcher[name](dispatcher, node, true, 1) end)
    t.raises("invalid arguments in function 'lua_tavik_EventDispatcher_" .. name .. "'",
             function() return dispatcher[name](dispatcher, node, 1) end)
  end
  t.same(dispatcher:setEnabled(false), dispatcher, "setEnabled returns self")
  t.eq(dispatcher:isEnabled(), false, "disabled")
  t.same(dispatcher:addEventListenerWithFixedPriority(nil, 1), dispatcher, "a nil listener is ignored")
  t.same(dispatcher:removeEventListenersForType(3), dispatcher, "a listener type as a number")
end)

t.case("constructors check their arguments before making anything", function()
  for _, c in ipairs({{"Event", 1}, {"EventCustom", 1}, {"EventFocus", 2}, {"EventKeyboard", 2}, {"EventMouse", 1}}) do
    local class, count = c[1], c[2]
    t.raises(errors.count("member", "tv." .. class .. ":" .. class, 0, count), function() return tv[class]:new() end)
  end
  t.raises("invalid arguments in function 'lua_tavik_Event_constructor'", function() return tv.Event:new("x") end)
  t.raises("invalid arguments in function 'lua_tavik_EventKeyboard_constructor'",
           function() return tv.EventKeyboard:new(7, 1) end)
  t.raises("invalid arguments in function 'lua_tavik_EventFocus_constructor'",
           function() return tv.EventFocus:new(tv.Node:create(), nil) end)
  t.eq(tolua.type(tv.EventFocus:new(nil, nil)), "tv.EventFocus", "no widget on either side")
  t.eq(tolua.type(tv.EventTouch:new()), "tv.EventTouch", "no arguments")
end)

t.case("events carry their type, name, data and propagation", function()
  local event = tv.EventCustom:new("game.over")
  t.eq(event:getEventName(), "game.over", "name")
  t.eq(event:getType(), 6, "the custom type's number")
  t.eq(event:isStopped(), false, "not stopped")
  t.same(event:stopPropagation(), event, "returns self")
  t.eq(event:isStopped(), true, "stopped")
  t.eq(event:getCurrentTarget(), nil, "no target outside a dispatch")

  local mouse = tv.EventMouse:new(0)
  t.same(mouse:setCursorPosition(3, 4), mouse, "returns self")
  t.eq(mouse:getCursorX(), 3, "cursor x")
  local location = mouse:getLocationInView()
  t.eq(location.x, 3, "x")
  t.eq(location.y, 4, "y")
  t.eq(type(mouse:getLocation().x), "number", "a table with x")
  mouse:setScrollData(1.5, -2):setMouseButton(2)
  t.eq(mouse:getScrollY(), -2, "scroll")
  t.eq(mouse:getMouseButton(), 2, "button")

  local touch = tv.EventTouch:new()
  t.eq(touch:setEventCode(2):getEventCode(), 2, "event code")
end)

t.case("listeners: init, clone and availability are the classes' own", function()
  t.raises(errors.count("member", "tv.EventListenerAcceleration:init", 0, 1),
           function() return tv.EventListenerAcceleration:new():init() end)
  t.eq(type(tv.EventListenerAcceleration:new():init(function() end)), "boolean", "the callback is not read")
  local touches = tv.EventListenerTouchOneByOne:new()
  t.eq(touches:init(), true, "init")
  t.eq(touches:isSwallowTouches(), false, "not swallowing")
  t.same(touches:setSwallowTouches(true), touches, "returns self")
  t.eq(touches:isSwallowTouches(), true, "swallowing")
  t.eq(touches:checkAvailable(), false, "no began callback")
  t.eq(tolua.type(touches:clone()), "tv.EventListenerTouchOneByOne", "clone keeps the class")
  local keys = tv.EventListenerKeyboard:new()
  t.eq(keys:isEnabled(), true, "enabled")
  t.eq(keys:setEnabled(false):isEnabled(), false, "setEnabled returns self")
  t.eq(tolua.type(tv.EventListenerMouse:new():clone()), "tv.EventListenerMouse", "mouse clone")
  t.eq(select("#", tv.EventListenerFocus:new():init()), 1, "one result")
  luarun.drain()
end)
