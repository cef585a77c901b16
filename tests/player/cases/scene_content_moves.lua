-- What a scene draws besides its nodes moves with the scene wherever it is drawn: the 2D physics
-- world's debug picture (through the default camera and through a user camera that shows the
-- world twice as large), free 2D particles, 3D particles left in the world, and the debug
-- pictures of the 3D physics world and of the navigation mesh (through the scene's perspective
-- camera). Each stands on a red marker that the same camera draws; wherever the scene is drawn -
-- held in the middle of every transition class of the bindings, incoming and outgoing, pushed
-- under a cross-fade, visited into a render texture - each picture must be drawn, and only on
-- its marker, as far as the marker shows.
-- The window shows the design area at half its size: a quarter of the pixels to read back.
-- player: args -scale 0.5
-- player: row transitions-a-f
-- player: row transitions-g-p
-- player: row transitions-q-z
-- player: row textures
local T = require "playertest"

local director = tv.Director:getInstance()
local scheduler = director:getScheduler()
local USER1, USER2, NOBODY = 2, 4, 8
-- How long a transition takes; where it is held with the scene as its incoming and its outgoing
-- one (shares of its time).
local DURATION = 0.6
local HOLD_IN, HOLD_OUT = 0.8, 0.12
-- A page turn is held a little before half way, the outgoing page lifted (half way, the curl stood
-- over the free particles while half their marker showed).
local HOLDS = {["tv.TransitionPageTurn"] = {HOLD_IN, 0.45}}

-- The transition classes and how to make one of each; classes with no transition of their own.
local MAKERS = {
  ["tv.TransitionPageTurn"] = function(scene) return tv.TransitionPageTurn:create(DURATION, scene, false) end,
  ["tv.TransitionSceneOriented"] = function(scene) return tv.TransitionSceneOriented:create(DURATION, scene, 0) end,
}
local NO_TRANSITION = {
  ["tv.TransitionEaseScene"] = "the easing interface: nothing is made of it",
}

