-- player: real input
-- A control switch met with the real pointer, in each context (as placed, under parents scaled
-- up, scaled down and turned, through a zoomed orthographic camera, through a tilted perspective
-- camera, and two switches in one place seen by two cameras): it shows only the label of its
-- state, slides when setOn asks for animation, and its thumb follows a drag and settles on the
-- nearer side on release.
-- res/switch: mask.png (100 x 30 white), on.png (green) and off.png (grey) faces of that size,
-- thumb.png (30 x 30 magenta); the labels are "ON" in red and "OFF" in blue. The thumb's centre
-- runs from x 15 (off) to 85 (on) of the switch.
local T = require "playertest"

local director = tv.Director:getInstance()
local VALUE_CHANGED = 256
local OFF_X, ON_X, MIDDLE_Y = 15, 85, 15

local function label(text, colour)
  local l = tv.Label:createWithSystemFont(text, "Arial", 16)
  l:setTextColor(colour)
  return l
end

local function makeSwitch()
  local s = tv.ControlSwitch:create(tv.Sprite:create("res/switch/mask.png"), tv.Sprite:create("res/switch/on.png"),
                                    tv.Sprite:create("res/switch/off.png"), tv.Sprite:create("res/switch/thumb.png"),
                                    label("ON", {r = 255, g = 0, b = 0, a = 255}),
                                    label("OFF", {r = 0, g = 0, b = 255, a = 255}))
  s:setOn(false)
  return s
end

local function magenta(r, g, b) return r > 180 and b > 180 and g < 80 end
local function red(r, g, b) return r > 150 and g < 90 and b < 90 end
local function blue(r, g, b) return b > 150 and r < 90 and g < 90 end

-- A switch as a context shows it: the switch and the camera that draws it.
local Shown = {}
Shown.__index = Shown

-- The design point where the point (x, y) of the switch shows.
function Shown:at(x, y)
  local world = self.switch:convertToWorldSpace({x = x, y = y})
  return self.camera:projectGL({x = world.x, y = world.y, z = 0})
end

-- The frame-buffer box {x, y, w, h} that holds the switch.
function Shown:box()
  local x0, y0, x1, y1 = math.huge, math.huge, -math.huge, -math.huge
  for _, corner in ipairs({{0, 0}, {100, 0}, {0, 30}, {100, 30}}) do
    local p = self:at(corner[1], corner[2])
    local px, py = T.pointToPixel(p.x, p.y)
    x0, y0, x1, y1 = math.min(x0, px), math.min(y0, py), math.max(x1, px), math.max(y1, py)
  end
  x0, y0 = math.max(0, math.floor(x0) - 2), math.max(0, math.floor(y0) - 2)
  local w, h = T.frameSize()
  return {x0, y0, math.min(w, math.ceil(x1) + 2) - x0, math.min(h, math.ceil(y1) + 2) - y0}
end

-- How many pixels of the switch's box pass the test, and the mean x and y (frame-buffer pixels)
-- of those that do.
function Shown:count(test)
  local b = self:box()
  local bytes = T.region(b[1], b[2], b[3], b[4])
  local n, sumX, sumY = 0, 0, 0
  for i = 1, b[3] * b[4] * 4, 4 do
    if test(bytes[i], bytes[i + 1], bytes[i + 2]) then
      local pixel = (i - 1) / 4
      n = n + 1
      sumX = sumX + b[1] + pixel % b[3] + 0.5
      sumY = sumY + b[2] + math.floor(pixel / b[3]) + 0.5
    end
  end
  return n, n > 0 and sumX / n or nil, n > 0 and sumY / n or nil
end

-- Where the thumb shows along its way, whichever way the way runs on the screen: 0 at the off
-- end, 1 at the on end.
function Shown:thumb()
  local n, x, y = self:count(magenta)
  if n < 20 then return nil end
  local offX, offY = T.pointToPixel(self:at(OFF_X, MIDDLE_Y).x, self:at(OFF_X, MIDDLE_Y).y)
  local onX, onY = T.pointToPixel(self:at(ON_X, MIDDLE_Y).x, self:at(ON_X, MIDDLE_Y).y)
  local wayX, wayY = onX - offX, onY - offY
  return ((x - offX) * wayX + (y - offY) * wayY) / (wayX * wayX + wayY * wayY)
