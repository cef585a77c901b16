-- The network classes against a real peer on 127.0.0.1 (network_peers/peer.py), while the frames
-- go on: an HTTP request through a redirect, reusing a request, a large web-socket message and one
-- past the size limit, and assets managers whose server answers too late or sends packages.
local T = require "playertest"

local function startPeer()
  local portFile = T.projectFile("peer.port")
  os.execute(string.format("python3 '%s' '%s' >/dev/null 2>&1 &", T.projectFile("res/peer.py"), portFile))
  local port
  T.waitUntil(function()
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
  T.waitUntil(function() return answered end, "the redirected answer")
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
    T.waitUntil(function() return seen end, "the answer through " .. case[1])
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
  T.waitUntil(function() return #events >= 2 end, "the large message", 1200)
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
  T.waitUntil(function() return #events >= 3 end, "the refusal", 1800)
  T.eq(events[1][1] .. "," .. events[2][1] .. "," .. events[3][1], "open,error,close", "events")
  T.eq(tooBig:getReadyState(), 3, "closed")

  -- An assets manager whose version server answers only ten seconds late: the check returns at
  -- once, the frames go on, and the network error comes when the connection timeout the script
  -- set (a second) runs out, before the answer, which a manager waiting the default half minute
  -- would take for a new version.
  local failures, progress, successes = {}, {}, 0
  local function watch(manager)
    manager:setDelegate(function(code) failures[#failures + 1] = code end, 2)
    manager:setDelegate(function(percent) progress[#progress + 1] = percent end, 0)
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
  local frames = 0
  T.waitUntil(function() frames = frames + 1; return #failures == 1 end, "the check's network error", 1200)
  T.check(frames > 1, "frames went on while the server kept silent: " .. frames)
  late:update()
  T.waitUntil(function() return #failures == 2 end, "the update's network error", 1200)
  T.eq(table.concat(failures, ","), "1,1", "two network errors")
  T.eq(successes, 0, "no version taken")
  late:release()

  -- A package that arrives is unpacked where the game finds it, without the entry that would
  -- leave the storage folder; a damaged one is refused as such and leaves the version to fetch.
  local files = tv.FileUtils:getInstance()
  local function updateFrom(packagePath)
    failures, progress, successes = {}, {}, 0
    local manager = tv.AssetsManager:create("http://" .. peer .. packagePath, "http://" .. peer .. "/version", store,
                                            function() end, function() end, function() end)
    manager:retain()  -- kept past its reports, to read its version
    watch(manager)
    manager:deleteVersion()
    manager:update()
    T.waitUntil(function() return successes > 0 or #failures > 0 end, "the update of " .. packagePath, 1200)
    return manager
  end
  local damaged = updateFrom("/damaged.zip")
  T.eq(table.concat(failures, ","), "3", "a damaged package: an uncompress error")
  T.eq(damaged:getVersion(), "", "the version is not taken")
  local fine = updateFrom("/package.zip")
  T.eq(table.concat(failures, ","), "", "no error")
  T.eq(table.concat(progress, ","), "0,100", "progress")
  T.eq(fine:getVersion(), "v2", "the new version")
  T.eq(files:getStringFromFile(store .. "news.txt"), string.rep("fresh news", 100), "an unpacked file")
  T.eq(files:getStringFromFile(store .. "levels/1.txt"), "level one", "one in a folder")
  T.eq(files:isFileExist(T.projectFile("outside.txt")), false, "nothing outside the storage folder")
  damaged:release()
  fine:release()
end)
