-- Objects that hold other objects, with the held one dying first: the holder retains it or is
-- told, and frames run after without touching freed memory (the suite runs under the sanitizers).
-- Stays in the runner: a fixed table of holders, no finder; the frames only let the holders act.
local t = require "testing"
luarun.fixture("engine")

local director = tv.Director:getInstance()
local scene = require("sweep").stage()

-- A node that dies at the end of the frame unless something retains it.
local function mortal() return tv.Node:create() end

t.case("a parent a script names with setParent must hold the node", function()
  local node, other = tv.Node:create(), tv.Node:create()
  node:retain()
  t.eq(node:setParent(other), node, "returns self")
  t.eq(node:getParent(), nil, "a parent that does not hold the node is refused")
  luarun.drain()
  t.eq(tolua.isnull(other), true, "the named parent died")
  node:removeFromParent()
  local holder = tv.Node:create()
  holder:addChild(node)
  node:setParent(holder)
  t.eq(node:getParent(), holder, "the parent that holds it")
  node:setParent(nil)
  t.eq(node:getParent(), holder, "a node its parent holds keeps it")
  -- Had it left, its ancestor could have become its child: a tree with a cycle.
  node:addChild(holder)
  t.eq(holder:getParent(), nil, "the ancestor is no child")
  holder:removeAllChildren()
  t.eq(node:getParent(), nil, "removed, it has none")
  node:release()
end)

t.case("a particle system's batch node is its parent or none", function()
  local batch, other = tv.ParticleBatchNode:create("fire.png"), tv.ParticleBatchNode:create("fire.png")
  local system = tv.ParticleSystemQuad:createWithTotalParticles(4)
  system:retain()
  batch:retain()
  system:setBatchNode(other)
  t.eq(system:getBatchNode(), nil, "a batch node that is not the parent is refused")
  batch:addChild(system)
  system:setBatchNode(batch)
  t.eq(system:getBatchNode(), batch, "the parent batch node")
  batch:removeChild(system)
  t.eq(system:getBatchNode(), nil, "removed with the node form of removeChild")
  batch:insertChild(system, 0)
  t.eq(system:getBatchNode(), batch, "inserted")
  batch:release()
  luarun.drain()
  t.eq(tolua.isnull(batch), true, "the batch node died first")
  t.eq(system:getBatchNode(), nil, "and is not named after its death")
  scene:addChild(system)
  luarun.frames(2)
  system:removeFromParent()
  system:release()
end)

t.case("property namespaces outlive the tree they were read from as destroyed objects", function()
  local root = tv.Properties:createNonRefCounted("fixtures/core/material/crate.material")
  local child = root:getNextNamespace()
  local grandchild = child:getNextNamespace()
  t.truthy(grandchild, "a namespace two levels down")
  root = nil
  collectgarbage()
  collectgarbage()
  t.eq(tolua.isnull(child), true, "the child died with its tree")
  t.eq(tolua.isnull(grandchild), true, "and so did its own namespace")
  t.raises("invalid 'cobj' in function 'lua_tavik_Properties_getId'", child.getId, child)

  -- A namespace belongs to its tree: a script cannot take ownership of it.
  root = tv.Properties:createNonRefCounted("fixtures/core/material/crate.material")
  child = root:getNextNamespace()
  t.eq(tolua.takeownership(child), false, "the tree's")
  local name = child:getNamespace()
  child = nil
  collectgarbage()
  collectgarbage()
  root:rewind()
  t.eq(root:getNextNamespace():getNamespace(), name, "the tree still has it")
  getmetatable(root)[".collector"](root)
  t.eq(tolua.isnull(root), true, "a collector called by hand on an owned tree ends it")
end)

t.case("a collector called by hand destroys only what Lua owns, and never a shared instance", function()
  local pool = tv.AsyncTaskPool:getInstance()
  local collector = getmetatable(pool)[".collector"]
  collector(pool)
  t.eq(tolua.isnull(pool), false, "the shared pool: not owned by Lua")
  t.eq(tolua.takeownership(pool), false, "a script cannot take ownership of it")
  pool = nil
  collectgarbage()
  collectgarbage()
  pool = tv.AsyncTaskPool:getInstance()
  t.eq(pool:stopTasks(0), pool, "the shared pool survived its collection")
  collector(tv.Node:create())
  local own = tv.AsyncTaskPool:new()
  getmetatable(tv.Properties)[".collector"](own)
  t.eq(tolua.isnull(own), false, "another class's collector destroys nothing")
  collector(own)
  t.eq(tolua.isnull(own), true, "its own class's collector ends an owned object")
end)

