-- player: real input
-- What the README tells a game, tried as a game written from it would: the assets manager's
-- example word for word against a server of its own (the order of the constructor's texts,
-- update(), the reports, getVersion(), the error codes, the version file's form, the key in
-- UserDefault.xml), the contact handler kinds and the contact test bitmask, the corner a mouse
-- event's getLocationInView counts from, what tv.Camera:create() copies, and the numbers of the
-- physics debug-draw flags (physics_debug_draw.lua shows what each draws, in which colour).
-- player: expects log: AssetsManager: cannot fetch the version file
local T = require "playertest"

local director = tv.Director:getInstance()
local files = tv.FileUtils:getInstance()
local RED = {255, 0, 0}

local function pid()
  local stat = assert(io.open("/proc/self/stat"))
  local id = stat:read("*l"):match("^(%d+)")
  stat:close()
  return id
end

-- Serves the folder over HTTP on a free port of 127.0.0.1 for as long as the player runs.
local function serve(folder)
  local portFile = T.projectFile("server.log")
  os.execute(string.format("(python3 -u -m http.server 0 --bind 127.0.0.1 --directory '%s' >'%s' 2>&1 & s=$!; " ..
                           "while kill -0 %s 2>/dev/null; do sleep 0.5; done; kill $s) >/dev/null 2>&1 &",
                           folder, portFile, pid()))
  local port
  T.waitOffFrame(function()
    local text = T.readFile(portFile)
    port = text and text:match("port (%d+)")
    return port ~= nil
  end, "the server's port")
  return "http://127.0.0.1:" .. port .. "/"
end

local function writeFile(path, text)
  local f = assert(io.open(path, "wb"))
  f:write(text)
  f:close()
end

-- A zip archive holding res/updated.txt with the text.
local function zipHolding(path, text)
  assert(os.execute(string.format("python3 -c \"import zipfile, sys; z = zipfile.ZipFile(sys.argv[1], 'w'); " ..
                                  "z.writestr('res/updated.txt', sys.argv[2]); z.close()\" '%s' '%s'", path, text)) == 0)
end

