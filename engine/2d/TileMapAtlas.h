// The tile map atlas: a map of tiles read from an image, each tile a colour.
#pragma once

#include "engine/2d/AtlasNode.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"

#include <map>
#include <string>
#include <utility>

namespace tavik2d {

// The stand-in reads no image: it keeps the file names and tile size, and the tiles set since
// (a tile never set is black).
class TileMapAtlas : public AtlasNode {
public:
    TV_CREATE_FUNC(TileMapAtlas)
    static TileMapAtlas* create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);
    // The tile's colour (its r value is the tile index).
    Color3B getTileAt(const Vec2& position) const;
    void setTile(const Color3B& tile, const Vec2& position);
    // Forgets the tiles.
    void releaseMap() { _tiles.clear(); }
    const std::string& getTileFile() const { return _tileFile; }
    const std::string& getMapFile() const { return _mapFile; }

protected:
    std::string _tileFile;
    std::string _mapFile;
    int _tileWidth = 0;
    int _tileHeight = 0;
    std::map<std::pair<int, int>, Color3B> _tiles;
};

} // namespace tavik2d
