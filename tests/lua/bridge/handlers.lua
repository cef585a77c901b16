-- The global class ScriptHandlerMgr as scripts use it: results and exact argument errors.
local t = require "testing"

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
