// Tiled maps: the map node, its layers and the parsed map records.
#pragma once

#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteBatchNode.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Value.h"
#include "engine/base/Vector.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Texture.h"
#include "engine/renderer/VertexRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tavik2d {

// The flip bits a GID carries in its top three bits.
enum TMXTileFlags_ : uint32_t {
    kTMXTileHorizontalFlag = 0x80000000,
    kTMXTileVerticalFlag = 0x40000000,
    kTMXTileDiagonalFlag = 0x20000000,
    kTMXFlipedAll = kTMXTileHorizontalFlag | kTMXTileVerticalFlag | kTMXTileDiagonalFlag,
    kTMXFlippedMask = ~kTMXFlipedAll,
};
using TMXTileFlags = TMXTileFlags_;

// Map orientations, as the map file names them.
enum {
    TMXOrientationOrtho = 0,
    TMXOrientationHex = 1,
    TMXOrientationIso = 2,
    TMXOrientationStaggered = 3,
};

// How the cells of a hexagonal map interlock.
struct HexLayout {
    bool staggerRows = false;   // "staggeraxis" y: rows shifted sideways; else columns shifted down
    bool staggerEven = false;   // "staggerindex" even: the even rows or columns are the shifted ones
    float sideLength = 0;       // "hexsidelength" in pixels; 0: half the cell
};

// A tile set: GIDs from firstGid on are the tiles of its image, left to right, top to bottom.
class TMXTilesetInfo : public Ref {
public:
    TV_CREATE_PLAIN(TMXTilesetInfo)

    // The tile's rectangle in the tileset image (flip bits ignored); the zero rectangle when
    // the image is too small for even one tile.
    Rect getRectForGID(uint32_t gid) const;
    // How many tiles the image holds (0 while its size is unknown).
    long getTileCount() const;

    std::string _name;
    uint32_t _firstGid = 0;
    Size _tileSize;
    int _spacing = 0;
    int _margin = 0;
    std::string _sourceImage;  // resolved against the map's folder
    Size _imageSize;
    Vec2 _tileOffset;
};

// A layer of a map file: its name, size and GIDs (row by row from the top left).
class TMXLayerInfo : public Ref {
public:
    TV_CREATE_PLAIN(TMXLayerInfo)

    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    ValueMap _properties;
    std::string _name;
    Size _layerSize;
    std::vector<uint32_t> _tiles;
    bool _visible = true;
    uint8_t _opacity = 255;
    Vec2 _offset;
};

// An object group: named objects (each a ValueMap of its attributes and properties) and the
// group's own properties.
class TMXObjectGroup : public Ref {
public:
    TV_CREATE_PLAIN(TMXObjectGroup)

    const std::string& getGroupName() const { return _groupName; }
    void setGroupName(const std::string& name) { _groupName = name; }
    // The null Value when the group has no such property.
    Value getProperty(const std::string& propertyName) const;
    // The first object whose "name" is objectName; an empty map when there is none.
    ValueMap getObject(const std::string& objectName) const;
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    const ValueVector& getObjects() const { return _objects; }
    ValueVector& getObjects() { return _objects; }
    void setObjects(const ValueVector& objects) { _objects = objects; }

protected:
    std::string _groupName;
    Vec2 _positionOffset;
    ValueMap _properties;
    ValueVector _objects;
};

// A parsed map file: map attributes, tilesets, layers, object groups, map and tile properties.
class TMXMapInfo : public Ref {
public:
    // What a property element inside the map file belongs to while it is read.
    enum {
        TMXPropertyNone,
        TMXPropertyMap,
        TMXPropertyLayer,
        TMXPropertyObjectGroup,
        TMXPropertyObject,
        TMXPropertyTile,
    };

