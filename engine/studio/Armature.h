// The armature node with its bone tree.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Map.h"
#include "engine/base/Vec.h"
#include "engine/base/Vector.h"
#include "engine/base/WeakLink.h"
#include "engine/studio/OwnerLink.h"

#include <string>

namespace tavikstudio {

class ArmatureAnimation;
class ArmatureData;
class BatchNode;
class Bone;
class BoneData;

class Armature : public tavik2d::Node {
public:
    // An armature of the data manager's armature data of that name (bones built from its
    // records); an unknown or empty name gives an empty armature.
    static Armature* create();
    static Armature* create(const std::string& name);
    static Armature* create(const std::string& name, Bone* parentBone);
    Armature() = default;
    ~Armature() override;

    bool init() override;
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    // Adds the bone under the named parent bone (at the top without one). A bone whose name is
    // already taken is not added.
    void addBone(Bone* bone, const std::string& parentName);
    Bone* getBone(const std::string& name) const;
    void changeBoneParent(Bone* bone, const std::string& parentName);
    void removeBone(Bone* bone, bool recursion);
    const tavik2d::Map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
    const tavik2d::Vector<Bone*>& getTopBones() const { return _topBoneList; }
    // The bone drawn topmost whose display holds the point of the scene's space (where a touch
    // lands under the scene's default camera), through the armature's transform and those above
    // it; null when none does.
    Bone* getBoneAtPoint(float x, float y) const;

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

    void setAnimation(ArmatureAnimation* animation);
    ArmatureAnimation* getAnimation() const { return _animation; }
    void setArmatureData(ArmatureData* armatureData);
    ArmatureData* getArmatureData() const { return _armatureData; }
    void setBatchNode(BatchNode* batchNode);
    BatchNode* getBatchNode() const { return _batchNode; }
    // The bone that shows the armature, or none; it reads as none once the bone is gone.
    void setParentBone(Bone* parentBone);
    Bone* getParentBone() const { return _parentBone.get(); }
    void setVersion(float version) { _version = version; }
    float getVersion() const { return _version; }
    // How the pictures of the bones that have no blend function of their own blend; until one is
    // set they blend as their textures ask.
    void setBlendFunc(const tavik2d::BlendFunc& blendFunc);
    const tavik2d::BlendFunc& getBlendFunc() const { return _blendFunc; }
    bool hasBlendFunc() const { return _blendSet; }
    bool getArmatureTransformDirty() const { return _armatureTransformDirty; }
    // Computes the offset that brings the armature's bounding box to its origin (getOffsetPoints);
    // the armature stays where it stands.
    void updateOffsetPoint();
    const tavik2d::Vec2& getOffsetPoints() const { return _offsetPoint; }
    const OwnerAnchor<Armature>* anchor() const { return &_anchor; }

protected:
    // A bone of the record, with its displays, under the named parent bone.
    void createBone(BoneData* boneData, const std::string& parentName);

    ArmatureData* _armatureData = nullptr;      // retained
    ArmatureAnimation* _animation = nullptr;    // retained
    tavik2d::WeakLink<BatchNode> _batchNode;
    OwnerLink<Bone> _parentBone;
    tavik2d::Map<std::string, Bone*> _boneDic;
    tavik2d::Vector<Bone*> _topBoneList;
    tavik2d::BlendFunc _blendFunc = tavik2d::BlendFunc::ALPHA_PREMULTIPLIED;
    bool _blendSet = false;
    tavik2d::Vec2 _offsetPoint;
    float _version = 0;
    bool _armatureTransformDirty = true;
    OwnerAnchor<Armature> _anchor{this};
};

} // namespace tavikstudio
