// Experimental tile map nodes: made from a map file or its text, with an experimental layer for
// each visible layer.
#include "engine/experimental/TMXTiledMap.h"

#include "engine/base/Log.h"
#include "engine/experimental/TMXLayer.h"

namespace tavik2d {
namespace experimental {

// Reads a map file or XML text into a TMXMapInfo and builds the node from it. Both create
// functions end in buildWithMapInfo, whose helper templates are given the experimental TMXLayer as
// the layer type; getLayer and forEachPicturePart use the same type to find those layers again
// among the children.
TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    if (tmxFile.empty()) {
        log("TMXTiledMap: no map file named");
        return nullptr;
    }
    return createWith<TMXTiledMap>([&](TMXTiledMap* m) {
        TMXMapInfo* info = TMXMapInfo::create(tmxFile);
        return info && m->buildWithMapInfo(info);
    });
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return createWith<TMXTiledMap>([&](TMXTiledMap* m) {
        TMXMapInfo* info = TMXMapInfo::createWithXML(tmxString, resourcePath);
        // A null description fails the creation here, before buildWithMapInfo could use it.
        return info && m->buildWithMapInfo(info);
    });
}

bool TMXTiledMap::buildWithMapInfo(TMXMapInfo* mapInfo) {
    // The node must be initialised before layers are added to it.
    if (!Node::init()) return false;
    buildFromMapInfo<TMXLayer>(this, mapInfo);
    return true;
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const {
    return layerNamed<TMXLayer>(this, layerName);
}

void TMXTiledMap::forEachPicturePart(const std::function<void(Node*)>& each) const {
    forEachLayer<TMXLayer>(this, each);
}

} // namespace experimental
} // namespace tavik2d
