-- Calls that could free a node in the middle of its own work, stall the frames or break the tree,
-- and the player goes on drawing: a label that only an action of its own child keeps, freed by
-- its own removal calls; a layer an action keeps, freed with a clipping node that stops its
-- stencil's actions while the node's own are being stopped; timers whose interval is too small to mean anything, or far shorter
-- than a frame; adds that would make a node its own ancestor (through a view that keeps its
-- children in an inner node, a protected child, a parent set by hand in an exit handler, a
-- transition under a layout in a scene it shows, a scroll view's container or a switch's clipper
-- that the script took out of it); font sizes no font can have; a transition set
-- up to show itself or a scene that holds it; a sequence let go of by the script it runs; a
-- listener's node let go of by the listener; widgets' updates and a zoom over time let go of by
-- their handlers; adds whose child's enter handler lets go of the parent or the child, and nodes
-- that go on with themselves after their own handlers let go of them (a tile map layer, a label,
-- the director's notification node); releases of what a script never retained; a transition
-- cleaned up, or given a scheduler of its own, by a script while it shows; transitions of a time
-- that never runs out.
-- player: expects log: TransitionScene: a duration of inf seconds is taken as 0: the transition ends at once
-- player: expects log: Node::addChild: the child is an ancestor of this node (a transition counts as one of the scenes it shows)
-- player: expects log: TransitionScene: a transition cannot show itself or a scene that holds it
-- player: expects log: tv.Ref:release: the script holds no reference to this tv.Sprite
-- player: expects log: tv.Ref:release: the script holds no reference to this tv.RotateBy
-- player: expects log: tv.Ref:release: the script holds no reference to this tv.CallFunc
-- player: expects log: tv.Ref:release: the script holds no reference to this tv.EventListenerKeyboard
-- player: expects log: tv.Ref:release: the script holds no reference to this tv.Scene
local T = require "playertest"

local director = tv.Director:getInstance()
local RED = {255, 0, 0}
local nan, inf = 0 / 0, 1 / 0

local function sortedKeys(t)
  local keys = {}
  for k in pairs(t) do keys[#keys + 1] = k end
  table.sort(keys)
  return keys
end

local function isRed(p) return p[1] > 200 and p[2] < 60 and p[3] < 60 end

T.run(function()
  local scene = tv.Scene:create()
  T.show(scene)

  -- A label whose last reference an action of its own child holds: the call that lets the
  -- action go runs to its end, and the label goes after it.
  local removals = {
    ["removeAllChildren"] = function(label) label:removeAllChildren() end,
    ["removeChild"] = function(label, kid) label:removeChild(kid, true) end,
    ["the child leaves"] = function(_, kid) kid:removeFromParent() end,
    ["the child stops its actions"] = function(_, kid) kid:stopAllActions() end,
  }
  for _, name in ipairs(sortedKeys(removals)) do
    local label = tv.Label:createWithSystemFont("label", "", 20)
    local kid = tv.Node:create()
    label:addChild(kid)
    kid:runAction(tv.TargetedAction:create(label, tv.DelayTime:create(100)))
    T.frames(1)  -- the frame's autorelease pool has let go: the action alone holds the label
    T.check(not tolua.isnull(label), name .. ": the action keeps the label")
    removals[name](label, kid)
    T.check(tolua.isnull(label), name .. ": the label goes once the call is done")
    T.frames(1)
  end

  -- A layer that only an action of a node on the scene holds, with a clipping node whose stencil
  -- runs an action of its own: letting the action go frees the layer, and the clipping node stops
  -- its stencil's actions as it goes, inside the call that is stopping the node's actions (the
  -- manager freed the node's actions while it still went through them).
  for _, name in ipairs(sortedKeys(removals)) do
    local node = tv.Node:create()
    scene:addChild(node)
    local layer = tv.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 40, 40)
    local stencil = tv.DrawNode:create()
    stencil:runAction(tv.RotateBy:create(100, 360))
    layer:addChild(tv.ClippingNode:create(stencil))
    node:runAction(tv.TargetedAction:create(layer, tv.DelayTime:create(100)))
    node:runAction(tv.RotateBy:create(100, 10))
    T.frames(1)
    T.check(not tolua.isnull(layer), name .. ", a stencil's actions: the action keeps the layer")
    removals[name](scene, node)
    T.check(tolua.isnull(layer), name .. ", a stencil's actions: the layer goes once the call is done")
    T.frames(1)
  end

  -- Timers: an interval that is no number or too small to mean anything runs once a frame (it
  -- used to stall the frame for good); one far shorter than a frame catches up a bounded number
  -- of times.
  local scheduler = director:getScheduler()
  local timers = {
    {1e-30, 1, 1}, {1e-9, 1, 1}, {nan, 1, 1}, {-1, 1, 1}, {1e-5, 100, 100},
  }
  for _, c in ipairs(timers) do
    local interval, least, most = c[1], c[2], c[3]
    local calls = 0
    local id = scheduler:scheduleScriptFunc(function() calls = calls + 1 end, interval, false)
    T.frames(1)
    calls = 0
    T.frames(4)
    scheduler:unscheduleScriptEntry(id)
    local perFrame = calls / 4
    T.check(perFrame >= least and perFrame <= most,
            string.format("interval %g: %g calls a frame (%d to %d)", interval, perFrame, least, most))
  end

  -- Adds that would make a node its own ancestor are refused: the red square at the top of
  -- each little tree is still drawn once the tree joins the scene.
  local cycles = {
    ["through a scroll view's inner node"] = function(square)
      local view = tvui.ScrollView:create()
      square:addChild(view)
      local kid = tv.Node:create()
      view:addChild(kid)
      kid:addChild(square)
    end,
    -- A transition draws the scenes it shows, and takes them through enter and exit, without
    -- being their parent: it counts as their ancestor.
    ["a transition under a layout in a scene it shows"] = function(square)
      local shown = tv.Scene:create()
      local layout = tvui.Layout:create()
      shown:addChild(layout)
      layout:addChild(tv.TransitionFade:create(0.3, shown))
      square:addChild(shown)
    end,
    -- A scroll view draws through its container and a switch through its clipper, and both
    -- pass their colour on to it, also once the script has taken it out of them: such a node
    -- taking its owner below it would pass the colour round for ever.
    ["through a scroll view's container taken out of it"] = function(square)
      local view = tv.ScrollView:create({width = 40, height = 40})
      local widget = tvui.Widget:create()
      view:setContainer(widget)
      widget:removeFromParent()
      square:addChild(widget)
      widget:addChild(view)
    end,
    ["through a switch's clipper taken out of it"] = function(square)
      local function quad() return tv.Sprite:create("res/quad.png") end
      local switch = tv.ControlSwitch:create(quad(), quad(), quad(), quad())
      local clipper
      for _, child in ipairs(switch:getChildren()) do
        if tolua.type(child) == "tv.ClippingNode" then clipper = child end
      end
      clipper:removeFromParent()
      clipper:removeAllChildren()  -- the switch's faces: the square alone shows
      square:addChild(clipper)
      clipper:addChild(switch)
    end,
    ["as a protected child"] = function(square)
      local widget = tvui.Widget:create()
      square:addChild(widget)
      widget:addProtectedChild(square)
    end,
    ["a parent set by hand in an exit handler"] = function(square)
      local holder = tv.Node:create()
      local other = tv.Node:create()
      other:retain()
      holder:addChild(square)
      scene:addChild(holder)
      square:registerScriptHandler(function(event)
        if event == "exit" then
          square:setParent(nil)
          other:addChild(square)
        end
      end)
      square:retain()
      holder:removeChild(square, true)
      square:registerScriptHandler(function() end)
      square:addChild(other)
      square:setParent(other)
      other:release()
      holder:removeFromParent()
      return square, true  -- retained here
    end,
  }
  for i, name in ipairs(sortedKeys(cycles)) do
    local x = 20 + (i - 1) * 75
    local square = T.rect(RED, x, 120, 60, 60)
    local _, retained = cycles[name](square)
    scene:addChild(square)
    T.frames(2)
    T.check(isRed(T.pixelAt(x + 30, 150)), name .. ": the tree is drawn")
    square:removeFromParent()
    if retained then square:release() end
  end
  T.frames(1)

  -- Font sizes no font can have are refused, with a glow and without: the label keeps its size.
  local DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  local glowing = tv.Label:createWithSystemFont("Sized", "", 24)
  glowing:enableGlow({r = 255, g = 255, b = 255, a = 255})
  local plain = tv.LabelTTF:create("Sized", "", 24)
  for i, label in ipairs({glowing, plain}) do
    label:setPosition(240, 80 + (i - 1) * 140)
    scene:addChild(label)
  end
  T.frames(2)
  local function inks() return {T.inkAt(0, 0, 480, 160), T.inkAt(0, 160, 480, 160)} end
  local before = inks()
  T.check(before[1] > 50 and before[2] > 50, "the labels are drawn")
  for _, size in ipairs({9.007e15, -inf, inf, nan, 0, -5, 1e6}) do
    glowing:setSystemFontSize(size)
    plain:setFontSize(size)
    T.frames(1)
    local now = inks()
    T.near(now[1], before[1], before[1] / 10, "glowing label after size " .. tostring(size))
    T.near(now[2], before[2], before[2] / 10, "older label after size " .. tostring(size))
  end
  T.check(tv.Label:createWithTTF("x", DEJAVU, 9.007e15) == nil, "no TTF label of a size no font has")

  -- A sequence stepped by the script whose first call lets go of it runs on to its end.
  local calls = 0
  local sequence
  sequence = tv.Sequence:create({
    tv.CallFunc:create(function() calls = calls + 1; sequence:release() end),
    tv.CallFunc:create(function() calls = calls + 1 end)})
  sequence:retain()
  T.frames(1)
  sequence:startWithTarget(scene)
  sequence:update(1)
  T.eq(calls, 2, "both calls of a sequence that was let go of by its first")

  -- A node's listener that takes its node out of the tree, its last holder, still reads the
  -- node as the event's target until it returns.
  local host = tv.Node:create()
  host:setName("host")
  scene:addChild(host)
  local named
  local listener = tv.EventListenerCustom:create("leave", function(event)
    host:removeFromParent()
    named = event:getCurrentTarget():getName()
  end)
  director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, host)
  T.frames(1)
  director:getEventDispatcher():dispatchEvent(tv.EventCustom:new("leave"))
  T.eq(named, "host", "the target of a listener whose node left")

  -- A node's own update called by the script, whose update handler takes the node out of the
  -- tree, its last holder: the update runs to its end (a page view went on turning, a scroll
  -- view moving its content, a text field blinking its cursor in freed memory) and the node goes
  -- once the call is done. Beside them, a scroll view whose zoom over time lets go of it in its
  -- zoom handler. Each is on the screen as a red square that leaves with it.
  local function square(node)
    node:addChild(T.rect(RED, 0, 0, 40, 40))
    return node
  end
  local function page()
    local layout = tvui.Layout:create()
    layout:setContentSize({width = 40, height = 40})
    return square(layout)
  end
  local function update(node) node:update(1 / 60) end
  local ends = {
    -- name, what is made, the handler that lets go of it, what calls the handler
    {"a page view turning", function()
      local view = tvui.PageView:create()
      view:setContentSize({width = 40, height = 40})
      for _ = 1, 2 do view:addPage(page()) end
      view:scrollToPage(1)
      return view
    end, "update", update},
    {"a scroll view scrolling", function()
      local view = tvui.ScrollView:create()
      view:setContentSize({width = 40, height = 40})
      view:setInnerContainerSize({width = 40, height = 400})
      view:addChild(T.rect(RED, 0, 0, 40, 400))
      view:scrollToBottom(1, false)
      return view
    end, "update", update},
    {"a list view", function()
      local view = tvui.ListView:create()
      view:setContentSize({width = 40, height = 40})
      view:pushBackCustomItem(page())
      return view
    end, "update", update},
    {"a text field", function() return square(tvui.TextField:create("text", "", 20)) end, "update", update},
    {"an armature", function() return square(tvs.Armature:create()) end, "update", update},
    {"a skeleton playing", function()
      local skeleton = square(sp.SkeletonAnimation:create("res/arm.json", "res/arm.atlas"))
      skeleton:setAnimation(0, "swing", true)
      return skeleton
    end, "update", update},
    {"a scroll view zooming over time", function()
      local view = square(tv.ScrollView:create({width = 40, height = 40}))
      view:setDelegate()
      view:setMaxScale(4)
      view:setZoomScaleInDuration(2, 0.5)
      return view
    end, "zoom", function() T.frames(2) end},
  }
  for _, row in ipairs(ends) do
    local name, make, kind, run = row[1], row[2], row[3], row[4]
    local node = make()
    node:setAnchorPoint({x = 0, y = 0})
    node:setPosition(400, 140)
    scene:addChild(node)
    T.frames(1)
    T.check(isRed(T.pixelAt(420, 160)), name .. ": drawn")
    local called = false
    local function leave()
      called = true
      node:removeFromParent()
    end
    if kind == "update" then
      node:scheduleUpdateWithPriorityLua(leave, 0)
    else
      node:registerScriptHandler(leave, 1)
    end
    run(node)
    T.check(called and tolua.isnull(node), name .. ": the node goes once the call is done")
    T.frames(2)
    T.check(not isRed(T.pixelAt(420, 160)), name .. ": gone from the screen")
  end

  -- Adds whose new child's enter handler takes the parent out of the tree, the parent's last
  -- holder, or takes the child out and lets go of it: the add runs to its end (a layout marked
  -- itself for layout, a list took its item, a batch placed its sprite, a protected node or a
  -- clipping node entered its own parts in freed memory) and what left goes once the call is
  -- done. Then the other calls that run handlers and go on with the node: a tile map layer
  -- dropping a tile's sprite, a label dropping its letters, the director's notification node.
  local function quadSprite() return tv.Sprite:create("res/quad.png") end
  local function layout() return tvui.Layout:create() end
  local function emitter()
    return tv.ParticleSystemQuad:create({maxParticles = 4, particleLifespan = 1, duration = -1,
                                         textureFileName = "res/quad.png"})
  end
  local function add(parent, child) parent:addChild(child) end
  local function made(class) return function() return class:create() end end
  local adds = {
    -- name, the parent, the child, how the child is added[, how the child leaves]
    {"a layout", layout, layout, add},
    {"a layout by name", layout, layout, function(p, c) p:addChild(c, 0, "named") end},
    {"a list view's item", made(tvui.ListView), layout, function(p, c) p:pushBackCustomItem(c) end},
    {"a list view's item by name", made(tvui.ListView), layout, function(p, c) p:addChild(c, 0, "named") end},
    {"a list view's inserted item", made(tvui.ListView), layout, function(p, c) p:insertCustomItem(c, 0) end},
    {"a page view's page", made(tvui.PageView), layout, function(p, c) p:addPage(c) end},
    {"a page view's inserted page", function()
      local view = tvui.PageView:create()
      view:addPage(tvui.Layout:create())
      return view
    end, layout, function(p, c) p:insertPage(c, 0) end},
    {"a sprite batch", function() return tv.SpriteBatchNode:create("res/quad.png") end, quadSprite, add},
    {"a particle batch", function() return tv.ParticleBatchNode:create("res/quad.png") end, emitter, add},
    {"a parallax node", made(tv.ParallaxNode), made(tv.Node),
     function(p, c) p:addChild(c, 0, {x = 0.5, y = 0.5}, {x = 0, y = 0}) end},
    {"a bone node", made(tvs.BoneNode), made(tv.Node), add},
    {"a widget's protected child", made(tvui.Widget), made(tv.Node), function(p, c) p:addProtectedChild(c) end,
     function(p, c) p:removeProtectedChild(c) end},
    -- Nodes that go on with themselves once their own enter handler has run.
    {"a widget entering", made(tv.Node), made(tvui.Widget), add},
    {"a clipping node entering", made(tv.Node), function() return tv.ClippingNode:create(tv.Node:create()) end, add},
    {"a scene entering", made(tv.Node), made(tv.Scene), add},
    {"a particle system entering", made(tv.Node), emitter, add},
    {"an armature entering", made(tv.Node), made(tvs.Armature), add},
    {"a timeline node entering", made(tv.Node),
     function() return tvs.ActionTimelineNode:create(tv.Node:create(), tvs.ActionTimeline:create()) end, add},
  }
  for _, row in ipairs(adds) do
    local name, makeParent, makeChild, addTo = row[1], row[2], row[3], row[4]
    local childLeaves = row[5] or function(_, c) c:removeFromParent() end
    for _, leaving in ipairs({"parent", "child"}) do
      local label = name .. ", the " .. leaving .. " leaving"
      local parent = makeParent()
      scene:addChild(parent)
      local child = makeChild()
      child:retain()
      T.frames(1)  -- the autorelease pool has let go: the scene alone holds the parent
      local left = leaving == "parent" and parent or child
      child:registerScriptHandler(function(event)
        if event ~= "enter" then return end
        if left == child then
          childLeaves(parent, child)
          child:release()
        else
          parent:removeFromParent()
        end
      end)
      addTo(parent, child)
      T.check(tolua.isnull(left), label .. ": what left goes once the call is done")
      if leaving == "parent" then
        child:release()
      else
        parent:removeFromParent()
      end
      T.frames(2)
    end
  end
  local dropping = {
    {"a tile map layer dropping a tile's sprite", function()
      local map = tv.TMXTiledMap:createWithXML(
        '<?xml version="1.0" encoding="UTF-8"?><map version="1.0" orientation="orthogonal" width="2" ' ..
        'height="1" tilewidth="16" tileheight="16"><tileset firstgid="1" name="tiles" tilewidth="16" ' ..
        'tileheight="16"><image source="quad.png" width="32" height="32"/></tileset><layer name="ground" ' ..
        'width="2" height="1"><data encoding="csv">1,2</data></layer></map>', "res")
      local layer = map:getLayer("ground")
      return map, layer:getTileAt({x = 0, y = 0}), function() layer:removeTileAt({x = 0, y = 0}) end
    end},
    {"a label dropping its letters", function()
      local text = tv.Label:createWithTTF("ab", DEJAVU, 20)
      return text, text:getLetter(0), function() text:setString("cd") end
    end},
  }
  for _, row in ipairs(dropping) do
    local name, make = row[1], row[2]
    local node, part, call = make()
    scene:addChild(node)
    T.frames(1)
    part:registerScriptHandler(function(event)
      if event == "exit" then node:removeFromParent() end
    end)
    call()
    T.check(tolua.isnull(node), name .. ": the node goes once the call is done")
    T.frames(2)
  end
  -- The director's notification node let go of by its own enter or exit handlers.
  local function notifying(on)
    local node = tv.Node:create()
    node:registerScriptHandler(function(event)
      if event == on then director:setNotificationNode(nil) end
    end)
    return node
  end
  director:setNotificationNode(notifying("enter"))
  T.check(director:getNotificationNode() == nil, "a notification node that lets go of itself as it enters")
  -- Asked for last, by the handler, none stays.
  director:setNotificationNode(notifying("exitTransitionStart"))
  director:setNotificationNode(tv.Node:create())
  T.check(director:getNotificationNode() == nil, "a notification node that lets go of itself as it leaves")
  T.frames(2)

  -- A release the script cannot account for (of what only a parent, an action's runner, the
  -- event dispatcher or the director holds) is refused, and what it would have freed goes on
  -- for ten frames and more; the script's own retain and release pairs still give back what
  -- they took, and what only the autorelease pool holds still ends at a release.
  local dispatcher = director:getEventDispatcher()
  local function quadAt(x, y)
    local sprite = tv.Sprite:create("res/quad.png")
    sprite:setPosition(x, y)
    return sprite
  end
  local spinner, called
  local releases = {
    -- name, what is made (and what is released), what the release leaves standing
    {"a sprite only its parent holds", function()
      local sprite = quadAt(60, 260)
      scene:addChild(sprite)
      return sprite
    end, function(sprite)
      return not tolua.isnull(sprite) and T.inkAt(44, 244, 32, 32) > 500
    end},
    {"an action only its runner holds", function()
      spinner = quadAt(140, 260)
      scene:addChild(spinner)
      local turn = tv.RotateBy:create(5, 360)
      spinner:runAction(turn)
      return turn
    end, function(turn)
      local angle = spinner:getRotation()
      T.frames(2)
      return not tolua.isnull(turn) and turn:getTarget() == spinner and spinner:getRotation() > angle
    end},
    {"a call-func in a sequence only its runner holds", function()
      local node = tv.Node:create()
      scene:addChild(node)
      local call = tv.CallFunc:create(function() called = true end)
      node:runAction(tv.Sequence:create(tv.DelayTime:create(0.05), call))
      return call
    end, function()
      return called == true  -- (the sequence is over: the action has gone with it)
    end},
    {"a keyboard listener only the dispatcher holds, its node then removed", function()
      local node = tv.Node:create()
      scene:addChild(node)
      local listener = tv.EventListenerKeyboard:create()
      listener:registerScriptHandler(function() end, 38)
      dispatcher:addEventListenerWithSceneGraphPriority(listener, node)
      return listener, function() node:removeFromParent() end
    end, function() return true end},
    {"the running scene", function() return scene end, function(running)
      return director:getRunningScene() == running and T.inkAt(44, 244, 32, 32) > 500
    end},
    {"a sprite the script retained, then its parent took", function()
      local sprite = quadAt(220, 260)
      sprite:retain()
      T.frames(1)
      scene:addChild(sprite)
      return sprite
    end, function(sprite)
      return not tolua.isnull(sprite) and sprite:getReferenceCount() == 1 and T.inkAt(204, 244, 32, 32) > 500
    end},
  }
  for _, row in ipairs(releases) do
    local name, make, stands = row[1], row[2], row[3]
    local object, after = make()
    T.frames(1)
    T.eq(object:release(), object, name .. ": release returns its object")
    if after then after() end
    T.frames(10)
    T.check(stands(object), name .. ": stands ten frames after the release")
  end
  local made = tv.Node:create()
  made:release()
  T.check(tolua.isnull(made), "a node only the autorelease pool holds ends at a release")
  local ok, message = pcall(made.getName, made)
  T.check(not ok and message == "invalid 'cobj' in function 'lua_tavik_Node_getName'", "the ended node is refused")

  -- A transition set up to show itself or a scene that holds it (coming into a scene that holds
  -- it; once it runs, leaving itself, or coming into a transition that leaves it) is refused: it
  -- would visit and clean itself up for ever. It goes on to the scene it was given.
  local function coloured(colour)
    local s = tv.Scene:create()
    s:addChild(tv.LayerColor:create({r = colour[1], g = colour[2], b = colour[3], a = 255}))
    return s
  end
  local BLUE = {0, 0, 255}
  local fade = tv.TransitionFade:create(0.3, coloured(BLUE))
  local holding = coloured(RED)
  local layout = tvui.Layout:create()
  holding:addChild(layout)
  layout:addChild(fade)
  T.eq(fade:initWithDuration(0.3, holding), false, "a transition coming into a scene that holds it")
  fade:removeFromParent()
  director:replaceScene(fade)
  T.waitUntil(function() return director:getRunningScene() == fade end, "the transition to run")
  local leavingIt = tv.TransitionFade:create(0.3, coloured(RED))
  T.eq(fade:initWithDuration(0.3, leavingIt), false, "a transition coming into one that leaves it")
  T.eq(fade:initWithDuration(0.3, coloured(RED)), false, "a running transition leaving itself")
  T.waitUntil(function()
    local p = T.pixelAt(240, 160)
    return p[3] > 200 and p[1] < 40
  end, "the transition's own scene")
  -- A transition a script cleans up, or gives a scheduler of its own, while it shows still ends
  -- and the next scene runs (the game stayed on the transition for good, input waiting for it).
  local stops = {
    cleanup = function(fade) fade:cleanup() end,
    ["a scheduler of its own"] = function(fade) fade:setScheduler(tv.Scheduler:new()) end,
  }
  for _, name in ipairs(sortedKeys(stops)) do
    local next = tv.Scene:create()
    next:addChild(T.rect(RED, 200, 120, 40, 40))
    local fade = tv.TransitionFade:create(0.5, next)
    director:replaceScene(fade)
    T.frames(3)
    T.eq(director:getRunningScene(), fade, name .. ": the fade runs")
    stops[name](fade)
    T.waitUntil(function() return director:getRunningScene() == next end, name .. ": the fade's end")
    T.frames(2)
    T.expectAt({{220, 140, RED, "the next scene's square"}}, 8, name .. ": after the fade")
  end

  -- A transition of any class made to last for ever (+inf), or for a time that is not a number
  -- or below nothing, ends at once, as one of no time does, with a line saying so; the scene
  -- change asked for after it follows.
  local classes = {}
  for name, class in pairs(tv) do
    if name:match("^Transition") and type(class) == "table" and type(class.create) == "function" then
      classes[#classes + 1] = name
    end
  end
  table.sort(classes)
  T.check(#classes > 30, #classes .. " transition classes")
  for _, name in ipairs(classes) do
    for _, duration in ipairs({inf, -inf, nan, -1}) do
      local what = string.format("tv.%s of %s seconds", name, tostring(duration))
      local next = tv.Scene:create()
      next:addChild(T.rect(RED, 200, 120, 40, 40))
      local transition
      -- The classes that take more than the time and the scene: an orientation, a colour, a side.
      for _, more in ipairs({{}, {0}, {false}, {{r = 0, g = 0, b = 0}}}) do
        local ok, made = pcall(tv[name].create, tv[name], duration, next, unpack(more))
        if ok and made then
          transition = made
          break
        end
      end
      T.check(transition ~= nil, what .. ": made")
      director:replaceScene(transition)
      T.frames(1)
      local after = tv.Scene:create()
      director:replaceScene(after)
      T.waitUntil(function() return director:getRunningScene() == after end, what .. ": the change after it", 60)
    end
  end
end)