-- The transition classes of the bindings (every class below tv.TransitionScene, and it).
local function transitionClasses()
  local registry = debug.getregistry()
  local super = registry["tolua_super"]
  local classes = {}
  for _, class in pairs(tv) do
    local metatable = type(class) == "table" and rawget(class, ".isclass") and getmetatable(class)
    local name = metatable and registry[metatable]
    if name == "tv.TransitionScene" or (name and super[metatable] and super[metatable]["tv.TransitionScene"]) then
      classes[#classes + 1] = name
    end
  end
  table.sort(classes)
  return classes
end

-- ---------------------------------------------------------------------------------------------
-- The scene and what it draws.

-- A scene with physics that draws six kinds of content, each on a red marker: the kinds are
-- {name, show(on)}, show turning the content and its marker on or off.
local function contentScene()
  local size = director:getWinSize()
  local scene = tv.Scene:createWithPhysics()
  local world = scene:getPhysicsWorld()
  world:setGravity({x = 0, y = 0})
  world:setDebugDrawMask(tv.PhysicsWorld.DEBUGDRAW_SHAPE)
  -- A user camera that shows the world twice as large, and a perspective camera that looks
  -- down on the 3D world's floor (world x to the right, world -z up the view).
  T.userCamera(scene, tv.Camera:createOrthographic(size.width / 2, size.height / 2, -1024, 1024))
  local eye = tv.Camera:createPerspective(60, size.width / size.height, 0.1, 100)
  eye:setCameraFlag(USER2)
  eye:setDepth(2)
  eye:setPosition3D({x = 0, y = 20, z = 0})
  eye:lookAt({x = 0, y = 0, z = 0}, {x = 0, y = 0, z = -1})
  scene:addChild(eye)
  -- The markers come first: what stands on them draws over them.
  local function marker(w, h, mask)
    local m = tv.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, w, h)
    m:setCameraMask(mask)
    m:setVisible(false)
    scene:addChild(m, -10)
    return m
  end
  -- A marker in the floor (y = 0) of the 3D world, w x d round (x, z): a layer turned about
  -- the x axis through its middle.
  local function floorMarker(x, z, w, d)
    local m = marker(w, d, USER2)
    m:setRotation3D({x = 90, y = 0, z = 0})
    m:setPosition3D({x = x - w / 2, y = -0.05 - d / 2, z = z})
    return m
  end
  local kinds = {}
  local function kind(name, show) kinds[#kinds + 1] = {name, show} end

  -- A static box body on a node at (x, y) drawn by the camera of the mask, its marker its size.
  local function boxBody(name, x, y, side, mask)
    local m = marker(side, side, mask)
    m:setPosition(x - side / 2, y - side / 2)
    local body = tv.PhysicsBody:createBox({width = side, height = side})
    body:setDynamic(false)
    local node = tv.Node:create()
    node:setPhysicsBody(body)
    node:setPosition(x, y)
    node:setCameraMask(NOBODY)
    scene:addChild(node)
    kind(name, function(on)
      m:setVisible(on)
      node:setCameraMask(on and mask or NOBODY)
    end)
  end
  -- Top left of the view, through the user camera; bottom left, through the default one.
  boxBody("the 2D physics picture through a user camera", size.width / 6, size.height * 3 / 8, 30, USER1)
  boxBody("the 2D physics picture through the default camera", size.width / 6, size.height / 4, 50, 1)

  -- Free 2D particles, bottom right.
  local free = tv.ParticleSystemQuad:create({
    maxParticles = 12, particleLifespan = 1000, startParticleSize = 6, finishParticleSize = -1,
    sourcePositionVariancex = 14, sourcePositionVariancey = 14,
    startColorRed = 1, startColorGreen = 1, startColorBlue = 1, startColorAlpha = 1,
    finishColorRed = 1, finishColorGreen = 1, finishColorBlue = 1, finishColorAlpha = 1,
    duration = -1, speed = 0, blendFuncSource = 1, blendFuncDestination = 771,
    textureFileName = "res/white.png", emitterType = 0})
  free:setPositionType(0 --[[free]])
  free:setEmissionRate(300)
  free:setPosition(size.width * 5 / 6, size.height / 4)
  free:setVisible(false)
  scene:addChild(free)
  local freeMarker = marker(50, 50, 1)
  freeMarker:setPosition(size.width * 5 / 6 - 25, size.height / 4 - 25)
  kind("free 2D particles", function(on)
    free:setVisible(on)
    freeMarker:setVisible(on)
  end)

  -- Where the perspective camera shows the world's floor: the view's width spans 2 * 20 *
  -- tan(30) * aspect units.
  local unitsAcross = 40 * math.tan(math.rad(30)) * size.width / size.height
  local function floorX(share) return (share - 0.5) * unitsAcross end
  local floorZ = -(size.height * 3 / 8 - size.height / 2) / size.width * unitsAcross
  -- 3D particles left in the world, top right.
  local cloud = tv.PUParticleSystem3D:create("res/cloud.pu", "res/dots.material")
  cloud:setKeepLocal(false)
  cloud:setPosition3D({x = floorX(5 / 6), y = 0, z = -floorZ})
  cloud:setCameraMask(USER2)
  cloud:setVisible(false)
  scene:addChild(cloud)
  cloud:startParticleSystem()
  local cloudMarker = floorMarker(floorX(5 / 6), -floorZ, 2.4, 2.4)
  kind("3D particles left in the world", function(on)
    cloud:setVisible(on)
    cloudMarker:setVisible(on)
  end)

  -- A static box of the 3D physics world, top middle.
  local world3d = scene:getPhysics3DWorld()
  local box = tv.Physics3DRigidBody:create({mass = 0, shape = tv.Physics3DShape:createBox({x = 2, y = 2, z = 2}),
    originalTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -floorZ, 1}})
  world3d:addPhysics3DObject(box)
  scene:setPhysics3DDebugCamera(eye)
  local boxMarker = floorMarker(0, -floorZ, 2.6, 2.6)
  kind("the 3D physics picture", function(on)
    world3d:setDebugDrawEnable(on)
    boxMarker:setVisible(on)
  end)

  -- A navigation mesh's floor, bottom middle.
  local z0 = floorZ
  local floorPath = T.writeProjectFile("floor.obj", string.format(
    "v -3 0 %f\nv 3 0 %f\nv 3 0 %f\nv -3 0 %f\nf 1 4 3 2\n", z0 - 3, z0 - 3, z0 + 3, z0 + 3))
  local mesh = tv.NavMesh:create(floorPath, "")
  scene:setNavMesh(mesh)
  scene:setNavMeshDebugCamera(eye)
  local meshMarker = floorMarker(0, z0, 6.4, 6.4)
  kind("the navigation mesh's picture", function(on)
    mesh:setDebugDrawEnable(on)
    meshMarker:setVisible(on)
  end)
  for _, k in ipairs(kinds) do k[2](false) end
  return scene, kinds
