-- Random call sequences across frames (see lib/monkey.lua) over one seed, or a few. The suite
-- runs each seed as an entry of its own, in a fresh process, for a seed may end the director:
-- its seeds (the first handful, those that once failed, a commit's block) are listed in
-- tests/CMakeLists.txt, not here.
--   MONKEY_SEED=123                      that seed
--   MONKEY_INDEX=k MONKEY_FIRST_SEED=N   the seed N + k, of the block of a commit (N is what
--                                        tools/monkey.sh --first prints); skipped without N
--   neither                              a fixed handful
-- MONKEY_STEPS sets the steps (1500), MONKEY_LOG=1 writes each step to stderr before it runs (the
-- last line before a crash names the step), MONKEY_READS=end leaves out the reads after each step
-- (the reference scene at the end stays). Run from the build's tests/lua-cwd, with LUA_PATH as
-- the suite sets it: MONKEY_SEED=123 MONKEY_STEPS=3000 MONKEY_LOG=1 luarun tests/lua/sweep/monkey.lua
-- Many seeds, four at a time: tools/monkey.sh.
local seeds = {1, 2, 3, 4, 7, 8}
local index = tonumber(os.getenv("MONKEY_INDEX"))
local only = tonumber(os.getenv("MONKEY_SEED"))
if only then
  seeds = {only}
elseif index then
  local first = tonumber(os.getenv("MONKEY_FIRST_SEED"))
  if not first then
    io.stdout:write("monkey: no MONKEY_FIRST_SEED (tools/test.sh sets it from the commit): skipped\n")
    os.exit(77)
  end
  seeds = {first + index}
end

local t = require "testing"
local monkey = require "monkey"
local steps = tonumber(os.getenv("MONKEY_STEPS")) or 1500
local log = os.getenv("MONKEY_LOG") and io.stderr or nil
local readsAtEndOnly = os.getenv("MONKEY_READS") == "end"
local total = 0
for _, seed in ipairs(seeds) do
  -- Named before it runs: a crash or a sanitizer report follows the name of its seed.
  io.stdout:write(string.format("monkey: seed %d, %d steps (replay: MONKEY_SEED=%d MONKEY_STEPS=%d)\n",
                                seed, steps, seed, steps))
  io.stdout:flush()
  total = total + monkey.run(t, {seed = seed, steps = steps, log = log, readsAtEndOnly = readsAtEndOnly})
end
io.stdout:write(string.format("monkey: %d seeds of %d steps, %d calls\n", #seeds, steps, total))
