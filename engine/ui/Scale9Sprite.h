// The nine-slice sprite: a sprite whose corners keep their size while its middle stretches.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {
namespace ui {

class Scale9Sprite : public Node {
public:
    TV_CREATE_FUNC(Scale9Sprite)
};

} // namespace ui
} // namespace tavik2d
