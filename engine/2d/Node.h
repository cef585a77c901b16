// The node: the element of the scene graph.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class Node : public Ref {
public:
    TV_CREATE_FUNC(Node)
    virtual bool init() { return true; }
};

} // namespace tavik2d
