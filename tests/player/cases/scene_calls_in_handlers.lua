-- Scene changes a scene's handler asks for while the scenes change hands: replace, push, pop and
-- popToRoot, a scene given plain or through a fade, called from each handler of the outgoing and
-- the incoming scene, while a scene comes in through a fade or plainly. Whatever the order, one
-- rule holds for the events every scene hears, its ticks and the frames that pass:
--   * a scene hears enter and exit in turn; between them its transition finishes and then its
--     exit starts, each once; cleanup comes once, after its exit, and nothing comes after it;
--   * a scene ticks (its schedule and its actions) only while it has entered: one on the stack
--     under another, or one cleaned up, does not;
--   * a scene that runs has its actions and schedules: once entered for good it ticks with both;
--   * when all is done and the stack popped down to its root, every scene of the row has been
--     cleaned up and the root runs, and shows.
-- Each row pushes a floor scene over the root and its first scene over that, replaces the first
-- with the second and pops back down to the root; the one handler armed calls once, the first
-- time its event comes.
local T = require "playertest"

local director = tv.Director:getInstance()
local FADE = 0.05
local ROOT_COLOUR = {90, 90, 90}

local log = {}
local function note(entry) log[#log + 1] = entry end

local armed  -- {scene = name, event = event, call = function} of the row under way

-- A scene that notes its events and its ticks, both of its schedule and of an action, under
-- its name; held until the row lets go of it.
local function loggedScene(name, colour)
  local scene = tv.Scene:create()
  scene:addChild(T.rect(colour, 0, 0, 480, 320))
  scene:registerScriptHandler(function(event)
    note(name .. "." .. event)
    if armed and not armed.done and armed.scene == name and armed.event == event then
      armed.done = true
      armed.call()
    end
  end)
  scene:scheduleUpdateWithPriorityLua(function() note(name .. ".schedule") end, 0)
  scene:runAction(tv.RepeatForever:create(tv.Sequence:create(
    tv.DelayTime:create(0.001), tv.CallFunc:create(function() note(name .. ".action") end))))
  scene:retain()
  return scene
end

-- The rule, walked over the log: each scene's state and the breaks of the rule, each with the
-- row it came in.
local states = {}
local function stateOf(name)
  states[name] = states[name] or {at = "out"}
  return states[name]
end

local SETTLED_FRAMES = 4  -- frames after its transition finished in which a running scene ticks

local function follow(entries, broken)
  local function wrong(name, what) broken[#broken + 1] = name .. ": " .. what end
  for _, entry in ipairs(entries) do
    if entry == "|" then
      for _, s in pairs(states) do
        if s.at == "in" and s.finished and not s.leaving then s.frames = s.frames + 1 end
      end
    else
      local name, what = entry:match("^([%w_]+)%.(%w+)$")
      local s = stateOf(name)
      if s.at == "done" then
        wrong(name, what .. " after its cleanup")
      elseif what == "enter" then
        if s.at == "in" then wrong(name, "enter while entered") end
        s.at, s.finished, s.leaving, s.frames, s.ticks = "in", false, false, 0, {}
      elseif what == "enterTransitionFinish" then
        if s.at ~= "in" then wrong(name, "enterTransitionFinish while out")
        elseif s.finished or s.leaving then wrong(name, "enterTransitionFinish twice or while leaving") end
        s.finished = true
      elseif what == "exitTransitionStart" then
        if s.at ~= "in" then wrong(name, "exitTransitionStart while out")
        elseif not s.finished then wrong(name, "exitTransitionStart before its enter transition finished")
        elseif s.leaving then wrong(name, "exitTransitionStart twice") end
        if s.at == "in" and s.frames >= SETTLED_FRAMES and not (s.ticks.schedule and s.ticks.action) then
          wrong(name, string.format("ran %d frames without its %s", s.frames,
                                    s.ticks.schedule and "actions" or s.ticks.action and "schedule" or "actions and schedule"))
        end
        s.leaving = true
      elseif what == "exit" then
        if s.at ~= "in" then wrong(name, "exit while out")
        elseif not s.leaving then wrong(name, "exit without exitTransitionStart") end
        s.at = "out"
      elseif what == "cleanup" then
        if s.at == "in" then wrong(name, "cleanup while entered") end
        s.at = "done"
      elseif what == "schedule" or what == "action" then
        if s.at ~= "in" then wrong(name, what .. " ticks while out") end
        if s.ticks then s.ticks[what] = true end
      end
    end
  end
end

-- Waits until no transition runs and the same scene has run for a few frames; false when that
-- does not come.
local function settled() return T.settled(SETTLED_FRAMES + 2) end

local CHANGES = {
  {"through a fade", function(scene) return tv.TransitionFade:create(FADE, scene) end},
  {"plain", function(scene) return scene end},
}
local EVENTS = {"enter", "enterTransitionFinish", "exitTransitionStart", "exit", "cleanup"}
-- Each call, given the scene it asks for. A "back" call asks for the scene the incoming one
-- replaces, while that is still being handed over: from the incoming scene's enter and enter
-- finished handlers during a fade (a plain replace has cleaned up the outgoing scene by then; a
-- game that runs a scene again after its cleanup runs it without its actions).
local function fade(scene) return tv.TransitionFade:create(FADE, scene) end
local CALLS = {
  {"replaceScene(new)", function(s) director:replaceScene(s) end},
  {"replaceScene(fade to new)", function(s) director:replaceScene(fade(s)) end},
  {"pushScene(new)", function(s) director:pushScene(s) end},
  {"pushScene(fade to new)", function(s) director:pushScene(fade(s)) end},
  {"replaceScene(back)", function(s) director:replaceScene(s) end, back = true},
  {"replaceScene(fade back)", function(s) director:replaceScene(fade(s)) end, back = true},
  {"pushScene(back)", function(s) director:pushScene(s) end, back = true},
  {"pushScene(fade back)", function(s) director:pushScene(fade(s)) end, back = true},
  {"popScene()", function() director:popScene() end, none = true},
  {"popToRootScene()", function() director:popToRootScene() end, none = true},
}

T.run(function()
  -- Frames go by as fast as they are drawn: the rows take many.
  director:setAnimationInterval(0.001)
  local frames = tv.EventListenerCustom:create("director_after_draw", function() note("|") end)
  director:getEventDispatcher():addEventListenerWithFixedPriority(frames, 2)
  local root = loggedScene("root", ROOT_COLOUR)
  T.show(root)
  T.check(settled(), "the root runs")
  local failed, rows = {}, 0
  for _, change in ipairs(CHANGES) do
    for _, whose in ipairs({"outgoing", "incoming"}) do
      for _, event in ipairs(EVENTS) do
        for _, call in ipairs(CALLS) do
          if not call.back or (whose == "incoming" and change[1] == "through a fade" and
                               (event == "enter" or event == "enterTransitionFinish")) then
            rows = rows + 1
            local p = "r" .. rows
            local row = string.format("%s: the %s scene's %q handler calls %s", change[1], whose, event, call[1])
            local first, second, new = loggedScene(p .. "a", {255, 0, 0}), loggedScene(p .. "b", {0, 255, 0}),
                                       loggedScene(p .. "c", {0, 0, 255})
            local target = call.back and first or new
            -- The row's floor, over the root: a handler may pop once, and the root stays.
            local floor = loggedScene(p .. "f", {255, 255, 0})
            -- The scenes given to the director, each to be cleaned up by the end.
            local handed = {floor, first}
            armed = {scene = whose == "outgoing" and p .. "a" or p .. "b", event = event,
                     call = function()
                       if not call.none and not call.back then handed[#handed + 1] = new end
                       call[2](target)
                     end}
            local broken = {}
            local function settle(what)
              if not settled() then broken[#broken + 1] = "the scenes never settled " .. what end
            end
            director:pushScene(floor)
            settle("after pushing the floor")
            director:pushScene(change[2](first))
            settle("after pushing the outgoing scene")
            -- Unless a handler took the game back to the root already.
            if director:getRunningScene() ~= root then
              handed[#handed + 1] = second
              director:replaceScene(change[2](second))
              settle("after replacing it")
            end
            for _ = 1, 8 do
              if director:getRunningScene() == root then break end
              director:popScene()
              settle("after a pop")
            end
            armed = nil
            if director:getRunningScene() ~= root then
              -- Left where the rule broke: back to the root for the next row.
              director:popToRootScene()
              T.check(settled() and director:getRunningScene() == root,
                      "the root comes back after the row " .. row .. "; rows that broke the rule so far:\n" ..
                      table.concat(failed, "\n"))
            end
            follow(log, broken)
            for i, scene in ipairs(handed) do
              local name = p .. (scene == floor and "f" or scene == first and "a" or scene == second and "b" or "c")
              if stateOf(name).at ~= "done" then
                broken[#broken + 1] = name .. ": not cleaned up at the end (" .. stateOf(name).at .. ")"
              end
            end
            local r = stateOf("root")
            if director:getRunningScene() ~= root or r.at ~= "in" or not r.finished or r.leaving then
              broken[#broken + 1] = "the root does not run at the end"
            elseif not (r.ticks.schedule and r.ticks.action) then
              broken[#broken + 1] = "the root runs without its actions or schedule"
            end
            local shown = T.pixelAt(240, 160)
            for i = 1, 3 do
              if math.abs(shown[i] - ROOT_COLOUR[i]) > 8 then broken[#broken + 1] = "the root does not show" break end
            end
            if #broken > 0 then
              local events = {}
              for i = 1, #log do
                if not log[i]:find("%.schedule$") and not log[i]:find("%.action$") and log[i] ~= "|" then
                  events[#events + 1] = log[i]
                end
              end
              failed[#failed + 1] = string.format("%s (%s):\n    %s\n    events: %s", row, p, table.concat(broken, "\n    "),
                                                  table.concat(events, " "))
              release_print("ROWFAIL " .. failed[#failed])
            end
            for _, scene in ipairs({floor, first, second, new}) do scene:release() end
            -- The log of a row is walked once it is over.
            for i = #log, 1, -1 do log[i] = nil end
          end
        end
      end
    end
  end
  T.eq(rows, 128, "rows")
  T.check(#failed == 0, #failed .. " rows of " .. rows .. " break the rule:\n" .. table.concat(failed, "\n"))
end)
