-- player: args -debugger codeide -entry res/game.lua -port 6010
-- player: actions 2:runtime=6,8388608
-- player: expects log: -port: ignored
-- player: expects no log: TODO:
-- player: expects log in row trickle: Console: a client took more than 6 s over one line; its connection is closed
-- player: expects log in row trickle: FileServer: a client took more than 6 s over one packet; its connection is closed
-- player: row loopback
-- player: row listen {} -listen 127.0.0.2
-- player: row unbound {} -listen abc
-- player: row held
-- player: row linked
-- player: row many
-- player: row trickle
-- player: row large
-- The runtime's console and upload ports as an IDE (runtime_ports/ide.py, a process of its own)
-- meets them while the player's frames go on, beside a table of hostile peers that walk both
-- ports, with the runtime's limits shortened for the test (a line or a packet may take 6 seconds,
-- the pushed files 8 MiB):
--   loopback, listen: both ports listen on the loopback address unless -listen names another, and
--     getIP answers the address they listen on. Files pushed for this project land in its own
--     pushed folder under its writable folder, its game finds them, "remove" takes them away, and
--     a second project started afterwards with the same writable folder runs its own main
--     script, not the one pushed for this one, and finds none of this one's files.
--   unbound: -listen abc binds nothing, and the waiting screen says so, and why.
--   held: a second player of a project with the same ports, started while this one listens on
--     them, logs that nothing listens, with the system's reason for each port; this one's IDE is
--     served meanwhile.
--   linked: links put into the pushed folder lead no push, append, removal or rewrite of the
--     file-info list out of it: a linked folder on the way, a link in the list's place, files
--     with other names outside (a push makes them fresh files of their own).
--   many: hundreds of idle clients hold neither the player's descriptors nor another client's
--     push or request, and neither do a client stopped in the middle of a line and one stopped in
--     the middle of a packet.
--   trickle: clients on every place of both ports, each trickling a byte a second into a line or
--     a packet, are dropped once their line or packet is not whole in time; the IDE, which
--     waited meanwhile, is served.
--   large: a packet that declares a huge size, one that would decompress to a huge one, and a
--     console line past its limit are refused, and nothing of them lands; the pushed files'
--     bound holds across connections, and room a removal frees is taken again.
-- "-port" (which changes nothing) is told of once for what it is.
local T = require "playertest"

local director = tv.Director:getInstance()
local row = os.getenv("PLAYER_TEST_ROW")
local ports = os.getenv("PLAYER_TEST_PORTS") or ""
local consolePort, uploadPort, sparePort = ports:match("^(%d+) (%d+) (%d+)")
consolePort, uploadPort, sparePort = tonumber(consolePort), tonumber(uploadPort), tonumber(sparePort)
local ADDRESS = row == "listen" and "127.0.0.2" or "127.0.0.1"

local readFile = T.readFile

local function writeFile(path, text)
  local f = assert(io.open(path, "w"))
  f:write(text)
  f:close()
end

local function shell(command)
  local p = io.popen(command)
  local out = p:read("*a")
  p:close()
  return out
end

-- The player's process (the shell's parent) and how many descriptors it holds open.
local pid = shell("echo $PPID"):match("%d+")
local function openDescriptors()
  return tonumber(shell("ls /proc/" .. pid .. "/fd | wc -l"):match("%d+"))
end

-- The address the socket listening on the port is bound to, as the system lists it.
local function listeningAddress(port)
  for line in io.lines("/proc/net/tcp") do
    local address, portHex, state = line:match("^%s*%d+:%s+(%x+):(%x+)%s+%x+:%x+%s+(%x+)")
    if address and tonumber(portHex, 16) == port and state == "0A" then
      local a = tonumber(address, 16)  -- the address's bytes in the machine's (little-endian) order
      return string.format("%d.%d.%d.%d", a % 256, math.floor(a / 256) % 256, math.floor(a / 65536) % 256,
                           math.floor(a / 16777216))
    end
  end
end

-- The project's pushed folder (the one folder under debugruntime/), and its name.
local function pushedFolder()
  local name = shell("ls '" .. T.projectFile("debugruntime") .. "'"):gsub("%s+$", "")
  return T.projectFile("debugruntime/" .. name .. "/"), name
end

-- A project of its own, started after this one's pushes with the same writable folder, without
-- the runtime: what it ran. It writes its answer whole (renamed into place), so the file is never
-- seen empty.
local function secondProject()
  local other = os.tmpname()
  os.remove(other)
  os.execute("mkdir -p '" .. other .. "/src'")
  writeFile(other .. "/config.json", '{"init_cfg": {"width": 480, "height": 320, "entry": "src/main.lua"}}')
  writeFile(other .. "/src/main.lua", string.format([[
local ok = pcall(require, "res.pushed")
local f = io.open("%s/result.part", "w")
f:write("its own main; the other project's module " .. (ok and "found" or "not found"))
f:close()
os.rename("%s/result.part", "%s/result.txt")
tv.Director:getInstance():endToLua()
]], other, other, other))
  local simulator = shell("readlink /proc/" .. pid .. "/exe"):gsub("%s+$", "")
  os.execute(string.format("env -u SIM_TEST_ACTIONS -u PLAYER_TEST_RESULT '%s' -workdir '%s' -writable-path '%s' " ..
                           "-console enable > '%s/log.txt' 2>&1 &", simulator, other, T.projectFile(""), other))
  T.waitOffFrame(function() return readFile(other .. "/result.txt") ~= nil end, "the second project", 300)
  local ran = readFile(other .. "/result.txt")
  os.execute("rm -rf '" .. other .. "'")
  return ran
