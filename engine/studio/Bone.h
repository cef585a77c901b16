// A bone of an armature: a node in the bone tree with its displays and its tween.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Mat4.h"
#include "engine/base/Vector.h"
#include "engine/base/WeakLink.h"
#include "engine/studio/OwnerLink.h"

#include <string>

namespace tavikstudio {

class Armature;
class BaseData;
class BoneData;
class ColliderDetector;
class DisplayData;
class DisplayManager;
class FrameData;
class Tween;

class Bone : public tavik2d::Node {
public:
    TV_CREATE_FUNC(Bone)
    static Bone* create(const std::string& name);
    Bone() = default;
    ~Bone() override;

    bool init() override;
    virtual bool init(const std::string& name);

    // A display at the index (appended when the index lies outside the list).
    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(tavik2d::Node* display, int index);
    void removeDisplay(int index);
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);
    tavik2d::Node* getDisplayRenderNode();
    int getDisplayRenderNodeType();
    DisplayManager* getDisplayManager() const { return _displayManager; }

    // A child bone is also a child node of its parent bone, so it follows the parent's place.
    void addChildBone(Bone* child);
    void removeChildBone(Bone* bone, bool recursion);
    const tavik2d::Vector<Bone*>& getChildBones() const { return _childBones; }
    using tavik2d::Node::removeFromParent;
    // Leaves the parent bone (and, with recursion, takes the child bones' displays along).
    void removeFromParent(bool recursion);
    void setParentBone(Bone* parent);
    Bone* getParentBone() const { return _parentBone; }

    void setArmature(Armature* armature);
    Armature* getArmature() const { return _armature; }
    void setChildArmature(Armature* childArmature);
    Armature* getChildArmature() const { return _childArmature; }

    // Takes the record's name and z order and stands at its rest place.
    void setBoneData(BoneData* boneData);
    BoneData* getBoneData() const { return _boneData; }
    // Stands at the rest place of its bone data plus its tween data, and tints its display with
    // the bone data's colour tinted by the tween data's, once either carries one.
    void applyTweenData();
    const tavik2d::Color4B& tweenColor() const { return _tweenColor; }
    Tween* getTween() const { return _tween; }
    FrameData* getTweenData() const { return _tweenData; }
    BaseData* getWorldInfo() const { return _worldInfo; }
    // Bones have no collision shapes in this engine.
    ColliderDetector* getColliderDetector() const { return nullptr; }
    tavik2d::Mat4 getNodeToArmatureTransform() const;

    void updateColor() override;
    void updateZOrder();
    // The bone's own blend function for its picture, which wins over the armature's (the bone is
    // then blend-dirty).
    void setBlendFunc(const tavik2d::BlendFunc& blendFunc);
    const tavik2d::BlendFunc& getBlendFunc() const { return _blendFunc; }
    // Gives the picture on screen the bone's blend function, else the armature's once set.
    void updateBlend();
    void setBlendDirty(bool dirty) { _blendDirty = dirty; }
    bool isBlendDirty() const { return _blendDirty; }
    void setTransformDirty(bool dirty) { _transformDirty = dirty; }
    bool isTransformDirty() const { return _transformDirty; }
    void setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
    bool isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    bool getIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    const OwnerAnchor<Bone>* anchor() const { return &_anchor; }

protected:
    friend class Armature;
    // Lets the child bone go without changing its node or display (it moves to another parent).
    void detachChildBone(Bone* child);

    BoneData* _boneData = nullptr;           // retained
    tavik2d::WeakLink<Armature> _armature;   // the owner
    Armature* _childArmature = nullptr;      // retained
    DisplayManager* _displayManager = nullptr; // retained
    Tween* _tween = nullptr;                 // retained
    FrameData* _tweenData = nullptr;         // retained
    BaseData* _worldInfo = nullptr;          // retained
    tavik2d::WeakLink<Bone> _parentBone;
    tavik2d::Vector<Bone*> _childBones;
    tavik2d::BlendFunc _blendFunc = tavik2d::BlendFunc::ALPHA_PREMULTIPLIED;
    bool _blendDirty = false;
    bool _transformDirty = true;
    bool _ignoreMovementBoneData = false;
    // The colour last given to the display (white until the records colour the bone).
    tavik2d::Color4B _tweenColor{255, 255, 255, 255};
    OwnerAnchor<Bone> _anchor{this};
};

} // namespace tavikstudio
