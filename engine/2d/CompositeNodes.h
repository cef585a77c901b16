// Nodes that arrange other nodes: grid host, parallax and protected-children nodes.
#pragma once

#include "engine/2d/Node.h"
#include "engine/2d/ParallaxNode.h"
#include "engine/2d/ProtectedNode.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class NodeGrid : public Node {
public:
    TV_CREATE_FUNC(NodeGrid)
};

} // namespace tavik2d
