-- tv.Camera and the background brushes: the functions without a conversion, defaults, overloads.
local t = require "testing"
luarun.fixture("engine")

local function memberError(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d \n", name, given, expected)
end
local function staticError(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d\n ", name, given, expected)
end
local function overloadedError(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d", name, given, expected)
end

local origin = {x = 0, y = 0, z = 0}

t.case("the viewport has no conversion", function()
  local camera = tv.Camera:create()
  t.raises("invalid arguments in function 'lua_tavik_Camera_setViewport'",
           function() return camera:setViewport({}) end)
  t.raises(memberError("tv.Camera:setViewport", 0, 1), function() return camera:setViewport() end)
  t.raises("invalid arguments in function 'lua_tavik_Camera_setDefaultViewport'",
           function() return tv.Camera:setDefaultViewport({}) end)
  t.raises(staticError("tv.Camera:setDefaultViewport", 2, 1),
           function() return tv.Camera:setDefaultViewport({}, {}) end)
  t.eq(select("#", tv.Camera:getDefaultViewport()), 1, "one result")
  t.same(tv.Camera:getDefaultViewport(), tv.Camera, "the class table")
  t.raises(staticError("tv.Camera:getDefaultViewport", 1, 0), function() return tv.Camera:getDefaultViewport(1) end)
end)

t.case("lookAt takes an up vector or the unit y", function()
  local camera = tv.Camera:createPerspective(60, 1, 1, 1000)
  camera:setPosition3D({x = 0, y = 0, z = 100})
  t.same(camera:lookAt(origin), camera, "returns self")
  local view = camera:getViewMatrix()
  t.eq(#view, 16, "a Mat4 is 16 numbers")
  t.eq(math.floor(view[6] + 0.5), 1, "the y axis stays up")
  camera:lookAt(origin, {x = 1, y = 0, z = 0})
  t.eq(math.floor(camera:getViewMatrix()[2] + 0.5), 1, "x is up now")
  t.raises(memberError("tv.Camera:lookAt", 3, 1), function() return camera:lookAt(origin, origin, origin) end)
  t.raises(memberError("tv.Camera:lookAt", 0, 1), function() return camera:lookAt() end)
  t.raises("invalid arguments in function 'lua_tavik_Camera_lookAt'", function() return camera:lookAt(origin, 5) end)
end)

t.case("depth is a signed byte, flags and type are numbers", function()
  local camera = tv.Camera:create()
  camera:setDepth(300)
  t.eq(camera:getDepth(), 44, "300 as a signed 8-bit value")
  camera:setDepth(-1)
  t.eq(camera:getDepth(), -1, "negative depth")
  camera:setCameraFlag(4)
  t.eq(camera:getCameraFlag(), 4, "flag")
  t.eq(camera:getType(), 1, "perspective")
  t.eq(tv.Camera:createOrthographic(100, 100, -1, 1):getType(), 2, "orthographic")
  t.raises("invalid arguments in function 'lua_tavik_Camera_initPerspective'",
           function() return camera:initPerspective(60, "wide", 1, 10) end)
end)

t.case("objects no registration knows: only nil passes", function()
  local camera = tv.Camera:create()
  t.same(camera:setFrameBufferObject(nil), camera, "a null frame buffer")
  t.raises("invalid arguments in function 'lua_tavik_Camera_setFrameBufferObject'",
           function() return camera:setFrameBufferObject({}) end)
  t.eq(camera:isVisibleInFrustum(nil), false, "no box is not visible")
  t.raises("invalid arguments in function 'lua_tavik_Camera_isVisibleInFrustum'",
           function() return camera:isVisibleInFrustum(camera) end)
end)

t.case("statics: visiting and default cameras", function()
  t.eq(tv.Camera:getVisitingCamera(), nil, "no camera is being visited")
  t.eq(tv.Camera:getDefaultCamera(), nil, "no running scene")
  t.eq(tolua.type(tv.Camera:create()), "tv.Camera", "create")
end)

t.case("brushes", function()
  local depth = tv.CameraBackgroundBrush:createDepthBrush()
  t.eq(tolua.type(depth), "tv.CameraBackgroundDepthBrush", "depth brush")
  t.eq(depth:getBrushType(), 1, "depth")
  t.raises(staticError("tv.CameraBackgroundBrush:createDepthBrush", 2, 0),
           function() return tv.CameraBackgroundBrush:createDepthBrush(0.5, 1) end)
  t.raises("invalid arguments in function 'lua_tavik_CameraBackgroundBrush_createDepthBrush'",
           function() return tv.CameraBackgroundBrush:createDepthBrush({}) end)
  local color = tv.CameraBackgroundBrush:createColorBrush({r = 1, g = 0, b = 0, a = 1}, 1)
  t.eq(color:getBrushType(), 2, "colour")
  t.same(color:setColor({r = 0, g = 1, b = 0, a = 1}), color, "setColor returns self")
  t.same(color:setDepth(0.5), color, "a colour brush is a depth brush")
  t.eq(tv.CameraBackgroundBrush:createNoneBrush():getBrushType(), 0, "none")

  local camera = tv.Camera:create()
  camera:setBackgroundBrush(color)
  t.same(camera:getBackgroundBrush(), color, "the camera's brush")
  t.same(camera:clearBackground(), camera, "clearBackground returns self")

  t.eq(tolua.type(tv.CameraBackgroundSkyBoxBrush:create()), "tv.CameraBackgroundSkyBoxBrush", "empty sky box")
  t.eq(tv.CameraBackgroundSkyBoxBrush:create("a", "b", "c", "d", "e", "f"), nil, "faces not found")
  t.raises(overloadedError("tv.CameraBackgroundSkyBoxBrush:create", 6, 6),
           function() return tv.CameraBackgroundSkyBoxBrush:create("a", "b", "c", "d", "e", {}) end)
  t.raises(overloadedError("tv.CameraBackgroundSkyBoxBrush:create", 1, 6),
           function() return tv.CameraBackgroundSkyBoxBrush:create("a") end)
  local sky = tv.CameraBackgroundSkyBoxBrush:create()
  t.same(sky:setTexture(nil), sky, "only nil passes for a cube texture")
  t.raises("invalid arguments in function 'lua_tavik_CameraBackgroundSkyBoxBrush_setTexture'",
           function() return sky:setTexture(sky) end)
end)

t.case("a camera outlives the scene it was given", function()
  local camera = tv.Camera:create()
  camera:retain()
  camera:setScene(tv.Scene:create())
  luarun.drain()  -- the scene dies; the camera must not keep naming it
  t.same(camera:setDepth(2), camera, "depth set without the scene")
  t.eq(camera:getScene(), nil, "no scene")
  camera:release()
end)
