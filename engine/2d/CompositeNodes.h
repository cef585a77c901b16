// Nodes that arrange other nodes: parallax and protected-children nodes, and the grid host.
#pragma once

#include "engine/2d/Node.h"
#include "engine/2d/NodeGrid.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class ParallaxNode : public Node {
public:
    TV_CREATE_FUNC(ParallaxNode)
};

class ProtectedNode : public Node {
public:
    TV_CREATE_FUNC(ProtectedNode)
};

} // namespace tavik2d