t.case("actions retain their running targets and followed nodes, and are told when an original target dies", function()
  local move = tv.MoveBy:create(1, {x = 10, y = 0})
  move:retain()
  local target = mortal()
  scene:addChild(target)
  target:runAction(move)
  luarun.frames(2)
  t.same(move:getOriginalTarget(), target, "the original target")
  target:removeFromParent()
  luarun.frames(2)
  t.eq(tolua.isnull(target), true, "a removed target dies though a script keeps its stopped action")
  t.eq(move:getOriginalTarget(), nil, "which forgets it")
  move:step(0.5)
  move:setTarget(mortal())
  luarun.frames(2)
  t.eq(tolua.isnull(move:getTarget()), false, "a target set by hand is retained")
  move:step(0.5)
  move:release()
  luarun.frames(1)

  -- A node that holds the action it runs (as its user object): neither keeps the other alive.
  local holder = mortal()
  local spin = tv.RepeatForever:create(tv.RotateBy:create(1, 90))
  holder:setUserObject(spin)
  scene:addChild(holder)
  holder:runAction(spin)
  luarun.frames(2)
  holder:removeFromParent()
  luarun.frames(2)
  t.eq(tolua.isnull(holder), true, "the node died")
  t.eq(tolua.isnull(spin), true, "and its action with it")

  -- A node is not its own user object (it would keep itself): refused, it dies when removed.
  local selfish = mortal()
  selfish:setUserObject(selfish)
  scene:addChild(selfish)
  luarun.frames(1)
  selfish:removeFromParent()
  luarun.frames(2)
  t.eq(tolua.isnull(selfish), true, "the node died")

  -- A node with an action manager of its own holds the manager, which holds the node while its
  -- actions run: a node left out of the tree with an endless action is let go when the director
  -- resets, as with the director's own manager (the run's leak check sees it otherwise).
  local manager = tv.ActionManager:new()
  local own = mortal()
  own:setActionManager(manager)
  own:runAction(tv.RepeatForever:create(tv.RotateBy:create(1, 90)))
  manager:update(0.1)
  luarun.frames(1)
  t.eq(tolua.isnull(own), false, "the node lives while its action runs")
  t.eq(manager:getNumberOfRunningActionsInTarget(own), 1, "in the node's manager")

  local leader, follower = mortal(), tv.Node:create()
  scene:addChild(leader)
  scene:addChild(follower)
  follower:runAction(tv.Follow:create(leader))
  luarun.frames(3)
  t.eq(tolua.isnull(leader), false, "a followed node lives while it is followed")
  leader:removeFromParent()
  luarun.frames(3)
  t.eq(tolua.isnull(leader), true, "leaving the scene ends the following, which lets it go")
  follower:removeFromParent()
  luarun.frames(2)
end)

-- An action a node holds as its user object is aimed at nodes when it runs: that is no hold
-- for good, on another node or on the holder itself, and it is not refused.
t.case("an action that is a node's user object runs on other nodes and on its holder", function()
  local holder, other = mortal(), mortal()
  scene:addChild(holder)
  scene:addChild(other)
  local move = tv.Sequence:create(tv.MoveBy:create(1, {x = 10, y = 0}), tv.MoveBy:create(1, {x = 0, y = 5}))
  holder:setUserObject(move)
  other:runAction(move)
  luarun.frames(6, 0.5)
  t.eq(other:getPositionX(), 10, "it moved the other node")
  t.eq(other:getPositionY(), 5, "through both steps")
  holder:runAction(move)
  luarun.frames(6, 0.5)
  t.eq(holder:getPositionX(), 10, "and then its holder")
  t.eq(holder:getPositionY(), 5, "through both steps")
  holder:runAction(move)
  luarun.frames(1, 0.5)
  holder:removeFromParent()  -- while it runs on its holder
  other:removeFromParent()
  luarun.frames(2)
  t.eq(tolua.isnull(holder), true, "the holder died")
  t.eq(tolua.isnull(other), true, "the other node died")
  t.eq(tolua.isnull(move), true, "and the action with its holder")
end)

