// Easing actions: wrappers that reshape the time curve of an inner interval action.
#pragma once

#include "engine/actions/IntervalActions.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class ActionEase : public ActionInterval {
public:
};

class EaseRateAction : public ActionEase {
public:
};

class EaseElastic : public ActionEase {
public:
};

class EaseBounce : public ActionEase {
public:
};

class EaseIn : public EaseRateAction {
public:
    TV_CREATE_PLAIN(EaseIn)
};

class EaseOut : public EaseRateAction {
public:
    TV_CREATE_PLAIN(EaseOut)
};

class EaseInOut : public EaseRateAction {
public:
    TV_CREATE_PLAIN(EaseInOut)
};

class EaseExponentialIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseExponentialIn)
};

class EaseExponentialOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseExponentialOut)
};

class EaseExponentialInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseExponentialInOut)
};

class EaseSineIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseSineIn)
};

class EaseSineOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseSineOut)
};

class EaseSineInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseSineInOut)
};

class EaseElasticIn : public EaseElastic {
public:
    TV_CREATE_PLAIN(EaseElasticIn)
};

class EaseElasticOut : public EaseElastic {
public:
    TV_CREATE_PLAIN(EaseElasticOut)
};

class EaseElasticInOut : public EaseElastic {
public:
    TV_CREATE_PLAIN(EaseElasticInOut)
};

class EaseBounceIn : public EaseBounce {
public:
    TV_CREATE_PLAIN(EaseBounceIn)
};

class EaseBounceOut : public EaseBounce {
public:
    TV_CREATE_PLAIN(EaseBounceOut)
};

class EaseBounceInOut : public EaseBounce {
public:
    TV_CREATE_PLAIN(EaseBounceInOut)
};

class EaseBackIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseBackIn)
};

class EaseBackOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseBackOut)
};

class EaseBackInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseBackInOut)
};

class EaseBezierAction : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseBezierAction)
};

class EaseQuadraticActionIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuadraticActionIn)
};

class EaseQuadraticActionOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuadraticActionOut)
};

class EaseQuadraticActionInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuadraticActionInOut)
};

class EaseQuarticActionIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuarticActionIn)
};

class EaseQuarticActionOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuarticActionOut)
};

class EaseQuarticActionInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuarticActionInOut)
};

class EaseQuinticActionIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuinticActionIn)
};

class EaseQuinticActionOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuinticActionOut)
};

class EaseQuinticActionInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuinticActionInOut)
};

class EaseCircleActionIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseCircleActionIn)
};

class EaseCircleActionOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseCircleActionOut)
};

class EaseCircleActionInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseCircleActionInOut)
};

class EaseCubicActionIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseCubicActionIn)
};

class EaseCubicActionOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseCubicActionOut)
};

class EaseCubicActionInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseCubicActionInOut)
};

} // namespace tavik2d
