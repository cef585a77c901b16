// A touch: one finger (or the mouse) on the view.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class Touch : public Ref {
public:
    TV_CREATE_PLAIN(Touch)
};

} // namespace tavik2d
