-- The monkey: seeded random call sequences across frames, played as a game in the player
-- (tests/player/monkey.lua runs it): its frames come from the main loop, which the monkey yields
-- to as a game's coroutine does, and its touches, clicks and keys come through the window (real
-- input, on the case's own display). Where the hostile sweep (sweep.lua)
-- calls each function once per hostile value on a fresh receiver, the monkey builds a pool of
-- objects wired together as a game wires them (children in parents, actions running, listeners
-- with handlers, widgets in layouts and lists, bodies on nodes, labels with effects, 3D sprites)
-- and then takes random steps: a bound function called on a live or destroyed object of the pool
-- with arguments drawn from the pool and the hostile values, director frames, clicks, drags and
-- keys on the window, removals, re-parenting, releases and scene replacement. Handlers
-- of every kind (predicates, listeners, contact handlers, actions, scheduled functions, enter and
-- exit handlers, widget events) change the tree they are called from while it is walked; the
-- window's zoom and frame change while the game runs; boxes of values inside objects (a 3D
-- sprite's bounding box) are kept and used after their owner may have gone. Modules of their own
-- add the gl table (monkeygl), objects and events made with `new`, the classes' destroy functions
-- and actions of huge finite values (monkeyobjects), the reads after each step and the
-- reference scene at the end (monkeyframes), and tolua's own functions, copies made by reverse
-- and clone, and names the engine gives its own listeners and events (monkeykept). What
-- handlers are handed (events, touches, contacts) joins the pool and is used steps later.
-- Every call must return or raise a string; under the sanitizers nothing may touch freed memory.
--   local monkey = require "monkey"
--   monkey.run(nil, {seed = 7, steps = 3000, log = io.stderr})   -- inside playertest.run's body
-- options: seed; steps; log (a file each step is written to before it runs, so that the last
-- line before a crash is the step that crashed); from (steps before this one are taken but not
-- logged); readsAtEndOnly (the reads after each step are left out, the reference scene at the
-- end stays: for seeds kept for what they once found, which the frames of the reads would cost
-- several times over). The same seed and options give the same steps.
local hostile = require "hostile"
local sweep = require "sweep"
local T = require "playertest"

local monkey = {}

-- The modules come from the bindings (every module with generated tables, see
-- tools/cmake/SimBindings.cmake), which the player registers as it starts: a module whose table
-- the game's Lua state lacks fails the run. The network module is written by hand and has no
-- generated tables: its classes are found in the tables (and skipped below).

-- Kinds of steps kept in modules of their own. Each has start(run), which gets the run's random, say, pick, pickKind, handler and the rest
-- below and gives {step = function, weight = steps in 110 it takes, makers = makers of nodes for
-- the pool, after = a check after each step (given its index), finish = a check at the end}.
local monkeykept = require "monkeykept"
local extensions = {require "monkeygl", require "monkeyobjects", require "monkeyframes", monkeykept}

-- Functions the monkey leaves out, whichever class has them, each with why. A name here that no
-- class of the bindings has any more fails the run.
local skipped = {
  ["end"] = "ends the director the run stands on",
  restart = "ends the director the run stands on",
  mainLoop = "runs the director's whole loop from inside a step",
  retain = "taken in pairs with release (hold and releaseOne): a release of no retain frees what the engine holds",
  release = "taken in pairs with retain (hold and releaseOne): a release of no retain frees what the engine holds",
  writeToFile = "writes a file of a random name into the working folder",
  writeStringToFile = "writes a file of a random name into the working folder",
  writeValueMapToFile = "writes a file of a random name into the working folder",
  writeValueVectorToFile = "writes a file of a random name into the working folder",
  saveToFile = "writes a picture of a random name into the working folder",
  removeFile = "removes files of the machine by a random name",
  removeDirectory = "removes folders of the machine by a random name",
  createDirectory = "makes folders of a random name in the working folder",
  renameFile = "renames files of the machine by a random name",
  setWritablePath = "moves where the run writes",
  setSearchPaths = "moves where the run finds its fixtures",
  addSearchPath = "moves where the run finds its fixtures",
  setSearchResolutionsOrder = "moves where the run finds its fixtures",
  setDefaultResourceRootPath = "moves where the run finds its fixtures",
  purgeCachedEntries = "forgets where the run found its fixtures",
  flush = "writes the user's settings file",
  deleteValueForKey = "removes values from the user's settings file",
}
-- Classes the monkey leaves out, each with why; as above, a class here the bindings no longer
-- have fails the run.
local skippedTypes = {
  ["tv.FileUtils"] = "reads, writes and removes the machine's files by the names it is given",
  ["tv.UserDefault"] = "writes the settings file the player keeps for the user",
  ["tv.Application"] = "runs and ends the application's loop",
  ["tv.Console"] = "listens on ports and descriptors of the machine given by number",
  ["tv.WebSocket"] = "connects to the host its URL names",
  ["tv.XMLHttpRequest"] = "connects to the host its URL names",
}

