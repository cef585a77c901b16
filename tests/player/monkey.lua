-- Random call sequences across frames (see tests/lua/lib/monkey.lua) over one seed, played as a
-- game in the player: its frames come from the main loop, its touches, clicks and keys through
-- the window. The suite runs each seed as an entry of its own, in a process of its own, for a
-- seed may end the director: its seeds (the first handful, those that once failed, a commit's
-- block) are listed in tests/CMakeLists.txt, not here.
--   MONKEY_SEED=123                      that seed
--   MONKEY_INDEX=k MONKEY_FIRST_SEED=N   the seed N + k, of the block of a commit (N is what
--                                        tools/monkey.sh --first prints)
--   neither                              seed 1
-- MONKEY_STEPS sets the steps (1500), MONKEY_LOG=1 writes each step to the log before it runs (the
-- last line before a crash names the step), MONKEY_READS=end leaves out the reads after each step
-- (the reference scene at the end stays). One seed alone: tools/monkey.sh SEED SEED [STEPS].
-- player: real input
-- player: expects error: a handler that raises
local T = require "playertest"

local tests = package.path:match("([^;]*)player/lib/%?%.lua")
package.path = tests .. "lua/lib/?.lua;" .. package.path
local hostile = require "hostile"
local monkey = require "monkey"

local seed = tonumber(os.getenv("MONKEY_SEED"))
if not seed and os.getenv("MONKEY_INDEX") then
  seed = assert(tonumber(os.getenv("MONKEY_FIRST_SEED")), "MONKEY_INDEX without MONKEY_FIRST_SEED")
         + tonumber(os.getenv("MONKEY_INDEX"))
end
seed = seed or 1
local steps = tonumber(os.getenv("MONKEY_STEPS")) or 1500

-- The script errors of the calls the engine makes, as a game's handler of them sees them: each
-- must be the raising handler's (hostile.takeErrors), the step that logged another named.
local errors = {}
function __G__TRACKBACK__(message)
  errors[#errors + 1] = tostring(message)
  return message
end
hostile.errorSource = function()
  local taken = errors
  errors = {}
  return taken
end

-- The raising handler once for certain, so that the log's expected error comes whatever the seed
-- does (a seed may end the director before any of its handlers raised). Here, before the frames:
-- a listener added during a dispatch (the frames' own) hears only the next one.
do
  local raises = tv.EventListenerCustom:create("monkey raises", function() error(hostile.handlerError) end)
  local dispatcher = tv.Director:getInstance():getEventDispatcher()
  dispatcher:addEventListenerWithFixedPriority(raises, 1)
  dispatcher:dispatchEvent(tv.EventCustom:new("monkey raises"))
  dispatcher:removeEventListener(raises)
  hostile.takeErrors("the raising handler")
end

T.run(function()
  local scene = tv.Scene:create()
  T.show(scene)
  -- As many frames as the main loop gives: the monkey's time is the machine's, not a display's.
  tv.Director:getInstance():setAnimationInterval(0.001)
  T.window()
  -- Named before it runs: a crash or a sanitizer report follows the name of its seed.
  release_print(string.format("monkey: seed %d, %d steps (replay: tools/monkey.sh %d %d %d)", seed, steps, seed,
                              seed, steps))
  local calls = monkey.run(nil, {seed = seed, steps = steps, log = os.getenv("MONKEY_LOG") and io.stderr or nil,
                                 readsAtEndOnly = os.getenv("MONKEY_READS") == "end"})
  release_print(string.format("monkey: seed %d, %d steps, %d calls", seed, steps, calls))
end)
