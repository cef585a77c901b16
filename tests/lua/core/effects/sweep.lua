-- Every function of the effect, camera and light classes called on a live object with nils,
-- zeros and empty tables in place of its arguments: each returns or raises a string.
local t = require "testing"
local sweep = require "sweep"
luarun.fixture("engine")

local makers = {
  Camera = function() return tv.Camera:create() end,
  CameraBackgroundBrush = function() return tv.CameraBackgroundBrush:new() end,
  CameraBackgroundColorBrush = function() return tv.CameraBackgroundColorBrush:new() end,
  CameraBackgroundDepthBrush = function() return tv.CameraBackgroundDepthBrush:new() end,
  CameraBackgroundSkyBoxBrush = function() return tv.CameraBackgroundSkyBoxBrush:new() end,
  AmbientLight = function() return tv.AmbientLight:new() end,
  DirectionLight = function() return tv.DirectionLight:new() end,
  PointLight = function() return tv.PointLight:new() end,
  SpotLight = function() return tv.SpotLight:new() end,
  DrawNode = function() return tv.DrawNode:new() end,
  ClippingNode = function() return tv.ClippingNode:create() end,
  ClippingRectangleNode = function() return tv.ClippingRectangleNode:create() end,
  MotionStreak = function() return tv.MotionStreak:new() end,
  ProgressTimer = function() return tv.ProgressTimer:new() end,
}

-- Nils, zeros and fresh empty tables, 0 to 8 of each.
local function wrongArguments()
  local lists = {}
  for _, filler in ipairs({false, 0, "table"}) do
    for count = 0, 8 do
      lists[#lists + 1] = function()
        local args = {n = count}
        for i = 1, count do
          if filler == "table" then args[i] = {} elseif filler == 0 then args[i] = 0 end
        end
        return args
      end
    end
  end
  return lists
end

t.case("members and statics with nils, zeros and tables", function()
  local calls = sweep.onObjects(t, tv, sweep.entries(makers), {
    skip = {},
    args = wrongArguments(),
    -- new is a static: it gets the class.
    selves = function(object, class, name) return {name == "new" and class or object} end,
  })
  t.truthy(calls > 3000, "calls made: " .. calls)
  luarun.drain()
end)
