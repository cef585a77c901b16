-- Tile maps from map text: layers, tiles, properties in their Lua forms and the map description.
local t = require "testing"
luarun.fixture("engine")

local count = require("bindingerrors").count

local MAP = [[
<map orientation="orthogonal" width="2" height="2" tilewidth="16" tileheight="16">
 <properties><property name="name" value="yard"/><property name="depth" type="int" value="2"/></properties>
 <tileset firstgid="1" name="t" tilewidth="16" tileheight="16">
  <image source="t.png" width="32" height="32"/>
  <tile id="11"><properties><property name="door" type="bool" value="true"/></properties></tile>
 </tileset>
 <layer name="ground" width="2" height="2">
  <properties><property name="floor" value="stone"/></properties>
  <data encoding="csv">1,2,0,12</data>
 </layer>
 <objectgroup name="things">
  <object name="chest" x="4" y="4" width="8" height="8"/>
  <object name="key" x="20" y="0"/>
 </objectgroup>
</map>]]

t.case("a map from text", function()
  local map = tv.TMXTiledMap:createWithXML(MAP, "")
  t.eq(tolua.type(map), "tv.TMXTiledMap", "a map")
  t.eq(map:getMapSize().width, 2, "map size")
  t.eq(map:getTileSize().height, 16, "tile size")
  t.eq(map:getMapOrientation(), 0, "orthogonal")
  t.eq(map:getProperty("depth"), 2, "a typed property")
  t.eq(map:getProperty("missing"), nil, "a missing property is nil")
  t.eq(map:getProperties().name, "yard", "all properties")
  t.eq(map:getLayer("nothing"), nil, "no such layer")
  t.eq(tv.TMXTiledMap:createWithXML("<map>", ""), nil, "broken text")
  t.raises(count("static", "tv.TMXTiledMap:createWithXML", 1, 2), function() return tv.TMXTiledMap:createWithXML(MAP) end)
end)

t.case("a layer's tiles", function()
  local layer = tv.TMXTiledMap:createWithXML(MAP, ""):getLayer("ground")
  t.eq(tolua.type(layer), "tv.TMXLayer", "a layer")
  t.eq(layer:getLayerName(), "ground", "name")
  t.eq(layer:getProperty("floor"), "stone", "property")
  t.eq(layer:getTileAt({x = 0, y = 1}), nil, "an empty tile has no sprite")
  local sprite = layer:getTileAt({x = 1, y = 0})
  t.eq(tolua.type(sprite), "tv.Sprite", "a tile's sprite")
  t.same(layer:getTileAt({x = 1, y = 0}), sprite, "the same sprite again")
  t.eq(layer:getPositionAt({x = 1, y = 0}).y, 16, "the top row")
  layer:setTileGID(3, {x = 0, y = 1})
  t.eq(tolua.type(layer:getTileAt({x = 0, y = 1})), "tv.Sprite", "a tile now")
  layer:setTileGID(4, {x = 0, y = 1}, 0x40000000)
  layer:removeTileAt({x = 0, y = 1})
  t.eq(layer:getTileAt({x = 0, y = 1}), nil, "removed")
  t.raises(count("member", "tv.TMXLayer:setTileGID", 3, 2), function() return layer:setTileGID(1, {x = 0, y = 0}, "flip") end)
  t.raises(count("member", "tv.TMXLayer:setTileGID", 1, 2), function() return layer:setTileGID(1) end)
  t.raises("invalid arguments in function 'lua_tavik_TMXLayer_getTileAt'", function() return layer:getTileAt(5) end)
  t.eq(layer:getTileSet():getRectForGID(2).x, 16, "the tileset's rectangle of a GID")
  layer:releaseMap()
  t.eq(layer:getTileAt({x = 1, y = 0}), nil, "released: no tiles")
end)

t.case("object groups", function()
  local map = tv.TMXTiledMap:createWithXML(MAP, "")
  local group = map:getObjectGroup("things")
  t.eq(group:getGroupName(), "things", "name")
  local objects = group:getObjects()
  t.eq(#objects, 2, "one entry per object")
  t.eq(objects[2].name, "key", "in file order")
  t.eq(group:getObject("chest").y, 20, "y counted up from the bottom: 32 - 4 - 8")
  t.eq(next(group:getObject("nobody")), nil, "an empty table for no object")
  t.eq(#map:getObjectGroups(), 1, "groups")
  group:setObjects({{name = "a"}, {name = "b"}, {name = "c"}})
  t.eq(#group:getObjects(), 3, "replaced")
  t.eq(map:getObjectGroup("none"), nil, "no group")
end)

t.case("the map description", function()
  local info = tv.TMXMapInfo:createWithXML(MAP, "")
  t.eq(tolua.type(info), "tv.TMXMapInfo", "a description")
  t.eq(info.retain, nil, "no retain in Lua")
  t.eq(info.release, nil, "no release in Lua")
  local props = info:getTileProperties()
  t.eq(props[12], nil, "not under the number")
  t.eq(props["12"].door, true, "under the string of its digits")
  info:setTileProperties({["7"] = {x = 1}})
  t.eq(info:getTileProperties()["7"].x, 1, "stored under 7 again")
  local layers = info:getLayers()
  t.eq(#layers, 1, "layers")
  info:setLayers({layers[1], 5, tv.Sprite:create()})
  t.eq(#info:getLayers(), 1, "only layer descriptions are kept")
  t.raises("invalid arguments in function 'lua_tavik_TMXMapInfo_setLayers'", function() return info:setLayers(5) end)
  t.eq(#info:getTilesets(), 1, "tilesets")
  t.eq(info:getLayers()[1]:getProperties().floor, "stone", "a layer description's properties")
  t.eq(info:parseXMLString("<map"), false, "broken text")
  t.eq(info:initWithTMXFile("missing.tmx"), false, "no such file")
  t.eq(tv.TMXMapInfo:create("missing.tmx"), nil, "no such file")
  local layer = tv.TMXLayer:create(info:getTilesets()[1], tv.TMXLayerInfo:new(), info)
  t.eq(tolua.type(layer), "tv.TMXLayer", "a layer from descriptions")
  t.eq(tv.TMXLayer:create(nil, nil, info), nil, "no layer description, no layer")
end)

t.case("the atlas map is read from its TGA picture", function()
  -- 2 x 2 uncompressed 24-bit pixels (blue, green, red), rows from the bottom.
  local map = os.tmpname()
  local f = assert(io.open(map, "wb"))
  f:write(string.char(0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0),
          string.char(0, 0, 1, 0, 0, 2, 9, 8, 3, 0, 0, 0))
  f:close()
  local atlas = tv.TileMapAtlas:create("fixtures/sprites/sheet.png", map, 16, 16)
  local tile = atlas:getTileAt({x = 0, y = 1})
  t.eq(tile.r .. "," .. tile.g .. "," .. tile.b, "3,8,9", "a new {r, g, b} table from the map")
  t.eq(atlas:getTileAt({x = 1, y = 0}).r, 2, "the bottom row first")
  atlas:setTile({r = 5}, {x = 1, y = 1})
  t.eq(atlas:getTileAt({x = 1, y = 1}).r, 5, "set")
  t.eq(atlas:getTileAt({x = 7, y = 7}).r, 0, "outside the map")
  f = assert(io.open(map, "wb"))
  f:write(string.char(0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0, 1, 2))
  f:close()
  t.eq(tv.TileMapAtlas:create("fixtures/sprites/sheet.png", map, 16, 16), nil, "a short picture is refused")
  os.remove(map)
end)
luarun.drain()
