-- A timeline cache that a script keeps past destroyInstance is emptied, never freed: it still
-- purges and loads (under the address sanitizer this touches no freed memory), it is the one
-- getInstance gives next, and what it loads plays: a position timeline moves a square.
local T = require "playertest"

T.run(function()
  local cache = tvs.ActionTimelineCache:getInstance()
  tvs.ActionTimelineCache:destroyInstance()
  cache:purge()
  cache:loadAnimationActionWithContent("move.json",
    '{"duration": 30, "timelines": [{"actionTag": 7, "frames": [' ..
    '{"type": "Position", "frameIndex": 0, "x": 40, "y": 140}, {"type": "Position", "frameIndex": 30, "x": 400, "y": 140}]}]}')
  tvs.ActionTimelineCache:destroyInstance()
  T.eq(cache:createActionFromJson("move.json"), nil, "emptied again")
  local timeline = cache:loadAnimationActionWithContent("move.json",
    '{"duration": 30, "timelines": [{"actionTag": 7, "frames": [' ..
    '{"type": "Position", "frameIndex": 0, "x": 40, "y": 140}, {"type": "Position", "frameIndex": 30, "x": 400, "y": 140}]}]}')
  T.check(timeline, "loaded through the kept cache")
  T.check(tvs.ActionTimelineCache:getInstance() == cache, "the kept cache is the instance")

  local root = tv.Node:create()
  local square = T.rect({255, 0, 0}, 0, 0, 40, 40)
  square:setTag(7)
  root:addChild(square)
  T.show(T.sceneWith(root, 0, 0))
  local action = cache:createActionFromJson("move.json")
  root:runAction(action)
  action:gotoFrameAndPause(0)
  T.frames(2)
  T.expectAt({{60, 160, {255, 0, 0}, "the square at the first frame"}, {420, 160, {0, 0, 0}, "the far end"}})
  action:gotoFrameAndPause(30)
  T.frames(2)
  T.expectAt({{60, 160, {0, 0, 0}, "where the square was"}, {420, 160, {255, 0, 0}, "the square at the last frame"}})
end)
