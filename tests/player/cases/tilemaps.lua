-- Tile maps in the window: orthogonal tiles at their cells with every flip, isometric and
-- hexagonal placement, the experimental map drawing the same, tile sprites standing in for their
-- tiles, every tile of a layer set at once and read back as it shows, a layer of over a million
-- tiles drawn where the view shows it, and maps that cannot be drawn whole (a missing tileset
-- image, GIDs past the tilesets, a layer past what is read) drawing what they can without
-- stopping the frame. The objects of hexagonal, staggered and orthogonal maps (shapes and tile objects) mark
-- where the file puts them on the drawn map, as placed, under parents scaled up, scaled down and turned,
-- and through user cameras.
-- res/tiles.png: two 32 x 32 tiles, GID 1 of four quarters (red top left, green top right, blue
-- bottom left, white bottom right) and GID 2 all yellow; res/iso.png: one 64 x 32 cyan tile.
-- res/ortho.tmx is 6 x 2 tiles: the top row GID 1 plain, flipped across, upside down, along its
-- diagonal, and along its diagonal with either other flip; below, GID 2, nothing and GID 99.
-- player: expects log: 3 tiles given for a layer of 12
local T = require "playertest"

local R, G, B, W, Y, C, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {255, 255, 0}, {0, 255, 255},
                                {0, 0, 0}

-- The quarters each top-row cell shows: top left, top right, bottom left, bottom right.
local TOP_ROW = {
  {"plain", R, G, B, W},
  {"flipped across", G, R, W, B},
  {"upside down", B, W, R, G},
  {"along its diagonal", R, B, G, W},
  {"diagonal and across: a quarter turn clockwise", B, R, W, G},
  {"diagonal and upside down: a quarter turn back", G, W, R, B},
}

