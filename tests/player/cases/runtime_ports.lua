-- player: args -debugger codeide -entry res/game.lua
-- player: actions 2:runtime
-- player: row loopback
-- player: row listen {} -listen 127.0.0.2
-- player: row symlink
-- player: row idle
-- player: row huge
-- The runtime's console and upload ports as an IDE (runtime_ports/ide.py, a process of its own)
-- meets them while the player's frames go on. Both ports listen on the loopback address unless
-- -listen names another, and getIP answers the address they listen on. Files pushed for this
-- project land under its writable folder, its game finds them, "remove" takes them away, and a
-- second project started afterwards runs its own main script, not the one pushed for this one,
-- and finds none of this one's files. A link in the write folder leads no push and no removal out
-- of it. Hundreds of idle clients hold neither the player's descriptors nor another client's
-- push or request, and neither do a client stopped in the middle of a line and one stopped in
-- the middle of a packet. A packet that declares a huge size is refused, and nothing of it lands.
local T = require "playertest"

local row = os.getenv("PLAYER_TEST_ROW")
local ports = os.getenv("PLAYER_TEST_PORTS") or ""
local consolePort, uploadPort = tonumber(ports:match("^(%d+)")), tonumber(ports:match("^%d+ (%d+)"))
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

-- A project of its own, started after this one's pushes, without the runtime: what it ran.
-- It writes its answer whole (renamed into place), so the file is never seen empty.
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
  os.execute(string.format("env -u SIM_TEST_ACTIONS -u PLAYER_TEST_RESULT '%s' -workdir '%s' -console enable > '%s/log.txt' 2>&1 &",
                           simulator, other, other))
  T.waitOffFrame(function() return readFile(other .. "/result.txt") ~= nil end, "the second project", 300)
  local ran = readFile(other .. "/result.txt")
  os.execute("rm -rf '" .. other .. "'")
  return ran
end

T.run(function()
  T.check(consolePort and uploadPort, "the ports from the driver")
  T.waitOffFrame(function() return listeningAddress(consolePort) and listeningAddress(uploadPort) end, "both ports")
  T.eq(listeningAddress(consolePort), ADDRESS, "the address the console port is bound to")
  T.eq(listeningAddress(uploadPort), ADDRESS, "the address the upload port is bound to")

  local folder = T.projectFile("")
  local pushed = folder .. "debugruntime/"
  if row == "symlink" then
    os.execute(string.format("mkdir -p '%soutside' '%s' && echo keep > '%soutside/victim.txt' && ln -s '%soutside' '%slink'",
                             folder, pushed, folder, folder, pushed))
  end
  local before = openDescriptors()
  os.execute(string.format("python3 '%s' %s %s %d %d '%s' > '%s' 2>&1 &", T.projectFile("res/ide.py"), row, ADDRESS,
                           consolePort, uploadPort, folder, T.projectFile("ide-log.txt")))
  if row == "idle" then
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
  end, "the IDE's session", 300)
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
    T.eq(readFile(pushed .. "res/pushed.lua"), nil, "the removed module")
    T.check(readFile(pushed .. "src/main.lua") ~= nil, "the pushed main script, under the project's writable folder")
    T.eq(seen.after, '{"cmd":"getfileinfo","body":{"src/main.lua":"1234"},"code":0}', "the files listed after")
    if row == "loopback" then
      T.eq(secondProject(), "its own main; the other project's module not found", "what the second project ran")
      T.eq(readFile(T.projectFile("pushed-main-ran.txt")), nil, "the main script pushed for this project, run elsewhere")
    end
  elseif row == "symlink" then
    T.eq(seen["push.link/x.txt"], "3/20", "a push through the link (an open failure, ENOTDIR)")
    T.eq(seen["push.link/victim.txt"], "3/20", "a push over a file through the link")
    T.eq(seen.remove, '{"cmd":"remove","body":{"link/victim.txt":2},"code":0}', "a removal through the link")
    T.eq(readFile(folder .. "outside/victim.txt"), "keep\n", "the file behind the link")
    T.eq(readFile(folder .. "outside/x.txt"), nil, "a file made behind the link")
  elseif row == "idle" then
    T.eq(seen["push.after-flood.txt"], "0/0", "a push beside the idle clients")
    T.eq(readFile(pushed .. "after-flood.txt"), "served", "what it wrote")
    T.eq(seen.version, '{"cmd":"getversion","body":{"version":"2.0"},"code":0}', "a request beside the idle clients")
  elseif row == "huge" then
    T.eq(seen["push.huge.bin"], "1/27", "a packet declaring a terabyte (a receive failure, EFBIG)")
    T.eq(seen["huge.closed"], "True", "its connection closed")
    T.eq(seen["push.bomb.bin"], "2/-4", "a compressed packet declaring a terabyte decompressed (Z_MEM_ERROR)")
    T.eq(seen["push.small.txt"], "0/0", "the packet after it")
    T.eq(readFile(pushed .. "huge.bin"), nil, "nothing of the huge packet")
    T.eq(readFile(pushed .. "bomb.bin"), nil, "nothing of the compressed one")
  end
end)
