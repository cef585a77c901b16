// Easing actions: each reshapes its inner action's time by a curve of the easing table.
#include "engine/actions/EaseActions.h"
#include "engine/base/Finite.h"

#include "engine/2d/Node.h"
#include "engine/actions/Easing.h"
#include "engine/base/RetainedSlot.h"

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// ActionEase

ActionEase::~ActionEase() {
    // Gives back the reference that initWithAction took through setRetained; the ease is an owner
    // of its inner action from that call until here.
    safeRelease(_inner);
}

// Answers for the whole chain below, not just this object: the inner action is asked in turn, so
// an ease around an ease around a move reports all three. The ease counts as holding itself, and
// initWithAction relies on that to turn away an action that is passed to its own init.
bool ActionEase::holds(const Action* action) const {
    return action == this || (_inner && _inner->holds(action));
}

// Reports only the direct inner action; what that one holds in turn is left for the visitor to ask
// it. An ease without an inner action reports nothing.
void ActionEase::forEachHeld(const std::function<void(Ref*)>& f) const {
    if (_inner) f(_inner);
}

// Every check comes before the first change, so a refused action leaves the earlier inner action
// and the duration as they were. The rate, elastic and plain eases all end up here, which makes
// this the one place where the inner action is set.
bool ActionEase::initWithAction(ActionInterval* action) {
    // The null test has to come first, as holds is called through the pointer. An action that
    // already contains this ease is refused because the two would then retain each other and never
    // be freed, and holds, update and stop would call round the loop without end.
    if (!action || action->holds(this)) return false;
    // Covers a loop that holds cannot see, one that runs through a node and its user object
    // instead of through actions alone. It is asked while the old inner action is still in place,
    // so a refusal needs no undoing.
    if (!Node::actionMayKeep(this, action,
            "ActionEase::initWithAction: the action keeps a node that holds this one as its user object; refused"))
        return false;
    // From here on the ease owns the new action, and a previous one is replaced in the same slot,
    // so init may be called again on the same object.
    setRetained(_inner, action);
    // Must follow the change of the slot: forEachHeld reads _inner, so only now does it report the
    // action that is really kept.
    Node::actionKeepsChanged(this);
    // The duration is read once. An inner action whose duration is changed later does not stretch
    // the ease; init has to be called again for that.
    return ActionInterval::initWithDuration(action->getDuration());
}

// The base goes first because the inner action is started on _target, the member, and not on the
// parameter.
void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_inner) _inner->startWithTarget(_target);
}

// Takes the opposite order of startWithTarget: the inner action ends while this ease is still set
// up, and only then does the ease end itself.
void ActionEase::stop() {
    if (_inner) _inner->stop();
    ActionInterval::stop();
}

// The one point where the curve takes effect: ease is virtual, so the concrete class picks the
// curve and the inner action sees only the result. The result is not clamped, so the inner action
// must cope with progress below 0 or above 1. With nested eases the outer curve is applied first
// and its result is the input of the inner one.
void ActionEase::update(float t) {
    if (_inner) _inner->update(ease(t));
}

// ---------------------------------------------------------------------------------------------
// Rate eases

EaseRateAction* EaseRateAction::create(ActionInterval* action, float rate) {
    // The lambda hands createWith the two-argument init, whose false result stands for a rate or
    // an action that was refused.
    return createWith<EaseRateAction>([&](EaseRateAction* e) { return e->initWithAction(action, rate); });
}

// The rate is tested before anything is stored, so one that is NaN or infinite changes neither the
// rate nor the inner action. A rate that passes is stored even if the action is refused
// afterwards. Zero and negative rates are finite and pass.
bool EaseRateAction::initWithAction(ActionInterval* action, float rate) {
    if (!takesValue("EaseRateAction: the rate", allFinite(rate))) return false;
    _rate = rate;
    return ActionEase::initWithAction(action);
}

// The inner action is cloned rather than shared, since each running action keeps its own target
// and progress. Without an inner action, or with one whose clone is null, there is nothing to wrap
// and the result is null; the other clone methods here follow the same rule.
EaseRateAction* EaseRateAction::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseRateAction::create(inner, _rate) : nullptr;
}

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    return createWith<EaseIn>([&](EaseIn* e) { return e->initWithAction(action, rate); });
}

