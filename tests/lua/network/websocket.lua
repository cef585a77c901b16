-- tv.WebSocket: argument checks, and whole conversations with an echo server on 127.0.0.1.
local t = require "testing"
luarun.fixture("network")
local net = luarun.network

local OPEN, MESSAGE, CLOSE, ERROR = 0, 1, 2, 3
local functions = debug.getregistry()["toluafix_refid_function_mapping"]

local holds = t.registryHolds

local function argumentError(name, index, found, expected)
  return string.format("error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n",
                       name, index, found, expected)
end

-- A socket whose four handlers record {kind, argument} in order.
local function watched(ws)
  local events = {}
  for _, kind in ipairs({OPEN, MESSAGE, CLOSE, ERROR}) do
    ws:registerScriptHandler(function(...)
      events[#events + 1] = {kind = kind, value = (...), n = select("#", ...)}
    end, kind)
  end
  return events
end

local function count(events, kind)
  local n = 0
  for _, event in ipairs(events) do
    if event.kind == kind then n = n + 1 end
  end
  return n
end

-- Waits up to `seconds` (5; TLS set-up is slow under the sanitizers on a loaded machine).
local function waitForKind(events, kind, n, seconds)
  return net.waitFor(function() return count(events, kind) >= (n or 1) end, seconds)
end

local function connected(url)
  local ws = tv.WebSocket:create(url)
  local events = watched(ws)
  t.truthy(waitForKind(events, OPEN), "opened")
  return ws, events
end

local function lastMessage(events)
  for i = #events, 1, -1 do
    if events[i].kind == MESSAGE then return events[i].value end
  end
end

local url, server = net.echoServer()

t.case("the class is registered with its methods and no base", function()
  t.eq(type(tv.WebSocket), "table", "tv.WebSocket")
  for _, name in ipairs({"create", "createByAProtocol", "createByProtocolArray", "getReadyState",
                         "close", "sendString", "registerScriptHandler", "unregisterScriptHandler"}) do
    t.eq(type(tv.WebSocket[name]), "function", name)
  end
  t.eq(tolua.type(tv.WebSocket:create(url)), "tv.WebSocket", "object type")
end)

t.case("each function refuses wrong arguments with its own message", function()
  local ws = tv.WebSocket:create(url)
  local cases = {
    {"create", 2, "table", "string", function() return tv.WebSocket:create({}) end},
    {"create", 3, "number", "[no object]", function() return tv.WebSocket:create(url, 1) end},
    {"create", 1, "string", "tv.WebSocket", function() return tv.WebSocket.create("ws://x") end},
    {"createByAProtocol", 3, "table", "string", function() return tv.WebSocket:createByAProtocol(url, {}) end},
    {"createByProtocolArray", 3, "table", "TVArray", function() return tv.WebSocket:createByProtocolArray(url, {"a"}) end},
    {"getReadyState", 2, "number", "[no object]", function() return ws:getReadyState(1) end},
    {"close", 2, "boolean", "[no object]", function() return ws:close(true) end},
    {"sendString", 2, "table", "string", function() return ws:sendString({}) end},
    {"registerScriptHandler", 2, "string", "[not function]", function() return ws:registerScriptHandler("f", 0) end},
    {"registerScriptHandler", 3, "[no object]", "number", function() return ws:registerScriptHandler(print) end},
    {"unregisterScriptHandler", 2, "string", "number", function() return ws:unregisterScriptHandler("x") end},
  }
  for _, case in ipairs(cases) do
    t.raises(argumentError(case[1], case[2], case[3], case[4]), case[5])
  end
end)

t.case("without a socket the functions do nothing and the ready state is -1", function()
  t.eq(tv.WebSocket.getReadyState(nil), -1, "ready state")
  tv.WebSocket.close(nil)
  tv.WebSocket.sendString(nil, "x")
  tv.WebSocket.registerScriptHandler(nil, print, 0)
end)

t.case("a conversation: open, text and binary echoes, then our close", function()
  local ws = tv.WebSocket:create(url)
  t.eq(ws:getReadyState(), 0, "connecting")
  local events = watched(ws)
  t.truthy(waitForKind(events, OPEN), "opened")
  t.eq(ws:getReadyState(), 1, "open")
  t.eq(events[1].value, "", "open handler argument")
  t.eq(events[1].n, 1, "open handler argument count")

  ws:sendString("hello")
  t.truthy(waitForKind(events, MESSAGE, 1), "text echo")
  t.eq(lastMessage(events), "hello", "text echo")

  ws:sendString("a\0b")  -- a zero byte makes it a binary message
  t.truthy(waitForKind(events, MESSAGE, 2), "binary echo")
  local bytes = lastMessage(events)
  t.eq(type(bytes), "table", "binary messages arrive as byte tables")
  t.eq(table.concat(bytes, ","), "97,0,98", "bytes")

  ws:close()
  t.eq(ws:getReadyState(), 2, "closing")
  t.truthy(waitForKind(events, CLOSE), "closed")
  t.eq(ws:getReadyState(), 3, "closed")
  t.eq(count(events, ERROR), 0, "no error")
  t.eq(events[#events].kind, CLOSE, "close comes last")
  t.eq(events[#events].value, "", "close handler argument")

  local frames = net.frames(server)
  local opcodes = {}
  for _, frame in ipairs(frames) do
    opcodes[#opcodes + 1] = frame.opcode
    t.truthy(frame.masked, "every client frame is masked")
  end
  t.eq(table.concat(opcodes, ","), "1,2,8", "text, binary, close")
  t.eq(frames[2].payload, "a\0b", "binary payload")
  t.eq(frames[3].payload, "\3\232", "close code 1000")
end)

t.case("messages the server sends arrive whole, as strings or byte tables", function()
  local ws, events = connected(url)
  local cases = {
    {"binary-me", function(m) return type(m) == "table" and table.concat(m, ",") == "0,65,255" end},
    {"zero-me", function(m) return m == "a\0b" and #m == 3 end},
    {"fragment-me", function(m) return m == "fragmented" end},
  }
  for i, case in ipairs(cases) do
    ws:sendString(case[1])
    t.truthy(waitForKind(events, MESSAGE, i), case[1])
    t.truthy(case[2](lastMessage(events)), case[1] .. " arrives whole")
  end
  ws:close()
  t.truthy(waitForKind(events, CLOSE), "closed")
end)

t.case("the server's ping is answered and its close ends the socket", function()
  local pingUrl, pingServer = net.echoServer()
  local ws, events = connected(pingUrl)
  ws:sendString("ping-me")
  t.truthy(net.waitFor(function()
    for _, frame in ipairs(net.frames(pingServer)) do
      if frame.opcode == 10 then return frame.payload == "hb" end
    end
  end), "pong with the ping's payload")
  ws:sendString("close-me")
  t.truthy(waitForKind(events, CLOSE), "closed by the server")
  t.eq(ws:getReadyState(), 3, "closed")
  t.eq(count(events, ERROR), 0, "a clean close is no error")
end)

t.case("a server that breaks the protocol or vanishes ends the socket", function()
  local ws, events = connected(url)
  ws:sendString("bad-opcode-me")
  t.truthy(waitForKind(events, CLOSE), "closed")
  t.eq(ws:getReadyState(), 3, "closed after a broken frame")

  ws, events = connected(url)
  ws:sendString("drop-me")
  t.truthy(waitForKind(events, CLOSE), "closed when the connection drops")
end)

t.case("failing to connect calls the error handler, then the close handler", function()
  local refused = url:gsub(":%d+/", ":1/")
  local long = string.rep("x", 20 * 1024)
  -- target, protocol: the long ones do not fit in a handshake (and are refused before one starts,
  -- leaving nothing of it behind)
  local cases = {{refused}, {"wss://127.0.0.1:1/"}, {"http://127.0.0.1/"}, {""}, {refused .. long},
                 {"ws://" .. long .. "/"}, {"wss://" .. long .. "/"}, {refused, long}}
  for _, case in ipairs(cases) do
    local target = case[1]
    local ws = case[2] and tv.WebSocket:createByAProtocol(target, case[2]) or tv.WebSocket:create(target)
    target = target:sub(1, 40) .. (case[2] and " offering a long protocol" or "")
    local events = watched(ws)
    t.truthy(waitForKind(events, CLOSE, 1, 60), "closed: " .. target)
    t.eq(#events, 2, "two events: " .. target)
    t.eq(events[1].kind, ERROR, "error first: " .. target)
    t.eq(events[1].value, "", "error handler argument")
    t.eq(ws:getReadyState(), 3, "closed: " .. target)
  end
end)

t.case("the creators offer their protocols in order", function()
  local cases = {
    {function(u) return tv.WebSocket:createByAProtocol(u, "chat") end, "chat"},
    {function(u) return tv.WebSocket:createByProtocolArray(u, net.protocolArray("first", "second")) end, "first, second"},
    {function(u) return tv.WebSocket:create(u) end, ""},
  }
  for _, case in ipairs(cases) do
    local protocolUrl, protocolServer = net.echoServer()
    local ws = case[1](protocolUrl)
    local events = watched(ws)
    t.truthy(waitForKind(events, OPEN), "opened")
    t.eq(net.requestHeader(protocolServer, "Sec-WebSocket-Protocol"), case[2], "offered protocols")
    ws:close()
    t.truthy(waitForKind(events, CLOSE), "closed")
  end
end)

t.case("a second handler of a kind replaces and releases the first; unregistering releases it", function()
  local ws = tv.WebSocket:create(url)
  local first, second = function() end, function() end
  ws:registerScriptHandler(first, OPEN)
  ws:registerScriptHandler(second, OPEN)
  t.falsy(holds(first), "first released")
  t.truthy(holds(second), "second kept")
  t.eq(net.handlerCount(ws), 1, "one pair")
  ws:unregisterScriptHandler(OPEN)
  t.falsy(holds(second), "second released")
  t.eq(net.handlerCount(ws), 0, "no pair")
  ws:close()
end)

t.case("a kind that is no number of a kind registers and removes nothing; the handlers fire as before", function()
  local nan, inf = 0 / 0, 1 / 0
  for _, kind in ipairs({nan, inf, -inf, 2 ^ 31 - 1, 2 ^ 31, 2 ^ 32 - 1, 1e300, -1e300}) do
    local ws = tv.WebSocket:create(url)
    local events = watched(ws)
    local stray = 0
    local function intruder() stray = stray + 1 end
    ws:registerScriptHandler(intruder, kind)
    ws:unregisterScriptHandler(kind)
    t.falsy(holds(intruder), tostring(kind) .. ": the function is not kept")
    t.truthy(waitForKind(events, OPEN), tostring(kind) .. ": the open handler still fires")
    ws:sendString("hello")
    t.truthy(waitForKind(events, MESSAGE), tostring(kind) .. ": so does the message handler")
    ws:close()
    t.truthy(waitForKind(events, CLOSE), tostring(kind) .. ": and the close handler")
    t.eq(stray, 0, tostring(kind) .. ": the function given with it is never called")
  end
end)

t.case("collecting an unreferenced socket drops its handlers and closes the connection", function()
  local dropUrl, dropServer = net.echoServer()
  local ws, events = connected(dropUrl)
  local handler = function() events[#events + 1] = {kind = "late"} end
  ws:registerScriptHandler(handler, MESSAGE)
  ws:sendString("hello")  -- its echo may still be on the way
  ws = nil
  collectgarbage("collect")
  collectgarbage("collect")
  t.falsy(holds(handler), "handler released")
  t.truthy(net.waitFor(function()
    for _, frame in ipairs(net.frames(dropServer)) do
      if frame.opcode == 8 then return frame.payload == "\3\233" end
    end
  end), "the server hears code 1001, going away")
  for _ = 1, 5 do net.step() end
  for _, event in ipairs(events) do
    t.eq(event.kind == "late", false, "no handler runs after the socket is gone")
  end
end)

t.case("a wss:// socket talks to a server whose certificate is trusted and refuses one that is not", function()
  local function waitLong(events, kind, n) return waitForKind(events, kind, n, 60) end
  local ws = tv.WebSocket:create(net.tlsEchoServer(true))
  local events = watched(ws)
  t.truthy(waitLong(events, OPEN), "opened over TLS")
  ws:sendString("secret")
  t.truthy(waitLong(events, MESSAGE, 1), "text echo over TLS")
  t.eq(lastMessage(events), "secret", "text echo over TLS")
  ws:sendString("\0A\255")
  t.truthy(waitLong(events, MESSAGE, 2), "binary echo over TLS")
  t.eq(table.concat(lastMessage(events), ","), "0,65,255", "bytes over TLS")
  ws:close()
  t.truthy(waitLong(events, CLOSE), "closed")

  local untrusted = tv.WebSocket:create(net.tlsEchoServer(false))
  local refused = watched(untrusted)
  t.truthy(waitLong(refused, CLOSE), "an untrusted server's socket closes")
  t.eq(#refused, 2, "two events")
  t.eq(refused[1].kind, ERROR, "the error comes first")
  t.eq(untrusted:getReadyState(), 3, "closed")
end)
