-- A skeleton made with create plays in the frame loop: its start, key event, complete and end
-- tables reach the script's handlers as the frames go by, and a queued animation takes over.
local T = require "playertest"

T.run(function()
  local scene = tv.Scene:create()
  tv.Director:getInstance():runWithScene(scene)
  local node = sp.SkeletonAnimation:create("res/hero.json", "res/hero.atlas")
  scene:addChild(node)
  local seen = {}
  for kind = 0, 3 do
    node:registerSpineEventHandler(function(event)
      seen[#seen + 1] = event.type .. " " .. event.animation .. " " .. event.loopCount ..
                        (event.eventData and (" " .. event.eventData.name .. event.eventData.intValue) or "")
    end, kind)
  end
  node:setAnimation(0, "wave", false)
  node:addAnimation(0, "idle", true)
  T.waitUntil(function() return #seen >= 6 end, "the first loop of the queued animation")
  T.eq(table.concat(seen, ", ", 1, 6),
       "start wave 0, event wave 0 ping7, complete wave 1, end  0, start idle 0, complete idle 1", "reports")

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
