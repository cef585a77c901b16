-- player: real input
-- player: args -debugger codeide
-- player: actions 2:runtime
-- player: row script-no-runtime-runs -entry res/game.js
-- player: row misspelt -entry res/game.lau
-- player: row no-such-script -entry res/gmae.lua
-- player: row start-logic-only -entry res/game.js
-- player: expects log: RuntimeEngine: nothing is started:
-- An entry that no runtime runs (a kind of script this player has no runtime for, or a name
-- misspelt), or one whose file is nowhere (a script misspelt, or not yet pushed):
-- a click on PLAY changes nothing, and a line says why. The waiting screen keeps its
-- own design and stays whole, its PLAY button where it was, and so does it when an IDE sends
-- "start-logic", which gets its reply; sent with no PLAY before it, a line says why as well, and
-- a "reload" that no runtime takes (a script of a kind this player has none for) gets its cmd
-- and seq back.
local T = require "playertest"
local socket = require "socket"

local director = tv.Director:getInstance()
local consolePort = tonumber((os.getenv("PLAYER_TEST_PORTS") or ""):match("^(%d+)"))

-- The waiting screen as shown: its design size, and whether its PLAY drop (58 points under the
-- button's centre, at (902, 400)) is blue over its blue background, which covers the window's
-- corners.
local function waitingScreenWhole(what)
  local size = director:getWinSize()
  T.eq(size.width, 1280, what .. ": the waiting screen's design width")
  T.eq(size.height, 800, what .. ": the waiting screen's design height")
  local drop = T.pixelAt(902, 342)
  T.check(drop[3] > 150 and drop[3] > drop[1] + 60, what .. ": the PLAY button is blue: " .. table.concat(drop, ","))
  local fw, fh = T.frameSize()
  for _, corner in ipairs({{0, 0}, {fw - 1, 0}, {0, fh - 1}, {fw - 1, fh - 1}}) do
    local p = T.pixel(corner[1], corner[2])
    T.check(p[3] > 60 and p[3] > p[1] + 30, what .. ": the background at a corner: " .. table.concat(p, ","))
  end
end

T.run(function()
  T.waitUntil(function() return director:getWinSize().height == 800 end, "the waiting screen", 600)
  T.frames(3)
  waitingScreenWhole("before PLAY")

  if os.getenv("PLAYER_TEST_ROW") ~= "start-logic-only" then
    T.click(902, 400)
    T.frames(30)
    waitingScreenWhole("after PLAY")
  end

  local function ask(request)
    local connection = assert(socket.connect("127.0.0.1", consolePort))
    assert(connection:send("sendrequest " .. request .. "\n"))
    connection:settimeout(0)
    local got = ""
    T.waitUntil(function()
      local data, _, partial = connection:receive(4096)
      got = got .. (data or partial or "")
      return got:find("}", 1, true) ~= nil
    end, "the console's reply", 1200)
    connection:close()
    return got
  end
  T.eq(ask('{"cmd":"start-logic","seq":3}'), '\1' .. '29:{"cmd":"start-logic","seq":3}', "the reply: no runtime took it")
  if os.getenv("PLAYER_TEST_ROW") == "start-logic-only" then
    T.eq(ask('{"cmd":"reload","seq":1,"modulefiles":["a.lua"]}'), '\1' .. '24:{"cmd":"reload","seq":1}', "reload: no runtime took it")
  end
  T.frames(2)
  waitingScreenWhole("after start-logic")
end)
