-- The network classes against a real peer on 127.0.0.1 (network_peers/peer.py), while the frames
-- go on: an HTTP request through a redirect, reusing a request, a large web-socket message and one
-- past the size limit, and assets managers whose server answers too late, sends packages slowly,
-- stalls or sends a damaged one, and one that updates after the game stopped the background tasks.
-- player: env SIM_HTTP_TIMEOUT=2
local T = require "playertest"

local function startPeer()
  local portFile = T.projectFile("peer.port")
  os.execute(string.format("python3 '%s' '%s' >/dev/null 2>&1 &", T.projectFile("res/peer.py"), portFile))
  local port
  T.waitOffFrame(function()
    local f = io.open(portFile)
    if f then port = f:read("*a"); f:close() end
    return port and port ~= ""
  end, "the peer's port")
  return "127.0.0.1:" .. port
end

T.run(function()
  T.show(tv.Scene:create())
  local peer = startPeer()

  -- A redirect: what the request shows is the final response's alone, its values as received
  -- (the blanks after the colon and the line's carriage return stay).
  -- Kept past its answer (the request lets go of itself once answered), to be opened again.
  local xhr = tv.XMLHttpRequest:new()
  xhr:retain()
  local answered = false
  xhr:registerScriptHandler(function() answered = true end)
  xhr:open("GET", "http://" .. peer .. "/redirect")
  xhr:send()
  T.waitOffFrame(function() return answered end, "the redirected answer")
  T.eq(xhr.status, 200, "status")
  T.eq(xhr.statusText, "200 OK\r", "status text")
  T.eq(xhr.responseText, "final body", "body")
  T.eq(xhr:getResponseHeader("Location"), nil, "the redirect's Location")
  T.eq(xhr:getResponseHeader("X-Hop"), nil, "the redirect's own header")
  T.eq(xhr:getResponseHeader("X-Final"), " yes\r", "the final header")
  T.eq(xhr:getResponseHeader("X-Padded"), "   padded value  \t\r", "blanks around a value")
  local all = xhr:getAllResponseHeaders()
  T.check(all:find("X-Final:  yes\r\n", 1, true), "the final header listed: " .. string.format("%q", all))

  -- A redirect keeps the script's credentials on the same host and drops them for another
  -- (localhost is another name than 127.0.0.1, though the same peer answers).
  local port = peer:match(":(%d+)$")
  for _, case in ipairs({{"127.0.0.1", "Bearer secret"}, {"localhost", "none"}}) do
    local hop = tv.XMLHttpRequest:new()
    local seen
    hop:registerScriptHandler(function() seen = hop.responseText end)
    hop:open("GET", "http://" .. peer .. "/hop?to=http://" .. case[1] .. ":" .. port .. "/auth")
    hop:setRequestHeader("Authorization", "Bearer secret")
    hop:send()
    T.waitOffFrame(function() return seen end, "the answer through " .. case[1])
    T.eq(seen, case[2], "the credentials the peer saw through " .. case[1])
  end

  -- Opened again, the request holds nothing of the earlier response.
  xhr:open("GET", "http://" .. peer .. "/ok")
  for _, case in ipairs({{"responseText", xhr.responseText, ""}, {"statusText", xhr.statusText, ""},
                         {"status", xhr.status, 0}, {"response", xhr.response, ""},
                         {"headers", xhr:getAllResponseHeaders(), ""}, {"X-Final", xhr:getResponseHeader("X-Final"), nil}}) do
    T.eq(case[2], case[3], "after open: " .. case[1])
  end
  xhr:release()

  -- A web socket: a 3 MB binary message arrives whole as its byte table; one past the size limit
  -- (64 MB) ends the connection with the error and the close events.
  local function connect(bytes)
    local ws = tv.WebSocket:create("ws://" .. peer .. "/ws?bytes=" .. bytes)
    local events = {}
    for kind, name in pairs({[0] = "open", [1] = "message", [2] = "close", [3] = "error"}) do
      ws:registerScriptHandler(function(value) events[#events + 1] = {name, value} end, kind)
    end
    return ws, events
  end
  local size = 3 * 1024 * 1024
  local ws, events = connect(size)
  T.waitOffFrame(function() return #events >= 2 end, "the large message")
  T.eq(events[2][1], "message", "the second event")
  local bytes = events[2][2]
  T.eq(type(bytes), "table", "a byte table")
  T.eq(#bytes, size, "every byte")
  for _, i in ipairs({1, 2, 251, 252, 1000000, size}) do
    T.eq(bytes[i], (i - 1) % 251, "byte " .. i)
  end
  events[2] = nil
  bytes = nil
  ws:close()
  collectgarbage()

  local tooBig
  tooBig, events = connect(65 * 1024 * 1024)
  T.waitOffFrame(function() return #events >= 3 end, "the refusal")
  T.eq(events[1][1] .. "," .. events[2][1] .. "," .. events[3][1], "open,error,close", "events")
  T.eq(tooBig:getReadyState(), 3, "closed")

  -- The assets managers' transfers run off the frame: frames go on while a server keeps silent,
  -- a package arrives slowly or stalls. Told by frames counted, not by their length, which a
  -- loaded machine stretches: a transfer that held the frame would report within one frame of
  -- its start, and a slow package's progress would all come in one frame.
  local frame = 0
  local scheduler = tv.Director:getInstance():getScheduler()
  local counting = scheduler:scheduleScriptFunc(function() frame = frame + 1 end, 0, false)

  -- An assets manager whose version server answers only ten seconds late: the check returns at
  -- once, the frames go on, and the network error comes when the connection timeout the script
  -- set (a second) runs out, before the answer, which a manager waiting the default half minute
  -- would take for a new version.
  local failures, progress, progressFrames, successes = {}, {}, {}, 0
  local function watch(manager)
    manager:setDelegate(function(code) failures[#failures + 1] = code end, 2)
    manager:setDelegate(function(percent)
      progress[#progress + 1] = percent
      progressFrames[frame] = true
    end, 0)
    manager:setDelegate(function() successes = successes + 1 end, 1)
  end
  local store = T.projectFile("store") .. "/"
  local late = tv.AssetsManager:create("http://" .. peer .. "/late/package.zip", "http://" .. peer .. "/late",
                                       store, function() end, function() end, function() end)
  late:retain()
  watch(late)
  late:setConnectionTimeout(1)
  T.eq(late:checkUpdate(), true, "the check starts")
  T.eq(#failures, 0, "no error yet when the check returns")
  local from = frame
  T.waitOffFrame(function() return #failures == 1 end, "the check's network error")
  T.check(frame - from > 1, "frames went on while the server kept silent: " .. frame - from)
  from = frame
  late:update()
  T.waitOffFrame(function() return #failures == 2 end, "the update's network error")
  T.check(frame - from > 1, "frames went on while the update waited: " .. frame - from)
  T.eq(table.concat(failures, ","), "1,1", "two network errors")
  T.eq(successes, 0, "no version taken")
  late:release()

  -- Packages over a storage folder that holds what the earlier ones left. One that arrives is
  -- unpacked where the game finds it, without the entry that would leave the storage folder,
  -- however long it takes while it keeps coming (the client's own limit on a transfer is two
  -- seconds here, SIM_HTTP_TIMEOUT; this one takes four), its progress rising as it arrives. One
  -- that stalls for longer than the connection timeout fails; one whose second entry is damaged is
  -- refused as such, and so is one cut off before its Content-Length (which a second try then
  -- takes whole) or longer than it. None of them changes anything in the storage folder, and the
  -- version stays to be fetched.
  local files = tv.FileUtils:getInstance()
  local function storeContents()
    local pipe = io.popen("cd '" .. store .. "' 2>/dev/null && find . -type d | sort && find . -type f -exec md5sum {} + | sort")
    local text = pipe:read("*a")
    pipe:close()
    return text
  end
  local function fileAt(name) return files:getStringFromFile(store .. name) end
  local function slowBytes() return files:getFileSize(store .. "slow.bin") end
  local rows = {
    {"a package", "/package.zip", nil, {}, function()
       T.eq(fileAt("news.txt"), string.rep("fresh news", 100), "an unpacked file")
       T.eq(fileAt("levels/1.txt"), "level one", "one in a folder")
       T.eq(files:isFileExist(T.projectFile("outside.txt")), false, "nothing outside the storage folder")
     end},
    {"a package that arrives over four seconds", "/slow.zip?seconds=4", 300, {}, function()
       T.eq(slowBytes(), 200 * 1024, "the slow package's file")
       T.eq(fileAt("news.txt"), string.rep("fresh news", 100), "the earlier package's file stays")
       local between = 0
       for i = 2, #progress do
         T.check(progress[i] > progress[i - 1], "progress rises: " .. table.concat(progress, ","))
         if progress[i] < 100 then between = between + 1 end
       end
       T.check(between >= 3, "progress between 0 and 100 as the package arrived: " .. table.concat(progress, ","))
       local frames = 0
       for _ in pairs(progressFrames) do frames = frames + 1 end
       T.check(frames >= 3, "the progress came over frames as the package arrived, not in one: " .. frames)
     end},
    {"a package that stalls", "/stall.zip", 1, {1}, nil, true},
    {"a package whose second entry is damaged", "/damaged.zip", nil, {3}},
    {"a package cut off halfway", "/cut.zip?key=again", nil, {1}},
    {"the package cut off, asked again", "/cut.zip?key=again", nil, {}, function() end},
    {"a package shorter than its Content-Length", "/long.zip", nil, {1}},
    {"a package longer than its Content-Length", "/short.zip", nil, {3}},
  }
  for _, row in ipairs(rows) do
    local what, path, timeout, errors, check, stalls = row[1], row[2], row[3], row[4], row[5], row[6]
    local before = storeContents()
    failures, progress, progressFrames, successes = {}, {}, {}, 0
    local manager = tv.AssetsManager:create("http://" .. peer .. path, "http://" .. peer .. "/version", store,
                                            function() end, function() end, function() end)
    manager:retain()  -- kept past its reports, to read its version
    watch(manager)
    if timeout then manager:setConnectionTimeout(timeout) end
    manager:deleteVersion()
    local from = frame
    manager:update()
    T.waitOffFrame(function() return successes > 0 or #failures > 0 end, what)
    if stalls then T.check(frame - from > 1, what .. ": frames went on while it stalled: " .. frame - from) end
    T.eq(table.concat(failures, ","), table.concat(errors, ","), what .. ": the errors")
    if #errors == 0 then
      T.eq(successes, 1, what .. ": taken")
      T.eq(progress[1], 0, what .. ": the first progress")
      T.eq(progress[#progress], 100, what .. ": the last progress")
      T.eq(manager:getVersion(), "v2", what .. ": the new version")
      check()
    else
      T.eq(successes, 0, what .. ": not taken")
      T.eq(manager:getVersion(), "", what .. ": the version is not taken")
      T.eq(storeContents(), before, what .. ": the storage folder")
    end
    manager:release()
  end
  scheduler:unscheduleScriptEntry(counting)

  -- The background tasks stopped (and their pool ended) before an update: the package that comes
  -- afterwards is still unpacked and reported.
  tv.AsyncTaskPool:getInstance():stopTasks(0 --[[input and output]])
  tv.AsyncTaskPool:destoryInstance()
  files:removeFile(store .. "levels/1.txt")
  successes, failures = 0, {}
  local after = tv.AssetsManager:create("http://" .. peer .. "/package.zip", "http://" .. peer .. "/version", store,
                                        function() end, function() end, function() end)
  after:retain()
  watch(after)
  after:deleteVersion()
  after:update()
  T.waitOffFrame(function() return successes > 0 or #failures > 0 end, "the update after the tasks were stopped")
  T.eq(successes .. "/" .. table.concat(failures, ","), "1/", "the update after the tasks were stopped")
  T.eq(fileAt("levels/1.txt"), "level one", "its package unpacked")
  after:release()
end)
