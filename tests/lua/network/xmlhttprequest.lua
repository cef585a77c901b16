-- tv.XMLHttpRequest: argument counts, properties, and requests to a tiny HTTP server on 127.0.0.1.
local t = require "testing"
luarun.fixture("network")
local net = luarun.network

local function countError(name, given, expected, lineBreak)
  return string.format("'%s' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d%s",
                       name, given, expected, lineBreak == false and "" or "\n")
end

-- A request whose handler records the ready state, status and argument of each call.
local function watched(xhr)
  local calls = {}
  xhr:registerScriptHandler(function(...)
    calls[#calls + 1] = {readyState = xhr.readyState, status = xhr.status, value = (...), n = select("#", ...)}
  end)
  return calls
end

local function answered(calls)
  return net.waitFor(function() return #calls > 0 end)
end

t.case("the class is registered under tv.Ref with its properties", function()
  local xhr = tv.XMLHttpRequest:new()
  t.eq(tolua.type(xhr), "tv.XMLHttpRequest", "type")
  t.eq(type(xhr.retain), "function", "tv.Ref's methods")
  local defaults = {readyState = 0, status = 0, statusText = "", responseText = "", response = "",
                    responseType = 0, timeout = 0, withCredentials = true}
  for name, value in pairs(defaults) do
    t.eq(xhr[name], value, name)
  end
end)

t.case("the writable properties convert what they are given", function()
  local xhr = tv.XMLHttpRequest:new()
  xhr.responseType = 1.9
  t.eq(xhr.responseType, 1, "responseType truncated")
  xhr.timeout = -1
  t.eq(xhr.timeout, 4294967295, "timeout stored as unsigned 32-bit")
  xhr.timeout = 250.7
  t.eq(xhr.timeout, 250, "timeout truncated")
  xhr.withCredentials = nil
  t.eq(xhr.withCredentials, false, "withCredentials takes Lua's truth")
end)

t.case("each function counts its arguments", function()
  local xhr = tv.XMLHttpRequest:new()
  t.raises("XMLHttpRequest has wrong number of arguments: 1, was expecting 0 \n",
           function() return tv.XMLHttpRequest:new(1) end)
  t.raises(countError("open", 1, 2), function() return xhr:open("GET") end)
  t.raises(countError("setRequestHeader", 1, 2), function() return xhr:setRequestHeader("A") end)
  t.raises(countError("setRequestHeader", 3, 2), function() return xhr:setRequestHeader("A", "b", "c") end)
  t.raises(countError("getAllResponseHeaders", 1, 0), function() return xhr:getAllResponseHeaders(1) end)
  t.raises(countError("getResponseHeader", 0, 1), function() return xhr:getResponseHeader() end)
  t.raises(countError("registerScriptHandler", 0, 1), function() return xhr:registerScriptHandler() end)
  t.raises(countError("unregisterScriptHandler", 1, 0, false), function() return xhr:unregisterScriptHandler(1) end)
  xhr:abort(1)  -- other counts do nothing
  t.eq(xhr.readyState, 0, "abort with an argument")
end)

t.case("a function called on something else than a request refuses it", function()
  t.raises("error in function 'open'.\n     argument #1 is 'tv.Node'; 'tv.XMLHttpRequest' expected.\n",
           function() return tv.XMLHttpRequest.open(tv.Node:create(), "GET", "x") end)
  t.raises("invalid 'cobj' in function 'send'", function() return tv.XMLHttpRequest.send(nil) end)
end)

t.case("open sets the ready state, and a .json URL the JSON response type", function()
  local xhr = tv.XMLHttpRequest:new()
  xhr:open("GET", "http://127.0.0.1/a.json")
  t.eq(xhr.readyState, 1, "opened")
  t.eq(xhr.responseType, 4, "JSON")
  t.eq(xhr.response, nil, "no JSON before the response")
  xhr = tv.XMLHttpRequest:new()
  xhr:open("GET", ".json")
  t.eq(xhr.responseType, 0, "a URL of five bytes is too short")
end)

t.case("a GET with headers: request headers joined, response headers kept as received", function()
  local url, server = net.httpServer(200, "ok", "Content-Type: text/plain\r\n")
  local xhr = tv.XMLHttpRequest:new()
  xhr:retain()
  local states = {xhr.readyState}
  xhr:open("GET", url .. "path?q=1")
  states[#states + 1] = xhr.readyState
  xhr:setRequestHeader("X-Twice", "1")
  xhr:setRequestHeader("X-Twice", "2")
  xhr:setRequestHeader("x-twice", "3")
  local calls = watched(xhr)
  xhr:send("ignored on GET")
  states[#states + 1] = xhr.readyState
  t.truthy(answered(calls), "handler called")
  states[#states + 1] = calls[1].readyState
  t.eq(table.concat(states, ","), "0,1,1,4", "ready states: new, open, send, response")
  t.eq(#calls, 1, "one call")
  t.eq(calls[1].value, "", "handler argument")
  t.eq(calls[1].n, 1, "handler argument count")

  local seen = net.httpRequest(server, 1)
  t.eq(seen.method, "GET", "method")
  t.eq(seen.target, "/path?q=1", "target")
  t.eq(seen.body, "", "a GET sends no body")
  t.truthy(seen.head:find("\r\nX-Twice: 1,2\r\n", 1, true), "values of one name joined")
  t.truthy((seen.head .. "\r\n"):find("\r\nx-twice: 3\r\n", 1, true), "names differ by case")

  t.eq(xhr.status, 200, "status")
  t.eq(xhr.statusText, "200 Status\r", "status text: code, blank, reason and the line's carriage return")
  t.eq(xhr.responseText, "ok", "body")
  t.eq(xhr:getResponseHeader("Content-Type"), " text/plain\r", "the value with its leading blank and carriage return")
  t.eq(xhr:getResponseHeader("content-type"), nil, "names are exact")
  t.eq(xhr:getResponseHeader("X-Missing"), nil, "a header the response did not carry")
  t.eq(xhr:getAllResponseHeaders(),
       "Connection:  close\r\nContent-Length:  2\r\nContent-Type:  text/plain\r\n", "sorted by name")
  xhr:release()
end)

t.case("a POST sends its body whole, zero bytes included", function()
  local url, server = net.httpServer(200, "done")
  local xhr = tv.XMLHttpRequest:new()
  xhr:open("post", url)
  local calls = watched(xhr)
  xhr:send("a\0b")
  t.truthy(answered(calls), "handler called")
  local seen = net.httpRequest(server, 1)
  t.eq(seen.method, "POST", "method")
  t.eq(seen.body, "a\0b", "body")
end)

t.case("the response property reads the body by the response type", function()
  local url = net.httpServer(200, "ok")
  local xhr = tv.XMLHttpRequest:new()
  xhr:retain()
  xhr.responseType = 1
  xhr:open("GET", url)
  t.eq(xhr.response, nil, "no bytes before completion")
  local calls = watched(xhr)
  xhr:send()
  t.truthy(answered(calls), "handler called")
  t.eq(table.concat(xhr.response, ","), "111,107", "bytes")
  xhr.responseType = 4
  t.eq(xhr.response, "ok", "JSON text")
  xhr.responseType = 0
  t.eq(xhr.response, "ok", "text")
  xhr:release()
end)

t.case("a 404 leaves status 0 and ready state 1 but fills the status text", function()
  local url = net.httpServer(404, "missing")
  local xhr = tv.XMLHttpRequest:new()
  xhr:retain()
  xhr:open("GET", url)
  local calls = watched(xhr)
  xhr:send()
  t.truthy(answered(calls), "handler called")
  t.eq(calls[1].status, 0, "status in the handler")
  t.eq(calls[1].readyState, 1, "ready state in the handler")
  t.eq(xhr.statusText, "404 Status\r", "status text")
  t.eq(xhr.responseText, "", "no body")
  xhr:release()
end)

t.case("a transfer that fails without a response still calls the handler", function()
  local cases = {
    {"GET", "http://127.0.0.1:1/"},      -- nobody listens
    {"Get", net.httpServer(200, "ok")},  -- not a method the engine knows
    {"GET", "file:///etc/hostname"},     -- not the web
  }
  for _, case in ipairs(cases) do
    local xhr = tv.XMLHttpRequest:new()
    xhr:retain()
    xhr.responseType = 1
    xhr:open(case[1], case[2])
    local calls = watched(xhr)
    xhr:send()
    t.truthy(answered(calls), "handler called: " .. case[2])
    t.eq(xhr.status, 0, "status")
    t.eq(xhr.statusText, "", "status text")
    t.eq(xhr.readyState, 1, "ready state")
    t.eq(xhr.response, nil, "no bytes after a failure")
    xhr:release()
  end
end)

t.case("after abort the response is ignored", function()
  local url, server = net.httpServer(200, "late")
  net.hold(server)
  local xhr = tv.XMLHttpRequest:new()
  xhr:retain()
  xhr.timeout = 200  -- the held request ends by timing out
  xhr:open("GET", url)
  local calls = watched(xhr)
  xhr:send()
  xhr:abort()
  t.eq(xhr.readyState, 0, "aborted")
  t.truthy(net.httpRequest(server, 1), "the request went out")
  t.truthy(net.waitFor(function() return net.pendingTransfers() == 0 end), "the transfer ended")
  t.eq(#calls, 0, "no handler call")
  t.eq(xhr.readyState, 0, "no field changed")
  xhr:release()
end)

t.case("a sent request is used up until it is opened again", function()
  local url, server = net.httpServer(200, "again")
  local xhr = tv.XMLHttpRequest:new()
  xhr:retain()
  xhr:open("GET", url)
  local calls = watched(xhr)
  xhr:send()
  t.raises("'send' function of XMLHttpRequest: the request was sent before; open it again",
           function() return xhr:send() end)
  t.truthy(answered(calls), "first answer")
  xhr:open("PUT", url)
  xhr:send("second")
  t.truthy(net.waitFor(function() return #calls == 2 end), "second answer")
  t.eq(net.httpRequest(server, 2).method, "PUT", "the second request")
  t.eq(net.httpRequest(server, 2).body, "second", "its body")
  xhr:release()
end)

t.case("an unregistered handler is not called, and headers with line breaks are not sent", function()
  local url, server = net.httpServer(200, "ok")
  local xhr = tv.XMLHttpRequest:new()
  xhr:retain()
  xhr:open("GET", url)
  local calls = watched(xhr)
  xhr:unregisterScriptHandler()
  xhr:setRequestHeader("X-Injected", "a\r\nX-Evil: 1")
  xhr:send()
  t.truthy(net.waitFor(function() return net.pendingTransfers() == 0 end), "answered")
  t.eq(#calls, 0, "no call")
  t.eq(xhr.readyState, 4, "the response was still handled")
  t.falsy(net.httpRequest(server, 1).head:find("X-Evil", 1, true), "no injected header")
  xhr:release()
end)
