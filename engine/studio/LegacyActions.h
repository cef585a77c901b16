// The scene editor's older action system: the manager, action objects and action frames.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

namespace tavikstudio {

class ActionFrame : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(ActionFrame)
};

class ActionFadeFrame : public ActionFrame {
public:
    TV_CREATE_PLAIN(ActionFadeFrame)
};

class ActionMoveFrame : public ActionFrame {
public:
    TV_CREATE_PLAIN(ActionMoveFrame)
};

class ActionRotationFrame : public ActionFrame {
public:
    TV_CREATE_PLAIN(ActionRotationFrame)
};

class ActionScaleFrame : public ActionFrame {
public:
    TV_CREATE_PLAIN(ActionScaleFrame)
};

class ActionTintFrame : public ActionFrame {
public:
    TV_CREATE_PLAIN(ActionTintFrame)
};

class ActionObject : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(ActionObject)
};

class ActionManagerEx : public tavik2d::Ref {};

} // namespace tavikstudio