// Overridden although EaseRateAction has a clone: that one would build an EaseRateAction, which
// lacks this class's curve.
EaseIn* EaseIn::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseIn::create(inner, _rate) : nullptr;
}

// Stays an EaseIn and inverts the rate, so 4 becomes 0.25 and reversing twice gives 4 again. For a
// rate of 0 the quotient is infinite; initWithAction refuses it.
ActionEase* EaseIn::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseIn::create(inner, 1 / _rate) : nullptr;
}

// The curve takes its parameters as an array with a length; the address of the single rate and a
// count of 1 serve as that array. The rate is read anew on each call, so setRate acts on a running
// ease from its next update.
float EaseIn::ease(float t) const {
    return easeCurve(EaseCurve::RateIn, t, &_rate, 1);
}

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    return createWith<EaseOut>([&](EaseOut* e) { return e->initWithAction(action, rate); });
}

EaseOut* EaseOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseOut::create(inner, _rate) : nullptr;
}

// As in EaseIn, the class is kept and the rate is inverted: 2 becomes 0.5. A rate of 0 is again
// turned away by the finite check of the init.
ActionEase* EaseOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseOut::create(inner, 1 / _rate) : nullptr;
}

float EaseOut::ease(float t) const {
    return easeCurve(EaseCurve::RateOut, t, &_rate, 1);
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    return createWith<EaseInOut>([&](EaseInOut* e) { return e->initWithAction(action, rate); });
}

EaseInOut* EaseInOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseInOut::create(inner, _rate) : nullptr;
}

// The rate is passed on as it is, unlike in EaseIn and EaseOut: played backwards, the slow start
// and the slow end change places, so an in-out ease of the same rate fits the reversed inner
// action.
ActionEase* EaseInOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseInOut::create(inner, _rate) : nullptr;
}

float EaseInOut::ease(float t) const {
    return easeCurve(EaseCurve::RateInOut, t, &_rate, 1);
}

// ---------------------------------------------------------------------------------------------
// Elastic eases

bool EaseElastic::initWithAction(ActionInterval* action, float period) {
    // Refuses a NaN or infinite period before anything is stored. A period of 0 passes and has a
    // meaning of its own, an ease without a swing.
    if (!takesValue("EaseElastic: the period", allFinite(period))) return false;
    _period = period;
    return ActionEase::initWithAction(action);
}

// The 0.3 here is the same number as the default of EaseElastic::initWithAction and the initial
// _period in the header; a change to one needs the same change in the others, or the ways of
// creating an elastic ease will differ.
EaseElasticIn* EaseElasticIn::create(ActionInterval* action) {
    return create(action, 0.3f);
}

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period) {
    return createWith<EaseElasticIn>([&](EaseElasticIn* e) { return e->initWithAction(action, period); });
}

EaseElasticIn* EaseElasticIn::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseElasticIn::create(inner, _period) : nullptr;
}

// Swaps to the out form because a reversed inner action at progress s stands where the original
// stood at 1 - s. To retrace the motion, the new curve has to be 1 - ease(1 - t), which turns an
// in curve into its out curve. The period carries over unchanged, as the swing is mirrored but not
// sped up.
ActionEase* EaseElasticIn::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseElasticOut::create(inner, _period) : nullptr;
}

// Sends the period as a parameter array of one, read on each call, so setPeriod also works on a
// running ease.
float EaseElasticIn::ease(float t) const {
    return easeCurve(EaseCurve::ElasticIn, t, &_period, 1);
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action) {
    return create(action, 0.3f);
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    return createWith<EaseElasticOut>([&](EaseElasticOut* e) { return e->initWithAction(action, period); });
}

EaseElasticOut* EaseElasticOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseElasticOut::create(inner, _period) : nullptr;
}

// The counterpart of EaseElasticIn::reverse; reversing twice leads back to the same class and
// period.
ActionEase* EaseElasticOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseElasticIn::create(inner, _period) : nullptr;
}

