// The event dispatcher: delivers events to listeners by priority.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class EventDispatcher : public Ref {
public:
    TV_CREATE_PLAIN(EventDispatcher)
};

} // namespace tavik2d
