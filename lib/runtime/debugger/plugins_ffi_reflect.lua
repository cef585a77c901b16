-- Reflection of FFI C types for the FFI plugin; without an FFI it has nothing to reflect on.
local M = { available = false }

local MESSAGE = "debugger.plugins.ffi.reflect is not available: this Lua has no FFI"

function M.typeof()
  error(MESSAGE, 0)
end

function M.members()
  error(MESSAGE, 0)
end

return M
