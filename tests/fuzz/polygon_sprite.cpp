// Fuzz target: the pictures of polygon sprites (PNG files), traced whole and in part at a few
// tolerances and drawn as sprites of the polygons they gave.
#include "engine/2d/AutoPolygon.h"
#include "engine/2d/PolygonInfo.h"
#include "engine/2d/Sprite.h"
#include "engine/renderer/TextureCache.h"
#include "engine/base/Stage.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string path = fuzz::Scratch::get().write("shape.png", data, size);
    const struct {
        Rect rect;
        float epsilon, threshold;
    } traces[] = {{Rect::ZERO, 2.0f, 0.05f}, {Rect(1, 1, 5, 3), 0.0f, 0.5f}, {Rect(-4, 2, 1e6f, 1e6f), 8.0f, 200.0f}};
    for (const auto& trace : traces) {
        const PolygonInfo info = AutoPolygon::generatePolygon(path, trace.rect, trace.epsilon, trace.threshold);
        info.getArea();
        fuzz::showNode(Sprite::create(info));
    }
    // The next input is another picture under the same name.
    Stage::get()->getTextureCache()->removeTextureForKey(path);
    return 0;
}
