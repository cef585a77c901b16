-- Inspection of FFI values (cdata), which need an FFI that plain Lua 5.1 does not have: the plugin
-- reports itself unavailable and the debugger shows such values as plain userdata.
local M = { available = false }

local MESSAGE = "debugger.plugins.ffi is not available: this Lua has no FFI"

-- Whether the plugin can describe a value: never without an FFI.
function M.handles()
  return false
end

function M.describe()
  error(MESSAGE, 0)
end

function M.children()
  error(MESSAGE, 0)
end

return M
