-- Actions run by the director's frames on a node of a running scene, read back from what the
-- frames draw: at chosen frames on the way, the red square that the node carries shows where the
-- action has taken it by then (its time is the action's own elapsed time, so frames of any length
-- on a loaded machine give the same check), and once the action is done it stays at its end.
-- Moves, jumps, curves, eased and composed moves, turns, an orbit camera's turn, scales, fades and
-- blinks.
local T = require "playertest"

local director = tv.Director:getInstance()
local SIDE = 20      -- the square's side
local X0, Y0 = 120, 160

-- The red pixels of the frame just drawn: how many, their middle (design points) and their
-- width and height in design points; nil when none shows.
local function redSquare()
  local width, height = T.frameSize()
  local bytes = T.region(0, 0, width, height)
  local count, sx, sy, left, right, bottom, top = 0, 0, 0, math.huge, -math.huge, math.huge, -math.huge
  for row = 0, height - 1 do
    for column = 0, width - 1 do
      local i = (row * width + column) * 4
      if bytes[i + 1] > 128 and bytes[i + 2] < 100 and bytes[i + 3] < 100 then
        count = count + 1
        sx, sy = sx + column, sy + row
        left, right = math.min(left, column), math.max(right, column)
        bottom, top = math.min(bottom, row), math.max(top, row)
      end
    end
  end
  if count == 0 then return nil end
  local ox, oy = T.pointToPixel(0, 0)
  local scale = T.pointToPixel(1, 0) - ox
  return {count = count, x = (sx / count + 0.5 - ox) / scale, y = (sy / count + 0.5 - oy) / scale,
          width = (right - left + 1) / scale, height = (top - bottom + 1) / scale}
end

local function bezier(p0, p1, p2, p3, t)
  local u = 1 - t
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3
end

-- Each row: what, make() -> the action (one second long), and where(t) -> what the frame shows
-- at the share t of the action's time: {x, y} the square's middle, {w, h} its width and height
-- (default the side) and shows (default true; false for nothing shown, "either" near a change,
-- where nothing is checked). offset puts the square that far right of the node's point (to see
-- turns).
local function at(x, y, w, h, shows)
  if shows == nil then shows = true end
  return {x = x, y = y, w = w or SIDE, h = h or SIDE, shows = shows}
