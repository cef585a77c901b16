// The render texture: an off-screen target that nodes are drawn into.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class RenderTexture : public Node {
public:
    TV_CREATE_FUNC(RenderTexture)
};

} // namespace tavik2d