float EaseElasticOut::ease(float t) const {
    return easeCurve(EaseCurve::ElasticOut, t, &_period, 1);
}

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action) {
    return create(action, 0.3f);
}

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action, float period) {
    return createWith<EaseElasticInOut>([&](EaseElasticInOut* e) { return e->initWithAction(action, period); });
}

EaseElasticInOut* EaseElasticInOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseElasticInOut::create(inner, _period) : nullptr;
}

// Both ends swing, so the mirrored curve is the same curve and neither class nor period changes.
ActionEase* EaseElasticInOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseElasticInOut::create(inner, _period) : nullptr;
}

float EaseElasticInOut::ease(float t) const {
    return easeCurve(EaseCurve::ElasticInOut, t, &_period, 1);
}

// ---------------------------------------------------------------------------------------------
// Bounce eases

float EaseBounce::bounceTime(float t) { return easeCurve(EaseCurve::BounceOut, t); }

// Uses the init of ActionEase directly: the bounce curves take no parameter, so there is no value
// to check besides the action.
EaseBounceIn* EaseBounceIn::create(ActionInterval* action) {
    return createWith<EaseBounceIn>([&](EaseBounceIn* e) { return e->initWithAction(action); });
}

EaseBounceIn* EaseBounceIn::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseBounceIn::create(inner) : nullptr;
}

// The bounces that this class has at the start belong at the end once the motion runs backwards,
// hence the out form.
ActionEase* EaseBounceIn::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseBounceOut::create(inner) : nullptr;
}

float EaseBounceIn::ease(float t) const {
    return easeCurve(EaseCurve::BounceIn, t);
}

EaseBounceOut* EaseBounceOut::create(ActionInterval* action) {
    return createWith<EaseBounceOut>([&](EaseBounceOut* e) { return e->initWithAction(action); });
}

EaseBounceOut* EaseBounceOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseBounceOut::create(inner) : nullptr;
}

ActionEase* EaseBounceOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseBounceIn::create(inner) : nullptr;
}

// The same curve as EaseBounce::bounceTime, so code that calls the static function gets the values
// this action uses.
float EaseBounceOut::ease(float t) const {
    return easeCurve(EaseCurve::BounceOut, t);
}

EaseBounceInOut* EaseBounceInOut::create(ActionInterval* action) {
    return createWith<EaseBounceInOut>([&](EaseBounceInOut* e) { return e->initWithAction(action); });
}

EaseBounceInOut* EaseBounceInOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseBounceInOut::create(inner) : nullptr;
}

// With bounces at both ends the reversed motion needs the same class again; only the inner action
// is reversed.
ActionEase* EaseBounceInOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseBounceInOut::create(inner) : nullptr;
}

float EaseBounceInOut::ease(float t) const {
    return easeCurve(EaseCurve::BounceInOut, t);
}

// ---------------------------------------------------------------------------------------------
// Bezier ease

EaseBezierAction* EaseBezierAction::create(ActionInterval* action) {
    // Takes only the action, so the new ease runs on the default control values until
    // setBezierParamer is called on it.
    return createWith<EaseBezierAction>([&](EaseBezierAction* e) { return e->initWithAction(action); });
}

void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3) {
    // The four values are checked as a group before the first is stored: one NaN or infinity among
    // them leaves the whole earlier curve standing, never a mix of old and new values.
    if (!takesValue("EaseBezierAction::setBezierParamer", allFinite(p0, p1, p2, p3))) return;
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

// The control values are not part of create and have to be copied in a second step; without it the
// clone would fall back to the default curve. The null test guards that step, since copy is null
// when there is no inner action to clone.
EaseBezierAction* EaseBezierAction::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    EaseBezierAction* copy = inner ? EaseBezierAction::create(inner) : nullptr;
    if (copy) copy->setBezierParamer(_p0, _p1, _p2, _p3);
    return copy;
}

// Turning the curve round means reversing the order of the values and taking each from 1. The
// values 0, 0.2, 0.6, 1 become 0, 0.4, 0.8, 1. At t = 0.5 the first curve gives 0.425 and the
// second 0.575, which is 1 - 0.425, so both motions pass the same point at half time.
ActionEase* EaseBezierAction::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    EaseBezierAction* reversed = inner ? EaseBezierAction::create(inner) : nullptr;
    // The mirrored curve, so the reversed inner action eases the same way backwards.
    if (reversed) reversed->setBezierParamer(1 - _p3, 1 - _p2, 1 - _p1, 1 - _p0);
    return reversed;
}