-- Each row builds a tree under root and then asks for a hold that would close a cycle of nodes
-- holding each other (through children, user objects, stencils, sprites, grid targets and item
-- models): the hold is refused and every node dies once the tree is let go (the run's leak check
-- sees a cycle that slipped through). A row may name a keeper and the nodes it holds: kept by
-- the script past the tree, it keeps them alive (the holds made before the refused one stay).
t.case("a hold that would make nodes keep each other alive is refused", function()
  local rows = {
    {"two nodes each the other's user object", function(root)
      local a, b = mortal(), mortal()
      root:addChild(a)
      root:addChild(b)
      a:setUserObject(b)
      b:setUserObject(a)
      return {a, b}, a, {b}
    end},
    {"a ring of three user objects", function(root)
      local a, b, c = mortal(), mortal(), mortal()
      root:addChild(a)
      a:setUserObject(b)
      b:setUserObject(c)
      c:setUserObject(a)
      return {a, b, c}, a, {b, c}
    end},
    {"a node's user object its parent, and a user object taken as a parent", function(root)
      local parent, child, other = mortal(), mortal(), mortal()
      root:addChild(parent)
      parent:addChild(child)
      child:setUserObject(parent)
      root:setUserObject(other)
      other:setUserObject(child)
      child:addChild(other)
      t.eq(other:getParent(), nil, "the node holding the would-be parent is refused as its child")
      return {parent, child, other}, other, {child}
    end},
    {"a clipping node made with its parent-to-be as the stencil", function(root)
      local parent = mortal()
      root:addChild(parent)
      local clip = tv.ClippingNode:create(parent)
      root:setUserObject(clip)
      parent:addChild(clip)
      t.eq(clip:getParent(), nil, "refused as the stencil's child")
      t.same(clip:getStencil(), parent, "the stencil stays")
      return {parent, clip}, clip, {parent}
    end},
    {"a grandparent or a user object's holder as the stencil", function(root)
      local grand, parent, stencil = mortal(), mortal(), tv.DrawNode:create()
      root:addChild(grand)
      grand:addChild(parent)
      local clip = tv.ClippingNode:create(stencil)
      parent:addChild(clip)
      clip:setStencil(grand)
      t.same(clip:getStencil(), stencil, "the grandparent is refused, the stencil kept")
      local holder = mortal()
      root:addChild(holder)
      holder:setUserObject(clip)
      clip:setStencil(holder)
      t.same(clip:getStencil(), stencil, "so is a node whose user object is the clipping node")
      local other = tv.ClippingNode:create(holder)
      root:addChild(other)
      clip:setUserObject(other)  -- a clipping node whose stencil holds this one
      return {grand, parent, clip, stencil, holder, other}
    end},
    {"an action that keeps the node or an ancestor as the user object", function(root)
      local a, b, d, other = mortal(), mortal(), mortal(), mortal()
      root:addChild(a)
      a:addChild(b)
      root:addChild(d)
      a:setUserObject(tv.TargetedAction:create(a, tv.Show:create()))
      b:setUserObject(tv.Follow:create(a))
      d:setUserObject(tv.TargetedAction:create(other, tv.Show:create()))  -- a node outside is kept
      local e = mortal()
      e:setUserObject(tv.TargetedAction:create(d, tv.Show:create()))
      d:addChild(e)
      t.eq(e:getParent(), nil, "a node its user object's action keeps does not take it as a child")
      return {a, b, d}, d, {other}
    end},
    {"an action that is the user object, then aimed by hand at its node", function(root)
      local a, b = mortal(), mortal()
      root:addChild(a)
      root:addChild(b)
      local move = tv.MoveBy:create(1, {x = 1, y = 1})
      a:setUserObject(move)
      move:setTarget(a)
      local first = tv.MoveBy:create(1, {x = 1, y = 1})
      first:setTarget(b)  -- aimed first, then given as the user object
      b:setUserObject(first)
      return {a, b}
    end},
    {"a call that is the user object, then its callback target an ancestor", function(root)
      local parent, a = mortal(), mortal()
      root:addChild(parent)
      parent:addChild(a)
      local call = tv.CallFunc:create(function() end)
      a:setUserObject(call)
      call:setTargetCallback(parent)
      call:setTargetCallback(a)
      return {parent, a}
    end},
    {"a targeted action that is the user object, then forced onto a node that holds its node", function(root)
      local a, holder, other = mortal(), mortal(), mortal()
      root:addChild(a)
      root:addChild(holder)
      holder:setUserObject(a)
      local targeted = tv.TargetedAction:create(other, tv.Show:create())
      a:setUserObject(targeted)
      targeted:setForcedTarget(holder)
      targeted:setForcedTarget(root)
      return {a, holder, other}, a, {other}
    end},
    {"an action inside a sequence, an ease or a repeat that is the user object, retargeted", function(root)
      local a, b, c, d = mortal(), mortal(), mortal(), mortal()
      root:addChild(a)
      a:addChild(b)
      root:addChild(c)
      root:addChild(d)
      local move = tv.MoveBy:create(1, {x = 1, y = 1})
      local targeted = tv.TargetedAction:create(mortal(), tv.Show:create())
      a:setUserObject(tv.Sequence:create(tv.DelayTime:create(1), tv.Spawn:create(move, targeted)))
      move:setTarget(a)
      targeted:setForcedTarget(a)
      local eased = tv.MoveBy:create(1, {x = 1, y = 1})
      b:setUserObject(tv.EaseIn:create(eased, 2))
      eased:setTarget(root)
      local again = tv.Repeat:create(tv.Show:create(), 2)
      c:setUserObject(again)
      again:setInnerAction(tv.TargetedAction:create(c, tv.Show:create()))
      local fast = tv.Speed:create(tv.DelayTime:create(1), 2)
      d:setUserObject(fast)
      fast:setInnerAction(tv.TargetedAction:create(root, tv.DelayTime:create(1)))
      return {a, b, c, d}
    end},
    {"a node an action that is the user object comes to keep does not take its holder", function(root)
      local d, x = mortal(), mortal()
      root:addChild(d)
      local targeted = tv.TargetedAction:create(mortal(), tv.Show:create())
      d:setUserObject(targeted)
      targeted:setForcedTarget(x)  -- a node outside is kept
      x:setUserObject(d)
      local call = tv.CallFunc:create(function() end)
      local e = mortal()
      e:setUserObject(tv.Sequence:create(tv.DelayTime:create(1), call))
      call:setTargetCallback(x)
      x:addChild(e)
      t.eq(e:getParent(), nil, "the node the call comes to keep does not take its holder as a child")
      root:addChild(e)
      return {d, x, e}, d, {x}
    end},
    {"a render texture's or a progress timer's sprite, a grid node's target", function(root)
      local sprite = tv.Sprite:create()
      root:addChild(sprite)
      local texture = tv.RenderTexture:create(8, 8)
      sprite:addChild(texture)
      local own = texture:getSprite()
      texture:setSprite(sprite)
      t.same(texture:getSprite(), own, "an ancestor is refused as the render texture's sprite")
      local timer = tv.ProgressTimer:create(tv.Sprite:create())
      sprite:addChild(timer)
      timer:setSprite(sprite)
      t.truthy(timer:getSprite() ~= sprite, "and as the progress timer's")
      local grid = tv.NodeGrid:create()
      sprite:addChild(grid)
      grid:setTarget(grid)  -- its own target
      grid:setTarget(sprite)
      return {sprite, texture, timer, grid}
    end},
  }
  for _, row in ipairs(rows) do
    local root = mortal()
    scene:addChild(root)
    local nodes, keeper, kept = row[2](root)
    luarun.frames(2)
    for _, node in ipairs(nodes) do t.eq(tolua.isnull(node), false, row[1] .. ": alive in the tree") end
    if keeper then keeper:retain() end
    root:removeFromParent()
    luarun.frames(2)
    if keeper then
      for i, node in ipairs(kept) do t.eq(tolua.isnull(node), false, row[1] .. ": held node " .. i .. " lives") end
      keeper:release()
      luarun.frames(1)
    end
    for i, node in ipairs(nodes) do t.eq(tolua.isnull(node), true, row[1] .. ": node " .. i .. " died") end
  end
end)

