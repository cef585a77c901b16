// The armature node with its bone tree, and the batch node that draws armatures together.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavikstudio {

class Armature : public tavik2d::Node {
public:
    TV_CREATE_FUNC(Armature)
};

class BatchNode : public tavik2d::Node {
public:
    TV_CREATE_FUNC(BatchNode)
};

} // namespace tavikstudio
