-- Files a game ships, as the running player meets them: none crashes it, and a small file that
-- claims far more than it holds is refused by what it declares, before the work, with a log line.
-- A PNG of 20000 x 20000 pixels in 300 KB of zeros (as a sprite's texture, a terrain's height map,
-- a sky box's face and a polygon sprite's picture), a tile map of 40 empty layers of 4096 x 4096
-- tiles in 2 KB, a tile-map atlas's map of 4096 x 4096 tiles in 256 KB, a model of one quad 1198
-- units a side in 70 bytes made into a navigation mesh. A skeleton of 3000 slots whose animation
-- reorders them at 3000 keys keeps the orders it can hold and plays.
-- A model of triangles standing in one upright plane builds no mesh (it crashed the player), and
-- a scene file with an attribute of 200,000 '[' loads and draws what it holds (it crashed the
-- player too). After each, the frame is drawn as before. The files are made here, at the size
-- they claim to be of.
-- player: expects log: is 20000 x 20000 pixels, more than GL takes (16384 a side); it is not decoded
-- player: expects log: is 20000 x 20000 pixels, more than its reader takes (4096 a side)
-- player: expects log: the layers hold 671088640 tiles, more than a map holds (67108864)
-- player: expects log: NavMesh: the triangles of
-- player: expects log: is 4096 x 4096 tiles, more than an atlas draws (1048576)
-- player: expects log: the drawing order keys hold more than 4194304 slots all together
local T = require "playertest"

local RED, BLUE, BLACK = {255, 0, 0}, {0, 0, 255}, {0, 0, 0}

-- Bytes -------------------------------------------------------------------------------------

local function u32be(n)
  return string.char(math.floor(n / 16777216) % 256, math.floor(n / 65536) % 256, math.floor(n / 256) % 256, n % 256)
end

