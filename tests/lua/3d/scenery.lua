-- Terrains from description tables and height maps, skyboxes, cube textures and model-file
-- readers, with the records that have no Lua form.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("3d")

-- A 3 x 3 height map with a peak in the middle.
local heightMap = os.tmpname() .. ".png"
assert(luarun.scene3d.writeHeightMap(heightMap, 3, {0, 0, 0, 0, 255, 0, 0, 0, 0}))

t.case("a description naming only the height map takes every default", function()
  local terrain = tv.Terrain:create({_heightMapSrc = heightMap})
  t.eq(tolua.type(terrain), "tv.Terrain", "created")
  local data, fixType = luarun.scene3d.terrainData(terrain)
  t.eq(data._chunkSize.width, 32, "chunk width")
  t.eq(data._chunkSize.height, 32, "chunk height")
  t.eq(data._mapHeight, 2, "map height")
  t.truthy(math.abs(data._mapScale - 0.1) < 1e-6, "map scale")
  t.eq(data._detailMapAmount, 0, "detail maps in use")
  t.eq(data._skirtHeightRatio, 1, "skirt ratio")
  t.eq(fixType, 1, "crack-fix type")
  t.eq(tv.Terrain:create({_heightMapSrc = "no-such-map.png"}), nil, "a missing height map gives nil")
end)

t.case("detail maps: table entries fill their slot, others keep the record's", function()
  local data = luarun.scene3d.readTerrainData({
    _chunkSize = {width = 8, height = 16}, _mapHeight = "3", _detailMapAmount = 2.7,
    _alphaMapSrc = 12,
    _detailMaps = {{_detailMapSrc = "a.png", _detailMapSize = 10}, 5, {_detailMapSrc = 7}},
  })
  t.eq(data._detailMaps[1]._detailMapSrc, "a.png", "entry 1")
  t.eq(data._detailMaps[1]._detailMapSize, 10, "entry 1 size")
  t.eq(data._detailMaps[2]._detailMapSrc, "", "entry 2 as constructed")
  t.eq(data._detailMaps[2]._detailMapSize, 35, "entry 2 size as constructed")
  t.eq(data._detailMaps[3]._detailMapSrc, "7", "a number as its text")
  t.eq(data._detailMaps[3]._detailMapSize, 0, "a missing size is 0")
  t.eq(data._chunkSize.height, 16, "chunk size")
  t.eq(data._mapHeight, 3, "a numeric text")
  t.eq(data._detailMapAmount, 2, "truncated")
  t.eq(data._alphaMapSrc, "12", "a number's text")
  local many = {}
  for i = 1, 6 do many[i] = {_detailMapSrc = "m" .. i} end
  t.eq(#luarun.scene3d.readTerrainData({_detailMaps = many})._detailMaps, 4, "only four entries")
  t.eq(luarun.scene3d.readTerrainData(3), false, "not a table")
  t.raises(errors.invalid("lua_tavik_3d_Terrain_create"), function() return tv.Terrain:create(3) end)
  t.raises(errors.invalid("lua_tavik_3d_Terrain_create"), function() return tv.Terrain:create({}, "x") end)
  t.raises(errors.count("static", "tv.Terrain:create", 0, 1), function() return tv.Terrain:create() end)
end)

t.case("heights: the forms of getHeight and the map's own values", function()
  local terrain = tv.Terrain:create({_heightMapSrc = heightMap, _mapScale = 1})
  terrain:retain()
  t.eq(terrain:getHeight(0, 0), 2, "the peak in the middle")
  t.eq(terrain:getHeight({x = 1, y = 1}), 0, "a corner, as a point")
  t.eq(terrain:getHeight({x = 0.5, y = 0}, nil), 1, "half way up, normal of no Lua form")
  local h, normal = terrain:getHeight(1, 0, {})
  t.eq(h, 0, "height with a normal")
  t.truthy(normal.x > 0 and normal.y > 0, "the normal leans away from the peak")
  t.raises(errors.count("member", "tv.Terrain:getHeight", 0, 2), function() return terrain:getHeight() end)
  t.raises(errors.count("member", "tv.Terrain:getHeight", 2, 2), function() return terrain:getHeight("a", {}) end)
  t.eq(#terrain:getHeightData(), 9, "every pixel")
  t.eq(terrain:getMaxHeight(), 2, "max")
  t.eq(terrain:getImageHeight(1, 1), 2, "a pixel")
  t.eq(terrain:getTerrainSize().width, 2, "two pixel steps wide")
  t.eq(#tv.Terrain:new():getHeightData(), 0, "no map, no heights")
  t.raises(errors.invalid("lua_tavik_3d_Terrain_setDetailMap"), function() return terrain:setDetailMap(1, {}) end)
  t.raises(errors.invalid("lua_tavik_3d_Terrain_initWithTerrainData"), function() return terrain:initWithTerrainData({}, 1) end)
  terrain:release()
end)

t.case("skyboxes and cube textures", function()
  t.eq(tolua.type(tv.Skybox:create()), "tv.Skybox", "an empty skybox")
  t.raises(errors.count("overloaded", "tv.Skybox:create", 3, 0), function() return tv.Skybox:create(1, 2, 3) end)
  t.raises(errors.count("static", "tv.TextureCube:create", 5, 6), function() return tv.TextureCube:create("a", "b", "c", "d", "e") end)
  local m = heightMap
  local cube = tv.TextureCube:create(m, m, m, m, m, m)
  t.eq(tolua.type(cube), "tv.TextureCube", "six faces that exist")
  t.eq(cube:reloadTexture(), true, "reloads")
  t.eq(tv.TextureCube:create(m, m, m, m, m, "no-such.png"), nil, "a missing face")
  local box = tv.Skybox:new()
  t.eq(box:init(m, m, m, m, m, m), true, "init from six faces")
  t.same(box:setTexture(nil), box, "no texture")
  t.raises(errors.count("member", "tv.Skybox:init", 1, 6), function() return box:init(m) end)
end)

t.case("model-file readers: Lua's own and the engine's", function()
  local reader = tv.Bundle3D:new()
  t.eq(reader:load("no-such-model.obj"), false, "a missing file")
  for _, name in ipairs({"loadNodes", "loadMaterials"}) do
    for _, value in ipairs({nil, {}, 1}) do
      t.raises(errors.invalid("lua_tavik_3d_Bundle3D_" .. name), function() return reader[name](reader, value) end)
    end
  end
  t.raises(errors.invalid("lua_tavik_3d_Bundle3D_loadSkinData"), function() return reader:loadSkinData("id", {}) end)
  t.raises(errors.count("member", "tv.Bundle3D:loadAnimationData", 1, 2), function() return reader:loadAnimationData("id") end)
  local engineReader = tv.Bundle3D:createBundle()
  engineReader = nil
  collectgarbage("collect")
  -- The engine's reader outlives its value; destroyBundle refuses one that Lua owns.
  t.same(tv.Bundle3D:destroyBundle(tv.Bundle3D:createBundle()), tv.Bundle3D, "destroyed")
  t.same(tv.Bundle3D:destroyBundle(reader), tv.Bundle3D, "refused, not freed twice")
  t.same(reader:clear(), reader, "still usable")
end)

os.remove(heightMap)
