-- Layer script input: the listeners that the layer's settings build in the director's event
-- dispatcher for its touch, keypad and accelerometer handlers; two touches at once and
-- accelerometer samples (which the desktop's input never makes) as the handlers receive them.
-- What the handlers hear of the window's real mouse and keyboard is the player's layer_touches
-- and keyboard cases. Stays in the runner: the player has no path for two touches at once nor
-- for accelerometer samples (the desktop has no touch screen and no accelerometer).
local t = require "testing"
local refs = require "handlerrefs"
luarun.fixture("engine")
luarun.fixture("manual")
local m = luarun.manual
local err = refs.count_error

local director = tv.Director:getInstance()
local scene = tv.Scene:create()
director:runWithScene(scene)
m.frame()

local ONE, ALL = "__tv_touch_one_by_one", "__tv_touch_all_at_once"

local function newLayer()
  local layer = tv.Layer:create()
  scene:addChild(layer)
  return layer
end

t.case("a single-touch handler's layer builds a swallowing one-touch listener once touch is on", function()
  local layer = newLayer()
  layer:registerScriptTouchHandler(function(phase) return phase == "began" end)
  t.eq(m.listeners(ONE), 0, "registering does not enable touch")
  t.eq(refs.results(layer:setTouchEnabled(true)), 0, "no result")
  t.eq(m.listeners(ONE), 1, "a one-touch listener")
  t.eq(layer:isSwallowsTouches(), true, "swallowing by default")
  t.eq(layer:getTouchMode(), 1, "one at a time")
  layer:removeFromParent()
  luarun.drain()
end)

t.case("a multi-touch handler gets x, y and id per touch", function()
  local layer = newLayer()
  local got
  layer:registerScriptTouchHandler(function(phase, points) got = {phase, points} end, true)
  layer:setTouchEnabled(true)
  t.eq(m.listeners(ALL), 1, "an all-touches listener")
  t.eq(layer:getTouchMode(), 0, "all at once")
  m.touch(0, {3, 5, 6}, {4, 7, 8})
  t.eq(got[1], "began", "phase")
  t.eq(table.concat(got[2], ","), "5,6,3,7,8,4", "three entries per touch")
  layer:removeFromParent()
  luarun.drain()
end)

t.case("a changed setting rebuilds the listener while touch is on", function()
  local layer = newLayer()
  layer:registerScriptTouchHandler(function() return true end)
  layer:setTouchEnabled(true)
  layer:registerScriptTouchHandler(function() return true end, false, 5)
  t.eq(m.listeners(ONE), 1, "still one listener")
  layer:setTouchMode(2)
  t.eq(layer:getTouchMode(), 2, "any non-zero mode is stored")
  t.eq(m.listeners(ONE), 1, "and builds a one-touch listener")
  layer:setTouchEnabled(false)
  t.eq(m.listeners(ONE) + m.listeners(ALL), 0, "disabling removes the listener")
  t.eq(layer:getTouchMode(), 2, "keeps the mode")
  t.eq(layer:isTouchEnabled(), false, "off")
  layer:setTouchEnabled(true)
  layer:unregisterScriptTouchHandler()
  t.eq(m.listeners(ONE), 0, "unregistering removes the listener")
  t.eq(layer:isTouchEnabled(), true, "but keeps the flag")
  layer:setTouchEnabled(true)
  t.eq(m.listeners(ONE), 1, "enabling again builds a new one")
  layer:setTouchEnabled(false)
  local fresh = newLayer()
  fresh:setSwallowsTouches(true)
  t.eq(fresh:isSwallowsTouches(), true, "stored on a layer that never had the key")
  fresh:removeFromParent()
  layer:removeFromParent()
  luarun.drain()
end)

t.case("getters give no value before any setting", function()
  local layer = tv.Layer:create()
  for _, getter in ipairs {"isTouchEnabled", "getTouchMode", "isSwallowsTouches", "isKeyboardEnabled",
                           "isAccelerometerEnabled"} do
    t.eq(refs.results(layer[getter](layer)), 0, getter)
  end
  layer:setKeyboardEnabled(false)
  t.eq(layer:getTouchMode(), 0, "the default once the layer has its state")
  t.eq(layer:isTouchEnabled(), false, "default")
end)

t.case("a keypad handler's layer builds one keyboard listener, however often enabled", function()
  local layer = newLayer()
  layer:registerScriptKeypadHandler(function() end)
  layer:setKeyboardEnabled(true)
  layer:setKeyboardEnabled(true)
  t.eq(m.listeners("__tv_keyboard"), 1, "one keyboard listener after enabling twice")
  t.eq(layer:isKeyboardEnabled(), true, "on")
  layer:unregisterScriptKeypadHandler()
  t.eq(m.listeners("__tv_keyboard"), 0, "unregistering removes the listener")
  layer:setKeyboardEnabled(false)
  layer:removeFromParent()
  luarun.drain()
end)

t.case("accelerometer samples reach the handler at single precision", function()
  local layer = newLayer()
  local got
  layer:registerScriptAccelerateHandler(function(...) got = {...} end)
  layer:setAccelerometerEnabled(true)
  layer:setAccelerometerInterval(0.5)
  m.accelerate(0.1, 2, 3, 4)
  t.eq(#got, 4, "x, y, z, timestamp")
  t.truthy(got[1] ~= 0.1 and math.abs(got[1] - 0.1) < 1e-7, "0.1 at single precision")
  t.eq(got[4], 4, "timestamp")
  layer:setAccelerometerEnabled(false)
  got = nil
  m.accelerate(1, 2, 3, 4)
  t.eq(got, nil, "disabled")
  layer:unregisterScriptAccelerateHandler()
  layer:removeFromParent()
  luarun.drain()
end)

t.case("handlers are replaced, released and go with the layer", function()
  local layer = newLayer()
  local f, g, k, a = function() end, function() end, function() end, function() end
  layer:registerScriptTouchHandler(f)
  layer:registerScriptTouchHandler(g)
  t.eq(refs.count(f), 0, "replaced touch handler released")
  layer:registerScriptKeypadHandler(k)
  layer:registerScriptAccelerateHandler(a)
  layer:setTouchEnabled(true)
  layer:registerScriptTouchHandler(function() end, false, 3)
  t.eq(m.listeners(ONE), 1, "a fixed-priority listener")
  layer:removeFromParent()
  luarun.drain()
  layer = nil
  luarun.drain()
  t.eq(refs.count(k) + refs.count(a), 0, "released with the layer")
  t.eq(m.listeners(ONE), 0, "its fixed-priority listener left the dispatcher with it")
end)

t.case("count errors", function()
  local layer = tv.Layer:create()
  for _, c in ipairs {
    {"registerScriptTouchHandler", 0, 1, {}},
    {"registerScriptTouchHandler", 5, 1, {print, false, 0, true, 1}},
    {"unregisterScriptTouchHandler", 1, 0, {1}},
    {"registerScriptKeypadHandler", 2, 1, {print, 1}},
    {"unregisterScriptKeypadHandler", 1, 0, {1}},
    {"registerScriptAccelerateHandler", 0, 1, {}},
    {"unregisterScriptAccelerateHandler", 1, 0, {1}},
    {"setTouchEnabled", 0, 1, {}},
    {"isTouchEnabled", 1, 0, {1}},
    {"setTouchMode", 2, 1, {1, 2}},
    {"getTouchMode", 1, 0, {1}},
    {"setSwallowsTouches", 0, 1, {}},
    {"isSwallowsTouches", 1, 0, {1}},
    {"setKeyboardEnabled", 0, 1, {}},
    {"isKeyboardEnabled", 1, 0, {1}},
    {"setAccelerometerEnabled", 0, 1, {}},
    {"isAccelerometerEnabled", 1, 0, {1}},
    {"setAccelerometerInterval", 0, 1, {}},
  } do
    t.raises(err("tv.Layer:" .. c[1], c[2], c[3]), function() return layer[c[1]](layer, unpack(c[4], 1, c[2])) end)
  end
end)

t.case("a user object of the script's own is not written to", function()
  local layer = tv.Layer:create()
  local other = tv.Node:create()
  layer:setUserObject(other)
  t.raises("tv.Layer:setTouchEnabled: the layer's user object is not its input state",
           function() return layer:setTouchEnabled(true) end)
  t.eq(refs.results(layer:isTouchEnabled()), 0, "getters see no state")
end)
