-- player: args -debugger codeide -entry res/game.lua
-- player: actions 2:runtime
-- player: expects log: RuntimeProtocol::onClearCompile: NOT SUPPRT
-- player: expects log: RuntimeProtocol::onPrecompile: NOT SUPPRT
-- The runtime's console port as an IDE meets it, from a client in this script while the waiting
-- screen's frames go on: each request line gets one reply frame, "\1<byte length>:<JSON>", whose
-- JSON carries "cmd", then "seq" as it was sent (any JSON value), then what the command adds; a
-- request that is not an object with a text "cmd" gets none, and an unknown command gets its cmd
-- and seq back. workdir and writablePath take effect and echo the path; files pushed to the
-- upload port are listed with their times (reading the list changes nothing) and removed with a
-- result per file that could not be ("../" leads nowhere out of the pushed folder). The two
-- compile commands are served by no runtime and say so in the log. The console lists its
-- commands, answers an unknown one and closes on "exit"; a reply goes to the connection that
-- asked or nowhere, and one that ends its input after asking gets the reply before the close.
-- A second player, whose entry is a scene file (its runtime runs no script, so this one asks
-- it), answers start-logic and reload without serving them, and shutdownapp closes its window,
-- which ends it, after the reply.
local T = require "playertest"
local socket = require "socket"

local director = tv.Director:getInstance()
local files = tv.FileUtils:getInstance()
local ports = os.getenv("PLAYER_TEST_PORTS") or ""
local consolePort, uploadPort = tonumber(ports:match("^(%d+)")), tonumber(ports:match("^%d+ (%d+)"))
local HELP = "Available commands:\n\tsendrequest\tsend command to runtime.Args[json format]\n"

-- What the connection gets until done(got) says it is whole (or the peer closed, when `closed`
-- is given: then also whether it did).
local function readUntil(connection, done, what)
  connection:settimeout(0)
  local got, closed = "", false
  T.waitOffFrame(function()
    local data, err, partial = connection:receive(4096)
    got = got .. (data or partial or "")
    if err == "closed" then closed = true end
    return done(got) or closed
  end, what)
  return got, closed
end

local function wholeFrame(got)
  local length, json = got:match("^\1(%d+):(.*)$")
  return length ~= nil and #json >= tonumber(length)
end

-- One request on a connection of its own; the reply frame.
local function exchange(request, connection)
  local own = not connection
  connection = connection or assert(socket.connect("127.0.0.1", consolePort))
  assert(connection:send("sendrequest " .. request .. "\n"))
  local frame = readUntil(connection, wholeFrame, "the reply to " .. request)
  if own then connection:close() end
  return frame
end

