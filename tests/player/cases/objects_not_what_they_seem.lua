-- Objects a script makes or ends that the engine could read as something they are not, and the
-- game goes on drawing: plain events made with a kind's type number reach no listener of that
-- kind (events of the kind's own class still do); a reader a script destroys through its class is
-- an ended object, and objects the engine keeps (a reader createBundle made, the sound engine's
-- profiles) are never handed to a script's collector; a value that is no engine object (a Lua
-- file, a bounding box) given to a hand-written function that takes one, or made by a script
-- class's create function, is refused or taken as nothing, and a Lua file is given no peer; a
-- transition made without its scenes, of every transition class, is refused by the director,
-- also as the scene another transition leads to, and shows nothing where it is added; and the
-- director keeps its view when a script gives it none. After each, the frame is read back.
-- player: expects log: EventDispatcher: an event of type
-- player: expects log: tolua.takeownership: the engine keeps this tv.Bundle3D; it stays the engine's
-- player: expects log: tolua.takeownership: the engine keeps this tvexp.AudioProfile; it stays the engine's
-- player: expects log: Director::replaceScene: the transition has no scenes to show
-- player: expects log: Director::pushScene: the transition has no scenes to show
-- player: expects log: Director::replaceScene: the transition it leads to has no scenes to show
-- player: expects log: Director::pushScene: the transition it leads to has no scenes to show
-- player: expects log: Director::setOpenGLView: the view cannot be taken away
local T = require "playertest"

local director = tv.Director:getInstance()
local RED, GREEN, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 0}

-- The reference scene: a red square at (200, 120) and a green one at (300, 120), 40 on a side.
local function referenceScene()
  local scene = tv.Scene:create()
  scene:addChild(T.rect(RED, 200, 120, 40, 40))
  scene:addChild(T.rect(GREEN, 300, 120, 40, 40))
  return scene
end

local function expectReference(where)
  T.expectAt({{220, 140, RED, "the red square"}, {320, 140, GREEN, "the green square"},
              {270, 140, BLACK, "between them"}, {220, 200, BLACK, "above them"}}, 8, where)
end

