// Easing actions: wrappers that reshape the time curve of an inner interval action.
#pragma once

#include "engine/actions/IntervalActions.h"
#include "engine/base/Finite.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

// Runs an inner interval action over the same duration with progress ease(t) instead of t.
// Some curves leave 0..1 on the way (back, elastic); they still start at 0 and end at 1.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;

    // Not virtual, and hidden by the versions with a rate or a period in the derived classes,
    // which check their own value and then call this one. Returns false for a null action and for
    // one that would close a loop of ownership.
    bool initWithAction(ActionInterval* action);
    // The pointer is lent: the ease keeps the reference, so a caller who needs the action for
    // longer has to retain it. Null until an init has succeeded.
    virtual ActionInterval* getInnerAction() const { return _inner; }

    // ActionEase has no copy of its own to offer; the concrete eases override this, and code that
    // clones through a base pointer has to expect null.
    ActionEase* clone() const override { return nullptr; }
    // Null for the same reason; which curve fits the reversed motion is known only to the concrete
    // class.
    ActionEase* reverse() const override { return nullptr; }
    // True for this ease, for its inner action and for whatever that one holds, at any depth.
    bool holds(const Action* action) const override;
    void forEachHeld(const std::function<void(Ref*)>& f) const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    // Expects the linear progress of the ease and calls ease once for it; derived classes change
    // the curve by overriding ease, not this method.
    void update(float t) override;
    // The eased progress.
    virtual float ease(float t) const { return t; }

protected:
    // Set only by initWithAction and released in the destructor. It may be null, so each method
    // that uses it tests it first.
    ActionInterval* _inner = nullptr;  // retained
};

// Eases by a power: the rate.
class EaseRateAction : public ActionEase {
public:
    static EaseRateAction* create(ActionInterval* action, float rate);

    bool initWithAction(ActionInterval* action, float rate);
    // Clone is the one override here: ease and reverse are still those of ActionEase, so a plain
    // EaseRateAction leaves the progress as it is and reverses to null. The curve and the way back
    // come with EaseIn, EaseOut and EaseInOut.
    EaseRateAction* clone() const override;
    // A rate that is not finite is refused with a log line.
    void setRate(float rate) {
        // Only the number is replaced; the inner action and the progress stay, so a running ease
        // jumps to the new curve at its next update. A refused value leaves the old rate in force.
        if (takesValue("EaseRateAction::setRate", allFinite(rate))) _rate = rate;
    }
    float getRate() const { return _rate; }

protected:
    // Used when neither an init nor setRate has stored a rate.
    float _rate = 2;
};

// Applies the rate at the start of the motion. Its reverse is again an EaseIn, with the rate
// inverted.
class EaseIn : public EaseRateAction {
public:
    TV_CREATE_PLAIN(EaseIn)
    static EaseIn* create(ActionInterval* action, float rate);
    EaseIn* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// Applies the rate at the end of the motion; reversing inverts the rate and keeps the class, as in
// EaseIn.
class EaseOut : public EaseRateAction {
public:
    TV_CREATE_PLAIN(EaseOut)
    static EaseOut* create(ActionInterval* action, float rate);
    EaseOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// Applies the rate at both ends, which is why the reverse keeps the rate as well as the class.
class EaseInOut : public EaseRateAction {
public:
    TV_CREATE_PLAIN(EaseInOut)
    static EaseInOut* create(ActionInterval* action, float rate);
    EaseInOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// Springs past the end and back; the period sets how fast it swings.
class EaseElastic : public ActionEase {
public:
    // Because of the default, a call with the action alone also lands here and sets the period
    // back to 0.3, even if setPeriod was called before.
    bool initWithAction(ActionInterval* action, float period = 0.3f);
    float getPeriod() const { return _period; }
    // A period that is not finite is refused with a log line; one of 0 eases without a swing.
    void setPeriod(float period) {
        // Takes effect at the next update, as the curve reads the period each time.
        if (takesValue("EaseElastic::setPeriod", allFinite(period))) _period = period;
    }

protected:
    float _period = 0.3f;
};

// Swings around the start before it sets off, so its progress may drop below 0. Reverses to
// EaseElasticOut.
class EaseElasticIn : public EaseElastic {
public:
    TV_CREATE_PLAIN(EaseElasticIn)
    static EaseElasticIn* create(ActionInterval* action);
    static EaseElasticIn* create(ActionInterval* action, float period);
    EaseElasticIn* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// Runs past the end and swings until it settles there; reverses to EaseElasticIn.
class EaseElasticOut : public EaseElastic {
public:
    TV_CREATE_PLAIN(EaseElasticOut)
    static EaseElasticOut* create(ActionInterval* action);
    static EaseElasticOut* create(ActionInterval* action, float period);
    EaseElasticOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// Swings at both ends and reverses to its own class.
class EaseElasticInOut : public EaseElastic {
public:
    TV_CREATE_PLAIN(EaseElasticInOut)
    static EaseElasticInOut* create(ActionInterval* action);
    static EaseElasticInOut* create(ActionInterval* action, float period);
    EaseElasticInOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// Bounces at the end like a dropped ball.
class EaseBounce : public ActionEase {
public:
    // The bounce curve from 0 to 1.
    static float bounceTime(float t);
};

// Has the bounces at the start of the motion; reverses to EaseBounceOut, which has them at the
// end.
class EaseBounceIn : public EaseBounce {
public:
    TV_CREATE_PLAIN(EaseBounceIn)
    static EaseBounceIn* create(ActionInterval* action);
    EaseBounceIn* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

class EaseBounceOut : public EaseBounce {
public:
    TV_CREATE_PLAIN(EaseBounceOut)
    static EaseBounceOut* create(ActionInterval* action);
    EaseBounceOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// Bounces at the start and at the end, so it reverses to its own class.
class EaseBounceInOut : public EaseBounce {
public:
    TV_CREATE_PLAIN(EaseBounceInOut)
    static EaseBounceInOut* create(ActionInterval* action);
    EaseBounceInOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// A cubic Bezier curve of progress through four values (0, p1, p2, 1 give a plain ease).
class EaseBezierAction : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseBezierAction)
    static EaseBezierAction* create(ActionInterval* action);
    // To be called after create, which takes no control values. Clone and reverse also set the
    // values of the new action through this method. Values outside 0..1 are accepted as long as
    // they are finite.
    virtual void setBezierParamer(float p0, float p1, float p2, float p3);
    EaseBezierAction* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;

protected:
    // The default rises gently at both ends: it gives 0.15625 at t = 0.25 and 0.5 at half time. It
    // is its own mirror, so reversing a default ease gives 0, 0, 1, 1 again.
    float _p0 = 0, _p1 = 0, _p2 = 1, _p3 = 1;
};

// The curves named by their shape, each in, out and in-out.
class EaseExponentialIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseExponentialIn)
    static EaseExponentialIn* create(ActionInterval* action);
    EaseExponentialIn* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// The mirror of EaseExponentialIn: quick at first, then creeping towards the end. Like the other
// shape classes it has no field of its own, so an ease is fully described by its class and its
// inner action.
class EaseExponentialOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseExponentialOut)
    static EaseExponentialOut* create(ActionInterval* action);
    EaseExponentialOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

class EaseExponentialInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseExponentialInOut)
    static EaseExponentialInOut* create(ActionInterval* action);
    EaseExponentialInOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// Among the gentlest of the shapes; starts slowly and reverses to EaseSineOut.
class EaseSineIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseSineIn)
    static EaseSineIn* create(ActionInterval* action);
    EaseSineIn* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

class EaseSineOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseSineOut)
    static EaseSineOut* create(ActionInterval* action);
    EaseSineOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

class EaseSineInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseSineInOut)
    static EaseSineInOut* create(ActionInterval* action);
    EaseSineInOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// Draws back behind the start before moving on, so the inner action receives negative progress for
// a time. An inner action that cannot go below its start value is a poor fit.
class EaseBackIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseBackIn)
    static EaseBackIn* create(ActionInterval* action);
    EaseBackIn* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// Shoots past the end and comes back to it, with progress above 1 on the way.
class EaseBackOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseBackOut)
    static EaseBackOut* create(ActionInterval* action);
    EaseBackOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

class EaseBackInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseBackInOut)
    static EaseBackInOut* create(ActionInterval* action);
    EaseBackInOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// The first of four power shapes, quadratic to quintic. The higher the power, the longer the
// motion waits: at half time the usual in curves stand at 0.25, 0.125, 0.0625 and 0.03125.
class EaseQuadraticActionIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuadraticActionIn)
    static EaseQuadraticActionIn* create(ActionInterval* action);
    EaseQuadraticActionIn* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// Covers most of the way early and slows down towards the end; the out forms of the other powers
// do so more strongly.
class EaseQuadraticActionOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuadraticActionOut)
    static EaseQuadraticActionOut* create(ActionInterval* action);
    EaseQuadraticActionOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

class EaseQuadraticActionInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuadraticActionInOut)
    static EaseQuadraticActionInOut* create(ActionInterval* action);
    EaseQuadraticActionInOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

class EaseCubicActionIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseCubicActionIn)
    static EaseCubicActionIn* create(ActionInterval* action);
    EaseCubicActionIn* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

class EaseCubicActionOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseCubicActionOut)
    static EaseCubicActionOut* create(ActionInterval* action);
    EaseCubicActionOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// Joins the in shape for the first half to the out shape for the second, meeting at 0.5 at half
// time.
class EaseCubicActionInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseCubicActionInOut)
    static EaseCubicActionInOut* create(ActionInterval* action);
    EaseCubicActionInOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

class EaseQuarticActionIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuarticActionIn)
    static EaseQuarticActionIn* create(ActionInterval* action);
    EaseQuarticActionIn* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

class EaseQuarticActionOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuarticActionOut)
    static EaseQuarticActionOut* create(ActionInterval* action);
    EaseQuarticActionOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

class EaseQuarticActionInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuarticActionInOut)
    static EaseQuarticActionInOut* create(ActionInterval* action);
    EaseQuarticActionInOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// The steepest of the power shapes, with nearly all of the movement in the last part of the time.
class EaseQuinticActionIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuinticActionIn)
    static EaseQuinticActionIn* create(ActionInterval* action);
    EaseQuinticActionIn* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

class EaseQuinticActionOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuinticActionOut)
    static EaseQuinticActionOut* create(ActionInterval* action);
    EaseQuinticActionOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

class EaseQuinticActionInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseQuinticActionInOut)
    static EaseQuinticActionInOut* create(ActionInterval* action);
    EaseQuinticActionInOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// Follows a quarter circle: almost flat at the start and at its steepest on arrival, so the motion
// ends abruptly.
class EaseCircleActionIn : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseCircleActionIn)
    static EaseCircleActionIn* create(ActionInterval* action);
    EaseCircleActionIn* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// The mirrored quarter circle: sets off abruptly and glides to a stop.
class EaseCircleActionOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseCircleActionOut)
    static EaseCircleActionOut* create(ActionInterval* action);
    EaseCircleActionOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// Two smaller quarter circles joined at half time, where the motion is fastest; reverses to its
// own class.
class EaseCircleActionInOut : public ActionEase {
public:
    TV_CREATE_PLAIN(EaseCircleActionInOut)
    static EaseCircleActionInOut* create(ActionInterval* action);
    EaseCircleActionInOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

} // namespace tavik2d
