-- The experimental tile maps in tvexp: their registration, the core's description classes they
-- share, and getTileGIDAt's two forms.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("experimental")

local MAP = [[
<map orientation="orthogonal" width="2" height="2" tilewidth="16" tileheight="16">
 <properties><property name="name" value="yard"/></properties>
 <tileset firstgid="1" name="t" tilewidth="16" tileheight="16">
  <image source="t.png" width="32" height="32"/>
  <tile id="1"><properties><property name="door" type="bool" value="true"/></properties></tile>
 </tileset>
 <layer name="ground" width="2" height="2">
  <properties><property name="floor" value="stone"/></properties>
  <data encoding="csv">1,2,0,2147483652</data>
 </layer>
 <objectgroup name="things"><object name="chest" x="4" y="4"/></objectgroup>
</map>]]

t.case("both classes derive from tv.Node and their short names lead to tvexp", function()
  local registry = debug.getregistry()
  for _, name in ipairs({"TMXTiledMap", "TMXLayer"}) do
    t.same(getmetatable(getmetatable(tvexp[name])), registry["tv.Node"], name .. " base")
    t.eq(luarun.experimental.typeByClassName(name), "tvexp." .. name, name .. " by short name")
  end
  t.eq(rawget(getmetatable(tvexp.TMXTiledMap), "new"), nil, "a map has no new")
  t.eq(type(rawget(getmetatable(tvexp.TMXLayer), "getTileGIDAt")), "function", "hand-written")
  t.eq(luarun.experimental.registerAgain(), 0, "registrations leave the stack as they found it")
end)

t.case("a map from text: layers, properties and the core's object groups", function()
  local map = tvexp.TMXTiledMap:createWithXML(MAP, "")
  t.eq(tolua.type(map), "tvexp.TMXTiledMap", "map")
  t.eq(map:getProperty("name"), "yard", "property")
  t.eq(map:getProperty("missing"), nil, "a missing property")
  t.eq(map:getPropertiesForGID(2).door, true, "tile properties by gid")
  t.eq(map:getPropertiesForGID(9), nil, "a gid without properties")
  t.eq(map:getMapSize().width, 2, "map size")
  local layer = map:getLayer("ground")
  t.eq(tolua.type(layer), "tvexp.TMXLayer", "the experimental layer")
  t.eq(layer:getProperty("floor"), "stone", "layer property")
  t.eq(tolua.type(map:getObjectGroup("things")), "tv.TMXObjectGroup", "core object group")
  local groups = map:getObjectGroups()
  t.eq(#groups, 1, "groups")
  map:setObjectGroups({groups[1], 5, groups[1]})
  t.eq(#map:getObjectGroups(), 2, "non-objects skipped")
  t.raises(errors.invalid("lua_tavik_experimental_TMXTiledMap_setObjectGroups"), map.setObjectGroups, map, 5)
  t.eq(tvexp.TMXTiledMap:create("no/such.tmx"), nil, "a missing file")
  t.raises(errors.count("static", "tvexp.TMXTiledMap:create", 0, 1), tvexp.TMXTiledMap.create, tvexp.TMXTiledMap)
  t.raises(errors.count("static", "tvexp.TMXTiledMap:createWithXML", 1, 2),
           tvexp.TMXTiledMap.createWithXML, tvexp.TMXTiledMap, MAP)
end)

t.case("getTileGIDAt: one point gives the gid and 0, a point and flags the gid and its flags", function()
  local layer = tvexp.TMXTiledMap:createWithXML(MAP, ""):getLayer("ground")
  local cases = {
    -- point, flags argument, gid, flags
    {{x = 1, y = 0}, nil, 2, 0},
    {{x = 0, y = 1}, nil, 0, 0},
    {{x = 1, y = 1}, nil, 4, 0},
    {{x = 1, y = 1}, 0, 4, -2147483648},
    {{x = 0, y = 0}, 0, 1, 0},
    {{x = 9, y = 9}, 7, 0, 0},
  }
  for i, c in ipairs(cases) do
    local gid, flags
    if c[2] then gid, flags = layer:getTileGIDAt(c[1], c[2]) else gid, flags = layer:getTileGIDAt(c[1]) end
    t.eq(gid, c[3], "gid of case " .. i)
    t.eq(flags, c[4], "flags of case " .. i)
  end
  t.eq(select("#", layer:getTileGIDAt(5)), 0, "a number for a point: nothing")
  t.eq(select("#", layer:getTileGIDAt({x = 0, y = 0}, "f")), 0, "flags that do not convert: nothing")
  t.raises("tvexp.TMXLayer:getTileGIDAt has wrong number of arguments: 3, was expecting 1 \n",
           layer.getTileGIDAt, layer, {x = 0, y = 0}, 0, 0)
  t.raises("invalid 'cobj' in function 'lua_tavik_experimental_TMXLayer_getTileGIDAt'",
           tvexp.TMXLayer.getTileGIDAt, nil, {x = 0, y = 0})
end)

t.case("changing tiles: setTileGID's two forms, sprites and removal", function()
  local layer = tvexp.TMXTiledMap:createWithXML(MAP, ""):getLayer("ground")
  local sprite = layer:getTileAt({x = 1, y = 0})
  t.eq(tolua.type(sprite), "tv.Sprite", "a tile's sprite")
  t.same(sprite:getParent(), layer, "the sprite is the layer's child")
  t.same(layer:getTileAt({x = 1, y = 0}), sprite, "the same sprite again")
  layer:setTileGID(3, {x = 1, y = 0}, 0x40000000)
  local gid, flags = layer:getTileGIDAt({x = 1, y = 0}, 0)
  t.eq(gid, 3, "new gid")
  t.eq(flags, 0x40000000, "new flags")
  t.eq(sprite:getParent(), nil, "the old tile's sprite left the layer")
  layer:setTileGID(1, {x = 0, y = 1})
  t.eq(layer:getTileGIDAt({x = 0, y = 1}), 1, "two-argument form")
  layer:removeTileAt({x = 0, y = 1})
  t.eq(layer:getTileAt({x = 0, y = 1}), nil, "removed")
  t.raises(errors.count("member", "tvexp.TMXLayer:setTileGID", 4, 2),
           layer.setTileGID, layer, 1, {x = 0, y = 0}, 0, 0)
  t.raises(errors.count("member", "tvexp.TMXLayer:setTileGID", 2, 2),
           layer.setTileGID, layer, 1, "not a point")
  local loose = tvexp.TMXLayer:new()
  t.eq(tolua.type(loose), "tvexp.TMXLayer", "new")
  t.eq(loose:getTileGIDAt({x = 0, y = 0}), 0, "an empty layer")
  t.eq(loose:getTileAt({x = 0, y = 0}), nil, "no sprite")
  t.eq(tvexp.TMXLayer:create(nil, nil, nil), nil, "create without descriptions")
  t.raises(errors.count("static", "tvexp.TMXLayer:create", 0, 3), tvexp.TMXLayer.create, tvexp.TMXLayer)
end)
