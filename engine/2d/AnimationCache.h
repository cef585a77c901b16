// The animation cache: animations by name.
#pragma once

#include "engine/2d/Animation.h"
#include "engine/base/Map.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"

#include <cstddef>
#include <string>

namespace tavik2d {

// Animations by name, added by scripts or read from animation property lists.
class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance();
    static void destroyInstance();
    AnimationCache() = default;
    ~AnimationCache() override;

    bool init();
    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);
    // Drops the animations nothing but the cache holds.
    void removeUnusedAnimations();
    // Null when there is none of that name.
    Animation* getAnimation(const std::string& name);
    // A dictionary with "animations" (and, from format 2 on, "properties" naming the sprite
    // sheets to load); plist is the file it came from, for relative sheet names.
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);
    // Logged and nothing added when the file is missing or holds no animations.
    void addAnimationsWithFile(const std::string& plist);

    size_t getAnimationCount() const { return static_cast<size_t>(_animations.size()); }

protected:
    void parseVersion1(const ValueMap& animations);
    void parseVersion2(const ValueMap& animations);

    Map<std::string, Animation*> _animations;
};

} // namespace tavik2d
