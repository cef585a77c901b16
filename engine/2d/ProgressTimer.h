// The progress timer: a sprite drawn by a percentage, as a bar or a radial sweep.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class ProgressTimer : public Node {
public:
    TV_CREATE_FUNC(ProgressTimer)
};

} // namespace tavik2d
