-- Timelines and bone nodes of the scene editor in the window: a tween frame eases its node by its
-- tween type, an inner-action frame holds, plays or loops the timeline of a nested node, a bone
-- node draws its debug kite in its colour when enabled, and its blend function blends its skins.
-- A node file's track eased by an easing editor's Bezier curve moves its picture from its key
-- frame's place, as placed, under parents scaled up, scaled down and turned, and through user
-- cameras.
local T = require "playertest"

local RED, GREEN, BLUE, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}

-- A timeline of one track (action tag `tag`) of position frames {frame, x, tweenType}.
local function track(tag, duration, frames)
  local action = tvs.ActionTimeline:create()
  local timeline = tvs.Timeline:create()
  timeline:setActionTag(tag)
  for _, f in ipairs(frames) do
    timeline:addFrame(tvs.PositionFrame:create():setFrameIndex(f[1]):setPosition({x = f[2], y = 0})
                        :setTweenType(f[3] or 0))
  end
  action:addTimeline(timeline)
  action:setDuration(duration)
  return action
end

-- The curve of an easing editor from (0, 0) to (1, 1) with the control points (x1, y1) and
-- (x2, y2): its y where its x is t.
local function editorCurve(t, x1, y1, x2, y2)
  local function at(s, a, b) return 3 * (1 - s) ^ 2 * s * a + 3 * (1 - s) * s ^ 2 * b + s ^ 3 end
  local lo, hi = 0, 1
  for _ = 1, 60 do
    local mid = (lo + hi) / 2
    if at(mid, x1, x2) < t then lo = mid else hi = mid end
  end
  return at((lo + hi) / 2, y1, y2)
end

local function square(colour, tag)
  local layer = T.rect(colour, 0, 0, 10, 10)
  layer:setTag(tag)
  return layer
end

-- The x of the left edge of the ink in the row at design y, from x = 0 to 479; nil without ink.
local function inkFrom(y)
  for x = 0, 479 do
    if T.inkAt(x, y, 1, 1) > 0 then return x end
  end
end