// t is the curve parameter itself; there is one axis of values and no separate time axis to solve
// for. The outer values are the progress at the start and the end, so a _p0 other than 0 or a _p3
// other than 1 makes the inner action begin or finish somewhere else than at its own ends.
float EaseBezierAction::ease(float t) const {
    return cubicBezierValue(t, _p0, _p1, _p2, _p3);
}

// ---------------------------------------------------------------------------------------------
// The curves named by their shape

EaseExponentialIn* EaseExponentialIn::create(ActionInterval* action) {
    return createWith<EaseExponentialIn>([&](EaseExponentialIn* e) { return e->initWithAction(action); });
}

// Each concrete ease needs such an override: ActionEase::clone returns null, and a sequence or
// another ease that clones its parts would get nothing for this one.
EaseExponentialIn* EaseExponentialIn::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseExponentialIn::create(inner) : nullptr;
}

// Declared to return ActionEase because the result is the sibling class, which does not derive
// from this one.
ActionEase* EaseExponentialIn::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseExponentialOut::create(inner) : nullptr;
}

EaseExponentialOut* EaseExponentialOut::create(ActionInterval* action) {
    return createWith<EaseExponentialOut>([&](EaseExponentialOut* e) { return e->initWithAction(action); });
}

EaseExponentialOut* EaseExponentialOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseExponentialOut::create(inner) : nullptr;
}

// In and out have to stay a pair: if the curve of one is changed, the other must become its mirror
// again, or the reversed action will no longer retrace the path.
ActionEase* EaseExponentialOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseExponentialIn::create(inner) : nullptr;
}

EaseExponentialInOut* EaseExponentialInOut::create(ActionInterval* action) {
    return createWith<EaseExponentialInOut>([&](EaseExponentialInOut* e) { return e->initWithAction(action); });
}

EaseExponentialInOut* EaseExponentialInOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseExponentialInOut::create(inner) : nullptr;
}

// The curve is its own mirror about the middle, so only the inner action has to be turned round.
ActionEase* EaseExponentialInOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseExponentialInOut::create(inner) : nullptr;
}

EaseSineIn* EaseSineIn::create(ActionInterval* action) {
    return createWith<EaseSineIn>([&](EaseSineIn* e) { return e->initWithAction(action); });
}

EaseSineIn* EaseSineIn::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseSineIn::create(inner) : nullptr;
}

// With the usual sine curves the in form gives about 0.134 at a third of the time and the out form
// about 0.866 at two thirds. The two add up to 1, so the reversed action is at the same point of
// the path.
ActionEase* EaseSineIn::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseSineOut::create(inner) : nullptr;
}

EaseSineOut* EaseSineOut::create(ActionInterval* action) {
    return createWith<EaseSineOut>([&](EaseSineOut* e) { return e->initWithAction(action); });
}

EaseSineOut* EaseSineOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseSineOut::create(inner) : nullptr;
}

ActionEase* EaseSineOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseSineIn::create(inner) : nullptr;
}

EaseSineInOut* EaseSineInOut::create(ActionInterval* action) {
    return createWith<EaseSineInOut>([&](EaseSineInOut* e) { return e->initWithAction(action); });
}

EaseSineInOut* EaseSineInOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseSineInOut::create(inner) : nullptr;
}

// At a third of the time the usual in-out sine gives 0.25 and at two thirds 0.75; such pairs
// adding up to 1 are why the same class serves both directions.
ActionEase* EaseSineInOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseSineInOut::create(inner) : nullptr;
}

EaseBackIn* EaseBackIn::create(ActionInterval* action) {
    return createWith<EaseBackIn>([&](EaseBackIn* e) { return e->initWithAction(action); });
}

EaseBackIn* EaseBackIn::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseBackIn::create(inner) : nullptr;
}

// The in form first pulls back below 0; backwards, that dip has to come last as a swing past the
// end, which is what the out form does.
ActionEase* EaseBackIn::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseBackOut::create(inner) : nullptr;
}