end
local rows = {
  {"a move by", function() return tv.MoveBy:create(1, {x = 200, y = 40}) end,
   function(t) return at(X0 + 200 * t, Y0 + 40 * t) end},
  {"a move to", function() return tv.MoveTo:create(1, {x = 360, y = 60}) end,
   function(t) return at(X0 + (360 - X0) * t, Y0 + (60 - Y0) * t) end},
  {"a jump of two hops", function() return tv.JumpBy:create(1, {x = 200, y = 0}, 60, 2) end,
   function(t)
     local hop = t >= 1 and 0 or (t * 2) % 1
     return at(X0 + 200 * t, Y0 + 60 * 4 * hop * (1 - hop))
   end},
  {"a Bezier curve", function()
     return tv.BezierBy:create(1, {{x = 0, y = 120}, {x = 200, y = 120}, {x = 200, y = 0}})
   end,
   function(t) return at(X0 + bezier(0, 0, 200, 200, t), Y0 + bezier(0, 120, 120, 0, t)) end},
  {"a move eased in by the cube of the time", function()
     return tv.EaseIn:create(tv.MoveBy:create(1, {x = 200, y = 0}), 3)
   end,
   function(t) return at(X0 + 200 * t ^ 3, Y0) end},
  {"a sequence of two moves", function()
     return tv.Sequence:create(tv.MoveBy:create(0.5, {x = 200, y = 0}), tv.MoveBy:create(0.5, {x = 0, y = 100}))
   end,
   function(t) return at(X0 + 200 * math.min(1, 2 * t), Y0 + 100 * math.max(0, 2 * t - 1)) end},
  {"a move and a scale at once", function()
     return tv.Spawn:create(tv.MoveBy:create(1, {x = 200, y = 0}), tv.ScaleTo:create(1, 3))
   end,
   function(t) return at(X0 + 200 * t, Y0, SIDE * (1 + 2 * t), SIDE * (1 + 2 * t)) end},
  {"a quarter turn clockwise", function() return tv.RotateBy:create(1, 90) end,
   function(t)
     local a = math.rad(90 * t)
     local across = SIDE * (math.abs(math.cos(a)) + math.abs(math.sin(a)))
     return at(X0 + 60 * math.cos(a), Y0 - 60 * math.sin(a), across, across)
   end, 60},
  {"a scale to twice as wide and half as high", function() return tv.ScaleTo:create(1, 2, 0.5) end,
   function(t) return at(X0, Y0, SIDE * (1 + t), SIDE * (1 - 0.5 * t)) end},
  {"an orbit camera turning the node a sixth of the way round", function()
     return tv.OrbitCamera:create(1, 1, 0, 0, 60, 0, 0)
   end,
   function(t)
     -- Turned about the vertical through its middle, its right edge towards the viewer, as the
     -- view's perspective shows it from the middle of the window.
     local a = math.rad(60 * t)
     local eye, middle = director:getZEye(), director:getWinSize().width / 2
     local function seen(e) return middle + (X0 + e * math.cos(a) - middle) * eye / (eye - e * math.sin(a)) end
     return at(X0, Y0, seen(SIDE / 2) - seen(-SIDE / 2), SIDE)
   end},
  {"a fade out", function() return tv.FadeOut:create(1) end,
   -- Red above half strength counts as shown.
   function(t) return at(X0, Y0, nil, nil, t < 0.4 or (t <= 0.6 and "either")) end},
  {"a blink of five", function() return tv.Blink:create(1, 5) end,
   function(t)
     -- Shown in the second half of each of the five slices, and as before once done.
     local slice = (t * 5) % 1
     if t >= 1 then return at(X0, Y0) end
     if math.abs(slice - 0.5) < 0.05 or slice < 0.05 or slice > 0.95 then return at(X0, Y0, nil, nil, "either") end
     return at(X0, Y0, nil, nil, slice > 0.5)
   end},
}

T.run(function()
  local scheduler = director:getScheduler()
  for _, row in ipairs(rows) do
    local what, make, where, offset = row[1], row[2], row[3], row[4] or 0
    local scene = tv.Scene:create()
    local node = tv.Node:create()
    node:setPosition(X0, Y0)
    node:setCascadeOpacityEnabled(true)
    local square = tv.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, SIDE, SIDE)
    square:setPosition(offset - SIDE / 2, -SIDE / 2)
    node:addChild(square)
    scene:addChild(node)
    T.show(scene)
    -- The director's time runs slower than the wall clock, so that the action spans about thirty
    -- frames however long a frame and its reading take on this machine now: measured on frames
    -- read as the action's frames are.
    T.slowTime(30, redSquare)
    local action = make()
    action:retain()  -- read after its end, when the node lets go of it
    node:runAction(action)
    local onTheWay, afterEnd = 0, 0
    T.waitUntil(function()
      local done = action:isDone()
      local t = done and 1 or math.min(1, action:getElapsed())
      local want = where(t)
      local seen = redSquare()
      local when = string.format("%s at %.3f s", what, t)
      if want.shows == true then
        T.check(seen ~= nil, when .. ": the square shows")
        T.near(seen.x, want.x, 1.5, when .. ": the square's middle, x")
        T.near(seen.y, want.y, 1.5, when .. ": the square's middle, y")
        T.near(seen.width, want.w, 2, when .. ": its width")
        T.near(seen.height, want.h, 2, when .. ": its height")
      elseif want.shows == false then
        T.eq(seen and seen.count or 0, 0, when .. ": red pixels shown")
      end
      if done then afterEnd = afterEnd + 1 elseif t > 0 then onTheWay = onTheWay + 1 end
      return afterEnd >= 3
    end, what .. ": the end", 3000)
    T.check(onTheWay >= 5, what .. ": frames read on the way: " .. onTheWay)
    action:release()
  end
  scheduler:setTimeScale(1)
end)