-- The ortho map stands at (100, 50): cell (i, 0) covers x 100 + 32 i and y 82 to 114.
local function orthoProbes()
  local probes = {}
  for i, cell in ipairs(TOP_ROW) do
    local cx, cy = 116 + 32 * (i - 1), 98
    probes[#probes + 1] = {cx - 8, cy + 8, cell[2], cell[1] .. ", top left"}
    probes[#probes + 1] = {cx + 8, cy + 8, cell[3], cell[1] .. ", top right"}
    probes[#probes + 1] = {cx - 8, cy - 8, cell[4], cell[1] .. ", bottom left"}
    probes[#probes + 1] = {cx + 8, cy - 8, cell[5], cell[1] .. ", bottom right"}
  end
  probes[#probes + 1] = {116, 66, Y, "GID 2 below the first cell"}
  probes[#probes + 1] = {148, 66, BLACK, "the empty cell"}
  probes[#probes + 1] = {180, 66, BLACK, "GID 99, past every tileset"}
  probes[#probes + 1] = {90, 98, BLACK, "left of the map"}
  probes[#probes + 1] = {116, 120, BLACK, "above the map"}
  return probes
end

local sceneWith = T.sceneWith

T.run(function()
  local map = tv.TMXTiledMap:create("res/ortho.tmx")
  T.check(map ~= nil, "the map loads")
  local scene = sceneWith(map, 100, 50)
  -- Isometric: the top cell of a 2 x 2 map sits in the middle of its top half.
  local iso = tv.TMXTiledMap:create("res/iso.tmx")
  iso:setPosition(300, 150)
  scene:addChild(iso)
  -- Hexagonal: odd columns sit half a tile lower, even ones half a tile higher than the origin.
  local hex = tv.TMXTiledMap:create("res/hex.tmx")
  hex:setPosition(20, 150)
  scene:addChild(hex)
  -- Hexagonal with rows staggered: the odd row sits half a tile right, and rows overlap by a
  -- quarter of a tile.
  local hexRows = tv.TMXTiledMap:create("res/hex_rows.tmx")
  hexRows:setPosition(400, 30)
  scene:addChild(hexRows)
  T.show(scene)
  T.expectAt(orthoProbes(), 8, "orthogonal map")
  T.expectAt({{364, 198, C, "the isometric tile"}, {310, 160, BLACK, "the empty bottom left of the isometric map"},
              {400, 198, BLACK, "right of the isometric tile"}}, 8, "isometric map")
  T.expectAt({{60, 198, Y, "the tile of column 1, half a tile down"}, {66, 220, BLACK, "above it"},
              {60, 176, BLACK, "below it"}, {28, 206, BLACK, "the empty cell of column 0"}}, 8, "hexagonal map")
  T.expectAt({{404, 80, Y, "row 0's tile"}, {444, 40, Y, "row 1's tile, half a tile right"},
              {404, 40, BLACK, "left of row 1's tile, below row 0's"}}, 8, "hexagonal map of staggered rows")

  -- A tile's sprite shows the tile in its place, flips and all; changing the sprite changes
  -- what shows there.
  local layer = map:getLayer("ground")
  for i = 1, #TOP_ROW do T.check(layer:getTileAt({x = i - 1, y = 0}) ~= nil, "tile sprite " .. i) end
  T.frames(2)
  T.expectAt(orthoProbes(), 8, "tiles shown by their sprites")
  layer:getTileAt({x = 0, y = 1}):setOpacity(0)
  layer:setTileGID(2, {x = 1, y = 1})
  T.frames(2)
  T.expectAt({{116, 66, BLACK, "a tile sprite made transparent"}, {148, 66, Y, "a tile set by GID"}}, 8)

  -- setTiles gives every cell of the layer its GID, flip bits and all (rows from the top, as the
  -- file lists them), in place of the tiles and their sprites; getTileGIDAt reads a cell's GID
  -- and flip bits as it shows them. A list of another length changes nothing.
  local ACROSS, DOWN = 0x80000000, 0x40000000
  layer:setTiles({2, 0, 1 + ACROSS, 2, 2, 2,
                  1, 1 + DOWN, 0, 0, 0, 2})
  T.frames(2)
  local function cellsShown(what)
    T.expectAt({{116, 98, Y, "top row, cell 0: GID 2"}, {148, 98, BLACK, "cell 1: empty"},
                {172, 106, G, "cell 2 flipped across: top left"}, {188, 106, R, "top right"},
                {172, 90, W, "bottom left"}, {188, 90, B, "bottom right"}, {276, 98, Y, "cell 5: GID 2"},
                {108, 74, R, "bottom row, cell 0 plain: top left"}, {124, 58, W, "bottom right"},
                {140, 74, B, "cell 1 upside down: top left"}, {156, 58, G, "bottom right"},
                {180, 66, BLACK, "cell 2: empty"}, {276, 66, Y, "cell 5: GID 2"}}, 8, what)
  end
  cellsShown("the tiles set")
  for _, cell in ipairs({{0, 0, 2, 0}, {1, 0, 0, 0}, {2, 0, 1, ACROSS}, {0, 1, 1, 0}, {1, 1, 1, DOWN},
                         {4, 1, 0, 0}, {5, 1, 2, 0}}) do
    local gid, flags = layer:getTileGIDAt({x = cell[1], y = cell[2]}, 0)
    T.eq(gid .. " " .. flags, cell[3] .. " " .. cell[4],
         string.format("the GID and flip bits of cell (%d, %d)", cell[1], cell[2]))
  end
  layer:setTiles({1, 1, 1})
  T.frames(2)
  cellsShown("after a list of three GIDs")

  -- Hexagonal layouts of every cell filled: the tiles cover the box of the map's content size
  -- from its origin, reaching each of its sides and nothing beyond them.
  local function hexMap(axis, index, width, height, side)
    local cells = {}
    for i = 1, width * height do cells[i] = "2" end
    return tv.TMXTiledMap:createWithXML(string.format(
      '<?xml version="1.0" encoding="UTF-8"?><map version="1.0" orientation="hexagonal" staggeraxis="%s" ' ..
      'staggerindex="%s" hexsidelength="%d" width="%d" height="%d" tilewidth="32" tileheight="32">' ..
      '<tileset firstgid="1" name="tiles" tilewidth="32" tileheight="32"><image source="tiles.png" width="64" ' ..
      'height="32"/></tileset><layer name="ground" width="%d" height="%d"><data encoding="csv">%s</data></layer></map>',
      axis, index, side or 0, width, height, width, height, table.concat(cells, ",")), "res")
  end
  local layouts = {
    {"columns, odd ones shifted", hexMap("x", "odd", 3, 2)},
    {"columns, even ones shifted", hexMap("x", "even", 3, 2)},
    {"columns, sides of 8", hexMap("x", "odd", 3, 2, 8)},
    {"one column of the shifted kind", hexMap("x", "even", 1, 2)},
    {"one column of the other kind", hexMap("x", "odd", 1, 2)},
    {"rows, odd ones shifted", hexMap("y", "odd", 2, 3)},
    {"rows, even ones shifted, sides of 8", hexMap("y", "even", 2, 3, 8)},
    {"one row of the shifted kind", hexMap("y", "even", 2, 1)},
  }
  local hexScene = tv.Scene:create()
  for i, layout in ipairs(layouts) do
    layout.x, layout.y = 20 + (i - 1) % 4 * 115, 30 + math.floor((i - 1) / 4) * 140
    layout[2]:setPosition(layout.x, layout.y)
    hexScene:addChild(layout[2])
  end
  T.show(hexScene)
  for _, layout in ipairs(layouts) do
    local x, y, size = layout.x, layout.y, layout[2]:getContentSize()
    local w, h = size.width, size.height
    for _, band in ipairs({
      {"along the bottom", x, y, w, 3}, {"along the top", x, y + h - 3, w, 3},
      {"along the left", x, y, 3, h}, {"along the right", x + w - 3, y, 3, h},
    }) do
      T.check(T.inkAt(band[2], band[3], band[4], band[5]) > 0,
              string.format("%s: tiles %s of its %g x %g", layout[1], band[1], w, h))
    end
    for _, band in ipairs({
      {"below", x, y - 6, w, 5}, {"above", x, y + h + 1, w, 5},
      {"left of", x - 6, y, 5, h}, {"right of", x + w + 1, y, 5, h},
    }) do
      T.eq(T.inkAt(band[2], band[3], band[4], band[5]), 0, string.format("%s: ink %s its %g x %g", layout[1],
                                                                          band[1], w, h))
    end
  end

  -- Staggered maps of either axis and either index: a 4 x 3 map with one yellow tile, in cell
  -- (1, 0), shows it where the file's layout puts it, and nothing else. Rows step half a cell
  -- up and the staggered ones stand half a cell right; columns step half a cell across and the
  -- staggered ones stand half a cell lower. The tile's box is in the map's points.
  local function staggeredMap(class, axis, index)
    return class:createWithXML(string.format(
      '<?xml version="1.0" encoding="UTF-8"?><map version="1.0" orientation="staggered" staggeraxis="%s" ' ..
      'staggerindex="%s" width="4" height="3" tilewidth="32" tileheight="32"><tileset firstgid="1" name="tiles" ' ..
      'tilewidth="32" tileheight="32"><image source="tiles.png" width="64" height="32"/></tileset><layer ' ..
      'name="ground" width="4" height="3"><data encoding="csv">0,2,0,0,0,0,0,0,0,0,0,0</data></layer></map>',
      axis, index), "res")
  end
  local staggerScene = tv.Scene:create()
  local staggers = {
    {"rows, odd ones shifted", "y", "odd", "144 x 64", 32, 32, 20, 30},
    {"rows, even ones shifted", "y", "even", "144 x 64", 48, 32, 200, 30},
    {"columns, odd ones shifted", "x", "odd", "80 x 112", 16, 64, 20, 170},
    {"columns, even ones shifted", "x", "even", "80 x 112", 16, 80, 200, 170},
    {"the experimental map, columns, even ones shifted", "x", "even", "80 x 112", 16, 80, 360, 170, tvexp},
  }
  for _, row in ipairs(staggers) do
    row.map = staggeredMap((row[9] or tv).TMXTiledMap, row[2], row[3])
    row.map:setPosition(row[7], row[8])
    staggerScene:addChild(row.map)
  end
  T.show(staggerScene)
  for _, row in ipairs(staggers) do
    local size = row.map:getContentSize()
    T.eq(size.width .. " x " .. size.height, row[4], row[1] .. ": the map's size")
    local x, y = row[7] + row[5], row[8] + row[6]
    local inside, all = T.inkAt(x + 3, y + 3, 26, 26)
    T.eq(inside, all, string.format("%s: the tile fills its box from (%d, %d)", row[1], row[5], row[6]))
    T.eq(T.inkAt(row[7] - 4, row[8] - 4, size.width + 8, size.height + 8), T.inkAt(x - 1, y - 1, 34, 34),
         row[1] .. ": no ink around the map outside the tile's box")
  end

  -- Objects of hexagonal, staggered and orthogonal maps: a game puts a red marker on each object's box as
  -- getObjects gives it, and the marker shows where the map file put the object on the drawn map,
  -- under each context. The file counts y from the map's top, down to a shape's top but to a tile
  -- object's bottom, where its picture stands.
  -- A map made from its file's text, with a red marker on each object's box.
  local function withMarkers(class, xml)
    return function()
      local map = class:createWithXML(xml, "res")
      for _, object in ipairs(map:getObjectGroup("things"):getObjects()) do
        map:addChild(T.rect({255, 0, 0}, object.x, object.y, object.width, object.height), 10)
      end
      return map
    end
  end
  -- Hexagonal (32 x 32 cells, sides of 16, every cell filled; both 80 x 80): an object at file
  -- y 20, 10 high, stands from 50 to 60; one at file y 0, 6 high, at the map's top, from 74 to
  -- 80, on the top cells and not above them.
  local function hexWithObjects(class, axis, width, height)
    local cells = {}
    for i = 1, width * height do cells[i] = "2" end
    return withMarkers(class, string.format(
      '<?xml version="1.0" encoding="UTF-8"?><map version="1.0" orientation="hexagonal" staggeraxis="%s" ' ..
      'staggerindex="odd" hexsidelength="16" width="%d" height="%d" tilewidth="32" tileheight="32">' ..
      '<tileset firstgid="1" name="tiles" tilewidth="32" tileheight="32"><image source="tiles.png" width="64" ' ..
      'height="32"/></tileset><layer name="ground" width="%d" height="%d"><data encoding="csv">%s</data></layer>' ..
      '<objectgroup name="things"><object name="low" x="10" y="20" width="10" height="10"/>' ..
      '<object name="top" x="50" y="0" width="20" height="6"/></objectgroup></map>',
      axis, width, height, width, height, table.concat(cells, ",")))
  end
  -- Staggered (4 x 4 cells of 32, every other row half a cell to the right, rows half a cell
  -- apart; every cell filled: 144 x 80): an object at file y 40, 10 high, stands from 30 to 40;
  -- one at file y 0, 8 high, at the map's top, from 72 to 80, on the top row's cells.
  local function staggeredWithObjects(class)
    return withMarkers(class,
      '<?xml version="1.0" encoding="UTF-8"?><map version="1.0" orientation="staggered" width="4" ' ..
      'height="4" tilewidth="32" tileheight="32"><tileset firstgid="1" name="tiles" tilewidth="32" ' ..
      'tileheight="32"><image source="tiles.png" width="64" height="32"/></tileset><layer name="ground" ' ..
      'width="4" height="4"><data encoding="csv">2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2</data></layer>' ..
      '<objectgroup name="things"><object name="low" x="10" y="40" width="10" height="10"/>' ..
      '<object name="top" x="50" y="0" width="20" height="8"/></objectgroup></map>')
  end
  -- Orthogonal, 3 x 3 cells of 32 (96 x 96), the middle row empty and the others yellow: a
  -- rectangle at file (0, 32) and a tile object at file (64, 64), both 32 x 32, fill the middle
  -- row's first and last cells, from 32 to 64.
  local function orthoWithObjects(class)
    return withMarkers(class,
      '<?xml version="1.0" encoding="UTF-8"?><map version="1.0" orientation="orthogonal" width="3" ' ..
      'height="3" tilewidth="32" tileheight="32"><tileset firstgid="1" name="tiles" tilewidth="32" ' ..
      'tileheight="32"><image source="tiles.png" width="64" height="32"/></tileset><layer name="ground" ' ..
      'width="3" height="3"><data encoding="csv">2,2,2,0,0,0,2,2,2</data></layer>' ..
      '<objectgroup name="things"><object name="box" x="0" y="32" width="32" height="32"/>' ..
      '<object name="tile" gid="1" x="64" y="64" width="32" height="32"/></objectgroup></map>')
  end
  local function isRed(p) return p[1] > 180 and p[2] < 90 and p[3] < 90 end
  local function isYellow(p) return p[1] > 180 and p[2] > 180 and p[3] < 90 end
  local function isBare(p) return not isRed(p) and not isYellow(p) end
  local hexProbes = {
    {15, 55, isRed, "the low object's middle"}, {15, 46, function(c) return not isRed(c) end, "below it"},
    {60, 77, isRed, "the top object's middle"}, {60, 70, isYellow, "the top cell under it"},
    {60, 84, isBare, "above the map"},
  }
  local staggeredProbes = {
    {15, 35, isRed, "the low object's middle"}, {15, 26, function(c) return not isRed(c) end, "below it"},
    {60, 76, isRed, "the top object's middle"}, {60, 68, isYellow, "the top row under it"},
    {60, 84, isBare, "above the map"}, {138, 74, isBare, "right of the top row"},
  }
  local orthoObjectProbes = {
    {16, 48, isRed, "the rectangle's middle"}, {80, 48, isRed, "the tile object's middle"},
    {48, 48, isBare, "the empty cell between them"}, {80, 16, isYellow, "the cell below the tile object"},
    {80, 72, isYellow, "the cell above the tile object"},
  }
  for _, kind in ipairs({
    {"rows staggered, 2 x 3", hexWithObjects(tv.TMXTiledMap, "y", 2, 3), "80 x 80", hexProbes},
    {"columns staggered, 3 x 2", hexWithObjects(tv.TMXTiledMap, "x", 3, 2), "80 x 80", hexProbes},
    {"the experimental map, rows staggered", hexWithObjects(tvexp.TMXTiledMap, "y", 2, 3), "80 x 80", hexProbes},
    {"staggered, 4 x 4", staggeredWithObjects(tv.TMXTiledMap), "144 x 80", staggeredProbes},
    {"the experimental map, staggered", staggeredWithObjects(tvexp.TMXTiledMap), "144 x 80", staggeredProbes},
    {"orthogonal, a shape and a tile object", orthoWithObjects(tv.TMXTiledMap), "96 x 96", orthoObjectProbes},
    {"the experimental map, orthogonal", orthoWithObjects(tvexp.TMXTiledMap), "96 x 96", orthoObjectProbes},
  }) do
    T.eachContext(kind[2], function(context, placed)
      for index, p in ipairs(placed) do
        local size = p.subject:getContentSize()
        T.eq(size.width .. " x " .. size.height, kind[3], kind[1] .. ": the map's size")
        local what = string.format("%s, %s%s", kind[1], context, #placed > 1 and (", map " .. index) or "")
        for _, probe in ipairs(kind[4]) do
          local world = p.subject:convertToWorldSpace({x = probe[1], y = probe[2]})
          local at = p.camera:projectGL({x = world.x, y = world.y, z = 0})
          local pixel = T.pixelAt(at.x, at.y)
          T.check(probe[3](pixel), string.format("%s: %s, the map's (%g, %g), shows %d, %d, %d", what, probe[4],
                                                 probe[1], probe[2], pixel[1], pixel[2], pixel[3]))
        end
      end
    end)
  end

  -- The experimental map draws the same map the same way.
  T.show(sceneWith(tvexp.TMXTiledMap:create("res/ortho.tmx"), 100, 50))
  T.expectAt(orthoProbes(), 8, "experimental map")

  -- A layer of more than a million tiles (res/huge.tmx: 1030 x 1024, all GID 2) draws the part
  -- the view shows, wherever the view lies on it and however large its tiles show.
  local huge = tv.TMXTiledMap:create("res/huge.tmx")
  huge:setAnchorPoint({x = 0, y = 0})
  huge:getLayer("ground"):setTileGID(1, {x = 1029, y = 0})
  T.show(sceneWith(huge, 0, 0))
  T.expectAt({{16, 16, Y, "the bottom left tile"}, {464, 304, Y, "the tile at the top right of the window"}}, 8,
             "huge map")
  -- Twice as large, its top right cell (GID 1) at the window's top right corner: x 416 to 480,
  -- y 256 to 320.
  huge:setScale(2)
  huge:setPosition(480 - 1030 * 64, 320 - 1024 * 64)
  T.frames(2)
  T.expectAt({{432, 304, R, "the far corner, top left"}, {464, 304, G, "top right"}, {432, 272, B, "bottom left"},
              {464, 272, W, "bottom right"}, {400, 288, Y, "the cell left of it"}, {448, 240, Y, "the cell below it"},
              {16, 16, Y, "the window's bottom left"}}, 8, "huge map's far corner")

  -- Maps that cannot be drawn whole: nothing of them shows, the sprite beside them does.
  for _, file in ipairs({"res/missing.tmx", "res/enormous.tmx"}) do
    local broken = tv.TMXTiledMap:create(file)
    local beside = tv.Sprite:create("res/quad.png")
    beside:setPosition(400, 250)
    local s = sceneWith(broken or tv.Node:create(), 0, 0)
    s:addChild(beside)
    T.show(s)
    T.expectAt({{16, 16, BLACK, "the map's first tile"}, {392, 258, R, "the sprite beside"}}, 8, file)
  end
end)
