// The clipping rectangle node: children clipped by a rectangle.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class ClippingRectangleNode : public Node {
public:
    TV_CREATE_FUNC(ClippingRectangleNode)
};

} // namespace tavik2d
