-- player: args -debugger codeide -entry res/game.lua
-- player: actions 2:runtime
-- player: row landscape
-- player: row portrait {"isLandscape": false}
-- The remote-debug runtime as an IDE drives it, PLAY never pressed, through its two ports from a
-- client in this script. A file pushed under a long name shows on the waiting screen's status
-- line shortened to fit (its end kept, "..." before it): beside the PLAY button in landscape,
-- within the window in portrait, never under the button nor off the window's edge; a name that
-- holds control characters or bytes that are no UTF-8 shows as one line, each of them replaced. Then
-- "start-logic" starts the game in the project's design size (480 x 320, turned for a portrait
-- project), where its square is drawn square; a second "start-logic" leaves a design the game has
-- chosen since as it is.
local T = require "playertest"
local socket = require "socket"

local director = tv.Director:getInstance()
local ports = os.getenv("PLAYER_TEST_PORTS") or ""
local consolePort, uploadPort = tonumber(ports:match("^(%d+)")), tonumber(ports:match("^%d+ (%d+)"))
local portrait = os.getenv("PLAYER_TEST_ROW") == "portrait"
local WAITING_HEIGHT = portrait and 1280 or 800
local GAME = portrait and {320, 480} or {480, 320}
local LONG = "res/pushed/" .. string.rep("a-folder-with-a-long-name/", 6)

-- What the client got on the connection until done(got) says it is whole.
local function readUntil(connection, done, what)
  connection:settimeout(0)
  local got = ""
  T.waitUntil(function()
    local data, _, partial = connection:receive(4096)
    got = got .. (data or partial or "")
    return done(got)
  end, what, 1200)
  connection:close()
  return got
end

-- One console request; the reply's JSON text.
local function ask(request)
  local connection = assert(socket.connect("127.0.0.1", consolePort))
  assert(connection:send("sendrequest " .. request .. "\n"))
  local reply = readUntil(connection, function(got)
    local length, json = got:match("^\1(%d+):(.*)$")
    return length ~= nil and #json >= tonumber(length)
  end, "the reply to " .. request)
  return reply:match("^\1%d+:(.*)$")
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

-- Pushes one file in one packet and waits for its result.
local function push(name, content)
  local header = "\10" .. varint(#name) .. name .. "\16\1\24\1\32" .. varint(#content) .. "\40\0"
  local connection = assert(socket.connect("127.0.0.1", uploadPort))
  assert(connection:send("RuntimeSend:\1\0" .. string.char(#header % 256, math.floor(#header / 256)) .. header .. content))
  readUntil(connection, function(got)
    return #got >= 16 and #got >= 16 + got:byte(15) + got:byte(16) * 256
  end, "the push's result")
end

T.run(function()
  T.check(consolePort and uploadPort, "the ports from the driver")
  T.waitUntil(function() return director:getWinSize().height == WAITING_HEIGHT end, "the waiting screen", 600)
  T.frames(3)

  -- The status line (36-point letters, 72 points from the left edge and 272 from the top): the
  -- long name within its room, its end kept: two names that differ only at their ends look
  -- different there.
  local origin, visible = director:getVisibleOrigin(), director:getVisibleSize()
  local left, right = origin.x + 72, origin.x + visible.width
  local bottom, height = origin.y + visible.height - 272 + 6, 30
  local function statusPixels()
    local x1, y1 = T.pointToPixel(left, bottom)
    local x2, y2 = T.pointToPixel(right, bottom + height)
    return table.concat(T.region(math.floor(x1), math.floor(y1), math.floor(x2 - x1), math.floor(y2 - y1)), ",")
  end
  local shown = {}
  for i, name in ipairs({LONG .. "the-file-pushed-first.txt", LONG .. "another-file-pushed-last.txt"}) do
    local before = statusPixels()
    push(name, "pushed by the case\n")
    T.waitUntil(function() return statusPixels() ~= before end, "the pushed name on the status line")
    T.frames(2)
    shown[i] = statusPixels()
    T.check(T.whiteAt(left, bottom, 120, height) > 50, "the status line's letters")
    if portrait then
      T.eq(T.whiteAt(right - 60, bottom, 60, height), 0, "letters within 60 points of the window's edge")
    else
      -- The PLAY button (452 x 544 points about (902, 400)) is drawn over the line's place.
      T.eq(T.whiteAt(656, bottom, 20, height), 0, "letters within 20 points of the PLAY button")
      T.eq(T.whiteAt(1130, bottom, right - 1130, height), 0, "letters past the PLAY button")
    end
  end
  T.check(shown[1] ~= shown[2], "the names' ends shown")

  -- A name is shown as one line of text: a line feed in it, and bytes that are no UTF-8, each
  -- shown as U+FFFD.
  local REPLACED = "\239\191\189"
  for _, name in ipairs({{"first\nsecond.txt", "first" .. REPLACED .. "second.txt"},
                         {"bad\255\254.txt", "bad" .. REPLACED .. REPLACED .. ".txt"},
                         {"tab\tand\127del.txt", "tab" .. REPLACED .. "and" .. REPLACED .. "del.txt"}}) do
    local before = statusPixels()
    push(name[1], "pushed by the case\n")
    T.waitUntil(function() return statusPixels() ~= before end, "the pushed name on the status line")
    T.check(not T.waitingScreenShows("IP: 127.0.0.1", "waiting for debugger to connect ..."),
            "the comparison tells texts apart")
    T.check(T.waitingScreenShows("IP: 127.0.0.1", name[2]), "the status line for " .. string.format("%q", name[1]))
  end

  -- "start-logic" without PLAY: the game in its project's design size.
  T.eq(ask('{"cmd":"start-logic","seq":1}'), '{"cmd":"start-logic","seq":1,"code":0}', "the console's reply")
  T.waitUntil(function() return ticks and ticks > 2 end, "the game started by start-logic")
  T.frames(2)
  T.eq(director:getWinSize().width, GAME[1], "the game's design width")
  T.eq(director:getWinSize().height, GAME[2], "the game's design height")
  T.expectWhiteSquare(80, 80, 100, "the game's square")

  -- The game chooses a design of its own; the IDE's next start-logic leaves it.
  director:getOpenGLView():setDesignResolutionSize(GAME[1] / 2, GAME[2] / 2, 0)
  T.frames(2)
  T.eq(ask('{"cmd":"start-logic","seq":2}'), '{"cmd":"start-logic","seq":2,"code":0}', "the second reply")
  T.frames(2)
  T.eq(director:getWinSize().width, GAME[1] / 2, "the design the game chose, its width")
  T.eq(director:getWinSize().height, GAME[2] / 2, "the design the game chose, its height")

  T.eq(ask('{"cmd":"remove","files":["' .. LONG .. 'the-file-pushed-first.txt","' .. LONG ..
           'another-file-pushed-last.txt"]}'), '{"cmd":"remove","body":{},"code":0}', "the pushed files removed")
end)
