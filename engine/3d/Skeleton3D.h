// The 3D skeleton: the bones of a sprite, and the bones themselves.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace tavik2d {

// A bone: a name, and the bones that hang from it.
class Bone3D : public Ref {
public:
    static Bone3D* create(const std::string& name);
    ~Bone3D() override;

    const std::string& getName() const { return _name; }
    Bone3D* getParentBone() const { return _parent; }
    void addChildBone(Bone3D* bone);
    const std::vector<Bone3D*>& getChildBones() const { return _children; }

    // Where the bone stands in its model's space: the rest place until a clip poses it.
    const Mat4& getModelTransform() const { return _modelTransform; }
    void setModelTransform(const Mat4& transform) { _modelTransform = transform; }

protected:
    std::string _name;
    Mat4 _modelTransform;
    Bone3D* _parent = nullptr;          // not retained: the parent keeps its children
    std::vector<Bone3D*> _children;     // retained
};

// The bones of a sprite; a bone without a parent is a root.
class Skeleton3D : public Ref {
public:
    TV_CREATE_PLAIN(Skeleton3D)
    ~Skeleton3D() override;

    ssize_t getBoneCount() const { return static_cast<ssize_t>(_bones.size()); }
    Bone3D* getBoneByIndex(unsigned int index) const;
    Bone3D* getBoneByName(const std::string& id) const;
    ssize_t getRootCount() const { return static_cast<ssize_t>(_roots.size()); }
    Bone3D* getRootBone(int index) const;
    // -1 for a bone that is not in the skeleton (null included).
    int getBoneIndex(Bone3D* bone) const;
    // A null bone or one already in the skeleton is not added.
    void addBone(Bone3D* bone);
    void removeAllBones();
    // Nothing to do: the sprite that plays a clip poses its bones (Sprite3D::applyAnimation).
    void updateBoneMatrix() {}

protected:
    std::vector<Bone3D*> _bones;  // retained
    std::vector<Bone3D*> _roots;
};

} // namespace tavik2d
