// Tile map nodes: a layer child for each visible layer of the map file, and the map data they keep.
#include "engine/2d/TMXTiledMap.h"

#include "engine/2d/TMXLayer.h"
#include "engine/base/Log.h"

#include <algorithm>

namespace tavik2d {

// Builds a map node from a parsed map description. Both init paths get a TMXMapInfo, from a file
// or from text, and pass it to buildWithMapInfo, which clears the old children and has TMXMapData
// take over the map's data and add the layer nodes. The lookups then read that data or search the
// children.
TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    return createWith<TMXTiledMap>([&](TMXTiledMap* m) { return m->initWithTMXFile(tmxFile); });
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return createWith<TMXTiledMap>([&](TMXTiledMap* m) { return m->initWithXML(tmxString, resourcePath); });
}

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile) {
    if (tmxFile.empty()) {
        log("TMXTiledMap: no map file named");
        return false;
    }
    TMXMapInfo* info = TMXMapInfo::create(tmxFile);
    return info && buildWithMapInfo(info);
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    TMXMapInfo* info = TMXMapInfo::createWithXML(tmxString, resourcePath);
    return info && buildWithMapInfo(info);
}

namespace {

// The tileset of a layer's first tile: the last one whose first GID that tile reaches.
TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    const Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    // Only the first non-empty tile decides. With first GIDs 1 and 65, tile 0x80000046 loses its
    // flip bit and becomes 70, so the backward search stops at 65. This relies on the tilesets
    // being in ascending order of first GID.
    for (uint32_t tile : layerInfo->_tiles) {
        const uint32_t gid = tile & kTMXFlippedMask;
        if (gid == 0) continue;
        for (ssize_t i = tilesets.size() - 1; i >= 0; --i) {
            if (gid >= tilesets.at(i)->_firstGid) return tilesets.at(i);
        }
        // A GID below every first GID ends the search with null; later tiles aren't tried.
        break;
    }
    return nullptr;
}

} // namespace

void TMXMapData::buildFromMapInfo(Node* map, TMXMapInfo* mapInfo, LayerMaker makeLayer) {
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();
    Size content;
    int index = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (layerInfo->_visible) {
            if (Node* layer = makeLayer(tilesetForLayer(layerInfo, mapInfo), layerInfo, mapInfo)) {
                map->addChild(Node::asPart(layer), index, index);
                const Size size = layer->getContentSize();
                // Width and height grow separately: layers of 320x100 and 200x400 give 320x400.
                content = Size(std::max(content.width, size.width), std::max(content.height, size.height));
            }
        }
        // Hidden layers use up an index too, so z order and tag stay the place in the file: with
        // the second of three hidden, the children get 0 and 2.
        ++index;
    }
    map->setContentSize(content);
}

TMXObjectGroup* TMXMapData::getObjectGroup(const std::string& groupName) const {
    for (TMXObjectGroup* group : _objectGroups) {
        if (group && group->getGroupName() == groupName) return group;
    }
    return nullptr;
}

Value TMXMapData::getProperty(const std::string& propertyName) const {
    auto it = _properties.find(propertyName);
    return it == _properties.end() ? Value() : it->second;
}

Value TMXMapData::getPropertiesForGID(int gid) const {
    auto it = _tileProperties.find(gid);
    return it == _tileProperties.end() ? Value() : it->second;
}

bool TMXTiledMap::buildWithMapInfo(TMXMapInfo* mapInfo) {
    // Without this, a second init would stack its layers on the old ones.
    removeAllChildrenWithCleanup(true);
    buildFromMapInfo<TMXLayer>(this, mapInfo);
    return true;
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const {
    return layerNamed<TMXLayer>(this, layerName);
}

void TMXTiledMap::forEachPicturePart(const std::function<void(Node*)>& each) const {
    forEachLayer<TMXLayer>(this, each);
}

bool TMXTiledMap::getPropertiesForGID(int gid, Value** value) {
    auto it = _tileProperties.find(gid);
    if (it == _tileProperties.end()) return false;
    // Points into _tileProperties, so writes through it change the map's own data. On a miss the
    // caller's pointer is left untouched.
    if (value) *value = &it->second;
    return true;
}

} // namespace tavik2d