end

-- ---------------------------------------------------------------------------------------------
-- Reading the picture.

-- The frame's marker and content pixels: the count of each, and whether every content pixel
-- lies near the marker (within 3 pixels and a quarter of the marker's size): the count of those
-- that do not.
local function read()
  local w, h = T.frameSize()
  local bytes = T.region(0, 0, w, h)
  local marks, content = {}, {}
  local markers, left, right, bottom, top = 0, w, -1, h, -1
  for y = 0, h - 1 do
    for x = 0, w - 1 do
      local i = (y * w + x) * 4
      local r, g, b = bytes[i + 1], bytes[i + 2], bytes[i + 3]
      if r > 70 and g < 0.4 * r and b < 0.4 * r then
        marks[y * w + x] = true
        markers = markers + 1
        left, right = math.min(left, x), math.max(right, x)
        bottom, top = math.min(bottom, y), math.max(top, y)
      elseif g > 50 or b > 50 then
        content[#content + 1] = y * w + x
      end
    end
  end
  -- Sums of the marker pixels over the boxes from the origin, for the nearness of each content
  -- pixel.
  local sums = {}
  local W = w + 1
  for y = 0, h do sums[y * W] = 0 end
  for x = 0, w do sums[x] = 0 end
  for y = 1, h do
    local run = 0
    for x = 1, w do
      if marks[(y - 1) * w + x - 1] then run = run + 1 end
      sums[y * W + x] = sums[(y - 1) * W + x] + run
    end
  end
  local reach = markers > 0 and math.floor(3 + 0.25 * math.max(right - left, top - bottom)) or 0
  local away = 0
  for _, at in ipairs(content) do
    local x, y = at % w, math.floor(at / w)
    local x0, x1 = math.max(0, x - reach), math.min(w, x + reach + 1)
    local y0, y1 = math.max(0, y - reach), math.min(h, y + reach + 1)
    if sums[y1 * W + x1] - sums[y0 * W + x1] - sums[y1 * W + x0] + sums[y0 * W + x0] == 0 then away = away + 1 end
  end
  return {markers = markers, content = #content, away = away}
end

-- Whether what a kind draws shows on its marker as the plain picture does: nil when it does,
-- false when the marker hardly shows (out of the view, behind a fade or a tile turned off), else
-- what is wrong. A marker cut for the most part may hide what stands on it.
local function judge(seen, plain)
  if seen.markers < 0.1 * plain.markers then return false end
  if seen.away > 3 + 0.05 * seen.content then
    return string.format("%d of its %d pixels away from the marker", seen.away, seen.content)
  end
  local expected = 0.2 * plain.content * math.min(1, seen.markers / plain.markers)
  if seen.markers >= 0.3 * plain.markers and seen.content < math.max(3, expected) then
    return string.format("%d pixels drawn, %d plainly (marker %d of %d)", seen.content, plain.content,
                         seen.markers, plain.markers)
  end
end

-- Each kind alone, read: {kind name = reading}.
local function readKinds(kinds)
  local readings = {}
  for _, k in ipairs(kinds) do
    k[2](true)
    T.frames(1)
    readings[k[1]] = read()
    k[2](false)
  end
  return readings
end

-- ---------------------------------------------------------------------------------------------
-- Holding a transition.

-- The watched transition's time as its actions count it: an action takes no time on its first
-- frame, so neither does the count (a first frame made long by the new scene's loading counted
-- whole put the hold far ahead of the transition, at its start).
local elapsed, watched, started = 0, nil, false
local ticker

-- Runs the frames until the running transition has run `share` of its time, then holds it, and
-- tells whether the hold came near the share. A frame takes it on by about STEP seconds however
-- long frames take on the machine, as long as a frame is about as long as the one before: one
-- far slower (a loaded machine) carries it further, to its end even.
local STEP = 0.03
local function holdAt(transition, share)
  elapsed, watched, started = 0, transition, false
  T.waitUntil(function()
    if elapsed >= share * DURATION then return true end
    scheduler:setTimeScale(math.min(1, STEP / math.max(director:getDeltaTime(), 0.001)))
    return false
  end, "the transition under way", 3000)
  scheduler:setTimeScale(0)
  watched = nil
  return elapsed <= share * DURATION + 3 * STEP and rawequal(director:getRunningScene(), transition)
end

local function resume(ended)
  scheduler:setTimeScale(1)
  T.waitUntil(ended, "the transition's end", 3000)
end

-- The kinds of one way of drawing the scene judged: those whose markers show must be right, and
-- most markers must show.
local failures, cells = {}, 0
local function record(where, kinds, readings, plain)
  local hidden = {}
  for _, k in ipairs(kinds) do
    cells = cells + 1
    local problem = judge(readings[k[1]], plain[k[1]])
    if problem == false then hidden[#hidden + 1] = k[1]
    elseif problem then failures[#failures + 1] = where .. ", " .. k[1] .. ": " .. problem end
  end
  if #hidden > 2 then
    failures[#failures + 1] = where .. ": the markers hardly show for " .. table.concat(hidden, ", ")
  end
end

-- Holds a transition near `share` and records what the kinds show there: start(attempt) starts
-- the transition and gives it, the kinds and the test of its end. A hold that a slow frame
-- carried past its share is tried again from the start; the last try is read where it stopped,
-- unless the transition ended (an outgoing scene is gone by then).
local TRIES = 4
local function recordHeld(where, share, plain, start)
  for attempt = 1, TRIES do
    local transition, kinds, ended = start(attempt)
    local held = holdAt(transition, share)
    if held then
      record(where, kinds, readKinds(kinds), plain)
    elseif attempt == TRIES then
      if rawequal(director:getRunningScene(), transition) then
        record(where, kinds, readKinds(kinds), plain)
      else
        failures[#failures + 1] = where .. ": slow frames carried each of " .. TRIES .. " tries to the end"
      end
    end
    resume(ended)
    if held then return end
  end
end

-- The rows of the case: the transition classes whose names start with a letter in the range.
local function transitionsFrom(first, last, plain)
  local classes = transitionClasses()
  T.check(#classes > 30, "the transition classes found: " .. #classes)
  for _, name in ipairs(classes) do
    local initial = name:match("^tv%.Transition(.)"):lower()
    if initial >= first and initial <= last then
      local reason = NO_TRANSITION[name]
      local make = MAKERS[name] or function(scene) return tv[name:sub(4)]:create(DURATION, scene) end
      if not reason then
        local hold = HOLDS[name] or {HOLD_IN, HOLD_OUT}
        local scene, kinds
        local function through(coming)
          local transition = make(coming)
          T.check(transition ~= nil, name .. " made")
          director:replaceScene(transition)
          return transition, kinds, function() return rawequal(director:getRunningScene(), coming) end
        end
        recordHeld(name .. " held, the scene incoming", hold[1], plain, function()
          T.show(tv.Scene:create())
          scene, kinds = contentScene()
          return through(scene)
        end)
        -- Outgoing: the scene that came in, or a new one when it is tried again.
        recordHeld(name .. " held, the scene outgoing", hold[2], plain, function(attempt)
          if attempt > 1 then
            scene, kinds = contentScene()
            T.show(scene)
          end
          return through(tv.Scene:create())
        end)
      end
    end
  end
end

local ROWS = {
  ["transitions-a-f"] = function(plain) transitionsFrom("a", "f", plain) end,
  ["transitions-g-p"] = function(plain) transitionsFrom("g", "p", plain) end,
  ["transitions-q-z"] = function(plain) transitionsFrom("q", "z", plain) end,
  textures = function(plain)
    -- Pushed under a cross-fade: the scene stays on the stack, drawn going out.
    local scene, kinds = contentScene()
    T.show(scene)
    T.frames(3)
    recordHeld("pushed under a tv.TransitionCrossFade", HOLD_OUT, plain, function(attempt)
      if attempt > 1 then
        director:popScene()
        T.waitUntil(function() return rawequal(director:getRunningScene(), scene) end, "the scene back")
        T.frames(3)
      end
      local transition = tv.TransitionCrossFade:create(DURATION, tv.Scene:create())
      director:pushScene(transition)
      return transition, kinds, function() return not rawequal(director:getRunningScene(), transition) end
    end)
    director:popScene()
    T.waitUntil(function() return rawequal(director:getRunningScene(), scene) end, "the scene back")
    T.frames(3)
    -- Visited into a render texture while it runs, one kind at a time (a game's pause screen),
    -- then shown alone where the scene was.
    local w, h = director:getWinSize().width, director:getWinSize().height
    local shots = {}
    for _, k in ipairs(kinds) do
      local shot = tv.RenderTexture:create(w, h, 2 --[[RGBA8888]], 0x88F0 --[[depth and stencil]])
      shot:retain()
      k[2](true)
      shot:beginWithClear(0, 0, 0, 1, 1)
      scene:visit()
      shot:endToLua()
      T.frames(1)
      k[2](false)
      shots[k[1]] = shot
    end
    local screen = tv.Scene:create()
    director:pushScene(screen)
    T.frames(2)
    local readings = {}
    for _, k in ipairs(kinds) do
      local shot = shots[k[1]]
      shot:setPosition(w / 2, h / 2)
      screen:addChild(shot)
      T.frames(2)
      readings[k[1]] = read()
      shot:removeFromParent()
      shot:release()
    end
    record("visited into a render texture", kinds, readings, plain)
    director:popScene()
  end,
}

T.run(function()
  local row = ROWS[os.getenv("PLAYER_TEST_ROW")]
  assert(row, "no row named " .. tostring(os.getenv("PLAYER_TEST_ROW")))
  ticker = scheduler:scheduleScriptFunc(function(dt)
    if watched and rawequal(director:getRunningScene(), watched) then
      if started then elapsed = elapsed + dt end
      started = true
    end
  end, 0, false)
  -- The plain pictures: the scene as it runs.
  local scene, kinds = contentScene()
  T.show(scene)
  T.frames(3)
  local plain = readKinds(kinds)
  local unfit = {}
  for _, k in ipairs(kinds) do
    local p = plain[k[1]]
    if not (p.markers > 50 and p.content > 10 and p.away <= 3) then
      unfit[#unfit + 1] = string.format("%s: %d marker, %d content, %d away", k[1], p.markers, p.content, p.away)
    end
  end
  T.check(#unfit == 0, "each drawn plainly on its marker:\n" .. table.concat(unfit, "\n"))
  row(plain)
  scheduler:unscheduleScriptEntry(ticker)
  T.check(#failures == 0, #failures .. " of " .. cells .. " cells failed:\n" .. table.concat(failures, "\n"))
end)
