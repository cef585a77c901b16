-- Assertions and test-case grouping for the Lua tests that luarun runs.
--   local t = require "testing"
--   t.case("pushing twice gives one userdata", function()
--     t.eq(a, b, "box")
--     t.raises("Attempt to call a non-callable object.", function() return fixture.Node() end)
--   end)
local testing = {}

local function show(value)
  if type(value) == "string" then return string.format("%q", value) end
  return tostring(value)
end

local function fail(message)
  error(message, 3)   -- blame the test line that called the assertion
end

-- The script errors logged since the last look, which luarun keeps (none where another host runs
-- the tests).
local function takeScriptErrors()
  return luarun and luarun.scriptErrors and luarun.scriptErrors() or {}
end

-- actual == expected (metamethods apply, as in the script).
function testing.eq(actual, expected, what)
  if actual ~= expected then
    fail(string.format("%s: expected %s, got %s", what or "value", show(expected), show(actual)))
  end
end

-- The very same value (raw equality: one userdata, one table).
function testing.same(actual, expected, what)
  if not rawequal(actual, expected) then
    fail(string.format("%s: expected the same value as %s, got %s", what or "value",
                       show(expected), show(actual)))
  end
end

function testing.truthy(value, what)
  if not value then fail(string.format("%s: expected a true value, got %s", what or "value", show(value))) end
end

function testing.falsy(value, what)
  if value then fail(string.format("%s: expected false or nil, got %s", what or "value", show(value))) end
end

-- The message without the "chunk:line: " position that Lua puts in front of raised errors.
function testing.strip(message)
  if type(message) ~= "string" then return message end
  return (message:gsub("^[^\n]-:%d+: ", "", 1))
end

-- Calls fn(...) and requires it to raise exactly `expected` once the position is stripped.
-- Returns the full message, position included.
function testing.raises(expected, fn, ...)
  local ok, message = pcall(fn, ...)
  if ok then fail(string.format("expected the error %s, but the call succeeded", show(expected))) end
  if testing.strip(message) ~= expected then
    fail(string.format("expected the error %s, got %s", show(expected), show(message)))
  end
  return message
end

-- Takes the script errors the engine logged since the last look (a handler or callback that
-- raised; the engine logs the error and goes on) and requires their messages, without their
-- positions, to be exactly the list `expected`, in order. A script error that no test takes fails
-- its case.
function testing.logged(expected, what)
  local messages = {}
  for i, message in ipairs(takeScriptErrors()) do messages[i] = testing.strip(message) end
  local got, wanted = table.concat(messages, " | "), table.concat(expected, " | ")
  if got ~= wanted then
    fail(string.format("%s: expected %s, got %s", what or "script errors logged", show(wanted), show(got)))
  end
end

-- Whether the handler registry holds fn: a function handed to a binding stays there until the
-- binding releases it.
function testing.registryHolds(fn)
  for _, value in pairs(debug.getregistry()["toluafix_refid_function_mapping"] or {}) do
    if value == fn then return true end
  end
  return false
end

-- A list of calls and a function that records each call's arguments (and their count n) in it.
function testing.recorder()
  local calls = {}
  return calls, function(...) calls[#calls + 1] = {n = select("#", ...), ...} end
end

-- Runs one named group of assertions; a failure names the case and keeps its traceback.
function testing.case(name, fn)
  local ok, message = xpcall(fn, debug.traceback)
  if not ok then error(string.format("case '%s' failed: %s", name, tostring(message)), 0) end
  local errors = takeScriptErrors()
  if #errors > 0 then
    error(string.format("case '%s' failed: %d script error(s) logged that it did not expect, the first: %s",
                        name, #errors, errors[1]), 0)
  end
end

return testing
