-- A node whose "enter" handler takes it out of its parent hears its exit (exitTransitionStart,
-- exit), then cleanup, and nothing after; its schedule and actions never tick. Whether it enters
-- with a running parent, under a node being added, or with a scene that comes in plainly or
-- through a fade.
local T = require "playertest"

local director = tv.Director:getInstance()

-- A node that notes its events and ticks, and leaves its parent as it enters.
local function leaving(log)
  local node = tv.Node:create()
  node:registerScriptHandler(function(event)
    log[#log + 1] = event
    if event == "enter" then node:removeFromParent() end
  end)
  node:scheduleUpdateWithPriorityLua(function() log[#log + 1] = "tick" end, 0)
  node:runAction(tv.RepeatForever:create(tv.Sequence:create(tv.DelayTime:create(0.001),
    tv.CallFunc:create(function() log[#log + 1] = "action" end))))
  return node
end

T.run(function()
  local contexts = {
    {"added to a running scene", function(node)
       local scene = tv.Scene:create()
       T.show(scene)
       scene:addChild(node)
     end},
    {"under a node added to a running scene", function(node)
       local scene = tv.Scene:create()
       T.show(scene)
       local parent = tv.Node:create()
       parent:addChild(node)
       scene:addChild(parent)
     end},
    {"in a scene that comes in plainly", function(node)
       local scene = tv.Scene:create()
       scene:addChild(node)
       director:replaceScene(scene)
     end},
    {"in a scene that comes in through a fade", function(node)
       local scene = tv.Scene:create()
       scene:addChild(node)
       director:replaceScene(tv.TransitionFade:create(0.1, scene))
     end},
  }
  T.show(tv.Scene:create())
  for _, context in ipairs(contexts) do
    local log = {}
    local node = leaving(log)
    node:retain()  -- read once it has left
    context[2](node)
    T.frames(20)
    T.eq(table.concat(log, " "), "enter exitTransitionStart exit cleanup", context[1] .. ": what the node heard")
    T.check(node:getParent() == nil, context[1] .. ": the node left its parent")
    node:release()
  end
end)