-- Per Lua type: its generated rows ({kind, name, sigs}) and its base type, from the modules'
-- function lists; hand-written functions get three unknown arguments. Classes registered by hand
-- (in no list) are found in the modules' tables and get rows of their hand-written functions.
local classes
local functionNames   -- every name of a function of a class, skipped or not
local function handRows(class, seen)
  local rows = {}
  for _, fname in ipairs(sweep.functionsOf(class, {hidden = "^[_.]"})) do
    functionNames[fname] = true
    if not seen[fname] and not skipped[fname] then
      rows[#rows + 1] = {name = fname, sigs = {{"?", "?", "?"}}}
    end
  end
  return rows
end
local function moduleNames()
  local ok, names = pcall(require, "bindings.modules")
  if not ok then error("the list of binding modules does not load: " .. tostring(names), 0) end
  return names
end
local function loadClasses()
  classes, functionNames = {}, {}
  local names, tables = moduleNames(), {}
  for _, name in ipairs(names) do
    local ok, list = pcall(require, "bindings." .. name .. ".functions")
    if not ok then error("the function list of module " .. name .. " does not load: " .. tostring(list), 0) end
    local module = _G[list.table]
    if type(module) ~= "table" then
      error("the bindings have the module " .. name .. ", whose table " .. list.table .. " the player lacks", 0)
    end
    tables[list.table] = true
    for _, entry in ipairs(list.classes) do
      local class = module and module[entry.name]
      local rows, statics, newSigs = {}, {}, nil
      local seen = {}
      for _, row in ipairs(entry.rows) do
        if row[1] == "m" and not skipped[row[2]] then
          rows[#rows + 1] = {name = row[2], sigs = row[3]}
        elseif row[1] == "new" then
          newSigs = row[3]
        elseif row[1] == "s" then
          statics[#statics + 1] = {name = row[2], sigs = row[3]}
        end
        seen[row[2]] = true
        functionNames[row[2]] = true
      end
      if type(class) == "table" and getmetatable(class) then
        for _, row in ipairs(handRows(class, seen)) do rows[#rows + 1] = row end
      end
      classes[entry.type] = {rows = rows, statics = statics, newSigs = newSigs, base = entry.base, class = class}
    end
  end
  -- The classes of the modules' tables no list names: registered by hand.
  local tableNames = {}
  for name in pairs(tables) do tableNames[#tableNames + 1] = name end
  table.sort(tableNames)
  for _, tableName in ipairs(tableNames) do
    local keys = {}
    for key, value in pairs(_G[tableName]) do
      if type(key) == "string" and type(value) == "table" and getmetatable(value) then keys[#keys + 1] = key end
    end
    table.sort(keys)
    for _, key in ipairs(keys) do
      local class = _G[tableName][key]
      local luaType = tolua.type(getmetatable(class)):match("^class (.+)$")
      if luaType and not classes[luaType] then
        classes[luaType] = {rows = handRows(class, {}), statics = {}, class = class}
      end
    end
  end
  local stale = {}
  for name, why in pairs(skipped) do
    if not functionNames[name] then stale[#stale + 1] = name .. " (" .. why .. "), which no class has" end
  end
  for luaType, why in pairs(skippedTypes) do
    if not classes[luaType] then stale[#stale + 1] = luaType .. " (" .. why .. "), which the bindings lack" end
  end
  table.sort(stale)
  if #stale > 0 then error("the monkey skips " .. table.concat(stale, "; "), 0) end
end

local function isLive(value)
  return type(value) == "userdata" and not tolua.isnull(value)
end

-- Functions that end the director, or may (popping its last scene ends it; a view's end closes
-- the window, which ends it).
local mayEnd = {endToLua = true, popScene = true, popToSceneStackLevel = true}

-- f() called as pcall calls it, with the traceback of an error, where f may wait for frames (a
-- coroutine's yield, which pcall does not pass on): f runs as a coroutine of its own, whose
-- waits are passed on to the run's.
local function protected(f)
  local co = coroutine.create(f)
  local ok, failure = coroutine.resume(co)
  while ok and coroutine.status(co) ~= "dead" do
    coroutine.yield()
    ok, failure = coroutine.resume(co)
  end
  if not ok then return false, debug.traceback(co, tostring(failure)) end
  return true
end

local function isKind(value, luaType)
  return isLive(value) and tolua.iskindof(value, luaType)
end

-- The rows of a type and of its bases.
local function rowsOf(luaType)
  local all = {}
  local at = luaType
  local guard = 0
  while at and classes[at] and guard < 30 do
    for _, row in ipairs(classes[at].rows) do all[#all + 1] = {row = row, class = classes[at].class} end
    at = classes[at].base
    guard = guard + 1
  end
  return all
end

function monkey.run(t, options)
  if not classes then loadClasses() end
  local random = hostile.random(options.seed)
  local steps = options.steps or 2000
  local log = options.log
  local from = options.from or 0
  local director = tv.Director:getInstance()
  local stepIndex = 0
  local depth = 0
  local handling = 0   -- handlers running: the engine is inside a frame or a dispatch
  local quiet = false  -- set for the checks at the end: the game's handlers no longer act
  local calls, raised = 0, 0

  local function say(text)
    if log and stepIndex >= from then
      log:write(string.format("[%d %d] %s\n", options.seed, stepIndex, text))
      log:flush()
    end
  end

  local pool = {}         -- every object made, live or not
  local held = {}         -- objects the monkey retained, to release later
  -- Handlers of this run stay registered after it ends and may fire during a later run; they
  -- must not retain then, for nothing would release what they hold.
  local finished = false
  local function add(object)
    if type(object) == "userdata" then pool[#pool + 1] = object end
    return object
  end
  local function hold(object)
    if not finished and isKind(object, "tv.Ref") then
      object:retain()
      held[#held + 1] = object
    end
    return add(object)
  end
  local function pick() return pool[random(#pool)] end
  local function pickKind(luaType)
    for _ = 1, 8 do
      local o = pick()
      if isKind(o, luaType) then return o end
    end
    return nil
  end

  local function stage()
    local scene = director:getRunningScene()
    if not isLive(scene) then
      scene = add(tv.Scene:create())
      pcall(director.replaceScene, director, scene)
    end
    return scene
  end

  -- What the game needs of the player to go on at all, set back after each step and each
  -- handler as a game that stopped its own frames would: the main loop's frames running at a
  -- pace (stopAnimation, or an interval of a second, would leave the run waiting for frames
  -- that do not come), the dispatcher taking events and the listener that resumes the run after
  -- each frame on it.
  local stopped = false   -- a call stopped the director's frames
  local function keepGoing()
    if stopped then
      stopped = false
      director:startAnimation()
    end
    if not (director:getAnimationInterval() <= 0.05) then director:setAnimationInterval(0.001) end
    local dispatcher = director:getEventDispatcher()
    if isLive(dispatcher) and not dispatcher:isEnabled() then dispatcher:setEnabled(true) end
    T.keepDriving()
  end

  local nested   -- a random step taken from inside a handler
  local releaseOne
  -- From inside a handler: a change to the tree of the node it was called for (see
  -- hostile.treeChangers), or the release of a node the monkey holds.
  local function changeTree(tag, ...)
    depth = depth + 1
    local r = random(#hostile.treeChangers + 1)
    say(string.format("inside the %s handler: tree change %d", tag, r))
    if r <= #hostile.treeChangers then
      pcall(hostile.treeChangers[r], ...)
    elseif not finished then
      releaseOne()
    end
    depth = depth - 1
  end
  local function handler(tag)
    local function body(...)
      if quiet then return false end
      if depth < 2 and random(4) == 1 then nested(tag) end
      if depth < 2 and random(3) == 1 then changeTree(tag, ...) end
      -- What the handler is handed (an event, a touch, a contact, a widget) is kept now and then,
      -- and used steps later, when its dispatch has long ended.
      if not finished and random(3) == 1 then
        for i = 1, select("#", ...) do
          local value = select(i, ...)
          if type(value) == "userdata" then add(value) end
        end
      end
      if random(10) == 1 then error(hostile.handlerError) end
      return random(2) == 1
    end
    return function(...)
      handling = handling + 1
      local ok, result = pcall(body, ...)
      handling = handling - 1
      keepGoing()
      if not ok then error(result, 0) end
      return result
    end
  end

  -- Objects and how they are wired.
  local font = "res/fixtures/sprites/font.fnt"
  local sheet = "res/fixtures/sprites/sheet.png"
  local makers = {
    function() return tv.Node:create() end,
    function() return tv.Sprite:create(sheet) end,
    function() return tv.Sprite:create() end,
    function() return tv.Layer:create() end,
    function() return tv.LayerColor:create({r = 255, g = 0, b = 0, a = 128}, 50, 50) end,
    function() return tv.DrawNode:create() end,
    function()
      local l = tv.Label:createWithSystemFont("monkey " .. random(100), "", 12)
      if random(2) == 1 then l:enableOutline({r = 0, g = 0, b = 0, a = 255}, random(4)) end
      if random(2) == 1 then l:enableShadow() end
      if random(2) == 1 then l:enableGlow({r = 255, g = 255, b = 0, a = 255}) end
      return l
    end,
    function() return tv.Label:createWithBMFont(font, "12 ab") end,
    function() local c = tv.ClippingNode:create(tv.DrawNode:create()); return c end,
    function() return tv.ParticleSystemQuad:createWithTotalParticles(20) end,
    function() return tv.MotionStreak:create(0.5, 1, 4, {r = 255, g = 255, b = 255}, sheet) end,
    function() return tv.ProgressTimer:create(tv.Sprite:create(sheet)) end,
    function() return tv.NodeGrid:create() end,
    function() return tv.ParallaxNode:create() end,
    function()
      local item = tv.MenuItemFont:create("go")
      item:registerScriptTapHandler(handler("menu"))
      return tv.Menu:create(item)
    end,
    function() return tv.RenderTexture:create(32, 32) end,
    function() return tv.Sprite3D:create("res/fixtures/physics3d/box.obj") end,
    function() return tv.BillBoard:create() end,
    function() return tv.Camera:createPerspective(60, 1.5, 1, 1000) end,
    function() return tvui.Layout:create() end,
    function() local b = tvui.Button:create(); b:setTitleText("b"); b:addTouchEventListener(handler("button")); return b end,
    function() return tvui.Text:create("text", "", 12) end,
    function() return tvui.ImageView:create(sheet) end,
    function() local s = tvui.Slider:create(); s:addEventListener(handler("slider")); return s end,
    function() local c = tvui.CheckBox:create(); c:addEventListener(handler("check")); return c end,
    function() local f = tvui.TextField:create("hint", "", 12); f:addEventListener(handler("field")); return f end,
    function() local s = tvui.ScrollView:create(); s:setContentSize({width = 100, height = 100}); return s end,
    function()
      local list = tvui.ListView:create()
      list:setContentSize({width = 100, height = 100})
      for i = 1, random(4) do list:pushBackCustomItem(tvui.Button:create()) end
      list:addEventListener(handler("list"))
      return list
    end,
    function() local p = tvui.PageView:create(); p:addPage(tvui.Layout:create()); return p end,
    function() return tvui.RichText:create() end,
    function() return tv.TableView:create({width = 100, height = 100}) end,
  }
  local actionMakers = {
    function() return tv.MoveBy:create(0.2 * random(5), {x = 10, y = 5}) end,
    function() return tv.RotateBy:create(0.3, 90) end,
    function() return tv.FadeOut:create(0.2) end,
    function() return tv.RepeatForever:create(tv.RotateBy:create(0.1, 30)) end,
    function() return tv.Sequence:create(tv.DelayTime:create(0.1), tv.CallFunc:create(handler("callfunc"))) end,
    function() return tv.Spawn:create(tv.ScaleTo:create(0.2, 2), tv.TintTo:create(0.2, 1, 2, 3)) end,
    function() return tv.Speed:create(tv.MoveTo:create(1, {x = 1, y = 1}), 2) end,
    function() return tv.RemoveSelf:create() end,
    function() return tv.Blink:create(0.5, 3) end,
    function() return tv.Waves3D:create(0.5, {width = 4, height = 4}, 2, 3) end,
    function() return tv.JumpBy:create(0.4, {x = 3, y = 3}, 5, 2) end,
    function() return tv.Repeat:create(tv.Sequence:create(tv.Hide:create(), tv.Show:create()), 3) end,
  }
  local listenerMakers = {
    function()
      local l = tv.EventListenerTouchOneByOne:create()
      l:registerScriptHandler(handler("touch began"), 40)
      l:registerScriptHandler(handler("touch moved"), 41)
      l:registerScriptHandler(handler("touch ended"), 42)
      l:setSwallowTouches(random(2) == 1)
      return l
    end,
    function()
      local l = tv.EventListenerTouchAllAtOnce:create()
      l:registerScriptHandler(handler("touches"), 44)
      return l
    end,
    function()
      local l = tv.EventListenerKeyboard:create()
      l:registerScriptHandler(handler("key"), 37)
      l:registerScriptHandler(handler("key up"), 38)
      return l
    end,
    function()
      -- Now and then named as one of the engine's own listeners or events.
      local name = random(3) == 1 and monkeykept.engineNames[random(#monkeykept.engineNames)] or "monkey"
      return tv.EventListenerCustom:create(name, handler("custom"))
    end,
    function()
      -- Contact handlers change the tree of the first body's node.
      local l = tv.EventListenerPhysicsContact:create()
      for kind = 53, 56 do
        local h = handler("contact " .. kind)
        l:registerScriptHandler(function(contact, ...)
          local ok, node = pcall(function() return contact:getShapeA():getBody():getNode() end)
          if not finished and random(3) == 1 then add(contact) end
          return h(ok and node or contact, ...)
        end, kind)
      end
      return l
    end,
  }

  -- Objects of every class of the bindings that can make one: its class functions named create...
  local factories = {}
  do
    local types = {}
    for luaType in pairs(classes) do types[#types + 1] = luaType end
    table.sort(types)   -- the same seed takes the same steps
    for _, luaType in ipairs(types) do
      local entry = classes[luaType]
      local meta = type(entry.class) == "table" and getmetatable(entry.class)
      if meta and not skippedTypes[luaType] then
        for _, row in ipairs(entry.statics) do
          local f = rawget(meta, row.name)
          if row.name:find("^create") and type(f) == "function" then
            factories[#factories + 1] = {type = luaType, name = row.name, class = entry.class, f = f, sigs = row.sigs}
          end
        end
      end
    end
  end
  local argument
  local fromBindings = {function()
    local made = factories[random(#factories)]
    local sig = made.sigs[random(#made.sigs)] or {}
    local n = #sig
    if sig.required and random(3) == 1 then n = sig.required end
    local args = {}
    for i = 1, n do args[i] = argument(sig[i]) end
    say(string.format("%s:%s (%d arguments)", made.type, made.name, n))
    return made.f(made.class, unpack(args, 1, n))
  end}

  local function makeOne(list)
    local ok, object = pcall(list[random(#list)])
    if ok and isLive(object) then return add(object) end
    return nil
  end

  local function nodeOrStage()
    return pickKind("tv.Node") or stage()
  end

  -- Wires an object in: nodes into a random parent, actions onto a node, listeners to the
  -- dispatcher on a node; a physics body now and then.
  local function wire(object)
    if isKind(object, "tv.Node") and not isKind(object, "tv.Scene") then
      local parent = random(3) == 1 and stage() or nodeOrStage()
      if isKind(parent, "tvui.ListView") and isKind(object, "tvui.Widget") then
        pcall(parent.pushBackCustomItem, parent, object)
      elseif isKind(parent, "tvui.PageView") and isKind(object, "tvui.Layout") then
        pcall(parent.addPage, parent, object)
      else
        pcall(parent.addChild, parent, object, random(5) - 3)
      end
      if random(6) == 1 then
        local ok, body = pcall(tv.PhysicsBody.createCircle, tv.PhysicsBody, 5)
        if ok and body then add(body); pcall(object.setPhysicsBody, object, body) end
      end
      if random(3) == 1 then
        local action = makeOne(actionMakers)
        if action then pcall(object.runAction, object, action) end
      end
    elseif isKind(object, "tv.Action") then
      local target = nodeOrStage()
      pcall(target.runAction, target, object)
    elseif isKind(object, "tv.EventListener") then
      local dispatcher = director:getEventDispatcher()
      if random(2) == 1 then
        pcall(dispatcher.addEventListenerWithSceneGraphPriority, dispatcher, object, nodeOrStage())
      else
        pcall(dispatcher.addEventListenerWithFixedPriority, dispatcher, object, random(5) - 3)
      end
    end
    return object
  end

  -- Arguments: the kind's plausible value, an object of the pool, or a hostile value.
  local ctx = {other = nil, destroyed = nil, classTable = tv.Node,
               live = function(luaType) return pickKind(luaType) end}
  argument = function(kind)
    local r = random(10)
    if r <= 4 then
      if kind == "func" or (kind == "?" and random(3) == 1) then return handler("argument") end
      if kind == "?" then return ({1, random(100), "a", true, nil})[random(5)] end
      return hostile.plausible(kind, ctx)
    elseif r <= 7 then
      return pick()
    else
      ctx.other, ctx.destroyed = pick(), pick()
      local values, count = hostile.values(kind, ctx)
      return values[random(count)]
    end
  end

  local extra, extraWeight = {}, 0
  for _, e in ipairs(extensions) do
    local kind = e.start({random = random, say = say, pick = pick, pickKind = pickKind, handler = handler,
                          add = add, wire = wire, stage = stage, nodeOrStage = nodeOrStage, argument = argument,
                          director = director, classes = classes, skippedTypes = skippedTypes})
    extra[#extra + 1] = kind
    extraWeight = extraWeight + kind.weight
    for _, maker in ipairs(kind.makers or {}) do makers[#makers + 1] = maker end
  end
  local function extraStep(r)
    for _, kind in ipairs(extra) do
      if r <= kind.weight then return kind.step() end
      r = r - kind.weight
    end
  end

  local function call()
    local self = pick()
    local luaType = type(self) == "userdata" and tolua.type(self)
    if not luaType or skippedTypes[luaType] then return end
    local rows = rowsOf(luaType)
    if #rows == 0 then return end
    local entry = rows[random(#rows)]
    local f = entry.class and rawget(getmetatable(entry.class), entry.row.name)
    if not f then return end
    local sig = entry.row.sigs[random(#entry.row.sigs)] or {}
    local n = #sig
    if sig.required and random(3) == 1 then n = sig.required end
    local args = {}
    for i = 1, n do args[i] = argument(sig[i]) end
    if random(20) == 1 then self = pick() end   -- a receiver of another class
    if monkeykept.keptOut(self, entry.row.name) then return end
    say(string.format("call %s:%s on %s (%d arguments)", luaType, entry.row.name,
                      isLive(self) and tolua.type(self) or "a dead object", n))
    -- A game that ends its director (or its window) has played to its end: the player exits and
    -- no frame resumes the run, which has then passed.
    if mayEnd[entry.row.name] then T.mayEnd() end
    if entry.row.name == "stopAnimation" then stopped = true end
    local ok, message = pcall(f, self, unpack(args, 1, n))
    calls = calls + 1
    if not ok then
      raised = raised + 1
      if type(message) ~= "string" then
        error(string.format("%s:%s raised a %s", luaType, entry.row.name, type(message)), 0)
      end
    end
    -- What a call gave back joins the pool now and then (children, bodies, clones, ...).
    if ok and type(message) == "userdata" and random(3) == 1 then add(message) end
  end

  -- Input through the window, as a player's hand gives it: the pointer on the display moved,
  -- pressed and released over the game's area (never over the window's menus, which would take
  -- the keyboard and the pointer), keys pressed on the keyboard the window holds. The display
  -- delivers it in the frames to come.
  local windowW, windowH = 480, 320
  local pressed = false
  local function xdotool(actions)
    os.execute("xdotool " .. actions .. " >/dev/null 2>&1")
  end
  -- Where the window stands on the screen now ({x, y, width, height}), as the window system has
  -- it: the game's zoom and frame size change it, and the window may move as it grows.
  local found   -- the window's place and bars when playertest found it
  local function windowNow()
    local w = T.window()
    local pipe = io.popen("xdotool getwindowgeometry --shell " .. w.id .. " 2>/dev/null")
    local text = pipe and pipe:read("*a") or ""
    if pipe then pipe:close() end
    local function field(name) return tonumber(text:match(name .. "=(%-?%d+)")) end
    local now = {x = field("X"), y = field("Y"), width = field("WIDTH"), height = field("HEIGHT")}
    if not (now.x and now.y and now.width and now.height) then return nil end
    found = found or {x = now.x, y = now.y, bars = w.top - now.y}
    return now
  end
  -- The screen point of the design point (x, y), kept inside the game's area, below the window's
  -- bars, where a click is the game's.
  local function onScreen(x, y)
    local size = director:getWinSize()
    if not (x == x and y == y and math.abs(x) < 1e6 and math.abs(y) < 1e6) then
      x, y = random(math.max(1, math.floor(size.width))), random(math.max(1, math.floor(size.height)))
    end
    local now = windowNow()
    if not now then return nil end
    local ok, sx, sy = pcall(T.screenPoint, x, y)
    if not (ok and sx == sx and sy == sy) then sx, sy = now.x + now.width / 2, now.y + now.height / 2 end
    sx, sy = sx + now.x - found.x, sy + now.y - found.y
    sx = math.max(now.x + 1, math.min(now.x + now.width - 2, sx))
    sy = math.max(now.y + found.bars + 1, math.min(now.y + now.height - 2, sy))
    return math.floor(sx), math.floor(sy)
  end
  local function touch()
    local node = random(2) == 1 and pickKind("tv.Node") or nil
    local x, y = random(windowW), random(windowH)
    if node then
      local ok, p = pcall(node.convertToWorldSpace, node, {x = 2, y = 2})
      if ok and p then x, y = p.x, p.y end
    end
    local sx, sy = onScreen(x, y)
    if not sx then return end
    local phase = random(4)
    say(string.format("pointer %s at (%d, %d)", ({"click", "press", "move", "release"})[phase], sx, sy))
    if phase == 1 then xdotool(string.format("mousemove %d %d click 1", sx, sy)); pressed = false
    elseif phase == 2 then xdotool(string.format("mousemove %d %d mousedown 1", sx, sy)); pressed = true
    elseif phase == 3 then xdotool(string.format("mousemove %d %d", sx, sy))
    else xdotool(string.format("mousemove %d %d mouseup 1", sx, sy)); pressed = false
    end
  end

  -- Frames of the main loop, at its pace: the run's coroutine waits for them.
  local function frames(n)
    n = n or random(3)
    say(string.format("%d frames", n))
    keepGoing()
    T.frames(n)
  end

  local function removeOne()
    local node = pickKind("tv.Node")
    if not node then return end
    local how = random(4)
    say("remove a " .. tolua.type(node) .. " (" .. how .. ")")
    if how == 1 then pcall(node.removeFromParent, node)
    elseif how == 2 then pcall(node.removeFromParentAndCleanup, node, random(2) == 1)
    elseif how == 3 then pcall(node.removeAllChildren, node)
    else pcall(node.stopAllActions, node); pcall(node.removeFromParentAndCleanup, node, false)
    end
  end

  local function reparent()
    -- The parent first: making the stage runs a frame, which frees what only the autorelease
    -- pool held (as happens again once the director has ended and lost its scene).
    local parent = nodeOrStage()
    local node = pickKind("tv.Node")
    if not node or isKind(node, "tv.Scene") then return end
    say("move a " .. tolua.type(node) .. " into a " .. tolua.type(parent))
    node:retain()
    pcall(node.removeFromParentAndCleanup, node, random(3) == 1)
    pcall(parent.addChild, parent, node)
    node:release()
  end

  releaseOne = function()
    if #held == 0 then return end
    local i = random(#held)
    local object = table.remove(held, i)
    say("release a held " .. (isLive(object) and tolua.type(object) or "dead object"))
    if isLive(object) then object:release() end
  end

  local function replaceScene()
    local ok, scene
    if random(2) == 1 then
      scene = tv.Scene:createWithPhysics()
    else
      scene = tv.Scene:create()
    end
    add(scene)
    local kind = random(3)
    say("replace the scene (" .. kind .. ")")
    if kind == 1 then
      director:replaceScene(scene)
    elseif kind == 2 then
      ok, scene = pcall(tv.TransitionFade.create, tv.TransitionFade, 0.2, scene)
      if ok and scene then add(scene); director:replaceScene(scene) end
    else
      director:pushScene(scene)
    end
    -- Some old nodes come along into the new scene.
    for _ = 1, random(3) do
      local node = pickKind("tv.Node")
      if node and not isKind(node, "tv.Scene") then
        node:retain()
        pcall(node.removeFromParent, node)
        pcall(scene.addChild, scene, node)
        node:release()
      end
    end
  end

  -- Walks that call back: a name search, a scheduled update and enter and exit handlers, each
  -- with a handler that changes the tree of the node it is about.
  local function walk()
    local node = pickKind("tv.Node")
    if not node then return end
    local kind = random(3)
    say(string.format("walk %d of a %s", kind, tolua.type(node)))
    if kind == 1 then
      pcall(node.enumerateChildren, node, "//.*", handler("predicate"))
    elseif kind == 2 then
      local h = handler("update")
      pcall(node.scheduleUpdateWithPriorityLua, node, function() return h(node) end, random(3) - 2)
    else
      local h = handler("node event")
      pcall(node.registerScriptHandler, node, function() return h(node) end)
    end
  end

  -- The window changes while the game runs: a zoom or a frame size, hostile or not (the screen
  -- bounds both).
  local function windowChange()
    local view = director:getOpenGLView()
    if not isLive(view) then return end
    local a, b = hostile.numbers[random(#hostile.numbers)], hostile.numbers[random(#hostile.numbers)]
    if random(3) == 1 then a, b = random(2000), random(2000) end
    if random(2) == 1 then
      say("zoom " .. tostring(a))
      pcall(view.setFrameZoomFactor, view, a)
    else
      say(string.format("frame %s x %s", tostring(a), tostring(b)))
      pcall(view.setFrameSize, view, a, b)
    end
  end

  -- Bounding boxes of 3D sprites kept and used later, the sprite gone or not.
  local boxes = {}
  local point, identity = {x = 1, y = 2, z = 3}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
  local boxUses = {
    {"set", point, point}, {"reset"}, {"transform", identity}, {"getCenter"}, {"isEmpty"}, {"getCorners"},
    {"updateMinMax", {point, point}, 2}, {"containPoint", point},
  }
  local function keepBox()
    local sprite = pickKind("tv.Sprite3D")
    if not sprite then return end
    say("keep the box of a " .. tolua.type(sprite))
    local ok, box = pcall(sprite.getAABB, sprite)
    if ok and type(box) == "userdata" then boxes[#boxes + 1] = box end
  end
  local function useBox()
    if #boxes == 0 then return end
    local box = boxes[random(#boxes)]
    local use = boxUses[random(#boxUses)]
    say("use a kept box: " .. use[1])
    local ok, message = pcall(box[use[1]], box, unpack(use, 2))
    if not ok and type(message) ~= "string" then error("a kept box's " .. use[1] .. " raised a " .. type(message), 0) end
    if random(2) == 1 then pcall(function() box._min = point end) end
  end

  -- Keys of the keyboard (the window's own keys, F5's relaunch and the menus' Alt, left out).
  local keyNames = {"a", "z", "1", "space", "Return", "BackSpace", "Escape", "Tab", "Left", "Right", "Up", "Down",
                    "Home", "End", "Delete", "Prior", "Next", "shift", "ctrl", "ctrl+a", "shift+b", "KP_Enter"}
  local function key()
    local what = random(3)
    if what == 1 then
      local name = keyNames[random(#keyNames)]
      say("key " .. name)
      xdotool("key " .. name)
    elseif what == 2 then
      say("typed text")
      xdotool("type -- ab")
      xdotool("key " .. (random(2) == 1 and "BackSpace" or "Return"))
    else
      local name = random(3) == 1 and monkeykept.engineNames[random(#monkeykept.engineNames)] or "monkey"
      say("custom event " .. name)
      local dispatcher = director:getEventDispatcher()
      pcall(dispatcher.dispatchEvent, dispatcher, add(tv.EventCustom:new(name)))
    end
  end

  -- A click on a widget, or a drag across it, where it shows.
  local function click()
    local widget = pickKind("tvui.Widget")
    if not widget then return end
    local ok, a, b = pcall(function()
      local size = widget:getContentSize()
      return widget:convertToWorldSpace({x = size.width * 0.1, y = size.height / 2}),
             widget:convertToWorldSpace({x = size.width * 0.9, y = size.height / 2})
    end)
    if not (ok and a and b) then return end
    local x1, y1 = onScreen(a.x, a.y)
    local x2, y2 = onScreen(b.x, b.y)
    if not (x1 and x2) then return end
    if random(2) == 1 then
      local x, y = math.floor((x1 + x2) / 2), math.floor((y1 + y2) / 2)
      say(string.format("click a %s at (%d, %d)", tolua.type(widget), x, y))
      xdotool(string.format("mousemove %d %d click 1", x, y))
    else
      say(string.format("drag across a %s from (%d, %d) to (%d, %d)", tolua.type(widget), x1, y1, x2, y2))
      xdotool(string.format("mousemove %d %d mousedown 1 sleep 0.02 mousemove %d %d sleep 0.02 mousemove %d %d mouseup 1",
                            x1, y1, math.floor((x1 + x2) / 2), math.floor((y1 + y2) / 2), x2, y2))
    end
    pressed = false
  end

  local function make()
    local list = ({makers, makers, actionMakers, listenerMakers, fromBindings})[random(5)]
    local object = makeOne(list)
    if object then
      say("make a " .. tolua.type(object))
      if random(4) == 1 then hold(object) end
      wire(object)
    end
  end

  local step
  nested = function(tag)
    depth = depth + 1
    say("inside the " .. tag .. " handler:")
    -- Frames and scene changes are not taken from inside a handler: the director is mid-frame.
    local r = random(7 + #extra)
    if r <= 3 then call() elseif r == 4 then removeOne() elseif r == 5 then reparent() elseif r == 6 then make()
    elseif r == 7 then walk() elseif extra[r - 7].step then extra[r - 7].step() end
    depth = depth - 1
  end

  step = function()
    local r = random(110 + extraWeight)
    if r > 110 then extraStep(r - 110)
    elseif r <= 55 then call()
    elseif r <= 65 then frames()
    elseif r <= 71 then touch()
    elseif r <= 74 then key()
    elseif r <= 77 then click()
    elseif r <= 82 then removeOne()
    elseif r <= 87 then reparent()
    elseif r <= 89 then releaseOne()
    elseif r <= 90 then replaceScene()
    elseif r <= 98 then make()
    elseif r <= 99 then say("collect garbage"); collectgarbage()
    elseif r <= 100 then say("a frame, which drains the autorelease pool"); frames(1)
    elseif r <= 104 then walk()
    elseif r <= 106 then windowChange()
    elseif r <= 108 then keepBox()
    else useBox()
    end
  end

  -- The pool: a stage, then objects made and wired.
  windowNow()   -- the window's place and bars as found, before the game changes them
  stage()
  add(director)
  add(director:getEventDispatcher())
  add(director:getScheduler())
  add(director:getActionManager())
  for _ = 1, 40 do
    local object = makeOne(({makers, makers, makers, actionMakers, listenerMakers, fromBindings})[random(6)])
    if object then
      if random(2) == 1 then hold(object) end
      wire(object)
    end
  end
  frames(1)

  -- A step that raises (a fault of the monkey's own, or a raise that is not a string) still lets
  -- go of what the monkey holds, so that the report is the raise and not the leaks after it.
  local ok, failure = protected(function()
    for i = 1, steps do
      stepIndex = i
      step()
      keepGoing()
      hostile.takeErrors("step " .. i)
      for _, kind in ipairs(extra) do
        if kind.after and not options.readsAtEndOnly then kind.after(i) end
      end
      hostile.takeErrors("the reads after step " .. i)
    end
  end)
  say(ok and "done" or "stopped")
  finished = true
  if pressed then xdotool("mouseup 1") end
  local view = director:getOpenGLView()
  if isLive(view) then
    view:setFrameZoomFactor(1)
    view:setFrameSize(windowW, windowH)
  end
  for _, object in ipairs(held) do if isLive(object) then object:release() end end
  local scene = director:getRunningScene()
  if isLive(scene) then scene:removeAllChildren() end
  frames(2)
  collectgarbage()
  if not ok then error(string.format("seed %d, step %d: %s", options.seed, stepIndex, failure), 0) end
  hostile.takeErrors("the clean-up")
  quiet = true
  for _, kind in ipairs(extra) do
    if kind.finish then
      local done, message = protected(kind.finish)
      if not done then error(string.format("seed %d, at the end: %s", options.seed, tostring(message)), 0) end
    end
  end
  hostile.takeErrors("the end")
  if t then t.truthy(calls > 0, "calls made") end
  return calls, raised
end

return monkey
