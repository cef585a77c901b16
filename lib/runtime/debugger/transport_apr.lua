-- Transport over the APR socket binding, which this build does not carry: using it fails.
local M = { available = false }

local MESSAGE = "debugger.transport.apr is not available: this program has no APR binding"

function M.connect()
  error(MESSAGE, 0)
end

function M.sleep()
  error(MESSAGE, 0)
end

return M
