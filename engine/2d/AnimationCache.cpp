// The animation cache: animations added by scripts or read from animation property lists.
#include "engine/2d/AnimationCache.h"

#include "engine/2d/Animation.h"
#include "engine/2d/AnimationFrame.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PropertyList.h"

namespace tavik2d {

namespace {

// Builds animations from property lists and cached sprite frames and keeps them by name in a
// shared instance. addAnimationsWithFile reads the file and passes its dictionary to
// addAnimationsWithDictionary, which loads the listed sprite sheets and then picks the parser for
// the format. The parsers look frames up in the sprite-frame cache, so the sheets have to be
// loaded first, and they store their results through addAnimation. Missing frames are logged and
// skipped while the rest of the dictionary is still read.
AnimationCache* sharedCache = nullptr;

// Gives a missing key the shared null value, so callers can chain a conversion without a lookup
// check. The result refers into the map and must not outlive it.
const Value& field(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

} // namespace

AnimationCache* AnimationCache::getInstance() {
    if (!sharedCache) {
        sharedCache = new AnimationCache();
        sharedCache->init();
    }
    return sharedCache;
}

void AnimationCache::destroyInstance() {
    AnimationCache* cache = sharedCache;
    // Cleared before the release, so a getInstance call made during the teardown creates a new
    // cache instead of returning the dying one.
    sharedCache = nullptr;
    safeRelease(cache);
}

AnimationCache::~AnimationCache() {
    // Covers a shared cache whose last reference is dropped elsewhere than in destroyInstance. The
    // constructor is public, so another instance may die here and must leave the pointer alone.
    if (sharedCache == this) sharedCache = nullptr;
}

bool AnimationCache::init() {
    _animations.reserve(20);
    return true;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (!animation) {
        log("AnimationCache: cannot add a null animation as '%s'", name.c_str());
        return;
    }
    _animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name) {
    if (name.empty()) return;
    _animations.erase(name);
}

void AnimationCache::removeUnusedAnimations() {
    std::vector<std::string> unused;
    // A count of 1 is the cache's own reference. The names are gathered first because erasing
    // inside the loop would disturb the iteration.
    for (const auto& entry : _animations)
        if (entry.second->getReferenceCount() == 1) unused.push_back(entry.first);
    _animations.erase(unused);
}

Animation* AnimationCache::getAnimation(const std::string& name) {
    return _animations.at(name);
}

// Format 1 lists plain sprite-frame names, each shown for one unit and played once. Four names
// with a delay of 0.25 last 1 second; if one of them is not cached, the other three make an
// animation of 0.75 seconds.
void AnimationCache::parseVersion1(const ValueMap& animations) {
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations) {
        const ValueMap& animation = entry.second.asValueMap();
        const ValueVector& names = field(animation, "frames").asValueVector();
        if (names.empty()) {
            log("AnimationCache: the animation '%s' has no frames", entry.first.c_str());
            continue;
        }
        Vector<AnimationFrame*> frames;
        for (const Value& name : names) {
            SpriteFrame* frame = frameCache->getSpriteFrameByName(name.asString());
            if (frame) frames.pushBack(AnimationFrame::create(frame, 1, ValueMap()));
        }
        if (frames.empty()) {
            log("AnimationCache: none of the frames of '%s' is in the sprite-frame cache", entry.first.c_str());
            continue;
        }
        // The loop above skips unknown names silently, so this difference in counts is what
        // reveals them.
        if (frames.size() != static_cast<ssize_t>(names.size()))
            log("AnimationCache: some frames of '%s' are not in the sprite-frame cache", entry.first.c_str());
        addAnimation(Animation::create(frames, field(animation, "delay").asFloat(), 1), entry.first);
    }
}

// Format 2 describes each frame by a dictionary with its own delay units: frames of 1 and 3 units
// at a delayPerUnit of 0.1 last 0.4 seconds per loop.
void AnimationCache::parseVersion2(const ValueMap& animations) {
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations) {
        const ValueMap& animation = entry.second.asValueMap();
        const ValueVector& frameList = field(animation, "frames").asValueVector();
        if (frameList.empty()) {
            log("AnimationCache: the animation '%s' has no frames", entry.first.c_str());
            continue;
        }
        Vector<AnimationFrame*> frames;
        for (const Value& item : frameList) {
            const ValueMap& frameEntry = item.asValueMap();
            const std::string name = field(frameEntry, "spriteframe").asString();
            SpriteFrame* frame = frameCache->getSpriteFrameByName(name);
            if (!frame) {
                log("AnimationCache: the animation '%s' names the frame '%s', which is not in the sprite-frame cache",
                    entry.first.c_str(), name.c_str());
                continue;
            }
            // Becomes the frame's user info if it is a dictionary; any other type, or no entry,
            // gives an empty one.
            const Value& userInfo = field(frameEntry, "notification");
            frames.pushBack(AnimationFrame::create(frame, field(frameEntry, "delayUnits").asFloat(),
                                                   userInfo.getType() == Value::Type::MAP ? userInfo.asValueMap()
                                                                                        : ValueMap()));
        }
        // A missing entry means one loop, while a stored 0 is passed on as 0.
        const Value& loops = field(animation, "loops");
        Animation* result = Animation::create(frames, field(animation, "delayPerUnit").asFloat(),
                                              loops.isNull() ? 1u : loops.asUnsignedInt());
        result->setRestoreOriginalFrame(field(animation, "restoreOriginalFrame").asBool());
        addAnimation(result, entry.first);
    }
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist) {
    const Value& animations = field(dictionary, "animations");
    if (animations.getType() != Value::Type::MAP) {
        log("AnimationCache: no animations in the dictionary");
        return;
    }
    // Stands when the dictionary has no properties, as they are what carries the format number.
    int version = 1;
    const Value& properties = field(dictionary, "properties");
    if (properties.getType() == Value::Type::MAP) {
        const ValueMap& props = properties.asValueMap();
        version = field(props, "format").asInt();
        FileUtils* files = FileUtils::getInstance();
        // Sheet names are resolved relative to the property list and loaded before either parser
        // looks up a frame. This happens ahead of the format check, so an unsupported format still
        // loads its sheets.
        for (const Value& sheet : field(props, "spritesheets").asValueVector())
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(files->fullPathFromRelativeFile(sheet.asString(), plist));
    }
    if (version == 1) {
        parseVersion1(animations.asValueMap());
    } else if (version == 2) {
        parseVersion2(animations.asValueMap());
    } else {
        log("AnimationCache: animation format %d is not supported", version);
    }
}

void AnimationCache::addAnimationsWithFile(const std::string& plist) {
    if (plist.empty()) {
        log("AnimationCache: no animation file named");
        return;
    }
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    // A path that was not found gives an empty dictionary, so it ends in the same log message as
    // an unreadable or empty file.
    const ValueMap dictionary = fullPath.empty() ? ValueMap() : readPropertyListDictionary(fullPath);
    if (dictionary.empty()) {
        log("AnimationCache: cannot read animations from '%s'", plist.c_str());
        return;
    }
    // Passes the resolved path, not the name given, because the sheet names are resolved against
    // it.
    addAnimationsWithDictionary(dictionary, fullPath);
}

} // namespace tavik2d
