-- Components, the task pool, the scheduler, timers, touches and the statics of the stores.
local t = require "testing"
luarun.fixture("engine")

local errors = require "bindingerrors"

t.case("a component knows its owner once a node has it", function()
  local component = tv.Component:create()
  t.eq(component:getOwner(), nil, "no owner yet")
  t.eq(component:setName("health"):getName(), "health", "setName returns self")
  t.eq(component:isEnabled(), true, "enabled")
  local node = tv.Node:create()
  t.eq(node:addComponent(component), true, "added")
  t.same(component:getOwner(), node, "the owner")
  t.eq(component:init(), true, "init")
  t.same(component:update(0.5), component, "update returns self")
  t.eq(tv.Component.new, nil, "no constructor")
  luarun.drain()
end)

t.case("the task pool: one shared pool, pools of Lua's own", function()
  local shared = tv.AsyncTaskPool:getInstance()
  t.same(tv.AsyncTaskPool:getInstance(), shared, "the same userdata")
  t.raises("invalid arguments in function 'lua_tavik_AsyncTaskPool_stopTasks'", function() return shared:stopTasks("x") end)
  t.same(shared:stopTasks(0), shared, "returns self")
  t.same(tv.AsyncTaskPool:destoryInstance(), tv.AsyncTaskPool, "returns the class table")
  t.same(shared:stopTasks(1), shared, "the shared pool stays usable")
  local own = tv.AsyncTaskPool:new()
  t.eq(tolua.type(own), "tv.AsyncTaskPool", "a pool of its own")
  t.truthy(not rawequal(own, shared), "not the shared one")
  t.raises(errors.count("member", "tv.AsyncTaskPool:AsyncTaskPool", 1, 0), function() return tv.AsyncTaskPool:new(1) end)
  own = nil
  collectgarbage()  -- its collector deletes it (the leak check of the run sees the rest)
end)

t.case("scheduler time scale, timers without a constructor", function()
  local scheduler = tv.Scheduler:new()
  t.eq(scheduler:getTimeScale(), 1, "real time")
  t.eq(scheduler:setTimeScale(2):getTimeScale(), 2, "setTimeScale returns self")
  t.eq(tv.Timer.new, nil, "tv.Timer has no new")
  t.raises("attempt to call method 'new' (a nil value)", function() return tv.Timer:new() end)
  luarun.drain()
end)

t.case("touches: getId names getID, locations are new tables", function()
  local touch = tv.Touch:new()
  t.same(touch:setTouchInfo(3, 10, 20), touch, "returns self")
  t.eq(touch:getId(), 3, "id")
  t.eq(touch.getID, nil, "no getID")
  t.raises(errors.count("member", "tv.Touch:getID", 1, 0), function() return touch:getId(1) end)
  local inView = touch:getLocationInView()
  t.eq(inView.x, 10, "x in view")
  t.eq(inView.y, 20, "y in view")
  local first = touch:getLocation()
  first.x = 999
  t.truthy(touch:getLocation().x ~= 999, "a new table at each call")
  touch:setTouchInfo(3, 15, 20)
  t.eq(touch:getPreviousLocationInView().x, 10, "previous")
  t.eq(touch:getStartLocationInView().x, 10, "start")
  t.eq(touch:getDelta().x, 5, "delta")
  luarun.drain()
end)

t.case("the stores' statics", function()
  t.same(tv.UserDefault:destroyInstance(), tv.UserDefault, "returns the class table")
  t.eq(type(tv.UserDefault:getXMLFilePath()), "string", "a path")
  t.eq(type(tv.UserDefault:isXMLFileExist()), "boolean", "a flag")
  t.raises("tv.UserDefault:getXMLFilePath has wrong number of arguments: 1, was expecting 0\n ",
           function() return tv.UserDefault:getXMLFilePath(1) end)
  t.eq(tv.UserDefault.retain, nil, "no base: no tv.Ref methods")

  t.eq(tv.Properties:parseVec2("1, 2", nil), true, "parsed, nowhere to put it")
  t.eq(tv.Properties:parseVec2("1, x", nil), false, "not a vector")
  t.eq(tv.Properties:parseColor("#ff0000", nil), false, "the four-component form first")
  t.eq(tv.Properties:parseColor("#ff0000ff", nil), true, "four components")
  t.raises("invalid arguments in function 'lua_tavik_Properties_parseVec2'",
           function() return tv.Properties:parseVec2("1, 2", {}) end)
  t.raises("tv.Properties:parseColor has wrong number of arguments: 2, was expecting 2",
           function() return tv.Properties:parseColor("#ff0000", 1) end)
  t.raises("tv.Properties:parseVec3 has wrong number of arguments: 1, was expecting 2\n ",
           function() return tv.Properties:parseVec3("1, 2, 3") end)
  t.eq(tv.Properties.new, nil, "no constructor")
end)
