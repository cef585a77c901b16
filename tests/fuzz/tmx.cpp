// Fuzz target: tile maps (TMX), every tile encoding and property, read into a map node whose
// layers and objects are then asked for and shown.
#include "engine/2d/TMXLayer.h"
#include "engine/2d/TMXMapInfo.h"
#include "engine/2d/TMXObjectGroup.h"
#include "engine/2d/TMXTiledMap.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

// Parses the input bytes as TMX text and stops there when no map results. Otherwise it queries
// each tile layer at a few cells, lists the objects of each group and shows the whole map. An
// autorelease pool opened first spans the run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string xml = fuzz::text(data, size);
    TMXTiledMap* map = TMXTiledMap::createWithXML(xml, fuzz::Scratch::get().folder());
    if (!map) return 0;
    for (Node* child : map->getChildren()) {
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (!layer) continue;
        const Size extent = layer->getLayerSize();
        // First and last cell, then one column past either side: a 10 by 8 layer is asked at
        // (0,0), (9,7), (10,0) and (-1,0).
        const Vec2 corners[] = {{0, 0}, {extent.width - 1, extent.height - 1}, {extent.width, 0}, {-1, 0}};
        for (const Vec2& at : corners) {
            TMXTileFlags flags;
            const uint32_t gid = layer->getTileGIDAt(at, &flags);
            layer->getPositionAt(at);
            map->getPropertiesForGID(int(gid));
            layer->getTileAt(at);
        }
    }
    for (TMXObjectGroup* group : map->getObjectGroups()) group->getObjects();
    fuzz::showNode(map);
    return 0;
}
