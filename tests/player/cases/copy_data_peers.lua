-- player: args -write-debug-log debug.log
-- player: env XDG_RUNTIME_DIR={project}
-- player: expects log: SimulatorWin: a copy-data message of 1048577 bytes is larger than 1048576 bytes
-- player: expects log: SimulatorWin: a copy-data message of 4294967295 bytes is larger than 1048576 bytes
-- The player's copy-data socket, met by other processes of the user (copy_data_peers/peers.py, a
-- process of its own) while the frames go on: a sender's line reaches the debug log beside
-- senders that trickle a message a byte at a time, beside hundreds of idle ones and one stopped in
-- the middle of a message, and after messages past the 1 MiB bound, each of which closes its own
-- connection, logged; a message of exactly 1 MiB is a line like any other.
local T = require "playertest"

local function shell(command)
  local p = io.popen(command)
  local out = p:read("*a")
  p:close()
  return out
end

T.run(function()
  T.show(tv.Scene:create())
  local pid = shell("echo $PPID"):match("%d+")
  local path = T.projectFile("") .. "tavik-simulator-" .. pid .. ".sock"
  T.waitOffFrame(function() return shell("test -S '" .. path .. "' && echo yes"):match("yes") end,
                 "the copy-data socket at " .. path)
  local folder = T.projectFile("")
  os.execute(string.format("python3 '%s' '%s' '%s' > '%s' 2>&1 &", T.projectFile("res/peers.py"), path, folder,
                           T.projectFile("peers-log.txt")))
  local text
  T.waitOffFrame(function()
    text = T.readFile(T.projectFile("peers-result.txt"))
    return text ~= nil
  end, "the peers", 300)
  local seen = {}
  for name, value in text:gmatch("([^=\n]+)=([^\n]*)\n") do seen[name] = value end
  T.eq(seen.error, nil, "the peers (their log: " .. tostring(T.readFile(T.projectFile("peers-log.txt"))) .. ")")
  for _, row in ipairs({
    {"trickle.served.0", "True", "a line beside eight trickling senders"},
    {"trickle.served.2", "True", "a line as they go on trickling"},
    {"many.served", "True", "a line beside 200 idle senders and one stopped in a message"},
    {"large.at-bound", "True", "a message of exactly 1 MiB"},
    {"large.closed", "True", "the connection of a message of 1 MiB and a byte"},
    {"large.declared.closed", "True", "the connection of a header declaring 4 GiB"},
    {"large.served", "True", "a line after them"},
  }) do
    T.eq(seen[row[1]], row[2], row[3])
  end
  local lines = {}
  for line in (T.readFile(T.projectFile("debug.log")) or ""):gmatch("([^\n]*)\n") do
    lines[#lines + 1] = #line > 64 and (line:sub(1, 1) .. "x" .. #line .. line:sub(-12)) or line
  end
  T.eq(table.concat(lines, "|"),
       "beside the tricklers 0|beside the tricklers 1|beside the tricklers 2|beside the idle senders|" ..
       "ax1048576at the bound|after the large ones",
       "the debug log")
end)
