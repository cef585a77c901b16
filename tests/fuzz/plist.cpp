// Fuzz target: property lists, as particle systems and sprite sheets read them: parsed, written
// back and parsed again, made into a particle system that runs and into sheet frames whose
// sprites are shown.
#include "engine/2d/Particles.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/platform/Image.h"
#include "engine/platform/PropertyList.h"
#include "engine/renderer/Texture2D.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

namespace {

// A small texture of the sheet, made once.
Texture2D* sheetTexture() {
    static Texture2D* texture = [] {
        AutoreleasePool pool;
        const std::vector<unsigned char> pixels(16 * 16 * 4, 0x80);
        Image* image = Image::create();
        image->initWithRawData(pixels.data(), ssize_t(pixels.size()), 16, 16, 8);
        auto* made = new Texture2D();
        made->initWithImage(image);
        return made;
    }();
    return texture;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    sheetTexture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string xml = fuzz::text(data, size);
    const Value root = parsePropertyList(xml);
    parsePropertyList(writePropertyList(root));
    if (root.getType() != Value::Type::MAP) return 0;

    fuzz::showNode(ParticleSystemQuad::create(root.asValueMap()));

    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFileContent(xml, sheetTexture());
    const auto found = root.asValueMap().find("frames");
    if (found != root.asValueMap().end() && found->second.getType() == Value::Type::MAP) {
        for (const auto& entry : found->second.asValueMap()) {
            if (SpriteFrame* frame = frames->getSpriteFrameByName(entry.first))
                fuzz::showNode(Sprite::createWithSpriteFrame(frame));
        }
    }
    frames->removeSpriteFramesFromFileContent(xml);
    frames->removeSpriteFrames();
    return 0;
}
