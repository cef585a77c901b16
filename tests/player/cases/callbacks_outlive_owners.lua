-- player: real input
-- player: row ticks
-- player: row events
-- player: row touches
-- player: row widgets
-- player: row handlers
-- player: row loads
-- player: row restart
-- Script callbacks whose owner goes away in a scene change other than a plain replace: every
-- kind of callback a game hands the engine (scheduler entries, node schedules, call-func actions,
-- listeners of each event kind, widget listeners, node handlers, sound finish and texture load
-- callbacks, studio frame events) meets every way its node or scene leaves (covered by a pushed
-- scene or transition and popped back, popped away, popped to the root or to a stack level, a
-- transition replaced by another mid-run, the node taken out with and without cleanup inside its
-- own callback, moved into another scene there, the director's caches purged). The rule a game
-- counts on: a callback of a node that is cleaned up never runs again; one of a node covered or
-- out of the tree for a while does not run then and runs again once it is back; one the director
-- holds runs throughout; and the frames go on. The kinds are checked against the callback
-- setters the bindings register, so a new one cannot slip past. The row "restart" arms every
-- kind, leaves a sound, the loads and a transition under way and restarts the player (F5): the
-- player it leaves ends cleanly and the new one runs the game.
local T = require "playertest"

local director = tv.Director:getInstance()
-- The 3D model the runner's tests keep.
local tests = package.path:match("([^;]*)player/lib/%?%.lua")
tv.FileUtils:getInstance():addSearchPath(tests .. "lua/")
-- The armature of the armature case, from its folder.
tvs.ArmatureDataManager:getInstance():addArmatureFileInfo(tests .. "player/cases/armature_plays/hero.ExportJson")
local dispatcher = director:getEventDispatcher()
local FADE = 0.15
local CUSTOM = "callbacks_outlive_owners"
local AT = {x = 240, y = 160}  -- where the touch kinds' node stands and the clicks go

local function solid(colour)
  local scene = tv.Scene:create()
  scene:addChild(T.rect(colour, 0, 0, 480, 320))
  return scene
end

local function fade(scene) return tv.TransitionFade:create(FADE, scene) end

-- Waits until no transition runs and the same scene has run for a few frames.
local function settled() return T.settled(3) end

-- Arms a listener of class on the node whose handler (for the event kind, when the class has
-- kinds) fires; a touch listener's handler claims the touch.
local function listening(class, kind, claims)
  return function(node, fire)
    local listener = class:create()
    local handler = claims and function() fire() return true end or fire
    if kind then listener:registerScriptHandler(handler, kind) else listener:registerScriptHandler(handler) end
    dispatcher:addEventListenerWithSceneGraphPriority(listener, node)
  end
end

-- A widget of a size that takes the clicks at AT.
local function sized(widget)
  widget:ignoreContentAdaptWithSize(false)
  widget:setContentSize({width = 120, height = 80})
  widget:setPosition(AT)
  return widget
end

-- What a node's handlers hear: a scene pushed over theirs and popped.
local function coverAndUncover()
  director:pushScene(tv.Scene:create())
  settled()
  director:popScene()
  settled()
end

-- A looping timeline of four frames on the node, with an event at its frame 1 (on a child of the
-- node, the track's target).
local function playTimeline(node)
  local action = tvs.ActionTimeline:create()
  local timeline = tvs.Timeline:create()
  timeline:setActionTag(7)
  timeline:addFrame(tvs.EventFrame:create():setFrameIndex(1):setEvent("tick"))
  action:addTimeline(timeline)
  action:setDuration(4)
  local child = tv.Node:create()
  child:setTag(7)
  node:addChild(child)
  node:runAction(action)
  action:gotoFrameAndPlay(0, true)
  return action
end

local tone = T.toneFile("blip.wav", {{freq = 440, seconds = 0.05, amplitude = 0.2}})
local loads = 0

-- The kinds of callback. Each makes the node it belongs to (make, a plain node by default), arms
-- the callback on it (arm(node, fire), the callback calling fire() each time it runs; it gives
-- back what disarm needs), and makes it run once more (poke; none for the kinds that run each
-- frame). held: the director holds the callback, not the node. names: the setters of the
-- bindings it stands for. group: the row of the case that plays it.
local kinds = {
  {"a scheduler entry", group = "ticks", names = {"tv.Scheduler:scheduleScriptFunc"}, held = true,
   arm = function(_, fire) return director:getScheduler():scheduleScriptFunc(fire, 0, false) end,
   disarm = function(_, entry) director:getScheduler():unscheduleScriptEntry(entry) end},
  {"a node's update", group = "ticks", names = {"tv.Node:scheduleUpdateWithPriorityLua"},
   arm = function(node, fire) node:scheduleUpdateWithPriorityLua(fire, 0) end},
  {"a call-func action", group = "ticks", names = {"tv.CallFunc:create"},
   arm = function(node, fire)
     node:runAction(tv.RepeatForever:create(tv.Sequence:create(tv.DelayTime:create(0.001),
       tv.CallFunc:create(function(n) if n == node then fire() end end))))
   end},
  {"a float tween's callback", group = "ticks", names = {"tv.ActionFloat:create"},
   arm = function(node, fire)
     node:runAction(tv.RepeatForever:create(tv.ActionFloat:create(0.05, 0, 1, function() fire() end)))
   end},
  {"a draw handler", group = "ticks", names = {"tv.GLNode:registerScriptDrawHandler"},
   make = function() return tv.GLNode:create() end,
   arm = function(node, fire) node:registerScriptDrawHandler(fire) end},
  {"a custom listener of the node", group = "events", names = {"tv.EventListenerCustom:create", "tv.EventDispatcher:addEventListenerWithSceneGraphPriority"},
   arm = function(node, fire)
     dispatcher:addEventListenerWithSceneGraphPriority(tv.EventListenerCustom:create(CUSTOM, fire), node)
   end,
   poke = function() dispatcher:dispatchEvent(tv.EventCustom:new(CUSTOM)) end},
  {"a custom listener of fixed priority", group = "events", names = {"tv.EventDispatcher:addEventListenerWithFixedPriority"}, held = true,
   arm = function(_, fire)
     local listener = tv.EventListenerCustom:create(CUSTOM, fire)
     dispatcher:addEventListenerWithFixedPriority(listener, 1)
     return listener
   end,
   disarm = function(_, listener) dispatcher:removeEventListener(listener) end,
   poke = function() dispatcher:dispatchEvent(tv.EventCustom:new(CUSTOM)) end},
  {"a custom listener the dispatcher makes", group = "events", names = {"tv.EventDispatcher:addCustomEventListener"}, held = true,
   arm = function(_, fire) return dispatcher:addCustomEventListener(CUSTOM, fire) end,
   disarm = function(_, listener) dispatcher:removeEventListener(listener) end,
   poke = function() dispatcher:dispatchEvent(tv.EventCustom:new(CUSTOM)) end},
  {"a keyboard listener", group = "events", names = {"tv.EventListenerKeyboard:registerScriptHandler"},
   arm = listening(tv.EventListenerKeyboard, 38),
   poke = function() T.key("x") end},
  {"a focus listener", group = "events", names = {"tv.EventListenerFocus:registerScriptHandler"},
   arm = listening(tv.EventListenerFocus),
   poke = function() dispatcher:dispatchEvent(tv.EventFocus:new(nil, nil)) end},
  {"a mouse listener", group = "touches", names = {"tv.EventListenerMouse:registerScriptHandler"},
   arm = listening(tv.EventListenerMouse, 48),
   poke = function() T.click(AT.x, AT.y) end},
  {"a touch listener", group = "touches", names = {"tv.EventListenerTouchOneByOne:registerScriptHandler"},
   arm = listening(tv.EventListenerTouchOneByOne, 40, true),
   poke = function() T.click(AT.x, AT.y) end},
  {"a touches listener", group = "touches", names = {"tv.EventListenerTouchAllAtOnce:registerScriptHandler"},
   arm = listening(tv.EventListenerTouchAllAtOnce, 44),
   poke = function() T.click(AT.x, AT.y) end},
  {"a widget's touch listener", group = "widgets", names = {"tvui.Widget:addTouchEventListener"},
   make = function() return sized(tvui.Button:create("res/widgets/normal.png")) end,
   arm = function(node, fire) node:addTouchEventListener(function(_, kind) if kind == 0 then fire() end end) end,
   poke = function() T.click(AT.x, AT.y) end},
  {"a widget's click listener", group = "widgets", names = {"tvui.Widget:addClickEventListener"},
   make = function() return sized(tvui.Button:create("res/widgets/normal.png")) end,
   arm = function(node, fire) node:addClickEventListener(fire) end,
   poke = function() T.click(AT.x, AT.y) end},
  {"a check box's listener", group = "widgets", names = {"tvui.CheckBox:addEventListener"},
   make = function() return sized(tvui.CheckBox:create("res/widgets/box.png", "res/widgets/cross.png")) end,
   arm = function(node, fire) node:addEventListener(fire) end,
   poke = function() T.click(AT.x, AT.y) end},
  {"a slider's listener", group = "widgets", names = {"tvui.Slider:addEventListener"},
   make = function()
     local slider = sized(tvui.Slider:create())
     slider:loadBarTexture("res/widgets/bar.png")
     slider:loadSlidBallTextures("res/widgets/ball.png", "", "")
     return slider
   end,
   arm = function(node, fire) node:addEventListener(function(_, event) if event == 0 then fire() end end) end,
   poke = function() T.click(AT.x, AT.y) end},
  {"a menu item's tap handler", group = "widgets", names = {"tv.MenuItem:registerScriptTapHandler"},
   make = function()
     local item = tv.MenuItemLabel:create(T.rect({255, 255, 255}, 0, 0, 120, 80))
     item:setPosition(AT)
     local menu = tv.Menu:create(item)
     menu:setPosition(0, 0)
     return menu
   end,
   arm = function(node, fire) node:getChildren()[1]:registerScriptTapHandler(fire) end,
   poke = function() T.click(AT.x, AT.y) end},
  {"a layer's touch handler", group = "touches", names = {"tv.Layer:registerScriptTouchHandler"},
   make = function() return tv.Layer:create() end,
   arm = function(node, fire)
     node:registerScriptTouchHandler(function(event) if event == "began" then fire() end return true end)
     node:setTouchEnabled(true)
   end,
   poke = function() T.click(AT.x, AT.y) end},
  {"a layer's keypad handler", group = "events", names = {"tv.Layer:registerScriptKeypadHandler"},
   make = function() return tv.Layer:create() end,
   arm = function(node, fire)
     node:registerScriptKeypadHandler(function(event) if event == "backClicked" then fire() end end)
     node:setKeyboardEnabled(true)
   end,
   poke = function() T.key("XF86Back") end},
  {"a node's event handler", group = "handlers", names = {"tv.Node:registerScriptHandler"},
   arm = function(node, fire) node:registerScriptHandler(fire) end, poke = coverAndUncover},
  {"a node's enter callback", group = "handlers", names = {"tv.Node:setOnEnterCallback"},
   arm = function(node, fire) node:setOnEnterCallback(fire) end, poke = coverAndUncover},
  {"a node's exit callback", group = "handlers", names = {"tv.Node:setOnExitCallback"},
   arm = function(node, fire) node:setOnExitCallback(fire) end, poke = coverAndUncover},
  {"a node's entered callback", group = "handlers", names = {"tv.Node:setonEnterTransitionDidFinishCallback"},
   arm = function(node, fire) node:setonEnterTransitionDidFinishCallback(fire) end, poke = coverAndUncover},
  {"a node's leaving callback", group = "handlers", names = {"tv.Node:setonExitTransitionDidStartCallback"},
   arm = function(node, fire) node:setonExitTransitionDidStartCallback(fire) end, poke = coverAndUncover},
  {"a timeline's frame event", group = "ticks", names = {"tvs.ActionTimeline:setFrameEventCallFunc"},
   arm = function(node, fire) playTimeline(node):setFrameEventCallFunc(fire) end},
  {"a timeline's last frame callback", group = "ticks", names = {"tvs.ActionTimeline:setLastFrameCallFunc"}, wait = 12,
   arm = function(node, fire) playTimeline(node):setLastFrameCallFunc(fire) end},
  {"an armature's frame event", group = "ticks", names = {"tvs.ArmatureAnimation:setFrameEventCallFunc"}, wait = 40,
   make = function() return tvs.Armature:create("hero") end,
   arm = function(node, fire)
     node:getAnimation():setFrameEventCallFunc(fire)
     node:getAnimation():play("walk", -1, 1)
   end},
  {"an armature's movement event", group = "ticks", names = {"tvs.ArmatureAnimation:setMovementEventCallFunc"}, wait = 40,
   make = function() return tvs.Armature:create("hero") end,
   arm = function(node, fire)
     node:getAnimation():setMovementEventCallFunc(fire)
     node:getAnimation():play("walk", -1, 1)
   end},
  {"a 3D sprite's load callback", group = "loads", names = {"tv.Sprite3D:createAsync"}, held = true, offFrame = true,
   arm = function() end,
   poke = function(row) tv.Sprite3D:createAsync("res/plain.obj", row.fire) end},
  {"a sound's finish callback", group = "loads", names = {"tvexp.AudioEngine:setFinishCallback"}, held = true, offFrame = true,
   arm = function() end,
   poke = function(row)
     local id = tvexp.AudioEngine:play2d(tone)
     tvexp.AudioEngine:setFinishCallback(id, row.fire)
   end},
  {"a texture load callback", group = "loads", names = {"tv.TextureCache:addImageAsync"}, held = true, offFrame = true,
   arm = function() end,
   poke = function(row)
     -- A file of its own each time, so that the load is never one the cache has done.
     loads = loads + 1
     local file = T.projectFile("load" .. loads .. ".png")
     local source = assert(io.open(tv.FileUtils:getInstance():fullPathForFilename("res/quad.png"), "rb"))
     local out = assert(io.open(file, "wb"))
     out:write(source:read("*a"))
     source:close()
     out:close()
     director:getTextureCache():addImageAsync(file, row.fire)
   end},
}

-- The ways the owner goes away. The owner scene has been pushed over the root and runs with the
-- node in it; its callback ran. run(row) makes the change (inside: what the node's own callback
-- does the first time it runs after arming); row.away() pokes the callback where it must not run.
-- then: "ends" (never runs again), "resumes" (runs again when back).
local changes = {
  {"a scene pushed over it and popped", then_ = "resumes", run = function(row)
     director:pushScene(solid({0, 0, 255}))
     settled()
     row.away()
     director:popScene()
   end},
  {"a transition pushed over it and popped", then_ = "resumes", run = function(row)
     director:pushScene(fade(solid({0, 0, 255})))
     settled()
     row.away()
     director:popScene()
   end},
  {"a transition pushed over it, another pushed mid-run, both popped", then_ = "resumes", run = function(row)
     director:pushScene(fade(solid({0, 0, 255})))
     T.frames(2)
     director:pushScene(fade(solid({255, 255, 0})))
     settled()
     row.away()
     director:popScene()
     settled()
     director:popScene()
   end},
  {"its scene popped", then_ = "ends", run = function() director:popScene() end},
  {"its scene popped through to the root from above", then_ = "ends", run = function()
     director:pushScene(solid({0, 0, 255}))
     settled()
     director:popToRootScene()
   end},
  {"its scene popped to stack level 1 from above", then_ = "ends", run = function()
     director:pushScene(fade(solid({0, 0, 255})))
     settled()
     director:popToSceneStackLevel(1)
   end},
  {"its scene's incoming fade replaced by another fade mid-run", then_ = "ends", enterFading = true,
   run = function() director:replaceScene(fade(solid({0, 0, 255}))) end},
  {"its scene's outgoing fade replaced by another fade mid-run", then_ = "ends", run = function()
     director:replaceScene(fade(solid({0, 0, 255})))
     T.frames(2)
     director:replaceScene(fade(solid({255, 255, 0})))
   end},
  {"the node removed with cleanup in its own callback", then_ = "ends",
   inside = function(row) row.node:removeFromParent() end,
   run = function(row) row.waitInside() end},
  {"the node removed without cleanup in its own callback and added back", then_ = "resumes",
   inside = function(row)
     row.node:retain()
     row.node:removeFromParent(false)
   end,
   run = function(row)
     if not row.waitInside() then return end
     row.away()
     row.owner:addChild(row.node)
     row.node:release()
   end},
  {"the node moved into another scene in its own callback", then_ = "resumes",
   inside = function(row)
     row.node:retain()
     row.node:removeFromParent(false)
     row.other:addChild(row.node)
     row.node:release()
   end,
   run = function(row)
     if not row.waitInside() then return end
     row.away()
     director:replaceScene(row.other)
   end},
  {"the director's caches purged", then_ = "resumes", run = function(row)
     if row.poke then row.poke() end
     director:purgeCachedData()
   end},
}

-- The callback setters of the bindings: every class's function named as one that takes a
-- function of the game's (the getters and clearers of such a function left out), and every
-- generated function the binding lists give a function argument, each one of a kind above or
-- with a reason here.
local SETTER = {"^register.*Handler$", "^add.*Listener$", "^add.*EventListener", "^schedule", "Callback", "CallFunc",
                "Async$"}
local NOT_SETTER = {"^get", "^clear", "^unbind", "^need", "^read", "^actionFor", "^setCallback", "Callbacks?Control",
                    "CallbackN", "^setTargetCallback$"}
local INIT = "an init that create calls; a game makes the object with create"
local EMPTY = "not called: the bindings hand the engine an empty callback"
local reasons = {
  ["tv.ActionFloat:initWithDuration"] = INIT,
  ["tv.EventListenerAcceleration:init"] = INIT,
  ["tv.EventListenerAssetsManagerEx:init"] = INIT,
  ["tv.MenuItemAtlasFont:initWithString"] = INIT,
  ["tv.MenuItemFont:initWithString"] = INIT,
  ["tv.MenuItemImage:initWithNormalImage"] = INIT,
  ["tv.MenuItemLabel:initWithLabel"] = INIT,
  ["tv.MenuItemSprite:initWithNormalSprite"] = INIT,
  ["tvexp.AudioEngine:preload"] = EMPTY .. "; a game plays the sound whenever it likes",
  ["tv.AssetsManager:create"] = EMPTY .. "; the manager's delegate (setDelegate) is how a script hears it",
  ["tvs.SceneReader:setTarget"] = EMPTY .. "; the scene file's nodes are there to walk once the read returns",
  ["tv.RenderTexture:saveToFile"] = EMPTY .. "; the file is there once the call returns and a frame drew",
  ["sp.SkeletonAnimation:setStartListener"] = EMPTY .. "; registerSpineEventHandler is how a script hears a skeleton",
  ["sp.SkeletonAnimation:setEndListener"] = EMPTY .. "; registerSpineEventHandler is how a script hears a skeleton",
  ["sp.SkeletonAnimation:setCompleteListener"] = EMPTY .. "; registerSpineEventHandler is how a script hears a skeleton",
  ["sp.SkeletonAnimation:setEventListener"] = EMPTY .. "; registerSpineEventHandler is how a script hears a skeleton",
  ["sp.SkeletonAnimation:setTrackStartListener"] = EMPTY .. "; registerSpineEventHandler is how a script hears a skeleton",
  ["sp.SkeletonAnimation:setTrackEndListener"] = EMPTY .. "; registerSpineEventHandler is how a script hears a skeleton",
  ["sp.SkeletonAnimation:setTrackCompleteListener"] = EMPTY .. "; registerSpineEventHandler is how a script hears a skeleton",
  ["sp.SkeletonAnimation:setTrackEventListener"] = EMPTY .. "; registerSpineEventHandler is how a script hears a skeleton",
  ["sp.SkeletonAnimation:registerSpineEventHandler"] = "needs a skeleton's files; the skeleton cases play its events",
  ["tv.Control:registerControlEventHandler"] = "an extension control's events go the widget way; extension_controls clicks them",
  ["tv.EventListenerPhysicsContact:registerScriptHandler"] = "runs only in a physics world's step; walks_change_tree moves nodes in it",
  ["tv.Layer:registerScriptAccelerateHandler"] = "no acceleration comes on the desktop",
  ["tv.PUParticleSystem3D:addListener"] = "a 3D particle system's listener needs its files; nothing in it calls the game",
  ["tv.Physics3DObject:setCollisionCallback"] = "runs only in a 3D physics world's step",
  ["tv.Physics3DWorld:setGhostPairCallback"] = "runs only in a 3D physics world's step",
  ["tv.ScrollView:registerScriptHandler"] = "runs while the view scrolls or draws its cells, as the widget listeners do",
  ["tv.TableView:registerScriptHandler"] = "runs while the view scrolls or draws its cells, as the widget listeners do",
  ["tv.TSLoader:bindCallback"] = "binds a named callback of a loaded file's widget to its owner; the loader cases",
  ["tv.TVBAnimationManager:setCallFuncForLuaCallbackNamed"] = "a builder document's keyframe callback; the builder cases",
  ["tv.TVBProxy:setCallback"] = "a builder document's callback; the builder cases",
  ["tv.WebSocket:registerScriptHandler"] = "needs a peer; the network cases",
  ["tv.XMLHttpRequest:registerScriptHandler"] = "needs a peer; the network cases",
  ["tvs.ArmatureDataManager:addArmatureFileInfoAsync"] = "a file load the director holds, as the texture load above",
  ["tvui.EditBox:registerScriptEditBoxHandler"] = "runs while the box edits text, as the widget listeners do",
  ["tvui.ListView:addEventListener"] = "a widget listener of the same kind as the check box's",
  ["tvui.ListView:addScrollViewEventListener"] = "a widget listener of the same kind as the check box's",
  ["tvui.PageView:addEventListener"] = "a widget listener of the same kind as the check box's",
  ["tvui.RadioButton:addEventListener"] = "a widget listener of the same kind as the check box's",
  ["tvui.RadioButtonGroup:addEventListener"] = "a widget listener of the same kind as the check box's",
  ["tvui.ScrollView:addEventListener"] = "a widget listener of the same kind as the check box's",
  ["tvui.TextField:addEventListener"] = "a widget listener of the same kind as the check box's",
}

local function setters()
  local found = {}
  local registry = debug.getregistry()
  for _, module in ipairs({"tv", "tvui", "tvs", "tvexp", "sp"}) do
    for _, class in pairs(type(_G[module]) == "table" and _G[module] or {}) do
      local metatable = type(class) == "table" and rawget(class, ".isclass") and getmetatable(class)
      local luaType = metatable and registry[metatable]
      if luaType then
        for name, value in pairs(metatable) do
          if type(name) == "string" and type(value) == "function" then
            local setter = false
            for _, pattern in ipairs(SETTER) do setter = setter or name:find(pattern) ~= nil end
            for _, pattern in ipairs(NOT_SETTER) do setter = setter and not name:find(pattern) end
            if setter then found[#found + 1] = luaType .. ":" .. name end
          end
        end
      end
    end
  end
  local modules = {"core", "ui", "studio", "extension", "physics", "physics3d", "scene3d", "navmesh", "spine",
                   "tavikbuilder", "tsloader", "taviksonara", "audioengine", "experimental"}
  for _, module in ipairs(modules) do
    for _, entry in ipairs(require("bindings." .. module .. ".functions").classes) do
      for _, row in ipairs(entry.rows) do
        local takesFunction = false
        for _, sig in ipairs(row[3]) do
          for _, kind in ipairs(sig) do takesFunction = takesFunction or kind == "func" end
        end
        if takesFunction then found[#found + 1] = entry.type .. ":" .. row[2] end
      end
    end
  end
  table.sort(found)
  return found
end

-- The row "restart": the first player arms every kind on nodes of a pushed scene, sets the sound
-- and the loads going, starts a fade over the scene and presses F5 while all of that is under
-- way; the new player finds the marker and plays on.
local function restart(root)
  local marker = T.projectFile("restarted")
  if io.open(marker) then
    local frames = 0
    director:getScheduler():scheduleScriptFunc(function() frames = frames + 1 end, 0, false)
    T.frames(10)
    T.check(frames > 0, "the new player runs its schedule")
    T.expectAt({{240, 160, {90, 90, 90}, "the root"}}, 8, "the new player")
    return
  end
  local owner = solid({255, 0, 0})
  director:pushScene(owner)
  settled()
  local row = {fire = function() end}
  for _, kind in ipairs(kinds) do
    local node = kind.make and kind.make() or tv.Node:create()
    owner:addChild(node)
    kind.arm(node, row.fire)
    if kind.offFrame then kind.poke(row) end
  end
  director:pushScene(fade(solid({0, 0, 255})))
  T.frames(2)
  T.writeProjectFile("restarted", "")
  T.key("F5")
  -- The new player takes over; this one ends without a result of its own.
  while true do T.frames(60) end
end

T.run(function()
  director:setAnimationInterval(1 / 60)
  local root = solid({90, 90, 90})
  T.show(root)
  T.check(settled(), "the root runs")

  local covered = {}
  for _, kind in ipairs(kinds) do
    for _, name in ipairs(kind.names) do covered[name] = true end
  end
  local missed = {}
  for _, name in ipairs(setters()) do
    if not covered[name] and not reasons[name] then missed[#missed + 1] = name end
  end
  T.check(#missed == 0, "callback setters of the bindings with no kind here and no reason: " .. table.concat(missed, ", "))

  local failed, rows = {}, 0
  local group = os.getenv("PLAYER_TEST_ROW")
  if group == "restart" then return restart(root) end
  local played = 0
  for _, kind in ipairs(kinds) do
    if kind.group == group then played = played + 1 end
    for _, change in ipairs(kind.group == group and changes or {}) do
      rows = rows + 1
      local name = kind[1] .. ", " .. change[1]
      local row = {counts = {before = 0, away = 0, between = 0, after = 0}, phase = "before"}
      local broken = {}
      local owner = solid({255, 0, 0})
      owner:retain()
      row.owner = owner
      row.other = solid({0, 255, 0})
      row.other:retain()
      local node = kind.make and kind.make() or tv.Node:create()
      node:retain()
      row.node = node
      local insideDone = false
      local function fire()
        row.counts[row.phase] = row.counts[row.phase] + 1
        if change.inside and row.phase == "before" and row.armedInside and not insideDone then
          insideDone = true
          change.inside(row)
        end
      end
      row.fire = fire
      function row.poke() if kind.poke then kind.poke(row) end end
      local function pokeAndWait(phase)
        row.phase = phase
        local was = row.counts[phase]
        row.poke()
        if kind.offFrame then
          T.waitOffFrame(function() return row.counts[phase] > was end, name .. ": the callback " .. phase, 20)
        end
        T.frames(kind.wait or 4)
      end
      function row.away()
        if not row.needAway then return end
        pokeAndWait("away")
        row.phase = "between"
      end
      function row.waitInside()
        row.armedInside = true
        row.phase = "before"
        for _ = 1, 3 do
          if insideDone then break end
          row.poke()
          if kind.offFrame then
            T.waitOffFrame(function() return insideDone end, name .. ": the callback runs to move its node", 20)
          end
          T.frames(kind.wait or 4)
        end
        if not insideDone then broken[#broken + 1] = "the callback never ran to move its node" end
        return insideDone
      end
      owner:addChild(node)
      if change.enterFading then
        director:pushScene(fade(owner))
        T.frames(3)
      else
        director:pushScene(owner)
        settled()
      end
      local handle = kind.arm(node, fire)
      T.frames(1)  -- a listener added in a dispatch (the body runs in one) hears from the next
      if not change.enterFading and not change.inside then
        pokeAndWait("before")
        if row.counts.before == 0 then broken[#broken + 1] = "the callback never ran before the change" end
      end
      -- Only a callback the node holds must keep still while its node is away, and only one
      -- that comes when it is poked tells anything then (a sound or a load would wait for good).
      row.needAway = not kind.held and not kind.offFrame
      change.run(row)
      if not settled() then broken[#broken + 1] = "the scenes never settled" end
      row.phase = "after"
      local afterFrom = row.counts.after
      if change.then_ == "resumes" or kind.held then
        pokeAndWait("after")
        if not kind.poke then T.frames(4) end
        if row.counts.after == afterFrom then broken[#broken + 1] = "the callback does not run again" end
      else
        pokeAndWait("after")
        T.frames(4)
        if row.counts.after > 0 then broken[#broken + 1] = "the callback ran " .. row.counts.after .. " times after its node was cleaned up" end
      end
      if row.counts.away > 0 and not kind.held then
        broken[#broken + 1] = "the callback ran " .. row.counts.away .. " times while its node was away"
      end
      if kind.disarm then kind.disarm(node, handle) end
      -- Back to the root for the next row.
      director:popToRootScene()
      if not settled() or director:getRunningScene() ~= root then broken[#broken + 1] = "the root does not come back" end
      node:removeFromParent()
      node:release()
      owner:release()
      row.other:release()
      if #broken > 0 then
        failed[#failed + 1] = name .. ": " .. table.concat(broken, "; ")
        release_print("ROWFAIL " .. failed[#failed])
      end
    end
  end
  T.check(played > 0, "no kind of callback in the row " .. tostring(group))
  T.expectAt({{240, 160, {90, 90, 90}, "the root"}}, 8, "after every row")
  T.check(#failed == 0, #failed .. " rows of " .. rows .. " break the rule:\n" .. table.concat(failed, "\n"))
end)
