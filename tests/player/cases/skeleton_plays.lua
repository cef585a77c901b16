-- A skeleton made with create plays in the frame loop: its start, key event, complete and end
-- tables reach the script's handlers as the frames go by, a queued animation takes over at the
-- end of the one before or after its delay, a keyed bone turns its picture over the frames, and a
-- mix blends two animations.
-- res/hero.json (page res/skeleton-parts.png): a red arm 40 long, 8 wide, from the node's origin
-- along its bone. Animations: wave (0.3 s; events ping at 0.1, with a float of its own, and bare
-- at 0.2), idle (0.2 s), swing (the arm from 0 to 90 degrees over 1 s, straight), low and high
-- (the arm held at 0 and at 90, 1 s each). res/later.json: the same arm in the later layout.
local T = require "playertest"

local X, Y0 = 240, 160

-- The angle (degrees counter-clockwise from the x axis) at which the red arm shows 30 points
-- from the node's origin; nil when it shows nowhere.
local function armAngle()
  local sum, n = 0, 0
  for a = -30, 120 do
    local p = T.pixelAt(X + 30 * math.cos(math.rad(a)), Y0 + 30 * math.sin(math.rad(a)))
    if p[1] > 128 and p[2] < 100 and p[3] < 100 then sum, n = sum + a, n + 1 end
  end
  return n > 0 and sum / n or nil
end

local function expectAngle(expected, what)
  local angle = armAngle()
  if not angle or math.abs(angle - expected) > 4 then
    error(string.format("%s: the arm at %s degrees, expected %.1f", what, tostring(angle), expected), 2)
  end
  return angle
end

-- The fraction of the change at the fraction p of the time along a bezier from (0, 0) to (1, 1)
-- through (x1, y1) and (x2, y2).
local function bezier(p, x1, y1, x2, y2)
  local function at(a, b, s) return 3 * (1 - s) ^ 2 * s * a + 3 * (1 - s) * s * s * b + s ^ 3 end
  local low, high = 0, 1
  for _ = 1, 30 do
    local s = (low + high) / 2
    if at(x1, x2, s) < p then low = s else high = s end
  end
  return at(y1, y2, (low + high) / 2)
end

-- The seconds the frames advanced since the last reset, as the nodes' updates see them, and the
-- longest frame.
local clock = {elapsed = 0, longest = 0}
tv.Director:getInstance():getScheduler():scheduleScriptFunc(function(dt)
  clock.elapsed = clock.elapsed + dt
  clock.longest = math.max(clock.longest, dt)
end, 0, false)

local function freshNode(scene)
  local node = sp.SkeletonAnimation:create("res/hero.json", "res/hero.atlas")
  node:setPosition(X, Y0)
  scene:addChild(node)
  return node
end

