-- The socket library preloaded by the network module's set-up: require finds its native and Lua
-- modules without any file on disk, and a loopback TCP round trip works through it.
local t = require "testing"
luarun.fixture("network")

-- No file on disk may serve a require from here on.
package.path = ""
package.cpath = ""

t.case("the set-up leaves the stack as it found it", function()
  t.eq(luarun.network.setupGrowth, 0, "stack growth")
end)

t.case("package.preload holds the two native openers and the ten Lua modules compiled", function()
  local names = {"socket.core", "mime.core", "ltn12", "mime", "socket.ftp", "socket.headers",
                 "socket.http", "socket.mbox", "socket.smtp", "socket.tp", "socket.url", "socket"}
  for i, name in ipairs(names) do
    t.eq(type(package.preload[name]), "function", name)
    -- The ten texts were compiled during the set-up: each preload is the module's own chunk.
    t.eq(debug.getinfo(package.preload[name], "S").what, i <= 2 and "C" or "main", name .. " compiled")
  end
  t.falsy(package.loaded["socket.http"], "run only when required")
end)

t.case("socket and mime load from the preloads alone", function()
  local socket = require "socket"
  for _, name in ipairs({"connect", "connect4", "connect6", "bind", "tcp", "udp", "skip", "try", "protect", "choose", "sink", "source", "gettime"}) do
    t.eq(type(socket[name]), "function", "socket." .. name)
  end
  t.same(require "socket.core", socket, "socket extends the native module")
  local mime = require "mime"
  t.eq(mime.b64("tavik"), "dGF2aWs=", "mime.b64")
  t.eq(type(require "ltn12".pump.all), "function", "ltn12.pump.all")
  t.eq(type(require "socket.mbox".parse), "function", "socket.mbox.parse")
end)

t.case("the protocol modules load too, and the older module names reach the same tables", function()
  t.eq(type(require "socket.http".request), "function", "socket.http.request")
  t.eq(type(require "socket.ftp".get), "function", "socket.ftp.get")
  t.eq(type(require "socket.smtp".send), "function", "socket.smtp.send")
  t.eq(require "socket.url".escape("a b"), "a%20b", "socket.url.escape")
  t.same(require "socket.socket", require "socket", "socket.socket")
  t.same(require "socket.ltn12", require "ltn12", "socket.ltn12")
  t.same(require "socket.mime", require "mime", "socket.mime")
end)

t.case("a loopback TCP round trip goes through the socket library", function()
  local socket = require "socket"
  local server = assert(socket.bind("127.0.0.1", 0))
  server:settimeout(60)
  local _, port = server:getsockname()
  local client = assert(socket.connect("127.0.0.1", port))
  client:settimeout(60)
  local peer = assert(server:accept())
  peer:settimeout(60)
  t.eq(client:send("hello\n"), 6, "bytes sent")
  t.eq(peer:receive("*l"), "hello", "line received")
  peer:send("olleh\n")
  t.eq(client:receive("*l"), "olleh", "answer received")
  client:close()
  t.eq(select(2, peer:receive("*l")), "closed", "the peer sees the close")
  peer:close()
  server:close()
end)