end

-- A second player hosting the runtime for a project with this one's ports, while this one listens
-- on them: the line its log has on them, once it has tried.
local function secondRuntimeOnTheSamePorts()
  local other = os.tmpname()
  os.remove(other)
  os.execute("mkdir -p '" .. other .. "/src'")
  writeFile(other .. "/config.json", string.format('{"init_cfg": {"width": 480, "height": 320, "entry": "src/main.lua", ' ..
                                                   '"consolePort": %d, "uploadPort": %d}}', consolePort, uploadPort))
  writeFile(other .. "/src/main.lua", "")
  local simulator = shell("readlink /proc/" .. pid .. "/exe"):gsub("%s+$", "")
  local started = shell(string.format("env -u PLAYER_TEST_RESULT SIM_TEST_ACTIONS=2:runtime '%s' -workdir '%s' " ..
                                      "-debugger codeide -console enable > '%s/log.txt' 2>&1 & echo $!",
                                      simulator, other, other)):match("%d+")
  local line
  T.waitOffFrame(function()
    line = (readFile(other .. "/log.txt") or ""):match("ConsoleCommand: [^\n]*listen[^\n]*")
    return line ~= nil
  end, "the second player's listening", 300)
  os.execute("kill " .. started)
  T.waitOffFrame(function() return not readFile("/proc/" .. started .. "/stat") end, "the second player's end", 120)
  os.execute("rm -rf '" .. other .. "'")
  return line
end