EaseBackOut* EaseBackOut::create(ActionInterval* action) {
    return createWith<EaseBackOut>([&](EaseBackOut* e) { return e->initWithAction(action); });
}

EaseBackOut* EaseBackOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseBackOut::create(inner) : nullptr;
}

// Moves the overshoot from the end of the motion to its start, the opposite of
// EaseBackIn::reverse.
ActionEase* EaseBackOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseBackIn::create(inner) : nullptr;
}

EaseBackInOut* EaseBackInOut::create(ActionInterval* action) {
    return createWith<EaseBackInOut>([&](EaseBackInOut* e) { return e->initWithAction(action); });
}

EaseBackInOut* EaseBackInOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseBackInOut::create(inner) : nullptr;
}

// It overshoots at both ends, so reversing the motion leaves the shape as it is.
ActionEase* EaseBackInOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseBackInOut::create(inner) : nullptr;
}

EaseQuadraticActionIn* EaseQuadraticActionIn::create(ActionInterval* action) {
    return createWith<EaseQuadraticActionIn>([&](EaseQuadraticActionIn* e) { return e->initWithAction(action); });
}

EaseQuadraticActionIn* EaseQuadraticActionIn::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseQuadraticActionIn::create(inner) : nullptr;
}

// Taking t * t as the in curve, the mirror is 1 - (1 - t) * (1 - t): at t = 0.25 the in form gives
// 0.0625 and the out form 0.4375, which is 1 - 0.75 * 0.75.
ActionEase* EaseQuadraticActionIn::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseQuadraticActionOut::create(inner) : nullptr;
}

EaseQuadraticActionOut* EaseQuadraticActionOut::create(ActionInterval* action) {
    return createWith<EaseQuadraticActionOut>([&](EaseQuadraticActionOut* e) { return e->initWithAction(action); });
}

EaseQuadraticActionOut* EaseQuadraticActionOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseQuadraticActionOut::create(inner) : nullptr;
}

ActionEase* EaseQuadraticActionOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseQuadraticActionIn::create(inner) : nullptr;
}

EaseQuadraticActionInOut* EaseQuadraticActionInOut::create(ActionInterval* action) {
    return createWith<EaseQuadraticActionInOut>([&](EaseQuadraticActionInOut* e) { return e->initWithAction(action); });
}

EaseQuadraticActionInOut* EaseQuadraticActionInOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseQuadraticActionInOut::create(inner) : nullptr;
}

// Null comes back if the inner action cannot be reversed, as with the other eases; the caller has
// to test for it.
ActionEase* EaseQuadraticActionInOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseQuadraticActionInOut::create(inner) : nullptr;
}

EaseCubicActionIn* EaseCubicActionIn::create(ActionInterval* action) {
    return createWith<EaseCubicActionIn>([&](EaseCubicActionIn* e) { return e->initWithAction(action); });
}

EaseCubicActionIn* EaseCubicActionIn::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseCubicActionIn::create(inner) : nullptr;
}

// For t cubed, half time gives 0.125; the out form gives 0.875, the same distance from the other
// end.
ActionEase* EaseCubicActionIn::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseCubicActionOut::create(inner) : nullptr;
}

EaseCubicActionOut* EaseCubicActionOut::create(ActionInterval* action) {
    return createWith<EaseCubicActionOut>([&](EaseCubicActionOut* e) { return e->initWithAction(action); });
}

EaseCubicActionOut* EaseCubicActionOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseCubicActionOut::create(inner) : nullptr;
}

ActionEase* EaseCubicActionOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseCubicActionIn::create(inner) : nullptr;
}

EaseCubicActionInOut* EaseCubicActionInOut::create(ActionInterval* action) {
    return createWith<EaseCubicActionInOut>([&](EaseCubicActionInOut* e) { return e->initWithAction(action); });
}

EaseCubicActionInOut* EaseCubicActionInOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseCubicActionInOut::create(inner) : nullptr;
}

// The usual cubic in-out gives 0.0625 at a quarter and 0.9375 at three quarters, so it mirrors
// onto itself.
ActionEase* EaseCubicActionInOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseCubicActionInOut::create(inner) : nullptr;
}

