// Actions: the base of everything a node can run, finite-time actions, speed and follow.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class Action : public Ref {
public:
    TV_CREATE_PLAIN(Action)
};

class FiniteTimeAction : public Action {
public:
    TV_CREATE_PLAIN(FiniteTimeAction)
};

class Speed : public Action {
public:
    TV_CREATE_PLAIN(Speed)
};

class Follow : public Action {
public:
    TV_CREATE_PLAIN(Follow)
};

} // namespace tavik2d
