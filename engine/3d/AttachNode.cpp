// Attach nodes: children placed on the bone they follow.
#include "engine/3d/AttachNode.h"

#include "engine/3d/Skeleton3D.h"
#include "engine/base/RetainedSlot.h"

namespace tavik2d {

AttachNode* AttachNode::create(Bone3D* attachBone) {
    AttachNode* node = create();
    if (!node) return nullptr;
    setRetained(node->_attachBone, attachBone);
    // What is attached is shown as the model's: it fades and tints as the model does.
    node->setCascadeOpacityEnabled(true);
    node->setCascadeColorEnabled(true);
    return node;
}

AttachNode::~AttachNode() { safeRelease(_attachBone); }

const Mat4& AttachNode::getNodeToParentTransform() const {
    const Mat4& own = Node::getNodeToParentTransform();
    if (!_attachBone) return own;
    Mat4::multiply(_attachBone->getModelTransform(), own, &_onBone);
    return _onBone;
}

} // namespace tavik2d
