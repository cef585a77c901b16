-- The global class ScriptHandlerMgr as scripts use it: results and exact argument errors. Stays
-- in the runner: fixed calls read through their results; its one frame only lets a handler run.
local t = require "testing"
luarun.fixture("manual")

local mgr = ScriptHandlerMgr:getInstance()

t.case("the instance is one userdata of the class", function()
  t.eq(tolua.type(mgr), "ScriptHandlerMgr")
  t.same(ScriptHandlerMgr:getInstance(), mgr, "instance")
end)

t.case("the methods hand back their last argument", function()
  t.eq(mgr:registerScriptHandler(nil, function() end, 0), 0, "registerScriptHandler")
  t.eq(mgr:registerScriptHandler(nil, function() end, 7.5), 7.5, "kind as given")
  t.eq(mgr:unregisterScriptHandler(nil, 3), 3, "unregisterScriptHandler")
  t.eq(mgr:removeObjectAllHandlers(nil), nil, "removeObjectAllHandlers")
end)

t.case("wrong arguments raise the tolua errors", function()
  t.raises("error in function 'getInstance'.\n     argument #2 is 'string'; '[no object]' expected.\n",
           function() return ScriptHandlerMgr:getInstance("x") end)
  t.raises("error in function 'registerScriptHandler'.\n     argument #3 is 'number'; '[not function]' expected.\n",
           function() return mgr:registerScriptHandler(nil, 1, 0) end)
  t.raises("error in function 'registerScriptHandler'.\n     argument #5 is 'number'; '[no object]' expected.\n",
           function() return mgr:registerScriptHandler(nil, print, 0, 1) end)
  t.raises("error in function 'unregisterScriptHandler'.\n     argument #3 is 'string'; 'number' expected.\n",
           function() return mgr:unregisterScriptHandler(nil, "kind") end)
  t.raises("error in function 'removeObjectAllHandlers'.\n     argument #1 is 'table'; 'ScriptHandlerMgr' expected.\n",
           function() return ScriptHandlerMgr.removeObjectAllHandlers({}, nil) end)
end)

t.case("a kind that names none (not finite, or beyond 2^30) registers and removes nothing", function()
  local scene = tv.Scene:create()
  tv.Director:getInstance():runWithScene(scene)
  luarun.manual.frame()
  -- kind, what the node's enter reaches: 0 names the node's own handler's kind, which another
  -- function then takes over; the others name none.
  local rows = {{0, "other"}, {0 / 0, "own"}, {1 / 0, "own"}, {-1 / 0, "own"}, {2 ^ 31, "own"}, {-2 ^ 40, "own"}}
  for _, row in ipairs(rows) do
    local kind, hears = row[1], row[2]
    local node = tv.Node:create()
    local heard
    node:registerScriptHandler(function(event) heard = heard or "own" end)
    local other = function(event) heard = heard or "other" end
    mgr:registerScriptHandler(node, other, kind)
    if hears == "own" then
      mgr:unregisterScriptHandler(node, kind)
      t.falsy(t.registryHolds(other), tostring(kind) .. ": the refused function is not kept")
    end
    scene:addChild(node)
    t.eq(heard, hears, tostring(kind) .. ": the handler the node's enter reaches")
    node:removeFromParent()
  end
end)
