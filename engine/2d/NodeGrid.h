// A node that draws its children through a grid that grid actions deform.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class NodeGrid : public Node {
public:
    TV_CREATE_FUNC(NodeGrid)
};

} // namespace tavik2d
