-- TCP transport for hosts that must keep working while the debugger waits for the IDE: waits in
-- short slices and calls the host's idle function (M.idle) between them.
local plain = require "debugger.transport.luasocket"
local socket = require "socket"

local M = { slice = 0.05, idle = nil }

local Connection = {}
Connection.__index = Connection

function Connection:send(data)
  return self.inner:send(data)
end

function Connection:receive(timeout)
  local waited = 0
  while true do
    local slice = M.slice
    if timeout and timeout - waited < slice then slice = math.max(timeout - waited, 0) end
    local data, err = self.inner:receive(slice)
    if data or err ~= "timeout" then return data, err end
    waited = waited + slice
    if timeout and waited >= timeout then return nil, "timeout" end
    if M.idle then M.idle() end
  end
end

function Connection:close()
  self.inner:close()
end

function M.connect(host, port)
  local inner, err = plain.connect(host, port)
  if not inner then return nil, err end
  return setmetatable({ inner = inner }, Connection)
end

function M.sleep(seconds)
  local deadline = socket.gettime() + seconds
  while true do
    local left = deadline - socket.gettime()
    if left <= 0 then return end
    plain.sleep(math.min(M.slice, left))
    if M.idle then M.idle() end
  end
end

return M
