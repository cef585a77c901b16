// A sprite that a bone shows as its display.
#pragma once

#include "engine/2d/Sprite.h"
#include "engine/base/CreateFunc.h"

namespace tavikstudio {

class Skin : public tavik2d::Sprite {
public:
    TV_CREATE_FUNC(Skin)
};

} // namespace tavikstudio
