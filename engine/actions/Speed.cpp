// Speed actions: the inner action stepped with the time scaled by the speed.
#include "engine/actions/Speed.h"
#include "engine/base/Finite.h"

#include "engine/2d/Node.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/RetainedSlot.h"

namespace tavik2d {

Speed* Speed::create(ActionInterval* action, float speed) {
    return createWith<Speed>([&](Speed* s) { return s->initWithAction(action, speed); });
}

Speed::~Speed() {
    safeRelease(_innerAction);
}

// The search runs down the chain of inner actions, so an action nested several levels deep is
// found too. Both ways of setting the inner action rely on it to refuse loops.
bool Speed::holds(const Action* action) const {
    return action == this || (_innerAction && _innerAction->holds(action));
}

void Speed::forEachHeld(const std::function<void(Ref*)>& f) const {
    if (_innerAction) f(_innerAction);
}

bool Speed::initWithAction(ActionInterval* action, float speed) {
    // Inner actions are retained, so an action that already holds this one would close a loop of
    // references that never frees itself.
    if (!action || action->holds(this)) return false;
    // A speed that is not finite would step the inner action by no number at all.
    if (!takesValue("Speed: the speed", allFinite(speed))) return false;
    setInnerAction(action);
    _speed = speed;
    return true;
}

void Speed::setInnerAction(ActionInterval* action) {
    // Setting the same action again changes nothing, so its reference is left alone.
    if (action == _innerAction) return;
    if (action && action->holds(this)) return;
    if (!Node::actionMayKeep(this, action,
            "Speed::setInnerAction: the action keeps a node that holds this one as its user object; refused"))
        return;
    setRetained(_innerAction, action);
    Node::actionKeepsChanged(this);
}

Speed* Speed::clone() const {
    if (!_innerAction) return nullptr;
    ActionInterval* inner = _innerAction->clone();
    return inner ? Speed::create(inner, _speed) : nullptr;
}

Speed* Speed::reverse() const {
    if (!_innerAction) return nullptr;
    // An inner action with no reverse, such as MoveTo, gives null here too. The speed keeps its
    // sign, since the inner action does the reversing.
    ActionInterval* inner = _innerAction->reverse();
    return inner ? Speed::create(inner, _speed) : nullptr;
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (_innerAction) _innerAction->startWithTarget(target);
}

void Speed::stop() {
    if (_innerAction) _innerAction->stop();
    Action::stop();
}

void Speed::step(float dt) {
    // At speed 2, a dt of 0.5 steps the inner action by 1.0; at speed 0 it gets steps of zero.
    if (_innerAction) _innerAction->step(dt * _speed);
}

bool Speed::isDone() const {
    // With no inner action there is nothing to wait for, so it counts as done.
    return !_innerAction || _innerAction->isDone();
}

} // namespace tavik2d
