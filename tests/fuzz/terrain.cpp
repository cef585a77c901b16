// Fuzz target: terrains' height maps (PNG files), made into terrains of two chunk sizes and crack
// fixes whose heights and normals are read and which are shown.
#include "engine/3d/Terrain.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string path = fuzz::Scratch::get().write("height.png", data, size);
    const struct {
        Size chunk;
        Terrain::CrackFixedType fix;
    } kinds[] = {{Size(8, 8), Terrain::CrackFixedType::INCREASE_LOWER}, {Size(3, 5), Terrain::CrackFixedType::SKIRT}};
    for (const auto& kind : kinds) {
        Terrain::TerrainData terrainData;
        terrainData._heightMapSrc = path;
        terrainData._chunkSize = kind.chunk;
        terrainData._mapHeight = 4;
        terrainData._mapScale = 0.5f;
        Terrain* terrain = Terrain::create(terrainData, kind.fix);
        if (!terrain) return 0;
        terrain->setLODDistance(2, 4, 8);
        for (const Vec2& at : {Vec2(0, 0), Vec2(1.3f, -2.2f), Vec2(1e6f, 1e6f)}) {
            Vec3 normal;
            terrain->getHeight(at, &normal);
        }
        terrain->getNormal(-1, 3);
        fuzz::showNode(terrain);
    }
    return 0;
}
