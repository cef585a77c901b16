// Attach nodes: the bone they follow.
#include "engine/3d/AttachNode.h"

#include "engine/3d/Skeleton3D.h"
#include "engine/base/RetainedSlot.h"

namespace tavik2d {

AttachNode* AttachNode::create(Bone3D* attachBone) {
    AttachNode* node = create();
    if (node) setRetained(node->_attachBone, attachBone);
    return node;
}

AttachNode::~AttachNode() { safeRelease(_attachBone); }

} // namespace tavik2d
