// The clipping node: children clipped by the shape of a stencil node.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class ClippingNode : public Node {
public:
    TV_CREATE_FUNC(ClippingNode)
};

} // namespace tavik2d
