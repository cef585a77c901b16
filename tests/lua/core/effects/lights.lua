-- The lights: creation arguments, directions, spot angles and the base class's state.
local t = require "testing"
luarun.fixture("engine")

local white = {r = 255, g = 255, b = 255}

t.case("point light", function()
  local light = tv.PointLight:create({x = 1, y = 2, z = 3}, white, 100)
  t.eq(tolua.type(light), "tv.PointLight", "created")
  t.eq(light:getRange(), 100, "range")
  t.eq(light:getPositionZ(), 3, "placed")
  t.raises("invalid arguments in function 'lua_tavik_PointLight_create'",
           function() return tv.PointLight:create({x = 0, y = 0, z = 0}, 5, 100) end)
  t.raises("tv.PointLight:PointLight has wrong number of arguments: 1, was expecting 0 \n",
           function() return tv.PointLight:new(1) end)
end)

t.case("spot light", function()
  local spot = tv.SpotLight:create({x = 0, y = -1, z = 0}, {x = 0, y = 10, z = 0}, white, 0.25, 0.5, 30)
  t.eq(tolua.type(spot), "tv.SpotLight", "created")
  t.eq(math.floor(spot:getDirection().y * 1000 + 0.5), -1000, "pointing down")
  t.truthy(math.abs(spot:getCosInnerAngle() - math.cos(0.25)) < 1e-6, "cosine of the inner angle")
  spot:setOuterAngle(0)
  t.eq(spot:getCosOuterAngle(), 1, "cosine follows the angle")
  t.raises("tv.SpotLight:create has wrong number of arguments: 5, was expecting 6\n ",
           function() return tv.SpotLight:create({}, {}, white, 0.25, 0.5) end)
end)

t.case("direction light and the base class", function()
  local light = tv.DirectionLight:create({x = 1, y = 0, z = 0}, white)
  local direction = light:getDirection()
  t.eq(math.floor(direction.x * 1000 + 0.5), 1000, "direction kept")
  t.falsy(rawequal(direction, light:getDirection()), "a new table each call")
  t.eq(light:getLightType(), 0, "directional")
  t.eq(light:getIntensity(), 1, "full intensity")
  light:setEnabled(false):setIntensity(0.5):setLightFlag(4)
  t.eq(light:isEnabled(), false, "disabled")
  t.eq(light:getLightFlag(), 4, "flag")
  t.eq(tv.AmbientLight:create(white):getLightType(), 3, "ambient")
  t.eq(rawget(getmetatable(tv.BaseLight), "new"), nil, "the base class has no constructor of its own")
end)
