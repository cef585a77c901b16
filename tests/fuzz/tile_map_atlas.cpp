// Fuzz target: tile-map atlases' maps (TGA pictures, plain and run-length coded), read into an
// atlas of a small tile picture whose tiles are then read, set and shown.
#include "engine/2d/TileMapAtlas.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    fuzz::writePicture("tiles.png", 32, 32);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string& folder = fuzz::Scratch::get().folder();
    const std::string map = fuzz::Scratch::get().write("map.tga", data, size);
    TileMapAtlas* atlas = TileMapAtlas::create(folder + "/tiles.png", map, 8, 8);
    if (!atlas) return 0;
    const Size extent = atlas->getContentSize();
    for (const Vec2& at : {Vec2(0, 0), Vec2(1, 2), Vec2(extent.width / 8 - 1, extent.height / 8 - 1), Vec2(-1, 0)}) {
        atlas->getTileAt(at);
        atlas->setTile(Color3B(3, 0, 0), at);
    }
    fuzz::showNode(atlas);
    atlas->releaseMap();
    fuzz::showNode(atlas);
    return 0;
}
