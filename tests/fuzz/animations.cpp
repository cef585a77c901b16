// Fuzz target: animation property lists (both formats), read into the animation cache from a file
// against the frames of a small sheet, each animation then played on a sprite that is shown.
#include "engine/2d/Animation.h"
#include "engine/2d/AnimationCache.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/actions/Animate.h"
#include "engine/platform/Image.h"
#include "engine/platform/PropertyList.h"
#include "engine/renderer/Texture2D.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

namespace {

// The frames the seeds' animations name: "a", "b" and "c", quarters of a small texture.
void addSheetFrames() {
    static Texture2D* texture = [] {
        AutoreleasePool pool;
        const std::vector<unsigned char> pixels(16 * 16 * 4, 0x80);
        Image* image = Image::create();
        image->initWithRawData(pixels.data(), ssize_t(pixels.size()), 16, 16, 8);
        auto* made = new Texture2D();
        made->initWithImage(image);
        return made;
    }();
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
        frames->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(float(i % 2) * 8, float(i / 2) * 8, 8, 8)), names[i]);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    addSheetFrames();
    const std::string path = fuzz::Scratch::get().write("animations.plist", data, size);
    AnimationCache* cache = AnimationCache::getInstance();
    cache->addAnimationsWithFile(path);

    // The names the file gives its animations, as the cache keeps them.
    const Value root = parsePropertyList(fuzz::text(data, size));
    std::vector<std::string> names;
    if (root.getType() == Value::Type::MAP) {
        const auto found = root.asValueMap().find("animations");
        if (found != root.asValueMap().end() && found->second.getType() == Value::Type::MAP)
            for (const auto& entry : found->second.asValueMap()) names.push_back(entry.first);
    }
    for (const std::string& name : names) {
        Animation* animation = cache->getAnimation(name);
        if (!animation) continue;
        animation->getDuration();
        Sprite* sprite = Sprite::create();
        Animate* animate = Animate::create(animation);
        if (animate) {
            animate->startWithTarget(sprite);
            for (float t : {0.0f, 0.3f, 0.7f, 1.0f}) animate->update(t);
        }
        fuzz::showNode(sprite);
        cache->removeAnimation(name);
    }
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    return 0;
}
