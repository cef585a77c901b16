-- TCP transport over the socket library: connect out to the IDE, send, receive what has arrived.
local socket = require "socket"

local M = {}

local Connection = {}
Connection.__index = Connection

-- Sends all of data, blocking; true, or nil and the socket's message.
function Connection:send(data)
  local client = self.client
  client:settimeout(nil)
  local first = 1
  while first <= #data do
    local last, err, partial = client:send(data, first)
    if not last then
      if err ~= "timeout" then return nil, err end
      last = partial
    end
    first = last + 1
  end
  return true
end

-- What has arrived, waiting up to timeout seconds for the first byte (nil: without limit).
-- Returns nil and "timeout" or "closed" (or the socket's message) when nothing came.
function Connection:receive(timeout)
  local client = self.client
  local ready = socket.select({ client }, nil, timeout)
  if #ready == 0 then return nil, "timeout" end
  client:settimeout(0)
  local data, err, partial = client:receive(8192)
  data = data or partial
  if data and #data > 0 then return data end
  if err == "timeout" then return nil, "timeout" end
  return nil, err or "closed"
end

function Connection:close()
  self.client:close()
end

-- A connection to host:port, or nil and the socket's message.
function M.connect(host, port)
  local client, err = socket.connect(host, port)
  if not client then return nil, err end
  client:setoption("tcp-nodelay", true)
  return setmetatable({ client = client }, Connection)
end

function M.sleep(seconds)
  socket.sleep(seconds)
end

return M
