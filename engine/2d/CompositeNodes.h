// Nodes that arrange other nodes: grid host, parallax and protected-children nodes.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class NodeGrid : public Node {
public:
    TV_CREATE_FUNC(NodeGrid)
};

class ParallaxNode : public Node {
public:
    TV_CREATE_FUNC(ParallaxNode)
};

class ProtectedNode : public Node {
public:
    TV_CREATE_FUNC(ProtectedNode)
};

} // namespace tavik2d
