// The attach node: children that follow a bone of a 3D sprite.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class Bone3D;

// Children that follow a bone of a 3D sprite.
class AttachNode : public Node {
public:
    TV_CREATE_PLAIN(AttachNode)
    static AttachNode* create(Bone3D* attachBone);
    ~AttachNode() override;

    Bone3D* getAttachBone() const { return _attachBone; }

protected:
    Bone3D* _attachBone = nullptr;  // retained
};

} // namespace tavik2d
