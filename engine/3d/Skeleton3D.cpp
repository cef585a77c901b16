// Skeletons and their bones: bones by index and name, roots, and the bones hanging from each.
#include "engine/3d/Skeleton3D.h"

#include <algorithm>

namespace tavik2d {

Bone3D* Bone3D::create(const std::string& name) {
    auto* bone = new (std::nothrow) Bone3D();
    if (!bone) return nullptr;
    bone->_name = name;
    // The caller gets a bone it does not own and must retain it, or hand it to a parent or
    // skeleton, to keep it.
    bone->autorelease();
    return bone;
}

Bone3D::~Bone3D() {
    for (Bone3D* child : _children) {
        // A child may live on if something else retains it, so its link up is cleared before this
        // bone is gone.
        child->_parent = nullptr;
        child->release();
    }
}

void Bone3D::addChildBone(Bone3D* bone) {
    // A bone that already has a parent is refused, not moved, so each bone hangs from one parent
    // at most.
    if (!bone || bone == this || bone->_parent) return;
    // Nor one of its ancestors: the bones' walks up would never end.
    for (const Bone3D* up = _parent; up; up = up->_parent)
        if (up == bone) return;
    bone->retain();
    bone->_parent = this;
    _children.push_back(bone);
}

Skeleton3D::~Skeleton3D() { removeAllBones(); }

Bone3D* Skeleton3D::getBoneByIndex(unsigned int index) const {
    return index < _bones.size() ? _bones[index] : nullptr;
}

Bone3D* Skeleton3D::getBoneByName(const std::string& id) const {
    for (Bone3D* bone : _bones) {
        if (bone->getName() == id) return bone;
    }
    return nullptr;
}

Bone3D* Skeleton3D::getRootBone(int index) const {
    return index >= 0 && index < static_cast<int>(_roots.size()) ? _roots[static_cast<size_t>(index)] : nullptr;
}

int Skeleton3D::getBoneIndex(Bone3D* bone) const {
    auto found = std::find(_bones.begin(), _bones.end(), bone);
    return bone && found != _bones.end() ? static_cast<int>(found - _bones.begin()) : -1;
}

void Skeleton3D::addBone(Bone3D* bone) {
    if (!bone || getBoneIndex(bone) >= 0) return;
    bone->retain();
    _bones.push_back(bone);
    // Whether a bone is a root is settled at this moment, so parents must be linked before the
    // bones are added, as Sprite3D::initWithFile does.
    if (!bone->getParentBone()) _roots.push_back(bone);
}

void Skeleton3D::removeAllBones() {
    // The roots hold no references of their own, so their list goes before the bones are released.
    _roots.clear();
    for (Bone3D* bone : _bones) bone->release();
    _bones.clear();
}

} // namespace tavik2d