t.case("listeners outlive their nodes", function()
  local node = mortal()
  local heard = 0
  local listener = tv.EventListenerCustom:create("ping", function() heard = heard + 1 end)
  listener:retain()
  local dispatcher = director:getEventDispatcher()
  dispatcher:addEventListenerWithSceneGraphPriority(listener, node)
  luarun.frames(2)
  t.eq(tolua.isnull(node), true, "the node died")
  dispatcher:dispatchEvent(tv.EventCustom:new("ping"))
  t.eq(heard, 0, "its listener hears nothing more")
  luarun.frames(1)
  listener:release()
end)

t.case("a node its actions alone hold outlives the call that stops them", function()
  local makers = {function() return tv.Scene:create() end, function() return tv.ProtectedNode:create() end,
                  function() return tv.TransitionFade:create(1, tv.Scene:create()) end}
  local stoppers = {function(node) node:cleanup() end,
                    function(node) node:setActionManager(tv.ActionManager:new()) end}
  for _, make in ipairs(makers) do
    for _, stop in ipairs(stoppers) do
      local node = make()
      node:runAction(tv.RepeatForever:create(tv.RotateBy:create(1, 10)))
      luarun.drain()  -- the action manager holds it alone now
      t.falsy(tolua.isnull(node), "held by its action")
      stop(node)
      t.truthy(tolua.isnull(node), "gone once its actions stopped")
    end
  end
end)
