// The scene: the root node the director runs.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class Scene : public Node {
public:
    TV_CREATE_FUNC(Scene)
};

} // namespace tavik2d
