-- player: real input
-- The README's way for a touch listener to find the touched point of a node under a camera of
-- the game's own: the line of sight through the touch, from the camera's near plane to its far
-- one, where it meets the plane z = 0, in the node's space. A click on a point of the node finds
-- that point in every context a game puts the node in (moved, scaled and turned parents, a
-- zoomed and a perspective user camera, two in one place); under the default camera it gives what
-- the README's first example gives.
local T = require "playertest"

local director = tv.Director:getInstance()

-- The README's function, word for word.
local function touchedPoint(node, camera, t)
  local at = t:getLocationInView()             -- from the window's top-left corner
  local near = camera:unproject({x = at.x, y = at.y, z = 0})
  local far = camera:unproject({x = at.x, y = at.y, z = 1})
  local k = near.z / (near.z - far.z)          -- where the line of sight meets z = 0
  return node:convertToNodeSpace({x = near.x + (far.x - near.x) * k, y = near.y + (far.y - near.y) * k})
end

local AIM = {x = 8, y = -6}  -- a point of the red square, 40 points a side about the node's point

T.run(function()
  T.show(tv.Scene:create())
  T.window()
  local found, plain
  local listener = tv.EventListenerTouchOneByOne:create()
  local placed
  listener:registerScriptHandler(function(t)
    found, plain = {}, {}
    for i, p in ipairs(placed) do
      found[i] = touchedPoint(p.subject, p.camera, t)
      plain[i] = p.subject:convertToNodeSpace(t:getLocation())
    end
    return false
  end, 40)
  director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)

  T.eachContext(function() return T.redSquare(tv.Node:create(), 40) end, function(name, list)
    placed = list
    for i, p in ipairs(list) do
      local world = p.subject:convertToWorldSpace(AIM)
      local at = p.camera:projectGL({x = world.x, y = world.y, z = 0})
      found = nil
      T.click(at.x, at.y)
      T.waitUntil(function() return found ~= nil end, name .. ": the click")
      local what = name .. (#list > 1 and (", node " .. i) or "")
      -- Within what a screen pixel covers of the node (it is shown at half its size and more).
      T.near(found[i].x, AIM.x, 2.5, what .. ": the touched point's x")
      T.near(found[i].y, AIM.y, 2.5, what .. ": the touched point's y")
      if p.camera == director:getRunningScene():getDefaultCamera() then
        T.near(found[i].x, plain[i].x, 0.01, what .. ": as the first example finds it, x")
        T.near(found[i].y, plain[i].y, 0.01, what .. ": as the first example finds it, y")
      end
    end
  end)
end)
