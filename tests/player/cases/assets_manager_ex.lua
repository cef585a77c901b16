-- An AssetsManagerEx against a real server on 127.0.0.1 while the frames go on: a remote manifest
-- of a newer version is found, its changed assets are downloaded into the storage folder, where
-- the game finds them (the picture it shows changes); an asset the server lacks fails the update
-- and keeps the version, and once the server has it, downloading the failed assets finishes the
-- update and takes the new version; a check after that finds nothing newer.
local T = require "playertest"

local director = tv.Director:getInstance()
local files = tv.FileUtils:getInstance()
local GREY, GREEN = {60, 60, 60}, {0, 220, 0}  -- res/widgets/box.png, res/widgets/cross.png
local CHECK, UP_TO_DATE, UPDATED, ERROR_UPDATING, FINISHED, FAILED = 3, 4, 6, 7, 8, 9

local function copy(from, to)
  local f = assert(io.open(T.projectFile(from), "rb"))
  local bytes = f:read("*a")
  f:close()
  f = assert(io.open(to, "wb"))
  f:write(bytes)
  f:close()
end

-- Serves the folder over HTTP on a free port of 127.0.0.1 for as long as the player runs.
local function serve(folder)
  local portFile = T.projectFile("server.log")
  local pid = assert(io.open("/proc/self/stat")):read("*l"):match("^(%d+)")
  os.execute(string.format("(python3 -u -m http.server 0 --bind 127.0.0.1 --directory '%s' >'%s' 2>&1 & s=$!; " ..
                           "while kill -0 %s 2>/dev/null; do sleep 0.5; done; kill $s) >/dev/null 2>&1 &",
                           folder, portFile, pid))
  local port
  T.waitOffFrame(function()
    local f = io.open(portFile)
    if f then
      port = f:read("*a"):match("port (%d+)")
      f:close()
    end
    return port ~= nil
  end, "the server's port")
  return "http://127.0.0.1:" .. port .. "/"
end

T.run(function()
  local served = T.projectFile("served")
  os.execute("mkdir -p '" .. served .. "'")
  local url = serve(served)
  local store = T.projectFile("store") .. "/"

  -- The game shows res/hero.png: its own grey one, or the storage folder's once there.
  copy("res/widgets/box.png", T.projectFile("res/hero.png"))
  files:addSearchPath(store, true)
  local function heroShows()
    files:purgeCachedEntries()
    director:getTextureCache():removeAllTextures()
    local scene = tv.Scene:create()
    local hero = tv.Sprite:create("res/hero.png")
    hero:setPosition(240, 160)
    scene:addChild(hero)
    T.show(scene)
    return T.pixelAt(240, 160)
  end
  T.expectColor(heroShows(), GREY, 12, "the game's own picture before the update")

  os.execute("mkdir -p '" .. served .. "/res'")
  copy("res/widgets/cross.png", served .. "/res/hero.png")
  T.writeProjectFile("served/news.txt", "fresh news")
  T.writeProjectFile("served/project.manifest", string.format([[{"version": "2", "packageUrl": "%s",
    "remoteManifestUrl": "%sproject.manifest",
    "assets": {"hero": {"path": "res/hero.png"}, "news": {"path": "news.txt"}, "later": {"path": "later.txt"},
               "same": {"path": "same.txt", "md5": "5d41402abc4b2a76b9719d911017c592"}}}]], url, url))
  T.writeProjectFile("project.manifest", string.format([[{"version": "1", "remoteManifestUrl": "%sproject.manifest",
    "assets": {"hero": {"path": "res/hero.png", "md5": "old"},
               "same": {"path": "same.txt", "md5": "5d41402abc4b2a76b9719d911017c592"}}}]], url))

  local manager = tv.AssetsManagerEx:create(T.projectFile("project.manifest"), store)
  manager:retain()
  local events = {}
  local listener = tv.EventListenerAssetsManagerEx:create(manager, function(event)
    local code = event:getEventCode()
    if code ~= 5 --[[progress]] then
      events[#events + 1] = code .. (event:getAssetId() ~= "" and (":" .. event:getAssetId()) or "") ..
                            (event:getMessage() ~= "" and (":" .. event:getMessage()) or "")
    end
  end)
  director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
  local function until_(code, what)
    T.waitOffFrame(function()
      for _, e in ipairs(events) do
        if e:match("^(%d+)") == tostring(code) then return true end
      end
      return false
    end, what)
    T.frames(2)
    table.sort(events)
    local got = table.concat(events, ",")
    events = {}
    return got
  end

  manager:checkUpdate()
  T.eq(until_(CHECK, "the check"), tostring(CHECK), "a newer version found")
  T.eq(manager:getLocalManifest():getVersion(), "1", "the version before the update")

  -- later.txt is not on the server yet: the update fails for it alone.
  manager:update()
  T.eq(until_(FAILED, "the update"),
       table.concat({UPDATED .. ":hero", UPDATED .. ":news", ERROR_UPDATING .. ":later:download failed",
                     tostring(FAILED)}, ","), "the first update's events")
  T.eq(files:getStringFromFile(store .. "news.txt"), "fresh news", "a downloaded file in the storage folder")
  T.eq(files:isFileExist(store .. "same.txt"), false, "an unchanged asset is not downloaded")
  T.expectColor(heroShows(), GREEN, 12, "the downloaded picture shows")
  T.eq(manager:getLocalManifest():getVersion(), "1", "a failed update keeps the version")

  T.writeProjectFile("served/later.txt", "later news")
  manager:downloadFailedAssets()
  T.eq(until_(FINISHED, "the failed assets"), UPDATED .. ":later," .. FINISHED, "the failed asset, then the end")
  T.eq(files:getStringFromFile(store .. "later.txt"), "later news", "the asset that failed before")
  T.eq(manager:getLocalManifest():getVersion(), "2", "the new version taken")

  manager:checkUpdate()
  T.eq(until_(UP_TO_DATE, "the second check"), tostring(UP_TO_DATE), "nothing newer")
  director:getEventDispatcher():removeEventListener(listener)
  manager:release()
end)
