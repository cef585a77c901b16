-- A command a script adds to the console, asked over real TCP connections by
-- console_answers/client.py while the frames go on: its answer reaches the client that asked and
-- no other, even when that client left and another took its place before the command ran, and a
-- client that ends its input after asking still gets every answer before the console closes,
-- also one the script sends later with the descriptor it kept, which never reaches a newcomer. A
-- client that leaves megabytes of answers unread holds up neither the frames nor anyone else's
-- answers, and gets them all once it reads. A command added with its name alone is none.
local T = require "playertest"
local socket = require "socket"

T.run(function()
  T.show(tv.Scene:create())
  local console = tv.Director:getInstance():getConsole()
  math.randomseed(os.time())
  local port
  for _ = 1, 100 do
    local candidate = math.random(20000, 60000)
    if console:listenOnTCP(candidate) then port = candidate break end
  end
  T.check(port, "the console listens on a free port")

  local heard = {}
  console:addCommand({name = "echo", help = "answers with its text"}, function(fd, text)
    heard[text] = (heard[text] or 0) + 1
    tv.Console:send(fd, "echo " .. text .. "\n")
  end)

  -- Replies sent later: "later" keeps the descriptor and says so on the control connection;
  -- "flush" sends the kept replies, then answers its own client.
  local control, kept = nil, {}
  console:addCommand({name = "control", help = "the client's control connection"}, function(fd)
    control = fd
    tv.Console:send(fd, "control\n")
  end)
  console:addCommand({name = "later", help = "answers later"}, function(fd, text)
    kept[#kept + 1] = {fd, text}
    tv.Console:send(control, "noted " .. text .. "\n")
  end)
  console:addCommand({name = "flush", help = "sends the replies kept"}, function(fd)
    for _, reply in ipairs(kept) do tv.Console:send(reply[1], "late " .. reply[2] .. "\n") end
    kept = {}
    tv.Console:send(fd, "flushed\n")
  end)

  local resultPath = T.projectFile("client.txt")
  os.execute(string.format("python3 '%s' %d '%s' >/dev/null 2>&1 &", T.projectFile("res/client.py"), port, resultPath))
  local results
  -- The client is another process: it may run slowly beside quick frames on a loaded machine.
  T.waitOffFrame(function()
    local f = io.open(resultPath)
    if not f then return false end
    local text = f:read("*a")
    f:close()
    if not text:find("\ndone\n") then return false end
    results = {}
    for name, got in text:gmatch("([%w]+)=([^\n]*)\n") do results[name] = got end
    return true
  end, "the clients' exchanges", 300)

  for _, leave in ipairs({"close", "exit"}) do
    for i = 0, 9 do
      T.eq(results[leave .. i], "echo B" .. leave .. i .. "\\n", "what B got after A left by " .. leave .. " (trial " .. i .. ")")
      T.eq(heard["A" .. leave .. i], 1, "A's command ran once (" .. leave .. ", trial " .. i .. ")")
    end
  end
  T.eq(results.half, "echo H\\n<EOF>", "a client that asked and ended its input")
  T.eq(results.half2, "echo one\\necho two\\n<EOF>", "two commands, then the end of the input")
  for _, leave in ipairs({"shut", "close"}) do
    T.eq(results["noted" .. leave], "noted H" .. leave .. "\\n", "the late command taken (" .. leave .. ")")
    T.eq(results["newcomer" .. leave], "echo X" .. leave .. "\\nflushed\\n",
         "what a newcomer got while a reply to a client that " .. leave .. " was on its way")
  end
  T.eq(results.lateshut, "late Hshut\\n<EOF>", "the late reply reaches the half-closed client, then the console closes")
  T.eq(results.floodnoted, "noted Sdone\\n", "a client that reads none of its many answers holds up no command")
  T.eq(results.floodnewcomer, "echo Y\\nflushed\\n", "a newcomer is answered while those answers wait")
  T.eq(results.flood, "all in order", "the client that did not read gets every answer once it reads")

  -- A command added by its name alone, without the table of name and help, is none.
  T.eq(console:addCommand("unnamed", function() error("never added") end), console, "addCommand with a name alone")
  local client = assert(socket.connect("127.0.0.1", port))
  assert(client:send("unnamed\n"))
  client:settimeout(0)
  local unknown, got = "Unknown command unnamed. Type 'help' for options\n", ""
  T.waitOffFrame(function()
    local data, _, partial = client:receive(4096)
    got = got .. (data or partial or "")
    return #got >= #unknown
  end, "the answer to a command added without its table")
  client:close()
  T.eq(got, unknown, "the console knows no such command")
  console:stop()
end)
