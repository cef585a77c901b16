// A bone of an armature: a node in the bone tree with its displays and its tween.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavikstudio {

class Bone : public tavik2d::Node {
public:
    TV_CREATE_FUNC(Bone)
};

} // namespace tavikstudio
