-- Hand-written accessors: node geometry in several forms, tile-map lookups with out-values,
-- cameras, polygon records and their fields, and the small service calls.
local t = require "testing"
local refs = require "handlerrefs"
luarun.fixture("engine")

local err = refs.count_error
local function member(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d \n", name, given, expected)
end
local function static(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d\n ", name, given, expected)
end
local function overloaded(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d", name, given, expected)
end
local count = refs.results

t.case("node geometry", function()
  local node = tv.Node:create()
  node:setPosition(7, 8)
  local x, y = node:getPosition(5, 6)
  t.eq(x * 10 + y, 78, "the node's position, not the seeds")
  t.eq(count(node:getPosition()), 2, "two numbers")
  t.raises("tv.Node:getPosition function in Node has wrong number of arguments: 3, was expecting 0\n",
           function() return node:getPosition(1, 2, 3) end)
  t.same(node:setAnchorPoint(0.25, 0.75), node, "two numbers return the node")
  t.eq(node:getAnchorPoint().y, 0.75, "set")
  t.same(node:setAnchorPoint({x = 0.5, y = 0.5}), node, "a table returns the node")
  t.eq(node:getAnchorPoint().x, 0.5, "set from a table")
  t.eq(count(node:setAnchorPoint("a")), 0, "a value that does not convert: nothing")
  t.eq(node:getAnchorPoint().x, 0.5, "unchanged")
  t.raises(member("tv.Node:setAnchorPoint", 3, 1), function() return node:setAnchorPoint(1, 2, 3) end)
  t.same(node:setContentSize(10, 20), node, "size from numbers")
  t.eq(node:getContentSize().height, 20, "height")
  t.same(node:setContentSize({width = 3, height = 4}), node, "size from a table")
  t.eq(node:getContentSize().width, 3, "width")
  t.eq(count(node:setContentSize(1, "b")), 0, "nothing when a number does not convert")
  t.raises(member("tv.Node:setContentSize", 0, 1), function() return node:setContentSize() end)
  t.raises("invalid 'cobj' in function 'lua_tavik_Node_getPosition'", function() return tv.Node.getPosition(nil) end)
  t.raises("error in function 'lua_tavik_Node_setAnchorPoint'.\n     argument #1 is 'number'; 'tv.Node' expected.\n",
           function() return node.setAnchorPoint(1, 2) end)
end)

t.case("additional transforms and rotation", function()
  local node = tv.Node:create()
  t.same(node:setAdditionalTransform({a = 1, b = 0, c = 0, d = 1, tx = 5, ty = 0}), node, "affine form")
  t.eq(node:getNodeToParentTransform()[13], 5, "translated by the affine transform")
  local m = {a = 1, b = 0, c = 0, d = 1}
  for i = 1, 16 do m[i] = (i % 5 == 1) and 1 or 0 end
  m[14] = 9
  t.same(node:setAdditionalTransform(m), node, "a table without tx and ty is a matrix")
  t.eq(node:getNodeToParentTransform()[14], 9, "translated by the matrix")
  t.raises(member("tv.Node:setAdditionalTransform", 1, 1), function() return node:setAdditionalTransform({a = 1}) end)
  t.raises(member("tv.Node:setAdditionalTransform", 2, 1), function() return node:setAdditionalTransform({}, {}) end)
  t.same(node:setRotationQuat({x = 0, y = 0, z = 0, w = 1}), node, "rotation")
  t.raises(member("tv.Node:setRotationQuat", 1, 1), function() return node:setRotationQuat(5) end)
end)

local MAP = [[
<map orientation="orthogonal" width="2" height="2" tilewidth="16" tileheight="16">
 <tileset firstgid="1" name="t" tilewidth="16" tileheight="16">
  <image source="t.png" width="32" height="32"/>
  <tile id="1"><properties><property name="door" type="bool" value="true"/></properties></tile>
 </tileset>
 <layer name="ground" width="2" height="2"><data encoding="csv">1,2,0,2147483652</data></layer>
</map>]]

t.case("tile maps", function()
  local map = tv.TMXTiledMap:createWithXML(MAP, "")
  local layer = map:getLayer("ground")
  local gid, flags = layer:getTileGIDAt({x = 1, y = 0})
  t.eq(gid, 2, "gid")
  t.eq(flags, 0, "the one-argument form gives 0")
  gid, flags = layer:getTileGIDAt({x = 1, y = 1}, 0)
  t.eq(gid, 4, "flip bits masked off")
  t.eq(flags, 2147483648, "the flags the engine wrote")
  t.eq(count(layer:getTileGIDAt(5)), 0, "a position that does not convert: nothing")
  t.raises(member("tv.TMXLayer:getTileGIDAt", 0, 1), function() return layer:getTileGIDAt() end)
  t.same(layer:setTiles({3, 3, 3, 3}), layer, "setTiles returns the layer")
  t.eq(layer:getTileGIDAt({x = 0, y = 1}), 3, "the tiles were set")
  t.raises("Table's len equal 0", function() return layer:setTiles({}) end)
  t.raises("Table's len equal 0", function() return layer:setTiles(7) end)
  t.raises(member("tv.TMXLayer:setTiles", 2, 1), function() return layer:setTiles({1}, {2}) end)
  t.eq(map:getPropertiesForGID(2).door, true, "a tile's properties")
  t.eq(map:getPropertiesForGID(1), nil, "a tile without properties")
  t.eq(count(map:getPropertiesForGID("x")), 0, "a gid that does not convert")
  t.raises(member("tv.TMXTiledMap:getPropertiesForGID", 0, 1), function() return map:getPropertiesForGID() end)
end)

t.case("cameras", function()
  local camera = tv.Camera:create()
  local dst = camera:unproject({width = 100, height = 100}, {x = 50, y = 50, z = 0}, {x = 0, y = 0, z = 0})
  t.eq(type(dst), "table", "the destination")
  local one = camera:unproject({x = 50, y = 50, z = 0})
  t.eq(type(one.x), "number", "the one-argument form")
  t.raises("invalid arguments in function 'lua_tavik_Camera_unproject'", function() return camera:unproject(1) end)
  t.eq(count(camera:unproject({}, 1, {})), 0, "three arguments that do not convert: nothing")
  t.raises(member("tv.Camera:unproject", 2, 3), function() return camera:unproject({}, {}) end)
  local orbit = tv.OrbitCamera:create(1, 10, 0, 45, 0, 0, 0)
  local r, zenith, azimuth = orbit:sphericalRadius(0, 0, 0)
  t.eq(type(r) .. type(zenith) .. type(azimuth), "numbernumbernumber", "three numbers")
  t.raises(member("tv.OrbitCamera:sphericalRadius", 0, 3), function() return orbit:sphericalRadius() end)
end)

t.case("polygon records", function()
  local png = os.tmpname()
  -- A PNG header big enough to tell the image's size (8 x 4).
  local f = assert(io.open(png, "wb"))
  f:write("\137PNG\r\n\26\n\0\0\0\13IHDR\0\0\0\8\0\0\0\4\8\6\0\0\0\0\0\0\0")
  f:close()
  local info = tv.AutoPolygon:generatePolygon(png)
  os.remove(png)
  t.eq(tolua.type(info), "tv.PolygonInfo", "a record")
  t.eq(info.rect.width, 8, "the whole image by default")
  t.eq(info.filename, png, "file name")
  info.rect = {x = 1, y = 2, width = 3, height = 4}
  local rect = info.rect
  t.eq(rect.x + rect.y * 10 + rect.width * 100 + rect.height * 1000, 4321, "the field reads back")
  t.truthy(rawequal(info.rect, info.rect) == false, "each read is a new table")
  info.rect = "not a table"
  t.eq(info.rect.width, 3, "a value that is not a table leaves the field")
  info.filename = nil
  t.eq(info.filename, "", "nil writes the empty name")
  t.eq(tv.PolygonInfo.rect, nil, "no record behind the class table")
  t.raises("invalid arguments in function 'lua_tavik_AutoPolygon_generatePolygon'",
           function() return tv.AutoPolygon:generatePolygon("a.png", 5) end)
  t.raises(static("tv.AutoPolygon:generatePolygon", 0, 1), function() return tv.AutoPolygon:generatePolygon() end)
  info = nil
  collectgarbage("collect")  -- the collector frees the record (the sanitizers see a leak otherwise)
end)

t.case("services", function()
  t.eq(tv.Application:isIOS64bit(), false, "isIOS64bit")
  t.eq(tv.Application:is64BitIOSDevice(), false, "is64BitIOSDevice")
  t.raises(member("tv.Application:isIOS64bit", 1, 0), function() return tv.Application:isIOS64bit(1) end)
  t.eq(count(tv.Console:wait(0)), 0, "wait returns nothing")
  t.eq(count(tv.Console:wait("x")), 0, "a count that does not convert waits for nothing")
  t.raises(overloaded("tv.Console:wait", 0, 1), function() return tv.Console:wait() end)
  t.raises(overloaded("tv.Console:send", 1, 2), function() return tv.Console:send(1) end)
  t.eq(count(tv.Console:send(-1, "lost")), 0, "a descriptor that is no console connection: nothing, no error")
  local path = os.tmpname()
  local f = assert(io.open(path, "wb"))
  f:write("hello\0world")
  f:close()
  t.eq(tv.FileUtils:getStringFromFile(path), "hello", "the text up to its first zero byte")
  os.remove(path)
  t.eq(tv.FileUtils:getStringFromFile(path), nil, "a file that does not exist")
  t.eq(tv.FileUtils:getStringFromFile(luarun.tempWritablePath()), nil, "a folder")
  t.raises(err("tv.FileUtils:getStringFromFile", 0, 1), function() return tv.FileUtils:getStringFromFile() end)
  t.raises(err("tv.FileUtils:getStringFromFile", 1, 1), function() return tv.FileUtils:getStringFromFile({}) end)
  local defaults = tv.UserDefault:getInstance()
  t.eq(tolua.type(defaults), "tv.UserDefault", "the user defaults")
  t.same(tv.UserDefault:getInstance(), defaults, "the same object")
  t.raises(err("tv.UserDefault:getInstance", 1, 0), function() return tv.UserDefault:getInstance(1) end)
end)
