// The draw node: shapes buffered in the node and drawn with it.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class DrawNode : public Node {
public:
    TV_CREATE_FUNC(DrawNode)
};

} // namespace tavik2d
