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
    // The skin is a child of its bone, so the node tree keeps it on the bone as the armature
    // moves: there is nothing to take.
    void updateArmatureTransform() {}
    // The skin's place in the world, through its bone and armature.
    tavik2d::Mat4 getNodeToWorldTransformAR() const;

protected:
    OwnerLink<Bone> _bone;
    std::string _displayName;
};

} // namespace tavikstudio
