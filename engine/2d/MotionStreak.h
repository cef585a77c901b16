// The motion streak: a fading ribbon behind a moving position.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class MotionStreak : public Node {
public:
    TV_CREATE_FUNC(MotionStreak)
};

} // namespace tavik2d