-- A writer of a deflate bit stream: values go least significant bit first, Huffman codes most
-- significant bit first.
local function bitWriter()
  local bytes, acc, n = {}, 0, 0
  local writer = {}
  function writer.bits(value, count)
    acc = acc + value * 2 ^ n
    n = n + count
    while n >= 8 do
      local byte = acc % 256
      bytes[#bytes + 1] = string.char(byte)
      acc = (acc - byte) / 256
      n = n - 8
    end
  end
  function writer.code(code, count)
    local reversed = 0
    for _ = 1, count do
      reversed = reversed * 2 + code % 2
      code = math.floor(code / 2)
    end
    writer.bits(reversed, count)
  end
  function writer.finish()
    if n > 0 then writer.bits(0, 8 - n) end
    return table.concat(bytes)
  end
  return writer
end

-- A zlib stream of `count` zero bytes: one block of fixed codes, a literal zero and then copies
-- of 258 bytes from one back (13 bits each), the rest as literals.
local function zlibZeros(count)
  local w = bitWriter()
  w.bits(1, 1) -- the last block
  w.bits(1, 2) -- fixed codes
  w.code(0x30, 8) -- literal 0
  local left = count - 1
  while left >= 258 do
    w.code(0xC5, 8) -- length 258
    w.code(0, 5) -- distance 1
    left = left - 258
  end
  for _ = 1, left do w.code(0x30, 8) end
  w.code(0, 7) -- end of block
  -- The sum of zeros: 1 and the count.
  return "\120\1" .. w.finish() .. u32be((count % 65521) * 65536 + 1)
end

local function chunk(kind, data)
  -- Chunk sums are left zero: the decoder does not read them.
  return u32be(#data) .. kind .. data .. u32be(0)
end

-- A grey PNG of one bit a pixel, every pixel black, width x height.
local function blackPng(width, height)
  local header = u32be(width) .. u32be(height) .. "\1\0\0\0\0"
  local rowBytes = 1 + math.ceil(width / 8)
  return "\137PNG\r\n\26\n" .. chunk("IHDR", header) .. chunk("IDAT", zlibZeros(rowBytes * height)) ..
         chunk("IEND", "")
end

-- A tile map of `count` layers of side x side tiles that hold no tile data.
local function emptyLayersMap(count, side)
  local layers = {}
  for i = 1, count do layers[i] = string.format(' <layer name="l%d" width="%d" height="%d"/>\n', i, side, side) end
  return string.format('<?xml version="1.0" encoding="UTF-8"?>\n<map version="1.0" orientation="orthogonal" ' ..
                       'width="%d" height="%d" tilewidth="32" tileheight="32">\n' ..
                       ' <tileset firstgid="1" name="t" tilewidth="32" tileheight="32">' ..
                       '<image source="tiles.png" width="64" height="32"/></tileset>\n', side, side) ..
         table.concat(layers) .. "</map>\n"
end

-- A tile-map atlas's map (a grey TGA picture, run-length coded) of side x side tiles, every one
-- tile 1: packets of 128 pixels of one value, two bytes each.
local function tileMap(side)
  local header = string.char(0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, side % 256, math.floor(side / 256), side % 256,
                             math.floor(side / 256), 8, 0)
  return header .. string.rep("\255\1", side * side / 128)
end

-- A skeleton file of `slots` slots on its root bone whose animation reorders them at `keys` keys
-- (each key keeps the order of every slot), and an atlas for it.
local function reorderedSkeleton(slots, keys)
  local slotList, keyList = {}, {}
  for i = 1, slots do slotList[i] = string.format('{"name":"s%d","bone":"root"}', i) end
  for i = 1, keys do keyList[i] = string.format('{"time":%g,"offsets":[]}', i / 100) end
  return '{"skeleton":{"spine":"3.8.99"},"bones":[{"name":"root"}],"slots":[' .. table.concat(slotList, ",") ..
         '],"animations":{"shuffle":{"drawOrder":[' .. table.concat(keyList, ",") .. ']}}}'
end
local SKELETON_ATLAS = "face.png\nsize: 16,16\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n" ..
                       "box\n  rotate: false\n  xy: 0, 0\n  size: 8, 8\n  orig: 8, 8\n  offset: 0, 0\n  index: -1\n"

-- A model of one flat quad, side units a side, facing up.
local function quadModel(side)
  return string.format("v 0 0 0\nv %d 0 0\nv %d 0 %d\nv 0 0 %d\nf 1 3 2\nf 1 4 3\n", side, side, side, side)
end

-- A scene file of a 40 x 40 blue panel with an attribute of `depth` '['.
local function sceneWithDeepAttribute(depth)
  return '<?xml version="1.0" encoding="UTF-8"?>\n<SceneFile>\n <PropertyGroup Type="Scene" Name="deep"/>\n' ..
         ' <Node name="root">\n' ..
         '  <Node classname="Panel" name="blue" x="0" y="0" width="40" height="40" anchorX="0" anchorY="0" ' ..
         'backgroundColorType="solid" comment="' .. string.rep("[", depth) .. '">\n' ..
         '   <backgroundColor r="0" g="0" b="255"/>\n  </Node>\n </Node>\n' ..
         ' <Timeline duration="10">\n  <Track actionTag="1">\n' ..
         '   <Frame type="Position" frameIndex="0" x="' .. string.rep("[", depth) .. '" y="0"/>\n' ..
         '  </Track>\n </Timeline>\n</SceneFile>\n'
end

T.run(function()
  local scene = tv.Scene:create()
  scene:addChild(T.rect(RED, 200, 120, 40, 40))
  T.show(scene)
  local function expectDrawn(where)
    T.expectAt({{220, 140, RED, "the square"}, {260, 140, BLACK, "beside it"}}, 8, where)
  end

  local vast = T.writeProjectFile("vast.png", blackPng(20000, 20000))
  local face = T.writeProjectFile("face.png", blackPng(16, 16))
  local faces = {face, face, face, face, face, vast}
  local emptyLayers = T.writeProjectFile("layers.tmx", emptyLayersMap(40, 4096))
  local bigQuad = T.writeProjectFile("quad.obj", quadModel(1198))
  local refused = {
    {"a sprite of the vast PNG", function() return tv.Sprite:create(vast) end},
    {"a terrain of the vast height map", function() return tv.Terrain:create({_heightMapSrc = vast}) end},
    {"a sky box with the vast PNG as a face", function() return tv.Skybox:create(unpack(faces)) end},
    -- A polygon sprite keeps its shape without the picture.
    {"a polygon sprite of the vast PNG", function()
       local sprite = tv.Sprite:create(tv.AutoPolygon:generatePolygon(vast))
       return sprite:getTexture()
     end},
    {"the map of 40 empty layers of 4096 x 4096", function() return tv.TMXTiledMap:create(emptyLayers) end},
    {"a tile-map atlas of 4096 x 4096 tiles", function()
       return tv.TileMapAtlas:create(face, T.writeProjectFile("tiles.tga", tileMap(4096)), 8, 8)
     end},
    {"a navigation mesh of the quad 1198 a side", function() return tv.NavMesh:create(bigQuad, "") end},
    {"a navigation mesh of triangles in one upright plane", function()
       return tv.NavMesh:create(T.writeProjectFile("wall.obj", "v 0 0 0\nv 0 5 0\nv 0 0 5\nv 0 5 5\nf 1 2 3\nf 2 4 3\n"), "")
     end},
  }
  for _, row in ipairs(refused) do
    T.eq(row[2](), nil, row[1])
    T.frames(2)
    expectDrawn("after " .. row[1])
  end

  -- Within what they may claim, the same kinds of file still load.
  T.check(tv.Sprite:create(T.writeProjectFile("small.png", blackPng(64, 64))) ~= nil, "a sprite of a 64 x 64 PNG")
  T.check(tv.TMXTiledMap:create(T.writeProjectFile("few.tmx", emptyLayersMap(2, 64))) ~= nil, "a map of 2 small layers")
  T.check(tv.TileMapAtlas:create(face, T.writeProjectFile("few.tga", tileMap(64)), 8, 8) ~= nil, "an atlas of 64 x 64 tiles")
  T.check(tv.NavMesh:create(T.writeProjectFile("small.obj", quadModel(20)), "") ~= nil, "a navigation mesh of 20 a side")

  -- The skeleton: the keys past the bound keep the setup order; it plays on.
  local skeletonFile = T.writeProjectFile("crowd.json", reorderedSkeleton(3000, 3000))
  local skeletonAtlas = T.writeProjectFile("crowd.atlas", SKELETON_ATLAS)
  local crowd = sp.SkeletonAnimation:create(skeletonFile, skeletonAtlas)
  T.check(crowd ~= nil, "the skeleton of 3000 slots reordered at 3000 keys loads")
  crowd:setAnimation(0, "shuffle", true)
  scene:addChild(crowd)
  T.frames(3)
  expectDrawn("after the skeleton of many reorderings")
  crowd:removeFromParent()

  -- The scene file: its attribute is text, and the panel draws.
  local deep = T.writeProjectFile("deep.tsd", sceneWithDeepAttribute(200000))
  local node = tv.TSLoader:getInstance():createNodeWithFlatBuffersForSimulator(deep)
  T.check(node ~= nil, "the scene file with an attribute 200,000 deep loads")
  local timeline = tvs.ActionTimelineCache:getInstance():createActionWithFlatBuffersForSimulator(deep)
  T.check(timeline ~= nil, "its timeline, with a frame's value 200,000 deep, loads")
  node:setPosition(300, 200)
  scene:addChild(node)
  node:runAction(timeline)
  timeline:gotoFrameAndPlay(0)
  T.frames(2)
  T.expectAt({{320, 220, BLUE, "the scene file's panel"}}, 8, "the scene file with the deep attribute")
  expectDrawn("after the scene file")
end)