local function assetsManager()
  local served = T.projectFile("served")
  os.execute("mkdir -p '" .. served .. "'")
  local url = serve(served)
  writeFile(served .. "/version", "1.0.2")
  zipHolding(served .. "/game.zip", "from the update")

  -- What the example's release_print calls say, in order.
  local said = {}
  local plainPrint = release_print
  release_print = function(text) said[#said + 1] = text end
  local function saysSoon(text, what)
    T.waitOffFrame(function() return said[#said] == text end, what .. " (" .. text .. ")")
  end

  -- The README's example, word for word but for the server's URL.
  local store = tv.FileUtils:getInstance():getWritablePath() .. "update/"
  local manager = tv.AssetsManager:new(url .. "game.zip", url .. "version", store)
  manager:retain()                                   -- kept for later calls
  manager:setDelegate(function(percent) release_print("update " .. percent .. "%") end, 0)
  manager:setDelegate(function()
    tv.FileUtils:getInstance():addSearchPath(store, true)   -- the new files before the game's
    release_print("now at version " .. manager:getVersion())
  end, 1)
  manager:setDelegate(function(code) release_print("no update: " .. code) end, 2)
  manager:update()

  saysSoon("now at version 1.0.2", "the update")
  T.eq(said[1], "update 0%", "the first report")
  T.eq(said[#said - 1], "update 100%", "the report once unpacked")
  T.eq(files:getStringFromFile("res/updated.txt"), "from the update", "the unpacked file, found first")
  T.eq(tv.UserDefault:getInstance():getStringForKey("assets-manager.version." .. url .. "version"), "1.0.2",
       "the version reached, in UserDefault.xml")

  -- Each row: what changes on the server, what the game calls, what it hears last.
  local rows = {
    {"the same version again", nil, function() manager:update() end, "no update: 2"},
    {"the version reached with a line feed after it, only checked",
     function() writeFile(served .. "/version", "1.0.2\n") end, function() manager:checkUpdate() end, "update 0%"},
    {"a version file past 64 KB", function() writeFile(served .. "/version", string.rep("1", 64 * 1024 + 1)) end,
     function() manager:checkUpdate() end, "no update: 1"},
    {"a new version whose package is no zip archive", function()
       writeFile(served .. "/version", "1.0.4")
       writeFile(served .. "/game.zip", "not an archive")
     end, function() manager:update() end, "no update: 3"},
    {"no server answers", nil, function()
       local ports = os.getenv("PLAYER_TEST_PORTS")
       manager:setVersionFileUrl("http://127.0.0.1:" .. ports:match("(%d+)$") .. "/version")
       manager:update()
     end, "no update: 1"},
    {"no storage folder", nil, function()
       local bare = tv.AssetsManager:new(url .. "game.zip", url .. "version")
       bare:setDelegate(function(code) release_print("no update: " .. code) end, 2)
       bare:update()
     end, "no update: 0"},
  }
  for _, row in ipairs(rows) do
    if row[2] then row[2]() end
    said = {}
    row[3]()
    saysSoon(row[4], row[1])
  end
  manager:setVersionFileUrl(url .. "version")
  T.eq(manager:getVersion(), "1.0.2", "the version reached stays until an update is applied")
  manager:deleteVersion()
  T.eq(manager:getVersion(), "", "deleteVersion forgets it")
  manager:release()
  release_print = plainPrint
end

-- The contact handler kinds: a box dropped on a ground edge, the kinds heard in order of first
-- hearing, and whether it came to rest on the ground.
local function contacts()
  local world = tv.PhysicsWorld
  T.eq(table.concat({world.DEBUGDRAW_NONE, world.DEBUGDRAW_SHAPE, world.DEBUGDRAW_JOINT, world.DEBUGDRAW_CONTACT,
                     world.DEBUGDRAW_ALL}, ","), "0,1,2,4,7", "the debug-draw flags' numbers")
  local BEGIN, PRE, POST, SEPARATE = 53, 54, 55, 56
  local rows = {
    {"every kind answers true", true, true, true, "53,54,55", true},
    {"begin answers false", false, true, true, "53,56", false},
    {"pre-solve answers false", true, false, true, "53,54,56", false},
    {"the masks left as they are", true, true, false, "", true},
  }
  for _, row in ipairs(rows) do
    local what, beginAnswer, preAnswer, masked, heard, rests = row[1], row[2], row[3], row[4], row[5], row[6]
    local scene = tv.Scene:createWithPhysics()
    scene:getPhysicsWorld():setGravity({x = 0, y = -600})
    local ground = tv.Node:create()
    ground:setPhysicsBody(tv.PhysicsBody:createEdgeSegment({x = 0, y = 100}, {x = 480, y = 100}))
    scene:addChild(ground)
    local box = tv.Node:create()
    box:setPosition(240, 140)
    box:setPhysicsBody(tv.PhysicsBody:createBox({width = 20, height = 20}, {density = 1, restitution = 0, friction = 1}))
    if masked then box:getPhysicsBody():setContactTestBitmask(1) end
    scene:addChild(box)
    local kinds, seen = {}, {}
    local function hear(kind)
      if not seen[kind] then
        seen[kind] = true
        kinds[#kinds + 1] = kind
      end
    end
    local listener = tv.EventListenerPhysicsContact:create()
    listener:registerScriptHandler(function(contact) hear(BEGIN) return beginAnswer end, BEGIN)
    listener:registerScriptHandler(function(contact, solve) hear(PRE) return preAnswer end, PRE)
    listener:registerScriptHandler(function(contact, solve) hear(POST) end, POST)
    listener:registerScriptHandler(function(contact) hear(SEPARATE) end, SEPARATE)
    scene:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, scene)
    T.show(scene)
    -- Until the box rests on the ground, or has fallen well past it.
    T.waitUntil(function()
      local y = box:getPositionY()
      return y < 0 or (y < 115 and math.abs(box:getPhysicsBody():getVelocity().y) < 1)
    end, what .. ": the box landing or falling through", 600)
    if rests then T.frames(10) end
    T.eq(table.concat(kinds, ","), heard, what .. ": the kinds heard")
    T.eq(box:getPositionY() > 100, rests, what .. ": the box rests on the ground")
  end
end

-- The pointer moved to design points: where a mouse event says it is.
local function mouse()
  T.window()
  local scene = tv.Scene:create()
  T.show(scene)
  local view = director:getOpenGLView()
  local frame = view:getFrameSize()
  local seen
  local listener = tv.EventListenerMouse:create()
  listener:registerScriptHandler(function(event)
    seen = {view = event:getLocationInView(), location = event:getLocation(), x = event:getCursorX(),
            y = event:getCursorY()}
  end, 50)
  director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
  -- Designs: none (the frame), and one shown whole with bars on both sides.
  local designs = {{"the frame", frame.width, frame.height, 0}, {"a square design with bars", 300, 300, 2}}
  for _, design in ipairs(designs) do
    view:setDesignResolutionSize(design[2], design[3], design[4])
    T.frames(2)
    for _, point in ipairs({{30, 40}, {design[2] - 50, design[3] - 20}}) do
      local what = string.format("%s, the point (%d, %d)", design[1], point[1], point[2])
      seen = nil
      T.moveTo(point[1], point[2])
      T.waitOffFrame(function()
        return seen and math.abs(seen.location.x - point[1]) <= 1 and math.abs(seen.location.y - point[2]) <= 1
      end, what .. ": the move")
      T.check(math.abs(seen.view.x - point[1]) <= 1 and math.abs(seen.view.y - (design[3] - point[2])) <= 1,
              string.format("%s: getLocationInView gives (%g, %g)", what, seen.view.x, seen.view.y))
      T.check(seen.x == seen.view.x and seen.y == seen.view.y, what .. ": the cursor is where getLocationInView says")
    end
  end
  view:setDesignResolutionSize(frame.width, frame.height, 0)
  director:getEventDispatcher():removeEventListener(listener)
end

-- tv.Camera:create() under each projection, made after the scene's default camera was moved: a
-- square it draws, raised above the scene's plane, shows where the default camera would have
-- shown it before it moved, in that projection.
local function cameraCreate()
  local size = director:getWinSize()
  local x, y, z = 200, 100, 100
  -- Where the square's middle shows: flat in the 2D projection; in the 3D one seen from straight
  -- above the middle, at the height where the design fills the view.
  local function shownAt(projection)
    if projection == 0 then return x, y end
    local eye = size.height / 1.154700538379252
    local k = eye / (eye - z)
    return size.width / 2 + (x - size.width / 2) * k, size.height / 2 + (y - size.height / 2) * k
  end
  local rows = {{"the 3D projection", 1}, {"the 2D projection", 0}}
  for _, row in ipairs(rows) do
    director:setProjection(row[2])
    local scene = tv.Scene:create()
    scene:getDefaultCamera():setPositionX(scene:getDefaultCamera():getPositionX() + 100)
    local camera = tv.Camera:create()
    camera:setCameraFlag(2)
    scene:addChild(camera)
    local square = T.rect(RED, x - 10, y - 10, 20, 20)
    square:setPositionZ(z)
    scene:addChild(square)
    square:setCameraMask(2)
    T.show(scene)
    local sx, sy = shownAt(row[2])
    local ox, oy = shownAt(1 - row[2])
    T.expectColor(T.pixelAt(sx, sy), RED, 30, row[1] .. ": the square where the new camera shows it")
    T.check(T.pixelAt(sx - 100, sy)[1] < 100, row[1] .. ": not where the moved default camera would show it")
    T.check(T.pixelAt(ox, oy)[1] < 100, row[1] .. ": not where the other projection would show it")
    T.eq(tv.Camera:create():getCameraFlag(), 1, row[1] .. ": the default camera's flag")
    T.eq(tv.Camera:create():getDepth(), 0, row[1] .. ": depth 0")
  end
  director:setProjection(1)
end

T.run(function()
  mouse()
  assetsManager()
  contacts()
  cameraCreate()
end)
