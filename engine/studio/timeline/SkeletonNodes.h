// Bone hierarchies of the scene editor's timelines: bone nodes with skins and their skeleton.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavikstudio {
namespace timeline {

class BoneNode : public tavik2d::Node {
public:
    TV_CREATE_FUNC(BoneNode)
};

class SkeletonNode : public BoneNode {
public:
    TV_CREATE_FUNC(SkeletonNode)
};

} // namespace timeline
} // namespace tavikstudio