EaseQuarticActionIn* EaseQuarticActionIn::create(ActionInterval* action) {
    return createWith<EaseQuarticActionIn>([&](EaseQuarticActionIn* e) { return e->initWithAction(action); });
}

EaseQuarticActionIn* EaseQuarticActionIn::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseQuarticActionIn::create(inner) : nullptr;
}

// For the fourth power, half time lies at 0.0625 going in and 0.9375 going out, so forward and
// backward runs meet at the same point.
ActionEase* EaseQuarticActionIn::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseQuarticActionOut::create(inner) : nullptr;
}

EaseQuarticActionOut* EaseQuarticActionOut::create(ActionInterval* action) {
    return createWith<EaseQuarticActionOut>([&](EaseQuarticActionOut* e) { return e->initWithAction(action); });
}

EaseQuarticActionOut* EaseQuarticActionOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseQuarticActionOut::create(inner) : nullptr;
}

ActionEase* EaseQuarticActionOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseQuarticActionIn::create(inner) : nullptr;
}

EaseQuarticActionInOut* EaseQuarticActionInOut::create(ActionInterval* action) {
    return createWith<EaseQuarticActionInOut>([&](EaseQuarticActionInOut* e) { return e->initWithAction(action); });
}

EaseQuarticActionInOut* EaseQuarticActionInOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseQuarticActionInOut::create(inner) : nullptr;
}

// Here the usual values at a quarter and three quarters are 0.03125 and 0.96875, again adding up
// to 1, so no other class is needed.
ActionEase* EaseQuarticActionInOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseQuarticActionInOut::create(inner) : nullptr;
}

EaseQuinticActionIn* EaseQuinticActionIn::create(ActionInterval* action) {
    return createWith<EaseQuinticActionIn>([&](EaseQuinticActionIn* e) { return e->initWithAction(action); });
}

EaseQuinticActionIn* EaseQuinticActionIn::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseQuinticActionIn::create(inner) : nullptr;
}

// For the fifth power, half time gives 0.03125 in and 0.96875 out.
ActionEase* EaseQuinticActionIn::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseQuinticActionOut::create(inner) : nullptr;
}

EaseQuinticActionOut* EaseQuinticActionOut::create(ActionInterval* action) {
    return createWith<EaseQuinticActionOut>([&](EaseQuinticActionOut* e) { return e->initWithAction(action); });
}

EaseQuinticActionOut* EaseQuinticActionOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseQuinticActionOut::create(inner) : nullptr;
}

ActionEase* EaseQuinticActionOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseQuinticActionIn::create(inner) : nullptr;
}

EaseQuinticActionInOut* EaseQuinticActionInOut::create(ActionInterval* action) {
    return createWith<EaseQuinticActionInOut>([&](EaseQuinticActionInOut* e) { return e->initWithAction(action); });
}

EaseQuinticActionInOut* EaseQuinticActionInOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseQuinticActionInOut::create(inner) : nullptr;
}

ActionEase* EaseQuinticActionInOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseQuinticActionInOut::create(inner) : nullptr;
}

EaseCircleActionIn* EaseCircleActionIn::create(ActionInterval* action) {
    return createWith<EaseCircleActionIn>([&](EaseCircleActionIn* e) { return e->initWithAction(action); });
}

EaseCircleActionIn* EaseCircleActionIn::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseCircleActionIn::create(inner) : nullptr;
}

// On a quarter circle the in form at 0.6 is 1 - 0.8 = 0.2, while the out form at 0.4 is 0.8; the
// mirror thus holds for the circle as it does for the powers.
ActionEase* EaseCircleActionIn::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseCircleActionOut::create(inner) : nullptr;
}

EaseCircleActionOut* EaseCircleActionOut::create(ActionInterval* action) {
    return createWith<EaseCircleActionOut>([&](EaseCircleActionOut* e) { return e->initWithAction(action); });
}

EaseCircleActionOut* EaseCircleActionOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseCircleActionOut::create(inner) : nullptr;
}

ActionEase* EaseCircleActionOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseCircleActionIn::create(inner) : nullptr;
}

EaseCircleActionInOut* EaseCircleActionInOut::create(ActionInterval* action) {
    return createWith<EaseCircleActionInOut>([&](EaseCircleActionInOut* e) { return e->initWithAction(action); });
}

