// The tile map layer: a layer's GIDs, drawn as tile quads batched by tileset image.
#pragma once

#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteBatchNode.h"
#include "engine/2d/TMXMapInfo.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/base/Value.h"
#include "engine/base/Vec.h"
#include "engine/base/Vector.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/VertexRecords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tavik2d {

// The quads of a layer's tiles: one batch per tileset image, in layer space.
struct TMXTileBatch {
    Texture2D* texture = nullptr;  // held by the layer that laid the batch out
    BlendFunc blend;
    std::vector<V3F_C4B_T2F_Quad> quads;
};

// The cells of a layer a draw lays out: columns x0 to x1 and rows y0 to y1, ends excluded.
struct TMXCellRange {
    long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const TMXCellRange& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
    bool operator!=(const TMXCellRange& o) const { return !(*this == o); }
    long cells() const { return x1 > x0 && y1 > y0 ? (x1 - x0) * (y1 - y0) : 0; }
};

// Queues a layer's tile batches, one quad command per tileset image, in the batches' order.
class TMXTileCommands {
public:
    void queue(Renderer* renderer, float globalOrder, GLProgramState* state, const std::vector<TMXTileBatch>& batches,
               const Mat4& transform);

private:
    std::vector<std::unique_ptr<QuadCommand>> _commands;
};

// A layer of a map: its GIDs, read and changed by tile coordinates (x to the right, y down from
// the top row), drawn as one quad per tile from the image of the tileset its GID falls in (the
// map's tileset with the highest first GID not above it), placed by the layer's orientation and
// the tileset's tile offset and flipped by the GID's flip bits. A GID no tileset image holds is
// not drawn (logged), nor are the tiles of an image that cannot be loaded. getTileAt hands out a
// sprite that shows the tile instead of its quad; removing that sprite removes the tile.
class TMXLayer : public SpriteBatchNode {
public:
    // No more tiles than this are drawn in one frame (the rest logged); a draw lays out only
    // the tiles that can show through the current projection.
    static constexpr long MAX_DRAWN_TILES = 1L << 20;

    TV_CREATE_FUNC(TMXLayer)
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    ~TMXLayer() override;

