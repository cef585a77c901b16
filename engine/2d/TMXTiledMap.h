// The tile map node: a map file's layers as children, with its object groups and properties.
#pragma once

#include "engine/2d/Node.h"
#include "engine/2d/TMXMapInfo.h"
#include "engine/2d/TMXObjectGroup.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Value.h"
#include "engine/base/Vector.h"

#include <string>

namespace tavik2d {

class TMXLayer;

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

    // Calls each with every child of map that is a Layer.
    template <class Layer>
    static void forEachLayer(const Node* map, const std::function<void(Node*)>& each) {
        for (Node* child : map->getChildren())
            if (dynamic_cast<Layer*>(child)) each(child);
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
    // Its picture is its layers'.
    void forEachPicturePart(const std::function<void(Node*)>& each) const override;
    using TMXMapData::getPropertiesForGID;
    bool getPropertiesForGID(int gid, Value** value);

protected:
    bool buildWithMapInfo(TMXMapInfo* mapInfo);
};

} // namespace tavik2d
