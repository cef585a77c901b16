// The action manager: runs the actions of every target each frame.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class ActionManager : public Ref {
public:
    TV_CREATE_PLAIN(ActionManager)
};

} // namespace tavik2d
