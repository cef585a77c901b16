// The scheduler and its timers: per-frame updates and timed callbacks.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class Timer : public Ref {
public:
};

class Scheduler : public Ref {
public:
    TV_CREATE_PLAIN(Scheduler)
};

} // namespace tavik2d