T.run(function()
  local scene = tv.Scene:create()
  T.show(scene)

  -- Tween types: half way between x = 0 and 100, linear stands at 50, quadratic-in at 25,
  -- cubic-out at 87.5, and a tween frame turned off holds 0.
  local cases = {{0, 50}, {4, 25}, {8, 87.5}}
  local rows = {}
  for i, case in ipairs(cases) do
    local holder = tv.Node:create()
    holder:setPosition(100, 20 + 30 * i)
    holder:addChild(square(RED, 5))
    scene:addChild(holder)
    local action = track(5, 60, {{0, 0, case[1]}, {60, 100}})
    holder:runAction(action)
    action:gotoFrameAndPause(30)
    rows[i] = holder
  end
  local held = tv.Node:create()
  held:setPosition(100, 140)
  held:addChild(square(RED, 5))
  scene:addChild(held)
  local heldAction = track(5, 60, {{0, 0}, {60, 100}})
  heldAction:getTimelines()[1]:getFrames()[1]:setTween(false)
  held:runAction(heldAction)
  heldAction:gotoFrameAndPause(30)
  T.frames(2)
  for i, case in ipairs(cases) do
    T.near(inkFrom(25 + 30 * i), 100 + case[2], 1.01, "tween type " .. case[1] .. " at the half way frame")
  end
  T.near(inkFrom(145), 100, 1.01, "a frame that does not tween holds")

  -- An inner-action frame drives the nested node's own timeline: it holds frame 10 (x = 50),
  -- then at frame 30 plays 0 to 20 once (ending at x = 100).
  local innerRoot = tv.Node:create()
  innerRoot:addChild(square(BLUE, 7))
  local nested = tvs.ActionTimelineNode:create(innerRoot, track(7, 20, {{0, 0}, {20, 100}}))
  nested:setTag(3)
  nested:setPosition(100, 200)
  scene:addChild(nested)
  local outer = tvs.ActionTimeline:create()
  local outerTrack = tvs.Timeline:create():setActionTag(3)
  outerTrack:addFrame(tvs.InnerActionFrame:create():setFrameIndex(0):setInnerActionType(2):setSingleFrameIndex(10))
  outerTrack:addFrame(tvs.InnerActionFrame:create():setFrameIndex(30):setInnerActionType(1)
                        :setStartFrameIndex(0):setEndFrameIndex(20))
  outer:addTimeline(outerTrack)
  outer:setDuration(60)
  scene:runAction(outer)
  outer:gotoFrameAndPlay(0, 60, false)
  T.frames(2)
  T.near(inkFrom(205), 150, 1.01, "the inner timeline held at its frame 10")
  T.waitUntil(function() return outer:getCurrentFrame() >= 31 end, "the outer timeline's frame 30")
  T.frames(2)
  T.check(inkFrom(205) < 150, "the inner timeline plays from its start again: " .. tostring(inkFrom(205)))
  local inner = nested:getActionTimeline()
  T.waitUntil(function() return not inner:isPlaying() end, "the inner range's end", 120)
  T.frames(1)
  T.near(inkFrom(205), 200, 1.01, "played once to its end frame")
  T.frames(5)
  T.near(inkFrom(205), 200, 1.01, "and stays there")

  -- A bone node's debug kite: from its origin along x, the length long and the width wide.
  local bone = tvs.BoneNode:create(100)
  bone:setPosition(100, 260)
  scene:addChild(bone)
  T.frames(2)
  T.eq(T.inkAt(100, 250, 100, 20), 0, "nothing while debug drawing is off")
  bone:setDebugDrawEnabled(true):setDebugDrawColor({r = 0, g = 1, b = 0, a = 1}):setDebugDrawWidth(16)
  T.frames(2)
  T.expectAt({{110, 260, GREEN, "near its origin"}, {190, 260, GREEN, "near its tip"},
              {205, 260, BLACK, "past its length"}, {120, 269, BLACK, "beyond its half width"}}, 40, "debug kite")
  bone:setDebugDrawLength(50):setDebugDrawColor({r = 1, g = 0, b = 0, a = 1})
  T.frames(2)
  T.expectAt({{110, 260, RED, "in its new colour"}, {170, 260, BLACK, "past its new length"}}, 40, "shorter")
  bone:setDebugDrawEnabled(false)
  T.frames(2)
  T.eq(T.inkAt(100, 250, 100, 20), 0, "gone once disabled")

  -- A bone node's blend function reaches its skins, those added after too.
  scene:addChild(T.rect({0, 0, 128}, 300, 240, 120, 40), -1)
  local skinned = tvs.BoneNode:create()
  skinned:setPosition(310, 250)
  skinned:addSkin(tv.Sprite:create("res/studio/red.png"):setAnchorPoint({x = 0, y = 0}), true)
  scene:addChild(skinned)
  T.frames(2)
  T.expectAt({{312, 252, RED, "the skin over the ground"}}, 8, "plain blend")
  skinned:setBlendFunc({src = 1, dst = 1})
  local later = tv.Sprite:create("res/studio/red.png"):setAnchorPoint({x = 0, y = 0}):setPosition(60, 0)
  skinned:addSkin(later, true)
  T.frames(2)
  T.expectAt({{312, 252, {255, 0, 128}, "added to the ground"}, {372, 252, {255, 0, 128}, "the later skin too"}}, 8,
             "the bone node's blend")

  -- A node file's position track on the Bezier curve of an easing editor, control points
  -- (0.25, 0.1) and (0.25, 1): the red picture (16 x 16, centred on its point) starts at its
  -- first key frame's x = 0 and reaches x = 100 at frame 60, going only forward, under each
  -- context.
  local curvePath = T.writeProjectFile("curve.json", '{"name": "curve", "children": [{"classname": "Sprite", ' ..
    '"texture": "res/studio/red.png", "actionTag": 5, "x": 0, "y": 8}], "duration": 60, "timelines": [' ..
    '{"actionTag": 5, "frames": [{"type": "Position", "frameIndex": 0, "x": 0, "y": 8, "tweenType": -1, ' ..
    '"easingParams": [0.25, 0.1, 0.25, 1]}, {"type": "Position", "frameIndex": 60, "x": 100, "y": 8}]}]}')
  local function isRed(p) return p[1] > 150 and p[2] < 90 and p[3] < 90 end
  T.eachContext(function() return tv.TSLoader:createNode(curvePath) end, function(context, placed)
    local timelines = {}
    for i, p in ipairs(placed) do
      timelines[i] = tv.TSLoader:createTimeline(curvePath)
      p.subject:runAction(timelines[i])
    end
    for _, frame in ipairs({0, 3, 6, 15, 30, 45, 60}) do
      for _, timeline in ipairs(timelines) do timeline:gotoFrameAndPause(frame) end
      T.frames(2)
      local x = 100 * editorCurve(frame / 60, 0.25, 0.1, 0.25, 1)
      for i, p in ipairs(placed) do
        local what = string.format("%s%s, frame %d", context, #placed > 1 and (", node " .. i) or "", frame)
        for _, probe in ipairs({{x, true, "the picture's middle"}, {x - 11, false, "left of it"},
                                {x + 11, false, "right of it"}}) do
          local world = p.subject:convertToWorldSpace({x = probe[1], y = 8})
          local at = p.camera:projectGL({x = world.x, y = world.y, z = 0})
          local pixel = T.pixelAt(at.x, at.y)
          T.eq(isRed(pixel), probe[2], string.format("%s: red at %s, x = %.1f of the file (%d, %d, %d)", what,
                                                     probe[3], probe[1], pixel[1], pixel[2], pixel[3]))
        end
      end
    end
  end)
end)