end

-- Waits until the thumb stands at the share (within 0.1).
function Shown:waitThumb(share, what)
  T.waitOffFrame(function()
    local at = self:thumb()
    return at and math.abs(at - share) <= 0.1
  end, what .. " (thumb at " .. tostring(self:thumb()) .. ", expected " .. share .. ")")
end

local function shown(switch, camera)
  local entry = setmetatable({switch = switch, camera = camera, changes = 0}, Shown)
  switch:registerControlEventHandler(function() entry.changes = entry.changes + 1 end, VALUE_CHANGED)
  return entry
end

T.run(function()
  T.window()

  T.eachContext(makeSwitch, function(name, placed)
    local entries = {}
    for i, p in ipairs(placed) do entries[i] = shown(p.subject, p.camera) end
    for index, entry in ipairs(entries) do
      local what = name .. (#entries > 1 and (", switch " .. index) or "")
      local others = {}
      for other_index, other in ipairs(entries) do
        if other_index ~= index then others[#others + 1] = {other, other:thumb()} end
      end
      local s = entry.switch

      -- Off: the thumb at the off end and only the off label.
      entry:waitThumb(0, what .. ": off")
      T.eq(entry:count(red), 0, what .. ": no on label while off")
      T.check(entry:count(blue) > 10, what .. ": the off label shows")

      -- Animated, the switch slides: frames show the thumb on its way. The scheduler runs slower,
      -- so that the slide spans some twenty frames read as these are, however long a loaded
      -- machine makes them.
      T.slowTime(100, function() entry:thumb() end)
      s:setOn(true, true)
      local onTheWay = false
      T.waitUntil(function()
        local at = entry:thumb()
        onTheWay = onTheWay or (at ~= nil and at > 0.15 and at < 0.85)
        return at ~= nil and at > 0.95
      end, what .. ": the slide's end", 3600)
      director:getScheduler():setTimeScale(1)
      T.check(onTheWay, what .. ": the thumb slid")
      T.frames(2)
      T.check(entry:count(red) > 10, what .. ": the on label shows")
      T.eq(entry:count(blue), 0, what .. ": no off label while on")

      -- A drag from the on end: the thumb follows it; released nearer the off end, it settles
      -- there and the switch is off.
      local changes = entry.changes
      local from, to = entry:at(ON_X, MIDDLE_Y), entry:at(40, MIDDLE_Y)
      T.press(from.x, from.y)
      local halfway = entry:at(65, MIDDLE_Y)
      T.moveTo(halfway.x, halfway.y)
      T.moveTo(to.x, to.y)
      entry:waitThumb((40 - OFF_X) / (ON_X - OFF_X), what .. ": the thumb follows the drag")
      T.eq(entry.changes, changes, what .. ": no change while held")
      T.release(to.x, to.y)
      entry:waitThumb(0, what .. ": settled at the off end")
      T.eq(entry.changes, changes + 1, what .. ": one change on release")
      T.eq(s:isOn(), false, what .. ": off after the drag")

      -- A drag from the off end released nearer the on end.
      from, to = entry:at(OFF_X, MIDDLE_Y), entry:at(60, MIDDLE_Y)
      T.press(from.x, from.y)
      halfway = entry:at(35, MIDDLE_Y)
      T.moveTo(halfway.x, halfway.y)
      T.moveTo(to.x, to.y)
      entry:waitThumb((60 - OFF_X) / (ON_X - OFF_X), what .. ": the thumb follows the drag back")
      T.release(to.x, to.y)
      entry:waitThumb(1, what .. ": settled at the on end")
      T.eq(s:isOn(), true, what .. ": on after the drag")

      -- A tap toggles, sliding to the other end.
      local middle = entry:at(50, MIDDLE_Y)
      T.click(middle.x, middle.y)
      entry:waitThumb(0, what .. ": a tap turns it off")
      s:setOn(false)  -- stands at the off end at once, the slide cut short
      T.frames(2)

      for _, other in ipairs(others) do
        T.near(other[1]:thumb(), other[2], 0.05, what .. ": the other switch stays")
      end
    end
  end)
end)
