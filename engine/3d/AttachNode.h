// The attach node: children that follow a bone of a 3D sprite.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class Bone3D;

// Children that follow a bone of a 3D sprite. The node stands where the bone stands in the
// sprite's space, its own position, turn and scale applied within the bone's; the sprite tells
// it when a clip moves the bone (boneMoved).
class AttachNode : public Node {
public:
    TV_CREATE_PLAIN(AttachNode)
    static AttachNode* create(Bone3D* attachBone);
    ~AttachNode() override;

    Bone3D* getAttachBone() const { return _attachBone; }
    // The bone's place times the node's own transform.
    const Mat4& getNodeToParentTransform() const override;
    using Node::getNodeToParentTransform;
    // The transforms of the node and its children are worked out again from the bone's place.
    void boneMoved() { markTransformDirty(); }

protected:
    Bone3D* _attachBone = nullptr;  // retained
    mutable Mat4 _onBone;            // what getNodeToParentTransform last gave
};

} // namespace tavik2d
