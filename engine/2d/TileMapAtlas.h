// The tile map atlas: a map of tiles read from a TGA picture, each tile a colour.
#pragma once

#include "engine/2d/AtlasNode.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"

#include <string>
#include <vector>

namespace tavik2d {

// The map's pixels in rows from the bottom of the picture up; the red value of a pixel is the
// index of its tile in the tile image, 0 for no tile.
struct TgaMap {
    int width = 0;
    int height = 0;
    std::vector<Color3B> pixels;
};

// Reads an uncompressed or run-length encoded TGA picture of 8 (grey), 24 or 32 bits per pixel.
// False (with a log line naming the file) for a missing, short or otherwise unreadable one.
bool readTgaMap(const std::string& file, TgaMap* out);

class TileMapAtlas : public AtlasNode {
public:
    TV_CREATE_FUNC(TileMapAtlas)
    // Null (logged) when the tile image or the map cannot be read.
    static TileMapAtlas* create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);
    // The tile's colour (its r value is the tile index); black outside the map or without one.
    Color3B getTileAt(const Vec2& position) const;
    // Changes a tile of the map; a position outside it is refused (logged).
    void setTile(const Color3B& tile, const Vec2& position);
    // Forgets the map: every tile reads black from then on.
    void releaseMap();
    const std::string& getTileFile() const { return _tileFile; }
    const std::string& getMapFile() const { return _mapFile; }
    // The map's size in tiles.
    int getMapWidth() const { return _map.width; }
    int getMapHeight() const { return _map.height; }
    // One quad per tile whose index is not 0: tile (x, y) at (x, y) times the tile size, showing
    // the tile image's cell of that index.
    void updateAtlasValues() override;

protected:
    // The index of a map position, -1 outside the map.
    int indexAt(const Vec2& position) const;
    // Tiles drawn: those whose index is not 0.
    void countTiles();

    std::string _tileFile;
    std::string _mapFile;
    TgaMap _map;
};

} // namespace tavik2d