    // False (logged) without a layer description or a map description.
    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    // The GID at a tile coordinate, flip bits removed (given through flags when asked); 0 for an
    // empty tile, a coordinate outside the layer or a released map (logged).
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, TMXTileFlags* flags = nullptr) const;
    // Sets the GID (with flip bits) at a coordinate; 0 removes the tile. Outside the layer, or
    // with a GID below the tileset's first one, nothing changes (logged).
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, TMXTileFlags flags);
    void removeTileAt(const Vec2& tileCoordinate);
    // The sprite of a non-empty tile, made on first use and kept as a child; null otherwise.
    Sprite* getTileAt(const Vec2& tileCoordinate);
    // Its picture is its tiles, those taken as sprites (its children) too.
    void forEachPicturePart(const std::function<void(Node*)>& each) const override;
    // Makes the sprite show the tile of that GID (with its flip bits) where the tile at the
    // coordinate shows: its tileset image and rectangle, or one empty tile's size when no image
    // holds the GID.
    void setupTileSprite(Sprite* sprite, const Vec2& tileCoordinate, uint32_t gid) const;
    // The tile's position in layer space for the layer's orientation.
    Vec2 getPositionAt(const Vec2& tileCoordinate) const;
    // Frees the GIDs: later reads give 0.
    void releaseMap();
    void setupTiles();
    // Sets every GID of the layer; a vector of another size is refused (logged).
    void setTiles(const std::vector<uint32_t>& gids);
    const std::vector<uint32_t>& getTiles() const { return _tiles; }

    Value getProperty(const std::string& propertyName) const;
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& layerName) { _layerName = layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size);
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size);
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation);
    // Retained; its tiles are drawn from its image before the other tilesets of the map.
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);

    // The tiles of the cells as the layer draws them, laid out again when the cells, tiles,
    // tilesets, sizes or the displayed colour changed.
    const std::vector<TMXTileBatch>& getTileBatches(const TMXCellRange& cells);
    // Every cell of the layer.
    TMXCellRange allCells() const;
    // The cells whose tiles can show through the current projection when the layer is drawn
    // with this transform: the view's corners taken back onto the layer's plane, widened by the
    // largest tile and tile offset. Every cell where the view cannot be taken back (a plane seen
    // edge on, or reaching behind the eye).
    TMXCellRange cellsInView(const Mat4& transform) const;
    // Counts the changes of what the tiles look like.
    unsigned int getTilesVersion() const { return _tilesVersion; }
    // Lays the tiles of the cells out coloured by color and opacity, leaving out the cells (tile
    // indexes) for which skip is true; the images are held by this layer.
    void layoutTiles(std::vector<TMXTileBatch>* batches, const Color3B& color, uint8_t opacity,
                     const std::function<bool(long)>& skip, const TMXCellRange& cells) const;

    // The tile sprites are children of their own, not sprites of the batch: the layer draws
    // them after its tiles, each with its own tileset image.
    void addChild(Node* child) override { Node::addChild(child); }
    void addChild(Node* child, int localZOrder) override { Node::addChild(child, localZOrder); }
    void addChild(Node* child, int localZOrder, int tag) override { Node::addChild(child, localZOrder, tag); }
    void addChild(Node* child, int localZOrder, const std::string& name) override {
        Node::addChild(child, localZOrder, name);
    }
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override { Node::reorderChild(child, localZOrder); }
    void sortAllChildren() override { Node::sortAllChildren(); }
    // The tiles, then the children as any node draws them.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        Node::visit(renderer, parentTransform, parentFlags);
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    // The side length of the hexagons along the staggered axis, in points.
    float hexSide() const;
    // Width and height of what the layout covers from the layer's origin: the grid's cells, the
    // shifted half cell and the overlap of hexagonal rows or columns included.
    Size layoutExtent() const;
    // The index of a coordinate inside the layer, or -1.
    long indexOf(const Vec2& tileCoordinate) const;
    Vec2 offsetForLayer(const Vec2& offset) const;
    // The tileset a GID (without flip bits) falls in, or null.
    TMXTilesetInfo* tilesetFor(uint32_t gid) const;
    // The image of a tileset, loaded on first use (its tiles aliased); null when it cannot be.
    Texture2D* textureFor(TMXTilesetInfo* tileset) const;
    // Takes the sprite of a tile out of the layer, leaving the tile.
    void dropTileSprite(long index);
    void tilesChanged() { ++_tilesVersion; }

    std::string _layerName;
    Size _layerSize;
    Size _mapTileSize;
    int _layerOrientation = TMXOrientationOrtho;
    HexLayout _hexLayout;
    std::vector<uint32_t> _tiles;
    bool _mapReleased = false;
    TMXTilesetInfo* _tileSet = nullptr;  // retained
    Vector<TMXTilesetInfo*> _mapTilesets;
    ValueMap _properties;
    std::map<long, Sprite*> _tileSprites;  // by tile index; the children hold them

    std::vector<TMXTileBatch> _batches;
    unsigned int _tilesVersion = 1;
    unsigned int _laidOutVersion = 0;
    Color3B _laidOutColor;
    uint8_t _laidOutOpacity = 0;
    TMXCellRange _laidOutCells;
    mutable Vector<Texture2D*> _tilesetTextures;      // what the batches draw with
    mutable std::map<TMXTilesetInfo*, Texture2D*> _textureOf;  // weak: both lists hold them
    mutable std::set<std::string> _reportedImages;     // logged once each
    mutable size_t _reportedStrays = 0;                // GIDs without a tile, most logged
    mutable bool _reportedCap = false;                 // more tiles in view than are drawn, logged
    TMXTileCommands _tileCommands;
};

} // namespace tavik2d
