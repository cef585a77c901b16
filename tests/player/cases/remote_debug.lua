-- player: real input
-- player: args -debugger codeide -entry res/game.lua
-- player: actions 2:runtime
-- player: row landscape
-- player: row portrait {"isLandscape": false}
-- player: row over-a-game
-- player: row portrait-option {} -portrait
-- player: row landscape-option {"isLandscape": false} -landscape
-- player: row usage {"usageEndpoint": "http://127.0.0.1:{spare port}/collect", "usageTrackingId": "TID-TEST"}
-- The remote-debug runtime in the running player, as an IDE meets it. The host starts it with a
-- debugger configured, so the waiting screen shows (in its own design size, its background
-- covering the window, for a landscape and a portrait project, for an orientation the command
-- line gives over config.json's, and in place of a game scene that already runs); a click beside
-- its PLAY button starts nothing, a click on it starts the game (res/game.lua) in the project's
-- design size, where its square is drawn square. Then the IDE (remote_debug/ide.py, a process of its
-- own) sends "start-logic" to the console port with its own address as the debugger's
-- configuration: the debugger connects to it, the console replies once the start has ended, and
-- a line breakpoint in the game's frame function stops the game there, where the IDE reads a
-- global and has the game painted blue before it detaches and the frames go on. A project whose
-- config.json names an endpoint for usage reports gets one posted there, with its tracking id,
-- when PLAY starts the game.
local T = require "playertest"
local socket = require "socket"

local director = tv.Director:getInstance()
local consolePort = tonumber((os.getenv("PLAYER_TEST_PORTS") or ""):match("^(%d+)"))
local row = os.getenv("PLAYER_TEST_ROW")
local portrait = row == "portrait" or row == "portrait-option"
-- The waiting screen's design size and its button; a point beside the button; the game's design
-- size: the frame's, config.json's 480 x 320 (turned for a portrait project), or the 640 x 960
-- or 960 x 640 of -portrait or -landscape.
local WAITING = portrait and {800, 1280} or {1280, 800}
local PLAY = portrait and {400, 500} or {902, 400}
local BESIDE = portrait and {400, 1000} or {502, 400}
local GAME = ({portrait = {320, 480}, ["portrait-option"] = {640, 960}, ["landscape-option"] = {960, 640}})[row]
  or {480, 320}

-- A game that runs before the runtime starts (the host's action comes two frames later).
local running
if row == "over-a-game" then
  running = tv.Scene:create()
  running:addChild(tv.LayerColor:create({r = 200, g = 0, b = 0, a = 255}))
  director:runWithScene(running)
end

local readFile = T.readFile

-- How many frame-buffer pixels along the frame's four edges are not the waiting screen's blue
-- background (black strips where it stops short).
local function edgePixelsNotBlue()
  local fw, fh = T.frameSize()
  local count = 0
  for _, edge in ipairs({{0, 0, 1, fh}, {fw - 1, 0, 1, fh}, {0, 0, fw, 1}, {0, fh - 1, fw, 1}}) do
    local bytes = T.region(edge[1], edge[2], edge[3], edge[4])
    for i = 1, #bytes, 4 do
      if not (bytes[i + 2] > 60 and bytes[i + 2] > bytes[i] + 30) then count = count + 1 end
    end
  end
  return count
end

T.run(function()
  T.check(consolePort, "the console port from the driver")
  if running then
    T.expectAt({{240, 160, {200, 0, 0}, "the game that runs"}}, 16, "before the runtime starts")
  end
  -- The waiting screen, in its own design resolution: the PLAY drop, blue, over the background.
  T.waitUntil(function()
    local scene = director:getRunningScene()
    return scene ~= nil and scene ~= running
  end, "the waiting screen", 600)
  T.frames(3)
  -- (Its height is kept; a portrait frame shows a little more than its width.)
  T.eq(director:getWinSize().height, WAITING[2], "the waiting screen's design height")
  local drop = T.pixelAt(PLAY[1], PLAY[2] - 60)
  T.check(drop[3] > 150 and drop[3] > drop[1] + 60, "the PLAY button is blue: " .. table.concat(drop, ","))
  -- The background reaches every edge of the window.
  T.eq(edgePixelsNotBlue(), 0, "pixels along the window's edges that are not the background")
  -- The versions' lines in the bottom-right corner stand clear of the right edge, whole.
  local origin, visible = director:getVisibleOrigin(), director:getVisibleSize()
  local right = origin.x + visible.width
  T.check(T.whiteAt(right - 400, origin.y, 350, 120) > 50, "the versions' letters in the bottom-right corner")
  T.eq(T.whiteAt(right - 48, origin.y, 48, 120), 0, "letters within 48 points of the right edge")

  -- The usage reports' collector, on the port config.json names.
  local collector
  if row == "usage" then
    local port = tonumber((os.getenv("PLAYER_TEST_PORTS") or ""):match("^%d+ %d+ (%d+)"))
    collector = assert(socket.bind("127.0.0.1", port))
    collector:settimeout(0)
  end

  -- A click beside the button starts nothing; a click on it starts the game.
  T.click(BESIDE[1], BESIDE[2])
  T.inputHandled()
  T.frames(30)
  T.eq(ticks, nil, "the game after a click beside PLAY")
  T.eq(director:getWinSize().height, WAITING[2], "still the waiting screen")
  T.click(PLAY[1], PLAY[2])
  T.waitOffFrame(function() return ticks and ticks > 2 end, "the game started by PLAY")
  T.frames(2)
  T.eq(director:getWinSize().width, GAME[1], "the game's design width")
  T.eq(director:getWinSize().height, GAME[2], "the game's design height")
  T.expectAt({{240, 160, {0, 160, 0}, "the game's scene"}}, 16, "after PLAY")
  -- The game's 100-point square (from (30, 30)).
  T.expectWhiteSquare(80, 80, 100, "the game's square")

  if collector then
    local report, got = nil, ""
    T.waitOffFrame(function()
      report = report or collector:accept()
      if not report then return false end
      report:settimeout(0)
      local data, _, partial = report:receive(4096)
      got = got .. (data or partial or "")
      local length = tonumber(got:match("\r\n[Cc]ontent%-[Ll]ength:%s*(%d+)"))
      local body = got:match("\r\n\r\n(.*)$")
      return length ~= nil and body ~= nil and #body >= length
    end, "the usage report")
    report:send("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
    report:close()
    collector:close()
    T.eq(got:match("^[^\r]*"), "POST /collect HTTP/1.1", "the report's request")
    local fields = {}
    for name, value in got:match("\r\n\r\n(.*)$"):gmatch("([^=&]+)=([^&]*)") do fields[name] = value end
    T.eq(fields.tid, "TID-TEST", "the report's tracking id")
    T.eq(fields.ea, "lua", "the report's action: the runtime that started")
    T.eq(fields.t, "event", "the report's kind")
    T.eq(fields.an, "simulator", "the report's application")
    T.check(fields.cid and fields.cid:match("^%x+$"), "the report's client id: " .. tostring(fields.cid))
    return
  end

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
  T.waitOffFrame(function() return readFile(result) ~= nil end, "the IDE's session", 300)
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
