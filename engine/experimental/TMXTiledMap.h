// The experimental tile map node: a core map's data, with experimental layers as its children.
#pragma once

#include "engine/2d/Node.h"
#include "engine/2d/TMXMapInfo.h"
#include "engine/2d/TMXTiledMap.h"

#include <string>

namespace tavik2d {
namespace experimental {

class TMXLayer;

// A map node: one experimental layer child per visible layer of the map (tagged by its place in
// the file), the map's object groups and its properties.
class TMXTiledMap : public Node, public TMXMapData {
public:
    // Null (logged) when the file cannot be read.
    static TMXTiledMap* create(const std::string& tmxFile);
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXLayer* getLayer(const std::string& layerName) const;
    // Its picture is its layers'.
    void forEachPicturePart(const std::function<void(Node*)>& each) const override;

protected:
    bool buildWithMapInfo(TMXMapInfo* mapInfo);
};

} // namespace experimental
} // namespace tavik2d
