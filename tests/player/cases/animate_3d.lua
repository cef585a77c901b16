-- A 3D animate action that takes over from another on a sprite crosses from the other's pose to
-- its own over the transition time (or its own length, when shorter), the bones moving steadily
-- between the two clips, and the other action stops; and the information given to a key frame is heard, through the custom
-- event "animate3d_key_frame", in the frame the clip reaches that key frame.
local T = require "playertest"

local director = tv.Director:getInstance()

-- A sprite of the swaying square, shown through a camera 3 units in front of it; the bone's x in
-- the sprite's space, read from the node that hangs on it; and the design points of one unit.
local function swaying()
  local sprite = tv.Sprite3D:create("res/sway.obj")
  T.show(T.scene3d({sprite}))
  local bone = sprite:getAttachNode("b")
  local size = director:getWinSize()
  return sprite, function() return bone:convertToWorldSpace({x = 0, y = 0}).x end,
         size.height / 2 / math.tan(math.rad(30)) / 3
end

local function clip(name) return tv.Animation3D:create("res/sway.obj", name) end

T.run(function()
  local size = director:getWinSize()
  local cx, cy = size.width / 2, size.height / 2
  -- The clip taken over from loops (a fifth of a second each time) through the crossing; with no
  -- transition time the pose changes at once.
  for _, transition in ipairs({0.5, 0}) do
    local what = "taking over in " .. transition .. " s"
    local sprite, boneX, unit = swaying()
    tv.Animate3D:setTransitionTime(transition)
    sprite:runAction(tv.RepeatForever:create(tv.Animate3D:create(clip("left"))))
    T.frames(3)
    T.check(math.abs(boneX() + 1) < 1e-3, what .. ": the bone stands a unit left, at " .. boneX())
    local right = tv.Animate3D:create(clip("right"))
    sprite:runAction(right)
    T.frames(1)
    local crossing, shownBetween = 0, false
    T.waitUntil(function()
      -- The frame just drawn posed the bones at the action's time.
      local at = right:getElapsed()
      local share = transition > 0 and math.min(1, at / transition) or 1
      local expected = -1 + 2 * share
      T.check(math.abs(boneX() - expected) < 0.02,
              string.format("%s: after %.3f s the bone stands at %.3f, not %.3f", what, at, boneX(), expected))
      if share > 0 and share < 1 then crossing = crossing + 1 end
      if share > 0.35 and share < 0.65 and not shownBetween then
        -- Drawn where the bone stands, between the two clips' places.
        local x = cx + boneX() * unit
        T.expectAt({{x, cy, {255, 255, 255}, "the square"}, {cx - unit, cy, {0, 0, 0}, "the left place"},
                    {cx + unit, cy, {0, 0, 0}, "the right place"}}, 8, what .. " halfway")
        shownBetween = true
      end
      return at > transition + 0.2
    end, what)
    if transition > 0 then
      T.check(crossing >= 5 and shownBetween, what .. ": frames of the crossing: " .. crossing)
    end
    T.eq(sprite:getNumberOfRunningActions(), 1, what .. ": the actions running once it took over")
    T.frames(10)
    T.check(math.abs(boneX() - 1) < 1e-3, what .. ": the bone stays a unit right, at " .. boneX())
  end

  -- A clip shorter than the transition time (a fifth of a second over 0.3 s) crosses over its
  -- own length: when it ends the bone stands where it puts it and the repeat taken over from has
  -- stopped, for good.
  do
    local what = "a clip shorter than the crossing"
    local sprite, boneX, unit = swaying()
    tv.Animate3D:setTransitionTime(0.3)
    sprite:runAction(tv.RepeatForever:create(tv.Animate3D:create(clip("right"))))
    T.frames(3)
    sprite:runAction(tv.Animate3D:create(clip("left")))
    T.waitUntil(function() return sprite:getNumberOfRunningActions() == 0 end, what .. ": every action ended", 120)
    T.frames(10)
    T.check(math.abs(boneX() + 1) < 1e-3, what .. ": the bone stands a unit left, at " .. boneX())
    T.expectAt({{cx - unit, cy, {255, 255, 255}, "the square"}, {cx + unit, cy, {0, 0, 0}, "the right place"},
                {cx, cy, {0, 0, 0}, "the middle"}}, 8, what)
  end
  tv.Animate3D:setTransitionTime(0.1)

  -- Key frames of a walk at 30 frames a second: each heard once, in order, with its information,
  -- in the frame the clip reaches it.
  local sprite = swaying()
  local walk = tv.Animate3D:createWithFrames(clip("walk"), 0, 30)
  walk:retain()  -- read after it has ended
  walk:setKeyFrameUserInfo(9, {foot = "left"})
  walk:setKeyFrameUserInfo(21, {foot = "right", heavy = true})
  local heard, before = {}, 0
  local listener = tv.EventListenerCustom:create("animate3d_key_frame", function(event, data)
    heard[#heard + 1] = {name = event:getEventName(), frame = data.frame, info = data.info, target = data.target,
                         action = data.action, at = walk:getElapsed(), before = before}
  end)
  director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
  local frames = tv.EventListenerCustom:create("director_after_draw", function()
    if walk:getTarget() then before = walk:getElapsed() end
  end)
  director:getEventDispatcher():addEventListenerWithFixedPriority(frames, 3)
  sprite:runAction(walk)
  T.waitUntil(function() return sprite:getNumberOfRunningActions() == 0 end, "the walk")
  T.frames(3)
  T.eq(#heard, 2, "key frames heard")
  for i, expected in ipairs({{9, "left"}, {21, "right"}}) do
    local h = heard[i]
    T.eq(h.name, "animate3d_key_frame", "the event's name")
    T.eq(h.frame, expected[1], "the frame heard")
    T.eq(h.info.foot, expected[2], "the frame's information")
    T.check(h.target == sprite and h.action == walk, "the sprite and the action told")
    local due = expected[1] / 30
    T.check(h.before < due and h.at >= due - 1e-4,
            string.format("frame %d heard when the walk went from %.3f s to %.3f s", expected[1], h.before, h.at))
  end
  T.eq(heard[2].info.heavy, true, "a true value of the information")
  director:getEventDispatcher():removeEventListener(listener)
  director:getEventDispatcher():removeEventListener(frames)
  walk:release()
end)
