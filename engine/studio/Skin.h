// A sprite that a bone shows as its display.
#pragma once

#include "engine/2d/Sprite.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Mat4.h"
#include "engine/studio/OwnerLink.h"

#include <string>

namespace tavikstudio {

class Bone;

class Skin : public tavik2d::Sprite {
public:
    // An empty skin; with a name, the skin of that image file (null when it cannot be read).
    static Skin* create();
    static Skin* create(const std::string& fileName);
    static Skin* createWithSpriteFrameName(const std::string& spriteFrameName);
    Skin() = default;

    void setBone(Bone* bone);
    Bone* getBone() const { return _bone.get(); }
    const std::string& getDisplayName() const { return _displayName; }
    void setDisplayName(const std::string& name) { _displayName = name; }
    // Takes the bone's transform within its armature as the skin's.
    void updateArmatureTransform();
    tavik2d::Mat4 getNodeToWorldTransformAR() const;

protected:
    OwnerLink<Bone> _bone;
    std::string _displayName;
    tavik2d::Mat4 _skinTransform;
};

} // namespace tavikstudio
