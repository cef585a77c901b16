-- Every function of the effect, camera and light classes called on a live object with nils,
-- zeros and empty tables in place of its arguments: each returns or raises a string.
local t = require "testing"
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

local function ownFunctions(class)
  local found = {}
  for name, value in pairs(getmetatable(class)) do
    if type(value) == "function" and not name:find("^__") and not name:find("^%.") then
      found[#found + 1] = name
    end
  end
  table.sort(found)
  return found
end

t.case("members and statics with nils, zeros and tables", function()
  local calls = 0
  for className, make in pairs(makers) do
    local class = tv[className]
    for _, name in ipairs(ownFunctions(class)) do
      for _, filler in ipairs({false, 0, "table"}) do
        for count = 0, 8 do
          local object = make()
          local args = {}
          for i = 1, count do
            if filler == "table" then args[i] = {} elseif filler == 0 then args[i] = 0 end
          end
          local f = object[name]
          local ok, message = pcall(f, name == "new" and class or object, unpack(args, 1, count))
          t.truthy(ok or type(message) == "string", className .. ":" .. name .. " with " .. count)
          calls = calls + 1
        end
      end
    end
  end
  t.truthy(calls > 3000, "calls made: " .. calls)
  luarun.drain()
end)