T.run(function()
  local scene = referenceScene()
  T.show(scene)
  expectReference("at the start")

  -- Events made with `new` of a kind's type number: every kind has listeners of every class,
  -- added with the scene's priority and with a fixed one, and none hears them. The kinds are
  -- those of the bindings' event classes (an event of each made and asked its type); the
  -- listener classes are the bindings' too, each heard through the table below, and a class the
  -- table lacks fails the case.
  local heard = {}
  local function hear(kind) return function(...) heard[#heard + 1] = {kind, ...} end end
  local dispatcher = director:getEventDispatcher()
  local bodyA, bodyB = tv.PhysicsBody:createCircle(5), tv.PhysicsBody:createCircle(5)
  local manager = tv.AssetsManagerEx:create("missing.manifest", "")
  local hearers = {
    ["tv.EventListenerTouchOneByOne"] = function()
      local l = tv.EventListenerTouchOneByOne:create()
      l:registerScriptHandler(function() heard[#heard + 1] = {"touch"} return true end, 40)
      return l
    end,
    ["tv.EventListenerTouchAllAtOnce"] = function()
      local l = tv.EventListenerTouchAllAtOnce:create()
      l:registerScriptHandler(hear("touches"), 44)
      return l
    end,
    ["tv.EventListenerKeyboard"] = function()
      local l = tv.EventListenerKeyboard:create()
      l:registerScriptHandler(hear("key"), 38)
      return l
    end,
    ["tv.EventListenerMouse"] = function()
      local l = tv.EventListenerMouse:create()
      l:registerScriptHandler(hear("mouse down"), 48)
      return l
    end,
    ["tv.EventListenerAcceleration"] = function() return tv.EventListenerAcceleration:create(hear("acceleration")) end,
    ["tv.EventListenerCustom"] = function() return tv.EventListenerCustom:create("", hear("custom")) end,
    ["tv.EventListenerFocus"] = function()
      local l = tv.EventListenerFocus:create()
      l:registerScriptHandler(hear("focus"))
      return l
    end,
    ["tv.EventListenerPhysicsContact"] = function()
      local l = tv.EventListenerPhysicsContact:create()
      l:registerScriptHandler(hear("contact"), 53)
      return l
    end,
    ["tv.EventListenerPhysicsContactWithBodies"] = function()
      local l = tv.EventListenerPhysicsContactWithBodies:create(bodyA, bodyB)
      l:registerScriptHandler(hear("contact of bodies"), 53)
      return l
    end,
    ["tv.EventListenerPhysicsContactWithShapes"] = function()
      local l = tv.EventListenerPhysicsContactWithShapes:create(bodyA:getFirstShape(), bodyB:getFirstShape())
      l:registerScriptHandler(hear("contact of shapes"), 53)
      return l
    end,
    ["tv.EventListenerPhysicsContactWithGroup"] = function()
      local l = tv.EventListenerPhysicsContactWithGroup:create(1)
      l:registerScriptHandler(hear("contact of a group"), 53)
      return l
    end,
    ["tv.EventListenerAssetsManagerEx"] = function()
      return tv.EventListenerAssetsManagerEx:create(manager, hear("assets"))
    end,
  }
  -- The classes of the bindings' tables that derive from base (base itself left out).
  local function classesOf(base)
    local found = {}
    for _, module in pairs(_G) do
      if type(module) == "table" and module ~= _G and module ~= package.loaded then
        for _, class in pairs(module) do
          local meta = type(class) == "table" and getmetatable(class)
          local name = meta and tolua.type(meta):match("^class (.+)$")
          if name and name ~= base and not found[name] then
            local at, guard = getmetatable(meta), 0
            while at and guard < 30 do
              if tolua.type(at) == "class " .. base then found[name] = class break end
              at, guard = getmetatable(at), guard + 1
            end
          end
        end
      end
    end
    return found
  end
  -- (An event class whose `new` takes objects, such as the update manager's, is a custom event.)
  local kinds, eventClasses = {}, 0
  for _, class in pairs(classesOf("tv.Event")) do
    if class.new then
      for _, args in ipairs({{n = 0}, {0, n = 1}, {"", n = 1}, {0, true, n = 2}, {nil, nil, n = 2}}) do
        local ok, event = pcall(class.new, class, unpack(args, 1, args.n))
        if ok and type(event) == "userdata" then
          kinds[event:getType()] = true
          eventClasses = eventClasses + 1
          break
        end
      end
    end
  end
  local highest = 0
  for kind in pairs(kinds) do highest = math.max(highest, kind) end
  T.check(eventClasses >= 5 and highest >= 6, string.format("event classes found: %d, kinds up to %d", eventClasses, highest))
  local listenerClasses = classesOf("tv.EventListener")
  local names = {}
  for name in pairs(listenerClasses) do names[#names + 1] = name end
  table.sort(names)
  local listening = 0
  for _, name in ipairs(names) do
    T.check(hearers[name] ~= nil, "the case hears " .. name .. ", a listener class of the bindings")
    if hearers[name] then
      dispatcher:addEventListenerWithSceneGraphPriority(hearers[name](), scene)
      dispatcher:addEventListenerWithFixedPriority(hearers[name](), 1)
      listening = listening + 1
    end
  end
  T.check(listening >= 7, "listener classes heard: " .. listening)
  for kind = 0, highest do
    for _ = 1, 2000 do dispatcher:dispatchEvent(tv.Event:new(kind)) end
  end
  T.frames(2)
  T.eq(#heard, 0, "what the listeners heard of plain events" .. (heard[1] and " (first: " .. tostring(heard[1][1]) .. ")" or ""))
  expectReference("after plain events of every kind")
  -- Events of the kinds' own classes still reach their listeners, of either priority.
  dispatcher:dispatchEvent(tv.EventKeyboard:new(53, true))
  dispatcher:dispatchEvent(tv.EventCustom:new(""))
  T.eq(#heard, 4, "events of the kinds' classes heard")
  for i = 1, 2 do T.eq(heard[i][1] .. " " .. tostring(heard[i][2]), "key 53", "the key event heard") end
  for i = 3, 4 do T.eq(heard[i][1], "custom", "the custom event heard") end

  -- A reader destroyed through its class is an ended object: its methods raise the error of
  -- every ended object.
  local bundle = tv.Bundle3D:createBundle()
  T.eq(bundle:load("res/plain.obj"), true, "the engine's reader reads")
  tv.Bundle3D:destroyBundle(bundle)
  T.check(tolua.isnull(bundle), "the destroyed reader is ended")
  for _, call in ipairs({function() return bundle:load("res/plain.obj") end, function() return bundle:clear() end}) do
    local ok, message = pcall(call)
    T.check(not ok and message:find("invalid 'cobj' in function 'lua_tavik_3d_Bundle3D_", 1, true),
            "a destroyed reader's method: " .. tostring(message))
  end
  -- Objects the engine keeps stay the engine's: a script's collector frees none of them.
  local kept = tv.Bundle3D:createBundle()
  T.eq(tolua.takeownership(kept), false, "ownership of a reader createBundle made")
  local profile = tvexp.AudioEngine:getDefaultProfile()
  T.eq(tolua.takeownership(profile), false, "ownership of the default sound profile")
  profile = nil
  collectgarbage()
  collectgarbage()
  T.eq(kept:load("res/plain.obj"), true, "the kept reader reads after a collection")
  T.eq(tvexp.AudioEngine:getDefaultProfile().name, "default", "the default profile after a collection")
  tv.Bundle3D:destroyBundle(kept)
  -- A reader made with `new` is the script's: its ownership is the script's to give back and take.
  local own = tv.Bundle3D:new()
  T.eq(tolua.releaseownership(own), true, "a new reader given back")
  T.eq(tolua.takeownership(own), true, "and taken again")
  own = nil
  collectgarbage()
  expectReference("after the readers")

  -- Values that are no engine object, given where a hand-written function takes one (a Lua file,
  -- a bounding box the bindings own): the function raises or takes them as nothing, as it takes
  -- nil, and the game draws on. A file whose root is of a class the script defines, made by a
  -- function that returns such a value, has no root.
  T.writeProjectFile("res/made.json", '{"classname": "Made", "name": "made"}')
  local proxy = tv.TVBProxy:create()
  local manager = proxy:createTVBReader():getActionManager()
  local calls = {
    {"the proxy's node type name of it", function(value) return proxy:getNodeTypeName(value) end},
    {"a proxy callback on it", function(value) return proxy:setCallback(value, function() end) end},
    {"a proxy method with it as the proxy", function(value) return tv.TVBProxy.getNodeTypeName(value, scene) end},
    {"a builder read with it as the reader", function(value) return tv.TVBReader.load(value, "res/made.json") end},
    {"an animation manager method with it as the manager", function(value)
       return tv.TVBAnimationManager.setCallFuncForLuaCallbackNamed(value, tv.CallFunc:create(function() end), "x")
     end},
    {"an animation manager's call-func of it", function(value)
       return manager:setCallFuncForLuaCallbackNamed(value, "x")
     end},
    {"a script class's root made as it", function(value)
       tvs.CustomGUIReader:create("Made", function() return value end, function() end)
       T.eq(tv.TSLoader:createNode("res/made.json"), nil, "the root made of a value that is no object")
     end},
  }
  for _, value in ipairs({{"a Lua file", io.stdout}, {"a bounding box", tv.AABB:new()}}) do
    for _, call in ipairs(calls) do
      local what = call[1] .. ", " .. value[1]
      local ok, message = pcall(call[2], value[2])
      T.check(ok or message:find("invalid 'self'", 1, true), what .. ": " .. tostring(message))
      expectReference("after " .. what)
    end
  end
  -- A Lua file is no object to give a peer: its environment is the io library's, which closes
  -- the file through it when the script does or when the file is collected.
  for _, peer in ipairs({{"a table", {}}, {"nil"}}) do
    local file = io.tmpfile()
    local ok, message = pcall(tolua.setpeer, file, peer[2])
    T.check(not ok and message:find("userdata expected", 1, true), "a peer of " .. peer[1] .. " for a Lua file: " .. tostring(message))
    ok, message = pcall(tolua.getpeer, file)
    T.check(not ok and message:find("userdata expected", 1, true), "the peer of a Lua file: " .. tostring(message))
    T.eq(file:close(), true, "the file closes after a peer of " .. peer[1])
    pcall(tolua.setpeer, io.tmpfile(), peer[2])
    collectgarbage()
    collectgarbage()
    expectReference("after a peer of " .. peer[1] .. " for a Lua file")
  end

  -- Transitions made without their scenes, of every class: refused by the director, and nothing
  -- shown where one is added as a node.
  local transitions = {}
  for name, class in pairs(tv) do
    if type(name) == "string" and name:find("^Transition") and type(class) == "table" and class.new then
      transitions[#transitions + 1] = name
    end
  end
  table.sort(transitions)
  T.check(#transitions > 30, "transition classes found: " .. #transitions)
  local slide = tv.TransitionSlideInL:new()
  T.eq(slide:initWithDuration(1, nil), false, "a slide set up without a scene")
  for _, name in ipairs(transitions) do
    local ok, transition = pcall(tv[name].new, tv[name])
    if ok and transition then
      director:replaceScene(transition)
      director:pushScene(tv[name]:new())
      scene:addChild(tv[name]:new())
      -- Nor as the scene a transition with its scenes leads to: it would be left running, the
      -- game blank for good.
      director:replaceScene(tv.TransitionFade:create(0.1, tv[name]:new()))
      director:pushScene(tv.TransitionMoveInR:create(0.1, tv.TransitionFade:create(0.1, tv[name]:new())))
    end
  end
  director:replaceScene(slide)
  T.frames(3)
  T.eq(director:getRunningScene(), scene, "the running scene")
  T.frames(30)  -- past any transition's end
  T.eq(director:getRunningScene(), scene, "the running scene when the refused transitions would have ended")
  expectReference("after transitions without scenes")
  scene:removeAllChildren()
  scene:addChild(T.rect(RED, 200, 120, 40, 40))
  scene:addChild(T.rect(GREEN, 300, 120, 40, 40))
  -- A transition that has its scenes still runs.
  local next = referenceScene()
  director:replaceScene(tv.TransitionFade:create(0.1, next))
  T.waitUntil(function() return director:getRunningScene() == next end, "the fade's end")
  T.frames(2)
  expectReference("after a fade")

  -- The view stays when a script gives the director none: frames are drawn, and captured.
  local view = director:getOpenGLView()
  director:setOpenGLView(nil)
  T.frames(2)
  T.eq(director:getOpenGLView(), view, "the director's view")
  T.check(not tolua.isnull(view), "the view is alive")
  expectReference("after a view of nil")
  local captured
  tv.utils:captureScreen(function(ok, path) captured = {ok, path} end, "view.png")
  T.waitUntil(function() return captured ~= nil end, "the capture")
  T.eq(captured[1], true, "the capture succeeded")
  local image = tv.Image:new()
  T.check(image:initWithImageFile(captured[2]) and image:getWidth() > 0, "the captured picture reads")
end)