T.run(function()
  T.check(consolePort and uploadPort and sparePort, "the ports from the driver")

  if row == "unbound" then
    T.waitUntil(function() return director:getWinSize().height == 800 end, "the waiting screen", 600)
    T.frames(3)
    T.eq(listeningAddress(consolePort), nil, "a console port listening")
    T.eq(listeningAddress(uploadPort), nil, "an upload port listening")
    T.check(not T.waitingScreenShows("IP: abc", "waiting for debugger to connect ..."), "the address as if listened on")
    T.check(not T.waitingScreenShows("nothing listens", "waiting for debugger to connect ..."), "no reason given")
    T.check(T.waitingScreenShows("nothing listens", "abc is not an IPv4 address"), "nothing listens, and why")
    return
  end

  T.waitOffFrame(function() return listeningAddress(consolePort) and listeningAddress(uploadPort) end, "both ports")
  T.eq(listeningAddress(consolePort), ADDRESS, "the address the console port is bound to")
  T.eq(listeningAddress(uploadPort), ADDRESS, "the address the upload port is bound to")

  local folder = T.projectFile("")
  local before = openDescriptors()
  os.execute(string.format("python3 '%s' %s %s %d %d %d '%s' > '%s' 2>&1 &", T.projectFile("res/ide.py"), row, ADDRESS,
                           consolePort, uploadPort, sparePort, folder, T.projectFile("ide-log.txt")))
  if row == "many" then
    T.waitOffFrame(function() return readFile(T.projectFile("ide-flooded.txt")) ~= nil end, "the idle clients", 300)
    T.frames(2)
    local held = openDescriptors() - before
    T.check(held < 60, "descriptors the player holds with 400 idle clients on its ports: " .. held)
    writeFile(T.projectFile("ide-counted.txt"), "counted\n")
  end
  local text
  T.waitOffFrame(function()
    text = readFile(T.projectFile("ide-result.txt"))
    return text ~= nil
  end, "the IDE's session", 600)
  local seen = {}
  for name, value in text:gmatch("([^=\n]+)=([^\n]*)\n") do seen[name] = value end
  T.eq(seen.error, nil, "the IDE's session (its log: " .. tostring(readFile(T.projectFile("ide-log.txt"))) .. ")")

  if row == "loopback" or row == "listen" then
    T.eq(seen["push.res/pushed.lua"], "0/0", "the module's push")
    T.eq(seen["push.src/main.lua"], "0/0", "the main script's push")
    T.eq(seen.ip, '{"cmd":"getIP","body":{"IP":"' .. ADDRESS .. '"},"code":0}', "getIP")
    T.eq(seen.fileinfo, '{"cmd":"getfileinfo","body":{"res/pushed.lua":"1234","src/main.lua":"1234"},"code":0}',
         "the pushed files listed")
    T.eq(seen.start, '{"cmd":"start-logic","seq":1,"code":0}', "start-logic")
    T.eq(pushedText, "pushed for A", "what the game found of the pushed module")
    T.eq(seen.remove, '{"cmd":"remove","body":{"gone.lua":1},"code":0}', "remove")
    local pushed, name = pushedFolder()
    T.check(name:find("^" .. folder:match("([^/]+)/$"):gsub("%-", "%%-") .. "%-%x+$"),
            "the pushed folder named after the project: " .. name)
    T.eq(readFile(pushed .. "res/pushed.lua"), nil, "the removed module")
    T.check(readFile(pushed .. "src/main.lua") ~= nil, "the pushed main script, in the project's pushed folder")
    T.eq(seen.after, '{"cmd":"getfileinfo","body":{"src/main.lua":"1234"},"code":0}', "the files listed after")
    if row == "loopback" then
      T.eq(secondProject(), "its own main; the other project's module not found", "what the second project ran")
      T.eq(readFile(T.projectFile("pushed-main-ran.txt")), nil, "the main script pushed for this project, run elsewhere")
    end
  elseif row == "held" then
    T.eq(seen.version, '{"cmd":"getversion","body":{"version":"2.0"},"code":0}', "the IDE's request")
    T.eq(secondRuntimeOnTheSamePorts(), string.format("ConsoleCommand: nothing listens: ports %d and %d: Address " ..
                                                      "already in use", consolePort, uploadPort),
         "the second player's line on its ports")
    T.eq(listeningAddress(consolePort), "127.0.0.1", "this one's console port, still listening")
    T.eq(seen["push.held.txt"], "0/0", "this one's push")
  elseif row == "linked" then
    T.eq(seen["push.link/x.txt"], "3/20", "a push through the linked folder (an open failure, ENOTDIR)")
    T.eq(seen["push.link/victim.txt"], "3/20", "a push over a file through the linked folder")
    T.eq(seen["push.hl2.txt"], "0/0", "a push over a file with another name outside")
    T.eq(seen["push.barrier.txt"], "0/0", "the push after them")
    T.eq(seen.remove, '{"cmd":"remove","body":{"link/victim.txt":2},"code":0}', "a removal through the linked folder")
    for _, name in ipairs({"victim.txt", "list.json", "hl.txt", "hl2.txt"}) do
      T.eq(seen["outside." .. name], "keep\\n", "the file outside, " .. name)
    end
    T.eq(seen["outside.x.txt"], "False", "a file made through the linked folder")
    T.eq(seen["pushed.hl.txt"], "keep\\nappended\\n", "the file appended to, in the pushed folder")
    T.eq(seen["links.hl.txt"], "1/1", "the names of the file appended to and of the file outside")
    T.eq(seen["pushed.hl2.txt"], "replaced\\n", "the file pushed over, in the pushed folder")
    T.eq(seen["links.hl2.txt"], "1/1", "the names of the file pushed over and of the file outside")
    T.eq(seen.list, '{"probe.txt":"1234","hl2.txt":"5","barrier.txt":"0"}', "the file-info list, in its place")
  elseif row == "many" then
    T.eq(seen["push.after-flood.txt"], "0/0", "a push beside the idle clients")
    T.eq(readFile(pushedFolder() .. "after-flood.txt"), "served", "what it wrote")
    T.eq(seen.version, '{"cmd":"getversion","body":{"version":"2.0"},"code":0}', "a request beside the idle clients")
  elseif row == "trickle" then
    T.eq(seen["trickle.dropped"], "8/16", "the trickling clients dropped, on the upload and the console port")
    T.eq(seen["push.after-trickle.txt"], "0/0", "the IDE's push")
    T.eq(readFile(pushedFolder() .. "after-trickle.txt"), "served", "what it wrote")
    T.eq(seen.version, '{"cmd":"getversion","body":{"version":"2.0"},"code":0}', "the IDE's request")
  elseif row == "large" then
    local pushed = pushedFolder()
    T.eq(seen["push.huge.bin"], "1/27", "a packet declaring a terabyte (a receive failure, EFBIG)")
    T.eq(seen["huge.closed"], "True", "its connection closed")
    T.eq(seen["push.bomb.bin"], "2/-4", "a compressed packet declaring a terabyte decompressed (Z_MEM_ERROR)")
    T.eq(seen["push.small.txt"], "0/0", "the packet after it")
    T.eq(readFile(pushed .. "huge.bin"), nil, "nothing of the huge packet")
    T.eq(readFile(pushed .. "bomb.bin"), nil, "nothing of the compressed one")
    T.eq(seen["line.closed"], "True", "the connection of a console line past its limit closed")
    T.eq(seen.version, '{"cmd":"getversion","body":{"version":"2.0"},"code":0}', "the console's next client")
    T.eq(seen["push.zeros-a.bin"], "0/0", "6 MiB of the 8 pushed on one connection")
    T.eq(seen["push.zeros-b.bin"], "1/122", "6 MiB more on another (a receive failure, EDQUOT)")
    T.eq(seen["zeros-b.bin.closed"], "True", "that connection closed")
    T.eq(seen.remove, '{"cmd":"remove","body":{},"code":0}', "the first removed")
    T.eq(seen["again.zeros-b.bin"], "0/0", "the second pushed again, in the room the first left")
    T.check(tonumber(seen["folder.bytes"]) <= 8 * 1024 * 1024, "the bytes in the pushed folder: " .. seen["folder.bytes"])
  end
end)
