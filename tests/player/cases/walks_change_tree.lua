-- Callbacks that change the tree being walked: every walk that calls the game (a name search's
-- predicate, listeners in dispatch order, scheduled updates, actions, enter and exit handlers,
-- contact handlers) meets every change a callback can make to the nodes it walks (children
-- added, the node removed, its siblings removed, the node moved, a node released to its end).
-- The walk goes on over the nodes still in place, each met at most once, and the frames go on.
local T = require "playertest"

local director = tv.Director:getInstance()
local GREEN = {0, 255, 0}
local KIDS = 4

-- What a callback does to the node it was called for, given the walk's root and a node the
-- script alone holds (retained, in the tree).
local changes = {
  ["adds children"] = function(node, root)
    for _ = 1, 3 do
      local parent = node:getParent() or root
      local kid = tv.Node:create()
      kid:setName("kid")
      parent:addChild(kid)
      node:addChild(tv.Node:create())
    end
  end,
  ["removes itself"] = function(node) node:removeFromParent() end,
  ["removes its siblings"] = function(node)
    local parent = node:getParent()
    if parent then parent:removeAllChildren() end
  end,
  ["moves itself"] = function(node, root)
    node:retain()
    node:removeFromParent()
    root:getParent():addChild(node)
    node:release()
  end,
  -- The root under the first child, which the walk may have let go of already; the root's
  -- colour then cascades over what the root holds (a node met again on the way would go round
  -- for good).
  ["puts the root under the first child"] = function(node, root, held)
    local first, parent = held.first, root:getParent()
    if not first or tolua.isnull(first) or rawequal(first, node) then return end
    root:retain()
    root:removeFromParent()
    first:addChild(root)
    root:setColor({r = 200, g = 100, b = 50})
    if not root:getParent() and parent and not tolua.isnull(parent) then parent:addChild(root) end
    root:release()
  end,
  ["releases a node"] = function(_, _, held)
    -- Taken first: removing the node runs its exit handlers, which may call back here.
    local node = held.node
    held.node = nil
    if node and not tolua.isnull(node) then
      node:removeFromParent()
      node:release()
    end
  end,
}

-- The children's exit handlers call back, as remove(root) takes them out.
local function exitWalk(root, visit, remove)
  for _, kid in ipairs(root:getChildren()) do
    kid:registerScriptHandler(function(event) if event == "exit" then visit(kid) end end)
  end
  remove(root)
end

-- Each walk takes the tree under root (KIDS children named "kid", each with one grandchild) and
-- calls back through visit(node) for each node it meets.
local walks = {
  ["name search"] = function(root, visit)
    root:enumerateChildren("//kid", function(node) visit(node) return false end)
  end,
  ["event dispatch"] = function(root, visit)
    local listeners = {}
    for _, kid in ipairs(root:getChildren()) do
      local l = tv.EventListenerCustom:create("walk", function(event) visit(event:getCurrentTarget()) end)
      director:getEventDispatcher():addEventListenerWithSceneGraphPriority(l, kid)
      listeners[#listeners + 1] = l
    end
    T.frames(1)  -- listeners added during a dispatch (the test's own frame event) join after it
    director:getEventDispatcher():dispatchEvent(tv.EventCustom:new("walk"))
    for _, l in ipairs(listeners) do director:getEventDispatcher():removeEventListener(l) end
  end,
  ["scheduled updates"] = function(root, visit)
    for _, kid in ipairs(root:getChildren()) do
      kid:scheduleUpdateWithPriorityLua(function()
        visit(kid)
        if not tolua.isnull(kid) then kid:unscheduleUpdate() end
      end, 0)
    end
    T.frames(2)
  end,
  ["actions"] = function(root, visit)
    for _, kid in ipairs(root:getChildren()) do
      kid:runAction(tv.CallFunc:create(function() visit(kid) end))
    end
    T.frames(2)
  end,
  ["enter handlers"] = function(root, visit)
    local parent = root:getParent()
    root:retain()
    root:removeFromParent()
    for _, kid in ipairs(root:getChildren()) do
      kid:registerScriptHandler(function(event) if event == "enter" then visit(kid) end end)
    end
    parent:addChild(root)
    root:release()
  end,
  ["exit handlers"] = function(root, visit) exitWalk(root, visit, root.removeFromParent) end,
  ["exit handlers, all children removed"] = function(root, visit) exitWalk(root, visit, root.removeAllChildren) end,
  ["contact handlers"] = function(root, visit)
    local scene = root:getParent()
    local byBody = {}
    for i, kid in ipairs(root:getChildren()) do
      local body = tv.PhysicsBody:createBox({width = 20, height = 20})
      body:setContactTestBitmask(-1)
      body:setGravityEnable(false)
      kid:setPhysicsBody(body)
      kid:setPosition(100 + i * 5, 100)
      byBody[body] = kid
    end
    local listener = tv.EventListenerPhysicsContact:create()
    listener:registerScriptHandler(function(contact)
      local a = contact:getShapeA():getBody()
      local node = a and byBody[a]
      if node and not tolua.isnull(node) then visit(node) end
      return true
    end, 53)
    scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
    T.frames(4)
    scene:getEventDispatcher():removeEventListener(listener)
  end,
}

local function sortedKeys(t)
  local keys = {}
  for k in pairs(t) do keys[#keys + 1] = k end
  table.sort(keys)
  return keys
end

T.run(function()
  for _, walkName in ipairs(sortedKeys(walks)) do
    for _, changeName in ipairs(sortedKeys(changes)) do
      local what = walkName .. ", the callback " .. changeName
      local scene = tv.Scene:createWithPhysics()
      scene:addChild(T.rect(GREEN, 0, 0, 480, 320), -1)
      T.show(scene)
      local root = tv.Node:create()
      root:setCascadeColorEnabled(true)
      scene:addChild(root)
      local held = {}
      for i = 1, KIDS do
        local kid = tv.Node:create()
        kid:setName("kid")
        kid:setCascadeColorEnabled(true)
        kid:addChild(tv.Node:create())
        root:addChild(kid)
        if i == 1 then
          kid:retain()
          held.first = kid
        end
        if i == KIDS then
          kid:retain()
          held.node = kid
        end
      end
      local original = {}
      local calls = 0
      local walking = true  -- handlers left on the nodes are called again by later scene changes
      walks[walkName](root, function(node)
        if not walking then return end
        calls = calls + 1
        local seen = (original[node] or 0) + 1
        original[node] = seen
        -- A node moved or added again enters again, and a node touches several others; every
        -- other walk meets a node once.
        T.check(seen == 1 or walkName:find("^enter") or walkName:find("^contact"), what .. ": a node met twice")
        if seen == 1 then changes[changeName](node, root, held) end
      end)
      walking = false
      T.frames(2)
      T.check(calls >= 1, what .. ": the walk called back")
      T.expectColor(T.pixelAt(240, 160), GREEN, 8, what .. ": the frames go on")
      if held.node and not tolua.isnull(held.node) then held.node:release() end
      if not tolua.isnull(held.first) then held.first:release() end
    end
  end
end)
