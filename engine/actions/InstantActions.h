// Instant actions: actions that do their work in one step.
#pragma once

#include "engine/actions/Action.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class ActionInstant : public FiniteTimeAction {
public:
    TV_CREATE_PLAIN(ActionInstant)
};

class Show : public ActionInstant {
public:
    TV_CREATE_PLAIN(Show)
};

class Hide : public ActionInstant {
public:
    TV_CREATE_PLAIN(Hide)
};

class ToggleVisibility : public ActionInstant {
public:
    TV_CREATE_PLAIN(ToggleVisibility)
};

class RemoveSelf : public ActionInstant {
public:
    TV_CREATE_PLAIN(RemoveSelf)
};

class FlipX : public ActionInstant {
public:
    TV_CREATE_PLAIN(FlipX)
};

class FlipY : public ActionInstant {
public:
    TV_CREATE_PLAIN(FlipY)
};

class Place : public ActionInstant {
public:
    TV_CREATE_PLAIN(Place)
};

class CallFunc : public ActionInstant {
public:
    TV_CREATE_PLAIN(CallFunc)
};

} // namespace tavik2d