-- The JSON of a reply frame, checking that its prefix gives its length in bytes.
local function json(frame, what)
  local length, text = frame:match("^\1(%d+):(.*)$")
  T.check(length, what .. ": a framed reply: " .. frame)
  T.eq(tonumber(length), #text, what .. ": the frame's length")
  return text
end

local function varint(n)
  local bytes = ""
  repeat
    local byte = n % 128
    n = math.floor(n / 128)
    bytes = bytes .. string.char(n > 0 and byte + 128 or byte)
  until n == 0
  return bytes
end

-- Pushes one file of the given modification time in one packet and waits for its result.
local function push(name, content, time)
  local header = "\10" .. varint(#name) .. name .. "\16\1\24\1\32" .. varint(#content) .. "\40\0\48" .. varint(time)
  local connection = assert(socket.connect("127.0.0.1", uploadPort))
  assert(connection:send("RuntimeSend:\1\0" .. string.char(#header % 256, math.floor(#header / 256)) .. header .. content))
  readUntil(connection, function(got)
    return #got >= 16 and #got >= 16 + got:byte(15) + got:byte(16) * 256
  end, "the push's result")
  connection:close()
end

local function shell(command)
  local p = io.popen(command)
  local out = p:read("*a")
  p:close()
  return out
end

-- A port no program listens on now.
local function freePort()
  local probe = assert(socket.bind("127.0.0.1", 0))
  local _, port = probe:getsockname()
  probe:close()
  return tonumber(port)
end

local function folder(name)
  local path = T.projectFile(name)
  os.execute("mkdir -p '" .. path .. "'")
  return path
end

T.run(function()
  T.check(consolePort and uploadPort, "the ports from the driver")
  T.waitUntil(function() return director:getWinSize().height == 800 end, "the waiting screen", 600)

  T.eq(exchange('{"cmd":"getversion","seq":7}'), '\1' .. '62:{"cmd":"getversion","seq":7,"body":{"version":"2.0"},"code":0}',
       "getversion, framed with its byte length")

  local replies = {
    {'{"cmd":"getversion"}', '{"cmd":"getversion","body":{"version":"2.0"},"code":0}'},
    {'{"seq":{"id":[1,"x"]},"cmd":"getplatform"}', '{"cmd":"getplatform","seq":{"id":[1,"x"]},"body":{"platform":"WIN32"},"code":0}'},
    {'{"cmd":"no-such-command","seq":"s"}', '{"cmd":"no-such-command","seq":"s"}'},
    {'{"cmd":"usewritablepath","seq":2}', '{"cmd":"usewritablepath","seq":2,"code":0}'},
    {'{"cmd":"workdir"}', '{"cmd":"workdir","code":0}'},
    {'{"cmd":"writablePath","path":5}', '{"cmd":"writablePath","code":0}'},
    {'{"cmd":"getEntryfile"}', '{"cmd":"getEntryfile","body":{"entryfile":"src/main.lua"},"code":0}'},
    {'{"cmd":"getIP"}', '{"cmd":"getIP","body":{"IP":"127.0.0.1"},"code":0}'},
    {'{"cmd":"remove","seq":9}', '{"cmd":"remove","seq":9,"code":0}'},
    -- Neither the lua runtime nor the scene files' serves these: their replies carry no "code".
    {'{"cmd":"clearcompile"}', '{"cmd":"clearcompile"}'},
    {'{"cmd":"precompile"}', '{"cmd":"precompile"}'},
  }
  for _, pair in ipairs(replies) do T.eq(json(exchange(pair[1]), pair[1]), pair[2], pair[1]) end

  -- Requests that are no object with a text cmd get no reply: the first frame on the connection
  -- answers the request sent after them.
  local connection = assert(socket.connect("127.0.0.1", consolePort))
  for _, request in ipairs({"not json", "[1,2]", '{"cmd":3}', '{"seq":1}'}) do
    assert(connection:send("sendrequest " .. request .. "\n"))
  end
  T.eq(json(exchange('{"cmd":"getversion","seq":"after"}', connection), "after"),
       '{"cmd":"getversion","seq":"after","body":{"version":"2.0"},"code":0}', "the reply to the request after them")
  connection:close()

  -- workdir and writablePath take effect; workdir echoes its path.
  local root, writable = folder("root/"), folder("writable")
  local marker = assert(io.open(root .. "only-in-the-root.txt", "w"))
  marker:write("x")
  marker:close()
  T.eq(json(exchange('{"cmd":"workdir","path":"' .. root .. '"}'), "workdir"),
       '{"cmd":"workdir","body":{"path":"' .. root .. '"},"code":0}', "workdir's reply")
  files:purgeCachedEntries()
  T.eq(files:fullPathForFilename("only-in-the-root.txt"), root .. "only-in-the-root.txt",
       "a file the game names is found in the new resource root")
  local writableBefore = files:getWritablePath()
  exchange('{"cmd":"writablePath","path":"' .. writable .. '"}')
  T.eq(files:getWritablePath(), writable .. "/", "the writable folder the game now writes to")
  files:setWritablePath(writableBefore)

  -- Pushed files: listed with their times, the list unchanged by reading it, removed with a
  -- result for each file that could not be.
  push("a.lua", "return 1", 42)
  push("keep.lua", "", 43)
  local listed = '{"cmd":"getfileinfo","body":{"a.lua":"42","keep.lua":"43"},"code":0}'
  T.eq(json(exchange('{"cmd":"getfileinfo"}'), "getfileinfo"), listed, "the pushed files")
  T.eq(json(exchange('{"cmd":"getfileinfo"}'), "getfileinfo again"), listed, "the list, read again")
  local outside = T.projectFile("outside.lua")
  local f = assert(io.open(outside, "w"))
  f:write("x")
  f:close()
  T.eq(json(exchange('{"cmd":"remove","files":["a.lua","gone.lua","../outside.lua",7]}'), "remove"),
       '{"cmd":"remove","body":{"gone.lua":1,"../outside.lua":2},"code":0}', "a result per file not removed")
  T.check(T.readFile(outside), "the file outside the pushed folder is still there")
  T.eq(json(exchange('{"cmd":"getfileinfo"}'), "getfileinfo after"), '{"cmd":"getfileinfo","body":{"keep.lua":"43"},"code":0}',
       "the files left")

  -- The console's own commands.
  connection = assert(socket.connect("127.0.0.1", consolePort))
  assert(connection:send("help\n"))
  T.eq(readUntil(connection, function(got) return #got >= #HELP end, "help"), HELP, "help")
  assert(connection:send("frobnicate now\r\n"))
  local unknown = "Unknown command frobnicate. Type 'help' for options\n"
  T.eq(readUntil(connection, function(got) return #got >= #unknown end, "the unknown command"), unknown, "an unknown command")
  assert(connection:send("exit\n"))
  local rest, closed = readUntil(connection, function() return false end, "the close after exit")
  T.eq(rest, "", "nothing after exit")
  T.check(closed, "exit closes the connection")
  connection:close()

  -- A client that asks and leaves before the answer; the next one gets only its own.
  connection = assert(socket.connect("127.0.0.1", consolePort))
  assert(connection:send('sendrequest {"cmd":"getversion","seq":1}\nexit\n'))
  readUntil(connection, function() return false end, "the close of the client that left")
  connection:close()
  T.check(json(exchange('{"cmd":"getversion","seq":2}'), "the newcomer"):find('"seq":2', 1, true),
          "the newcomer's first frame is its own reply")

  -- A client that ends its input after asking gets the reply, then the close.
  connection = assert(socket.connect("127.0.0.1", consolePort))
  assert(connection:send('sendrequest {"cmd":"getversion","seq":4}\n'))
  connection:shutdown("send")
  local got
  got, closed = readUntil(connection, function() return false end, "the reply, then the close")
  T.check(json(got, "after the end of input"):find('"seq":4', 1, true), "the reply to the client that ended its input")
  T.check(closed, "closed once answered")
  connection:close()

  -- A player of a scene file, on ports of its own: the scene files' runtime answers the
  -- runtime's commands without serving them, and shutdownapp ends it after its reply.
  local other = T.projectFile("scene-file-project")
  os.execute("mkdir -p '" .. other .. "/res'")
  local config = assert(io.open(other .. "/config.json", "w"))
  config:write(string.format('{"init_cfg": {"width": 480, "height": 320, "entry": "res/scene.tsd", ' ..
                             '"consolePort": %d, "uploadPort": %d}}', freePort(), freePort()))
  config:close()
  local pid = shell("echo $PPID"):match("%d+")
  local simulator = shell("readlink /proc/" .. pid .. "/exe"):gsub("%s+$", "")
  local started = shell(string.format("env -u PLAYER_TEST_RESULT SIM_TEST_ACTIONS=2:runtime '%s' -workdir '%s' " ..
                                      "-debugger codeide -console enable > '%s/log.txt' 2>&1 & echo $!",
                                      simulator, other, other)):match("%d+")
  local otherPort
  T.waitOffFrame(function()
    otherPort = tonumber((T.readFile(other .. "/log.txt") or ""):match("Console: listening on 127%.0%.0%.1 : (%d+)"))
    return otherPort ~= nil
  end, "the scene file's player listening")
  local function ask(request)
    local c = assert(socket.connect("127.0.0.1", otherPort))
    local frame = exchange(request, c)
    c:close()
    return json(frame, request)
  end
  T.eq(ask('{"cmd":"start-logic","seq":5,"debugcfg":"\'h\',1"}'), '{"cmd":"start-logic","seq":5}', "start-logic of a scene file")
  T.eq(ask('{"cmd":"reload","modulefiles":[]}'), '{"cmd":"reload"}', "reload of a scene file")
  T.eq(ask('{"cmd":"clearcompile"}'), '{"cmd":"clearcompile"}', "clearcompile of a scene file")
  local log = T.readFile(other .. "/log.txt") or ""
  T.check(log:find("RuntimeProtocol::onClearCompile: NOT SUPPRT", 1, true), "the scene file's player says so")
  T.eq(ask('{"cmd":"shutdownapp","seq":3}'), '{"cmd":"shutdownapp","seq":3}', "shutdownapp's reply")
  T.waitOffFrame(function() return not T.readFile("/proc/" .. started .. "/stat") end, "the scene file's player's end")
end)
