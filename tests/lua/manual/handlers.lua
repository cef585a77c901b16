-- Node life-cycle, menu-item, call-func and schedule handlers: what they receive through the
-- frames of a running scene, when their functions are released, and their count errors. Stays
-- in the runner: it counts the references the bridge holds to handlers, which no game can read.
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

t.case("node life-cycle events reach the last registered function only", function()
  local node = tv.Node:create()
  local fEvents, gEvents = {}, {}
  local f = function(e) fEvents[#fEvents + 1] = e end
  local g = function(e) gEvents[#gEvents + 1] = e end
  t.eq(refs.results(node:registerScriptHandler(f)), 0, "no result")
  node:registerScriptHandler(g)
  t.eq(refs.count(f), 0, "f released when replaced")
  scene:addChild(node)
  node:removeFromParent()
  t.eq(#fEvents, 0, "f hears nothing")
  t.eq(table.concat(gEvents, ","), "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup", "g's events")
  node:registerScriptHandler(nil)
  t.eq(refs.count(g), 0, "a non-function releases g")
  t.eq(#m.handlers(node), 1, "id 0 is recorded")
  t.eq(m.handlers(node)[1][2], 0, "as id 0")
  node:registerScriptHandler(g)
  t.eq(refs.results(node:unregisterScriptHandler()), 0, "no result")
  t.eq(refs.count(g), 0, "unregister releases")
  t.eq(#m.handlers(node), 0, "no pair left")
end)

t.case("count errors and refused receivers", function()
  local node = tv.Node:create()
  local item = tv.MenuItem:new()
  for _, c in ipairs {
    {err("tv.Node:registerScriptHandler", 0, 1), function() return node:registerScriptHandler() end},
    {err("tv.Node:registerScriptHandler", 2, 1), function() return node:registerScriptHandler(print, 1) end},
    {err("tv.Node:unregisterScriptHandler", 1, 0), function() return node:unregisterScriptHandler(1) end},
    {err("tv.MenuItem:registerScriptTapHandler", 0, 1), function() return item:registerScriptTapHandler() end},
    {err("tv.MenuItem:unregisterScriptTapHandler", 1, 0), function() return item:unregisterScriptTapHandler(1) end},
    {err("tv.Node:scheduleUpdateWithPriorityLua", 1, 2), function() return node:scheduleUpdateWithPriorityLua(print) end},
    {err("tv.Node:unscheduleUpdate", 1, 0), function() return node:unscheduleUpdate(1) end},
    {err("tv.CallFunc:create", 0, 1), function() return tv.CallFunc:create() end},
    {err("tv.CallFunc:create", 3, 1), function() return tv.CallFunc:create(print, {}, 1) end},
    {err("tv.Scheduler:scheduleScriptFunc", 2, 3), function() return director:getScheduler():scheduleScriptFunc(print, 1) end},
    {err("tv.Scheduler:unscheduleScriptEntry", 0, 1), function() return director:getScheduler():unscheduleScriptEntry() end},
  } do
    t.raises(c[1], c[2])
  end
  local fn = node.registerScriptHandler
  t.raises("error in function 'lua_tavik_Node_registerScriptHandler'.\n     argument #1 is 'function'; 'tv.Node' expected.\n",
           fn, print)
  t.raises("error in function 'lua_tavik_MenuItem_registerScriptTapHandler'.\n     argument #1 is 'tv.Node'; 'tv.MenuItem' expected.\n",
           item.registerScriptTapHandler, node, print)
end)

t.case("a menu item's tap handler gets the tag and the item", function()
  local item = tv.MenuItemFont:create("Play")
  item:setTag(7)
  local got
  item:registerScriptTapHandler(function(tag, it) got = {tag, it} end)
  item:activate()
  t.eq(got[1], 7, "tag")
  t.same(got[2], item, "the item, with its own type")
  t.eq(tolua.type(got[2]), "tv.MenuItemFont", "type")
  local f = function() end
  item:registerScriptTapHandler(f)
  item:unregisterScriptTapHandler()
  t.eq(refs.count(f), 0, "released")
end)

t.case("handlers go with their object", function()
  local node, item = tv.Node:create(), tv.MenuItem:new()
  local f, g = function() end, function() end
  node:registerScriptHandler(f)
  item:registerScriptTapHandler(g)
  t.eq(refs.count(f) + refs.count(g), 2, "held while the objects live")
  node, item = nil, nil
  luarun.drain()
  t.eq(refs.count(f) + refs.count(g), 0, "released when the engine destroys them")
end)

t.case("a call-func runs f with its target and the extra table", function()
  local calls = {}
  local f = function(...) calls[#calls + 1] = {select("#", ...), ...} end
  local node = tv.Node:create()
  scene:addChild(node)
  local extra = {answer = 42}
  node:runAction(tv.CallFunc:create(f, extra))
  node:runAction(tv.CallFunc:create(f, 17))
  node:runAction(tv.CallFunc:create(f))
  m.frame()
  m.frame()
  t.eq(#calls, 3, "three calls")
  local byCount = {}
  for _, c in ipairs(calls) do byCount[c[1]] = (byCount[c[1]] or 0) + 1 end
  t.eq(byCount[2], 1, "one call with the extra table")
  t.eq(byCount[1], 2, "two with the target only (a number is not passed)")
  for _, c in ipairs(calls) do
    t.same(c[2], node, "target")
    if c[1] == 2 then t.same(c[3], extra, "the table itself") end
  end
  local action = tv.CallFunc:create(f)
  t.eq(tolua.type(action), "tv.CallFunc", "pushed as tv.CallFunc")
  calls = {}
  m.update(action, 1)
  t.eq(#calls, 1, "an action without a target calls f")
  t.eq(calls[1][1], 1, "with one argument")
  t.eq(calls[1][2], nil, "nil for the target")
  scene:removeChild(node)
end)

t.case("a clone calls its own copy of the handler, also after the source is gone", function()
  local seen = {}
  local f = function(target, extra) seen[#seen + 1] = extra end
  local extra = {}
  local source = tv.CallFunc:create(f, extra)
  source:retain()
  m.update(source, 1)
  local copy = m.clone(source)
  copy:retain()
  t.eq(refs.count(f), 2, "two ids for f")
  source:release()
  source = nil
  luarun.drain()
  t.eq(refs.count(f), 1, "the source's id went with it")
  m.update(copy, 1)
  m.update(copy, 1)
  t.eq(#seen, 3, "the clone still calls f")
  t.same(seen[3], extra, "and still passes the extra table")
  copy:release()
  copy = nil
  luarun.drain()
  t.eq(refs.count(f), 0, "all released")
end)

t.case("a scheduled script function ticks until it is unscheduled", function()
  local scheduler = director:getScheduler()
  local ticks = 0
  local f = function(dt) ticks = ticks + 1; t.eq(type(dt), "number", "elapsed") end
  local id = scheduler:scheduleScriptFunc(f, 0, false)
  t.eq(type(id), "number", "an entry id")
  m.frame()
  m.frame()
  t.eq(ticks, 2, "one tick a frame")
  t.eq(refs.results(scheduler:unscheduleScriptEntry(id)), 0, "no result")
  m.frame()
  t.eq(ticks, 2, "no tick after unscheduling")
  t.eq(refs.count(f), 0, "the scheduler gave the function back")
  local paused = function() error("paused entries do not tick") end
  local other = scheduler:scheduleScriptFunc(paused, 0, true)
  m.frame()
  scheduler:unscheduleScriptEntry(other)
  scheduler:unscheduleScriptEntry(-1)  -- an id that does not exist
  scheduler:unscheduleScriptEntry(0 / 0)
end)

t.case("an error in a scheduled function reaches __G__TRACKBACK__ and the entry keeps ticking", function()
  local scheduler = director:getScheduler()
  local caught, elapsed = {}, {}
  local saved = __G__TRACKBACK__
  __G__TRACKBACK__ = function(message) caught[#caught + 1] = tostring(message) return message end
  local id = scheduler:scheduleScriptFunc(function(dt)
    elapsed[#elapsed + 1] = dt
    error("tick " .. #elapsed)
  end, 0, false)
  m.frame()
  m.frame()
  scheduler:unscheduleScriptEntry(id)
  __G__TRACKBACK__ = saved
  t.eq(#elapsed, 2, "both frames ticked")
  t.truthy(elapsed[2] > 0, "with the time elapsed")
  t.eq(#caught, 2, "both errors handled")
  t.truthy(caught[2]:find("tick 2", 1, true), caught[2])
  t.logged({"tick 1", "tick 2"}, "the runner counts the errors the handler took")
end)

t.case("a node's Lua update runs every frame while it runs", function()
  local node = tv.Node:create()
  scene:addChild(node)
  local ticks = 0
  local f = function() ticks = ticks + 1 end
  t.eq(refs.results(node:scheduleUpdateWithPriorityLua(f, 0)), 0, "no result")
  m.frame()
  m.frame()
  t.eq(ticks, 2, "two frames")
  node:unscheduleUpdate()
  m.frame()
  t.eq(ticks, 2, "stopped")
  t.eq(refs.count(f), 0, "released")
  local g = function() error("never scheduled") end
  t.eq(refs.results(node:scheduleUpdateWithPriorityLua(g, "x")), 0, "a priority that is not a number")
  m.frame()
  t.eq(refs.count(g), 0, "and nothing kept")
  scene:removeChild(node)
end)