EaseCircleActionInOut* EaseCircleActionInOut::clone() const {
    ActionInterval* inner = _inner ? _inner->clone() : nullptr;
    return inner ? EaseCircleActionInOut::create(inner) : nullptr;
}

// With the usual circle curve, 0.3 gives 0.1 and 0.7 gives 0.9, so the reversed ease keeps this
// class.
ActionEase* EaseCircleActionInOut::reverse() const {
    ActionInterval* inner = _inner ? _inner->reverse() : nullptr;
    return inner ? EaseCircleActionInOut::create(inner) : nullptr;
}

// The curves from here on take no parameter, so the call leaves out the array and its length. The
// enum value is all that sets these classes apart from each other, and it has to agree with the
// class that reverse picks.
float EaseExponentialIn::ease(float t) const {
    return easeCurve(EaseCurve::ExpoIn, t);
}

float EaseExponentialOut::ease(float t) const {
    return easeCurve(EaseCurve::ExpoOut, t);
}

float EaseExponentialInOut::ease(float t) const {
    return easeCurve(EaseCurve::ExpoInOut, t);
}

float EaseSineIn::ease(float t) const {
    return easeCurve(EaseCurve::SineIn, t);
}

float EaseSineOut::ease(float t) const {
    return easeCurve(EaseCurve::SineOut, t);
}

float EaseSineInOut::ease(float t) const {
    return easeCurve(EaseCurve::SineInOut, t);
}

// May return less than 0; update passes that on, and the inner action then moves a little behind
// its start.
float EaseBackIn::ease(float t) const {
    return easeCurve(EaseCurve::BackIn, t);
}

// May return more than 1 before it settles, so the inner action is carried past its end for a
// while.
float EaseBackOut::ease(float t) const {
    return easeCurve(EaseCurve::BackOut, t);
}

float EaseBackInOut::ease(float t) const {
    return easeCurve(EaseCurve::BackInOut, t);
}

// The enum shortens the class names: Quad, Quart, Quint and Circ are the curves of the Quadratic,
// Quartic, Quintic and Circle classes.
float EaseQuadraticActionIn::ease(float t) const {
    return easeCurve(EaseCurve::QuadIn, t);
}

float EaseQuadraticActionOut::ease(float t) const {
    return easeCurve(EaseCurve::QuadOut, t);
}

float EaseQuadraticActionInOut::ease(float t) const {
    return easeCurve(EaseCurve::QuadInOut, t);
}

float EaseCubicActionIn::ease(float t) const {
    return easeCurve(EaseCurve::CubicIn, t);
}

float EaseCubicActionOut::ease(float t) const {
    return easeCurve(EaseCurve::CubicOut, t);
}

float EaseCubicActionInOut::ease(float t) const {
    return easeCurve(EaseCurve::CubicInOut, t);
}

float EaseQuarticActionIn::ease(float t) const {
    return easeCurve(EaseCurve::QuartIn, t);
}

float EaseQuarticActionOut::ease(float t) const {
    return easeCurve(EaseCurve::QuartOut, t);
}

float EaseQuarticActionInOut::ease(float t) const {
    return easeCurve(EaseCurve::QuartInOut, t);
}

float EaseQuinticActionIn::ease(float t) const {
    return easeCurve(EaseCurve::QuintIn, t);
}

float EaseQuinticActionOut::ease(float t) const {
    return easeCurve(EaseCurve::QuintOut, t);
}

float EaseQuinticActionInOut::ease(float t) const {
    return easeCurve(EaseCurve::QuintInOut, t);
}

float EaseCircleActionIn::ease(float t) const {
    return easeCurve(EaseCurve::CircIn, t);
}

float EaseCircleActionOut::ease(float t) const {
    return easeCurve(EaseCurve::CircOut, t);
}

// Adding a further shape takes an enum value in the easing table and, for each class, its own
// create, clone, reverse and ease; the inherited ease would pass the progress through unchanged.
float EaseCircleActionInOut::ease(float t) const {
    return easeCurve(EaseCurve::CircInOut, t);
}

} // namespace tavik2d
