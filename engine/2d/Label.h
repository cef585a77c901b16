// Text labels.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class Label : public Node {
public:
    TV_CREATE_FUNC(Label)
};

} // namespace tavik2d
