// The experimental tile map layer: its tiles kept and laid out by a core layer outside the node tree.
#pragma once

#include "engine/2d/Node.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/TMXLayer.h"
#include "engine/2d/TMXMapInfo.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavik2d {
namespace experimental {

// A layer of a map. Its GIDs live in a core layer that is never part of the node tree and lays
// the tiles out as the core layer draws them; the sprites getTileAt hands out are this layer's
// children, tagged by tile index, and show their tile instead of its quad.
class TMXLayer : public Node {
public:
    TV_CREATE_FUNC(TMXLayer)
    // Null (logged) without a layer or a map description.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    TMXLayer();
    ~TMXLayer() override;

    bool init() override;
    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    // The GID at a tile coordinate without its flip bits, which go to flags when asked; 0 for an
    // empty tile or a coordinate outside the layer.
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr) const;
    void setTileGID(int gid, const Vec2& tileCoordinate);
    void setTileGID(int gid, const Vec2& tileCoordinate, int flags);
    void removeTileAt(const Vec2& tileCoordinate);
    Sprite* getTileAt(const Vec2& tileCoordinate);
    // Its picture is its tiles, those taken as sprites (its children) too.
    void forEachPicturePart(const std::function<void(Node*)>& each) const override;
    // Places a sprite where the tile at the coordinate shows and sizes it to one tile.
    void setupTileSprite(Sprite* sprite, const Vec2& tileCoordinate, int gid);
    Vec2 getPositionAt(const Vec2& tileCoordinate) const;
    void setupTiles();

    Value getProperty(const std::string& propertyName) const;
    const ValueMap& getProperties() const;
    void setProperties(const ValueMap& properties);
    const std::string& getLayerName() const;
    void setLayerName(const std::string& layerName);
    const Size& getLayerSize() const;
    void setLayerSize(const Size& size);
    const Size& getMapTileSize() const;
    void setMapTileSize(const Size& size);
    int getLayerOrientation() const;
    void setLayerOrientation(int orientation);
    TMXTilesetInfo* getTileSet() const;
    void setTileSet(TMXTilesetInfo* info);

    // The tiles of the cells as this layer draws them (see tavik2d::TMXLayer::getTileBatches).
    const std::vector<TMXTileBatch>& getTileBatches(const TMXCellRange& cells);
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

private:
    // The tile index of a coordinate inside the layer, or -1.
    int tileIndex(const Vec2& tileCoordinate) const;

    tavik2d::TMXLayer* _grid = nullptr;  // retained; outside the node tree
    std::vector<TMXTileBatch> _batches;
    TMXTileCommands _tileCommands;
    unsigned int _spritesVersion = 1;  // counts changes of the tile sprites
    unsigned int _laidOut[2] = {0, 0};  // the grid's and the sprites' versions laid out
    Color3B _laidOutColor;
    uint8_t _laidOutOpacity = 0;
    TMXCellRange _laidOutCells;
};

} // namespace experimental
} // namespace tavik2d
