// The parallax node: children that move by a ratio of the node's own movement.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class ParallaxNode : public Node {
public:
    TV_CREATE_FUNC(ParallaxNode)
};

} // namespace tavik2d
