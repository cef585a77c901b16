// Camera actions.
#pragma once

#include "engine/actions/IntervalActions.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class ActionCamera : public ActionInterval {
public:
    TV_CREATE_PLAIN(ActionCamera)
};

class OrbitCamera : public ActionCamera {
public:
    TV_CREATE_PLAIN(OrbitCamera)
};

} // namespace tavik2d
