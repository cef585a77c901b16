-- player: expects error: a handler that raises
-- player: row core-1
-- player: row core-2
-- player: row core-3
-- player: row ui
-- player: row studio
-- player: row physics
-- player: row others
-- The hostile sweep of every binding module (tests/lua/lib/sweep.lua, with each module's seed,
-- parts, makers and skips from tests/lua/lib/modulesweeps.lua) in the running player: every
-- function of every class the generator lists, called with hostile values in each argument
-- position on live, fresh, running and destroyed receivers and on wrong ones, between the
-- director's real frames of the window's view, with the director's real scheduler, dispatcher and
-- pools. Each call returns or raises a string; the frames go on; the only script errors logged
-- are those of the raising handler the sweep hands the bindings. Rows group the modules' parts
-- so that each runs in one player. SWEEP_SEED (the driver's environment) tries other samples.
local T = require "playertest"

local tests = package.path:match("([^;]*)player/lib/%?%.lua")
package.path = tests .. "lua/lib/?.lua;" .. package.path
-- The makers' fixture files (materials, models) are where the runner's tests find them.
tv.FileUtils:getInstance():addSearchPath(tests .. "lua/")

local hostile = require "hostile"

local rows = {
  ["core-1"] = {{"core", 1}, {"core", 3}},
  ["core-2"] = {{"core", 2}},
  ["core-3"] = {{"core", 4}},
  ui = {{"ui", 1}, {"ui", 2}},
  studio = {{"studio", 1}, {"studio", 2}, {"tsloader", 1}},
  physics = {{"physics", 1}, {"physics3d", 1}, {"navmesh", 1}},
  others = {{"scene3d", 1}, {"spine", 1}, {"audioengine", 1}, {"taviksonara", 1}, {"experimental", 1},
            {"tavikbuilder", 1}, {"extension", 1}},
}

-- What the player runs the case on, which a call of the sweep would take from under it.
local playerSkips = {
  ["Director.setEventDispatcher"] = "the case's frames are driven by a listener of the director's dispatcher",
  ["Director.setScheduler"] = "the case's frames run on the director's scheduler",
  ["Director.setActionManager"] = "the case's frames run on the director's action manager",
  ["Director.setOpenGLView"] = "the window's view; another case refuses views that are not the window's",
  ["Director.endToLua"] = "ends the player the sweep runs in",
  ["Director.popScene"] = "popping the last scene ends the player the sweep runs in",
  ["Director.popToSceneStackLevel"] = "popping to level 0 ends the player the sweep runs in",
}

-- Script errors of handlers the player caught since the last look (the sweep's hostile.takeErrors).
local caught = {}
local trackback = __G__TRACKBACK__
__G__TRACKBACK__ = function(message)
  caught[#caught + 1] = tostring(message)
  if trackback then return trackback(message) end
end

-- A pcall that lets the body's frames through: the sweep's calls and makers wait for frames
-- inside protected calls, and the body is a coroutine the frames resume.
local plainPcall = pcall
local function pack(...) return {n = select("#", ...), ...} end
local function framePcall(f, ...)
  local args = pack(...)
  local co = coroutine.create(function() return f(unpack(args, 1, args.n)) end)
  local results = pack(coroutine.resume(co))
  while true do
    if not results[1] then return false, results[2] end
    if coroutine.status(co) == "dead" then return true, unpack(results, 2, results.n) end
    results = pack(coroutine.resume(co, coroutine.yield(unpack(results, 2, results.n))))
  end
end

-- The runner's fixture functions the sweep calls, as the player gives them: frames are the
-- director's own, and a frame's end drains its autorelease pool. The sweep's calls may have
-- stopped, paused or slowed the director's loop (a second a frame at the plausible 1); it runs
-- at its pace again before the case waits for frames.
local director = tv.Director:getInstance()
local function frames(n)
  director:setAnimationInterval(1 / 60)
  director:startAnimation()
  director:resume()
  T.frames(n)
end
luarun = {
  frames = frames,
  drain = function() frames(1) end,
  scriptErrors = function()
    local taken = caught
    caught = {}
    return taken
  end,
}

-- Every module the build generated tables for, and every part of its sweep, is in one row: a
-- module the bindings gain fails the case until a row runs it.
local function unrowed()
  local modulesweeps = require "modulesweeps"
  local taken = {}
  for rowName, parts in pairs(rows) do
    for _, part in ipairs(parts) do
      local key = part[1] .. " " .. part[2]
      if taken[key] then return key .. " is in the rows " .. taken[key] .. " and " .. rowName end
      if part[2] > (modulesweeps.partsOf(part[1]) or 0) then return "the row " .. rowName .. " names no part " .. key end
      taken[key] = rowName
    end
  end
  for _, name in ipairs(require "bindings.modules") do
    local count = modulesweeps.partsOf(name)
    if not count then return "the module " .. name .. " has no sweep" end
    for part = 1, count do
      if not taken[name .. " " .. part] then return "no row runs " .. name .. " " .. part end
    end
  end
end

local checks = {}
local t = {truthy = function(value, what) checks[#checks + 1] = {value, what} end}

T.run(function()
  local parts = rows[os.getenv("PLAYER_TEST_ROW") or ""]
  T.check(parts, "a row of the case")
  local problem = unrowed()
  T.check(not problem, problem or "")
  T.show(tv.Scene:create())
  -- The raising handler's error is expected in every row; it comes at least once here.
  local scheduler = tv.Director:getInstance():getScheduler()
  local entry
  entry = scheduler:scheduleScriptFunc(function()
    scheduler:unscheduleScriptEntry(entry)
    error(hostile.handlerError)
  end, 0, false)
  T.frames(2)
  caught = {}

  local modulesweeps = require "modulesweeps"
  pcall = framePcall
  for _, part in ipairs(parts) do modulesweeps.run(t, part[1], part[2], playerSkips) end
  pcall = plainPcall
  for _, check in ipairs(checks) do T.check(check[1], check[2]) end
  T.frames(2)
end)
