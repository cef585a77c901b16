-- An AssetsManagerEx whose asset never ends (assets_manager_ex_large/endless.py sends zeros for as
-- long as it is read) refuses it at its 256 MB bound, with the error event and the log line, keeps
-- nothing of it and fails the update; meanwhile the player's memory grows by far less than the
-- bound: an asset goes to the disk as it arrives, never held whole.
-- player: expects log: AssetsManagerEx: the asset 'endless' is larger than 268435456 bytes
local T = require "playertest"

local director = tv.Director:getInstance()
local ERROR_UPDATING, FAILED = 7, 9

-- The most resident memory the player has had, in kB.
local function peakMemory()
  for line in io.lines("/proc/self/status") do
    local kb = line:match("^VmHWM:%s*(%d+)")
    if kb then return tonumber(kb) end
  end
end

T.run(function()
  T.show(tv.Scene:create())
  local portFile = T.projectFile("port.txt")
  local pid = assert(io.open("/proc/self/stat")):read("*l"):match("^(%d+)")
  os.execute(string.format("(python3 '%s' '%s' >/dev/null 2>&1 & s=$!; while kill -0 %s 2>/dev/null; do sleep 0.5; done; " ..
                           "kill $s) >/dev/null 2>&1 &", T.projectFile("res/endless.py"), portFile, pid))
  local port
  T.waitOffFrame(function()
    port = T.readFile(portFile)
    return port ~= nil
  end, "the server's port")
  local url = "http://127.0.0.1:" .. port .. "/"
  local store = T.projectFile("store") .. "/"
  T.writeProjectFile("project.manifest", string.format(
    '{"version": "1", "remoteManifestUrl": "%sproject.manifest", "assets": {}}', url))

  local manager = tv.AssetsManagerEx:create(T.projectFile("project.manifest"), store)
  manager:retain()
  local events = {}
  local listener = tv.EventListenerAssetsManagerEx:create(manager, function(event)
    local code = event:getEventCode()
    if code == ERROR_UPDATING or code == FAILED then
      events[#events + 1] = code .. (event:getAssetId() ~= "" and (":" .. event:getAssetId()) or "") ..
                            (event:getMessage() ~= "" and (":" .. event:getMessage()) or "")
    end
  end)
  director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)

  T.frames(5)
  local before = peakMemory()
  manager:update()
  T.waitOffFrame(function() return #events >= 2 end, "the update's end", 600)
  local grown = peakMemory() - before
  T.eq(table.concat(events, ","), ERROR_UPDATING .. ":endless:the asset is larger than 268435456 bytes," .. FAILED,
       "the update's events")
  T.check(grown < 64 * 1024, string.format("the player's memory grew by %d MB while it took 256 MB", math.floor(grown / 1024)))
  T.eq(io.popen("ls -A '" .. store .. "' 2>/dev/null"):read("*a"), "", "what the storage folder holds")
  director:getEventDispatcher():removeEventListener(listener)
  manager:release()
end)