T.run(function()
  local scene = tv.Scene:create()
  tv.Director:getInstance():runWithScene(scene)
  local node = freshNode(scene)
  local seen = {}
  for kind = 0, 3 do
    node:registerSpineEventHandler(function(event)
      local data = event.eventData
      seen[#seen + 1] = event.type .. " " .. event.animation .. " " .. event.loopCount ..
                        (data and string.format(" %s/%d/%g/%s", data.name, data.intValue, data.floatValue,
                                                data.stringValue) or "")
    end, kind)
  end
  node:setAnimation(0, "wave", false)
  node:addAnimation(0, "idle", true)
  T.waitUntil(function() return #seen >= 7 end, "the first loop of the queued animation")
  T.eq(table.concat(seen, ", ", 1, 7),
       "start wave 0, event wave 0 ping/7/2.5/hi, event wave 0 bare/0/0/, complete wave 1, end wave 0, " ..
       "start idle 0, complete idle 1", "reports")
  node:removeFromParent()

  -- A keyed bone turns its picture as the frames go by; clearing the tracks leaves the pose,
  -- and the bones' setup pose takes it back.
  node = freshNode(scene)
  node:setAnimation(0, "swing", false)
  clock.elapsed = 0
  T.frames(1)
  local early = expectAngle(90 * math.min(1, clock.elapsed), "swing, first frame")
  T.waitUntil(function() return clock.elapsed >= 0.5 end, "half a second")
  local later = expectAngle(90 * math.min(1, clock.elapsed), "swing, half a second on")
  T.check(later > early + 20, "the arm turned between the two frames")
  T.waitUntil(function() return clock.elapsed >= 1.1 end, "the end of the swing")
  expectAngle(90, "swing, ended")
  node:clearTracks()
  T.frames(1)
  expectAngle(90, "tracks cleared")
  node:setBonesToSetupPose()
  T.frames(1)
  expectAngle(0, "bones to setup pose")
  node:removeFromParent()

  -- At half speed the swing takes twice as long.
  node = freshNode(scene)
  node:setTimeScale(0.5)
  node:setAnimation(0, "swing", false)
  clock.elapsed = 0
  T.waitUntil(function() return clock.elapsed >= 0.6 end, "0.6 s at half speed")
  expectAngle(45 * clock.elapsed, "half speed")
  node:removeFromParent()

  -- A mix of 2 s from low (0 degrees) to high (90): halfway through, the arm stands between.
  -- Each end names the animation that ended: the one mixed out, at the mix's end, and one
  -- replaced without a mix, at once.
  node = freshNode(scene)
  local ends = {}
  node:registerSpineEventHandler(function(event) ends[#ends + 1] = event.animation end, 1)
  node:setMix("low", "high", 2)
  node:setAnimation(0, "low", true)
  T.frames(2)
  node:setAnimation(0, "high", true)
  clock.elapsed = 0
  T.waitUntil(function() return clock.elapsed >= 1 end, "mid-mix")
  local mid = expectAngle(90 * clock.elapsed / 2, "mid-mix")
  T.check(mid > 20 and mid < 70, "mid-mix: between the two keys")
  T.waitUntil(function() return clock.elapsed >= 2.1 end, "the end of the mix")
  expectAngle(90, "mix done")
  T.eq(table.concat(ends, ","), "low", "the end of the mixed-out animation")
  node:setAnimation(0, "wave", false)
  T.eq(table.concat(ends, ","), "low,high", "the end of the animation replaced without a mix")
  node:removeFromParent()

  -- Queued with a delay of 0.5 s after low starts: high takes over then.
  node = freshNode(scene)
  local startedAt = {}
  node:registerSpineEventHandler(function(event) startedAt[event.animation] = clock.elapsed end, 0)
  node:setAnimation(0, "low", true)
  node:addAnimation(0, "high", true, 0.5)
  clock.elapsed, clock.longest = 0, 0
  T.waitUntil(function() return clock.elapsed >= 0.3 end, "0.3 s")
  expectAngle(0, "before the delay")
  T.eq(startedAt.high, nil, "not started before its delay")
  T.waitUntil(function() return startedAt.high ~= nil end, "the queued animation's start")
  T.check(math.abs(startedAt.high - 0.5) <= clock.longest + 0.01,
          string.format("started %.3f s after the one before (longest frame %.3f s)", startedAt.high, clock.longest))
  T.frames(1)
  expectAngle(90, "after the delay")
  node:removeFromParent()

  -- The later layout (res/later.json): a bezier in seconds and degrees eases the arm in; a
  -- stepped key holds it until the next key.
  node = sp.SkeletonAnimation:create("res/later.json", "res/hero.atlas")
  node:setPosition(X, Y0)
  scene:addChild(node)
  node:setAnimation(0, "ease", false)
  clock.elapsed = 0
  T.waitUntil(function() return clock.elapsed >= 0.5 end, "half the ease")
  expectAngle(90 * bezier(math.min(1, clock.elapsed), 0.5, 0, 1, 1), "eased")
  node:setAnimation(0, "step", false)
  clock.elapsed = 0
  T.waitUntil(function() return clock.elapsed >= 0.5 end, "half the step")
  expectAngle(0, "stepped: held")
  T.waitUntil(function() return clock.elapsed >= 1.05 end, "the step's end")
  expectAngle(90, "stepped: the next key")
  node:removeFromParent()

  -- Without its atlas a skeleton still plays and reports, drawing nothing; without its file it
  -- has nothing to play. Handlers may change the tracks or take the node off the scene while it
  -- reports.
  local blind = sp.SkeletonAnimation:create("res/hero.json", "res/nowhere.atlas")
  blind:setPosition(X, Y0)
  local blindReports = {}
  blind:registerSpineEventHandler(function(event) blindReports[#blindReports + 1] = event.animation end, 2)
  blind:setAnimation(0, "idle", true)
  scene:addChild(blind)
  local empty = sp.SkeletonAnimation:create("res/nowhere.json", "res/hero.atlas")
  empty:setAnimation(0, "idle", true)
  empty:addAnimation(0, "wave", false, 0.1)
  scene:addChild(empty)
  local restless = freshNode(scene)
  local completions, gone = 0, false
  restless:registerSpineEventHandler(function()
    completions = completions + 1
    restless:setAnimation(0, completions % 2 == 0 and "wave" or "idle", true)
  end, 2)
  restless:registerSpineEventHandler(function() restless:clearTracks() end, 1)
  restless:registerSpineEventHandler(function(event)
    if event.eventData.name == "bare" then
      gone = true
      restless:removeFromParent()
    end
  end, 3)
  restless:setAnimation(0, "idle", true)
  T.waitUntil(function() return #blindReports >= 2 and gone end, "reports without the atlas; the restless node gone")
  T.eq(blindReports[2], "idle", "completions without the atlas")
  T.eq(completions, 2, "the restless node's completions before it left")
  T.frames(2)
  T.eq(armAngle(), nil, "nothing drawn without the atlas")
  blind:removeFromParent()
  empty:removeFromParent()

  -- A node that is not on the running scene stands still.
  local idle = sp.SkeletonAnimation:create("res/hero.json", "res/hero.atlas")
  idle:retain()  -- outlives the frames it spends off the scene
  local started = false
  idle:registerSpineEventHandler(function() started = true end, 0)
  idle:setAnimation(0, "wave", false)
  T.frames(3)
  T.eq(started, false, "off the scene")
  scene:addChild(idle)
  idle:release()
  T.waitUntil(function() return started end, "start once on the scene", 30)
end)
