// Interval actions: actions with a duration, and the composites that combine them.
#pragma once

#include "engine/actions/Action.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class ActionInterval : public FiniteTimeAction {
public:
    TV_CREATE_PLAIN(ActionInterval)
};

class Sequence : public ActionInterval {
public:
    TV_CREATE_PLAIN(Sequence)
};

class Spawn : public ActionInterval {
public:
    TV_CREATE_PLAIN(Spawn)
};

class Repeat : public ActionInterval {
public:
    TV_CREATE_PLAIN(Repeat)
};

class RepeatForever : public ActionInterval {
public:
    TV_CREATE_PLAIN(RepeatForever)
};

class DelayTime : public ActionInterval {
public:
    TV_CREATE_PLAIN(DelayTime)
};

class TargetedAction : public ActionInterval {
public:
    TV_CREATE_PLAIN(TargetedAction)
};

class ActionFloat : public ActionInterval {
public:
    TV_CREATE_PLAIN(ActionFloat)
};

} // namespace tavik2d
