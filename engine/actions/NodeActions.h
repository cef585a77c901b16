// Interval actions that animate one property of their target node.
#pragma once

#include "engine/actions/IntervalActions.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class MoveBy : public ActionInterval {
public:
    TV_CREATE_PLAIN(MoveBy)
};

class MoveTo : public MoveBy {
public:
    TV_CREATE_PLAIN(MoveTo)
};

class SkewTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(SkewTo)
};

class SkewBy : public SkewTo {
public:
    TV_CREATE_PLAIN(SkewBy)
};

class JumpBy : public ActionInterval {
public:
    TV_CREATE_PLAIN(JumpBy)
};

class JumpTo : public JumpBy {
public:
    TV_CREATE_PLAIN(JumpTo)
};

class BezierBy : public ActionInterval {
public:
    TV_CREATE_PLAIN(BezierBy)
};

class BezierTo : public BezierBy {
public:
    TV_CREATE_PLAIN(BezierTo)
};

class RotateTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(RotateTo)
};

class RotateBy : public ActionInterval {
public:
    TV_CREATE_PLAIN(RotateBy)
};

class ScaleTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(ScaleTo)
};

class ScaleBy : public ScaleTo {
public:
    TV_CREATE_PLAIN(ScaleBy)
};

class Blink : public ActionInterval {
public:
    TV_CREATE_PLAIN(Blink)
};

class FadeTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(FadeTo)
};

class FadeIn : public FadeTo {
public:
    TV_CREATE_PLAIN(FadeIn)
};

class FadeOut : public FadeTo {
public:
    TV_CREATE_PLAIN(FadeOut)
};

class TintTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(TintTo)
};

class TintBy : public ActionInterval {
public:
    TV_CREATE_PLAIN(TintBy)
};

class ActionTween : public ActionInterval {
public:
    TV_CREATE_PLAIN(ActionTween)
};

class ProgressTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(ProgressTo)
};

class ProgressFromTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(ProgressFromTo)
};

class Animate : public ActionInterval {
public:
    TV_CREATE_PLAIN(Animate)
};

} // namespace tavik2d
