// Fuzz target: image files (PNG, JPEG), decoded into a texture that a sprite shows.
#include "engine/2d/Sprite.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    Image* image = Image::create();
    if (!image->initWithImageData(data, ssize_t(size))) return 0;
    auto* texture = new Texture2D();
    texture->autorelease();
    if (texture->initWithImage(image)) fuzz::showNode(Sprite::createWithTexture(texture));
    return 0;
}
