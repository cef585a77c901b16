// The map description family: a parsed map file (TMXMapInfo) with its tileset and layer records,
// the flip bits of its GIDs and its orientations.
#pragma once

#include "engine/2d/TMXObjectGroup.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "engine/base/Vec.h"
#include "engine/base/Vector.h"

#include <cstdint>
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

// How the cells of a hexagonal or staggered map interlock.
struct HexLayout {
    bool staggerRows = false;   // "staggeraxis" y: rows shifted sideways; else columns shifted down
    bool staggerEven = false;   // "staggerindex" even: the even rows or columns are the shifted ones
    float sideLength = 0;       // "hexsidelength" in pixels; 0: half the cell

    // The side length in use for cells of tileSize in a map of the given orientation: a
    // staggered map's diamonds have none (their rows or columns step half a cell); a hexagonal
    // map's is half the cell when none is given, never longer than the cell (that would step
    // cells backwards).
    float side(int orientation, const Size& tileSize) const;
};

// Width and height of what a grid of cells (columns x rows) of tileSize covers from its origin
// in a map of the given orientation: for hexagonal and staggered maps the shifted half cell and
// the overlap of rows or columns included. Object places count from this box's top in the map
// file.
Size tmxGridExtent(int orientation, const HexLayout& hex, const Size& cells, const Size& tileSize);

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
    // How a hexagonal or staggered map's cells interlock (its "staggeraxis", "staggerindex" and
    // "hexsidelength"): alternate columns (axis x) or rows (axis y) are shifted by half a cell,
    // the odd ones or the even ones; the side length (0: half the cell) sets how far hexagons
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

} // namespace tavik2d
