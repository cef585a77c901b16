-- player: real input
-- player: args -debugger codeide -entry res/game.lua
-- player: actions 2:runtime
-- The remote-debug runtime in the running player, as an IDE meets it. The host starts it with a
-- debugger configured, so the waiting screen shows; a click beside its PLAY button starts
-- nothing, a click on it starts the game (res/game.lua). Then the IDE (remote_debug/ide.py, a
-- process of its own) sends "start-logic" to the console port with its own address as the
-- debugger's configuration: the debugger connects to it, the console replies once the start has
-- ended, and a line breakpoint in the game's frame function stops the game there, where the IDE
-- reads a global and has the game painted blue before it detaches and the frames go on.
local T = require "playertest"

local director = tv.Director:getInstance()
local consolePort = tonumber((os.getenv("PLAYER_TEST_PORTS") or ""):match("^(%d+)"))
local PLAY = {902, 400}

local function readFile(path)
  local f = io.open(path, "r")
  if not f then return nil end
  local text = f:read("*a")
  f:close()
  return text
end

T.run(function()
  T.check(consolePort, "the console port from the driver")
  -- The waiting screen, in its own design resolution: the PLAY drop, blue, over the background.
  T.waitUntil(function() return director:getRunningScene() ~= nil end, "the waiting screen", 600)
  T.frames(3)
  T.eq(director:getWinSize().width, 1280, "the waiting screen's design width")
  local drop = T.pixelAt(PLAY[1], PLAY[2] - 60)
  T.check(drop[3] > 150 and drop[3] > drop[1] + 60, "the PLAY button is blue: " .. table.concat(drop, ","))

  -- A click beside the button starts nothing; a click on it starts the game.
  T.click(PLAY[1] - 400, PLAY[2])
  T.frames(30)
  T.eq(ticks, nil, "the game after a click beside PLAY")
  T.eq(director:getWinSize().width, 1280, "still the waiting screen")
  T.click(PLAY[1], PLAY[2])
  T.waitUntil(function() return ticks and ticks > 2 end, "the game started by PLAY")
  T.frames(2)
  T.eq(director:getWinSize().width, 480, "the game's design width")
  T.expectAt({{240, 160, {0, 160, 0}, "the game's scene"}}, 16, "after PLAY")

  -- The IDE's session: its process writes what it saw once it has detached.
  local game = T.projectFile("res/game.lua")
  local line = 0
  for text in io.lines(game) do
    line = line + 1
    if text:find("-- @tick", 1, true) then break end
  end
  local result = T.projectFile("ide-result.txt")
  os.execute(string.format("python3 %s %d %s %d %s > %s 2>&1 &", T.projectFile("res/ide.py"), consolePort, game,
                           line, result, T.projectFile("ide-log.txt")))
  T.waitUntil(function() return readFile(result) ~= nil end, "the IDE's session", 3600)
  local seen = {}
  for name, value in readFile(result):gmatch("([%w%.]+)=([^\n]*)\n") do seen[name] = value end
  T.eq(seen.error, nil, "the IDE's session (log: " .. tostring(readFile(T.projectFile("ide-log.txt"))) .. ")")
  T.eq(seen["init.language"], "Lua", "the debugger's init packet")
  T.eq(seen["init.idekey"], "luaidekey", "the IDE key")
  T.eq(seen.breakpoint, "enabled", "the breakpoint")
  T.eq(seen.reply, '{"cmd":"start-logic","seq":1,"code":0}', "the console's reply")
  T.eq(seen["stop.status"], "break", "the game stopped")
  T.eq(seen["stop.file"], "file://" .. game, "where it stopped")
  T.eq(seen["stop.line"], tostring(line), "the line it stopped at")
  T.check(tonumber(seen.ticks) and tonumber(seen.ticks) >= 3, "the frames counted, read by the IDE: " .. tostring(seen.ticks))
  T.eq(seen.eval, "1", "the IDE's call")
  T.eq(seen.detach, "stopping", "the detach")

  -- The frames go on, in the colour the IDE's call gave the game.
  local before = ticks
  T.frames(5)
  T.check(ticks > before, "the game's frames after the session")
  T.expectAt({{240, 160, {0, 0, 255}, "the game painted by the IDE"}}, 16, "after the session")
end)
