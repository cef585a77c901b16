-- Random call sequences across frames (see lib/monkey.lua) over a fixed set of seeds. To try
-- others by hand, with each step written to stderr before it runs (the last line before a crash
-- names the step): MONKEY_SEED=123 MONKEY_STEPS=3000 MONKEY_LOG=1 luarun tests/lua/sweep/monkey.lua
-- (from the build's tests/lua-cwd, with LUA_PATH as the suite sets it). Many seeds, four at a
-- time: tools/monkey.sh.
local t = require "testing"
local monkey = require "monkey"

local seeds = {1,2,3,4,7,8}
local only = tonumber(os.getenv("MONKEY_SEED"))
if only then seeds = {only} end
local steps = tonumber(os.getenv("MONKEY_STEPS")) or 1500
local log = os.getenv("MONKEY_LOG") and io.stderr or nil
local total = 0
for _, seed in ipairs(seeds) do
  total = total + monkey.run(t, {seed = seed, steps = steps, log = log})
end
io.stdout:write(string.format("monkey: %d seeds of %d steps, %d calls\n", #seeds, steps, total))
