// The batch node: a node that draws the armatures under it together.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavikstudio {

class BatchNode : public tavik2d::Node {
public:
    TV_CREATE_FUNC(BatchNode)
};

} // namespace tavikstudio
