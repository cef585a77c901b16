// The tile map atlas.
#include "engine/2d/TileMapAtlas.h"

namespace tavik2d {

TileMapAtlas* TileMapAtlas::create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight) {
    return createWith<TileMapAtlas>(
        [&](TileMapAtlas* a) { return a->initWithTileFile(tile, mapFile, tileWidth, tileHeight); });
}

bool TileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight) {
    _tileFile = tile;
    _mapFile = mapFile;
    _tileWidth = tileWidth;
    _tileHeight = tileHeight;
    _tiles.clear();
    return true;
}

Color3B TileMapAtlas::getTileAt(const Vec2& position) const {
    auto it = _tiles.find({static_cast<int>(position.x), static_cast<int>(position.y)});
    return it == _tiles.end() ? Color3B::BLACK : it->second;
}

void TileMapAtlas::setTile(const Color3B& tile, const Vec2& position) {
    _tiles[{static_cast<int>(position.x), static_cast<int>(position.y)}] = tile;
}

} // namespace tavik2d