    TV_CREATE_PLAIN(TMXMapInfo)
    // Null when the file cannot be read or parsed.
    static TMXMapInfo* create(const std::string& tmxFile);
    // From the text of a map file; resourcePath is the folder its tileset files and images
    // are named from.
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    // Parse into this description, adding to what it holds. False (logged) for a missing file,
    // XML that is not well-formed or tile data that cannot be decoded.
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    int getOrientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    // How a hexagonal map's cells interlock (its "staggeraxis", "staggerindex" and
    // "hexsidelength"): alternate columns (axis x) or rows (axis y) are shifted by half a cell,
    // the odd ones or the even ones; the side length (0: half the cell) sets how far they
    // overlap.
    const HexLayout& getHexLayout() const { return _hexLayout; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& size) { _mapSize = size; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& size) { _tileSize = size; }
    const Vector<TMXLayerInfo*>& getLayers() const { return _layers; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    const Vector<TMXTilesetInfo*>& getTilesets() const { return _tilesets; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    int getParentElement() const { return _parentElement; }
    void setParentElement(int element) { _parentElement = element; }
    int getParentGID() const { return _parentGID; }
    void setParentGID(int gid) { _parentGID = gid; }
    int getLayerAttribs() const { return _layerAttribs; }
    void setLayerAttribs(int attribs) { _layerAttribs = attribs; }
    bool isStoringCharacters() const { return _storingCharacters; }
    void setStoringCharacters(bool storing) { _storingCharacters = storing; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    // Tile properties by GID.
    const IntKeyMap& getTileProperties() const { return _tileProperties; }
    IntKeyMap& getTileProperties() { return _tileProperties; }
    void setTileProperties(const IntKeyMap& properties) { _tileProperties = properties; }
    const std::string& getCurrentString() const { return _currentString; }
    void setCurrentString(const std::string& text) { _currentString = text; }
    const std::string& getTMXFileName() const { return _TMXFileName; }
    void setTMXFileName(const std::string& fileName) { _TMXFileName = fileName; }
    const std::string& getResources() const { return _resources; }

protected:
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);
    friend class TMXReader;

    int _orientation = TMXOrientationOrtho;
    HexLayout _hexLayout;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int _parentElement = TMXPropertyNone;
    int _parentGID = 0;
    int _layerAttribs = 0;
    bool _storingCharacters = false;
    ValueMap _properties;
    IntKeyMap _tileProperties;
    std::string _currentString;
    std::string _TMXFileName;
    std::string _resources;
};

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

// What a map node keeps of its map description besides its layers: sizes, orientation, object
// groups and properties. The core and the experimental map node both hold one.
class TMXMapData {
public:
    // Null when no group has the name.
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    // The null Value when the map has no such property.
    Value getProperty(const std::string& propertyName) const;
    // The properties of a tile by GID; the null Value when the tile has none.
    Value getPropertiesForGID(int gid) const;
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& size) { _mapSize = size; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& size) { _tileSize = size; }
    int getMapOrientation() const { return _mapOrientation; }
    void setMapOrientation(int orientation) { _mapOrientation = orientation; }

protected:
    // Takes the map's data from the description and adds to map a Layer (made by
    // Layer::create(tileset, layer description, map description)) for each visible layer, its place
    // in the file as z order and tag; map's content size becomes that of its largest layer.
    template <class Layer>
    void buildFromMapInfo(Node* map, TMXMapInfo* mapInfo) {
        buildFromMapInfo(map, mapInfo, [](TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* info) -> Node* {
            return Layer::create(tileset, layerInfo, info);
        });
    }

    // The first child of map that is a Layer of that name; null when there is none.
    template <class Layer>
    static Layer* layerNamed(const Node* map, const std::string& layerName) {
        for (Node* child : map->getChildren()) {
            auto* layer = dynamic_cast<Layer*>(child);
            if (layer && layer->getLayerName() == layerName) return layer;
        }
        return nullptr;
    }

    Size _mapSize;
    Size _tileSize;
    int _mapOrientation = TMXOrientationOrtho;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    IntKeyMap _tileProperties;

private:
    // Makes the layer node of one layer description; null when it cannot.
    using LayerMaker = Node* (*)(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void buildFromMapInfo(Node* map, TMXMapInfo* mapInfo, LayerMaker makeLayer);
};

// A map node: one TMXLayer child per visible layer of the map file (named after the layer, in
// file order), its object groups and properties.
class TMXTiledMap : public Node, public TMXMapData {
public:
    TV_CREATE_FUNC(TMXTiledMap)
    static TMXTiledMap* create(const std::string& tmxFile);
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXLayer* getLayer(const std::string& layerName) const;
    using TMXMapData::getPropertiesForGID;
    bool getPropertiesForGID(int gid, Value** value);

protected:
    bool buildWithMapInfo(TMXMapInfo* mapInfo);
};

} // namespace tavik2d
