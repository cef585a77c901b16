// Interval actions and the composites that combine them.
#include "engine/actions/IntervalActions.h"
#include "engine/base/Finite.h"

#include "engine/2d/Node.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// ActionInterval

bool ActionInterval::initWithDuration(float duration) {
    // Every step would divide by it: the node that runs the action would leave every frame.
    if (!takesValue("ActionInterval: the duration", allFinite(duration))) return false;
    // Zero and negative durations get this far: progress then yields 1 and isDone is true from the
    // start, so such an action applies its end state on its first step.
    _duration = duration;
    _elapsed = 0;
    _firstTick = true;
    return true;
}

void ActionInterval::setAmplitudeRate(float amplitudeRate) {
    if (takesValue("ActionInterval::setAmplitudeRate", allFinite(amplitudeRate))) _amplitudeRate = amplitudeRate;
}

float ActionInterval::progress() const {
    // Keeps the division below away from zero. With a duration of 2, an elapsed time of 0.5 gives
    // 0.25 and one of 3 is clamped to 1.
    if (_duration <= FLT_EPSILON) return 1;
    return std::clamp(_elapsed / _duration, 0.f, 1.f);
}

bool ActionInterval::isDone() const {
    // Compares the unclamped time. _elapsed may run past _duration, and RepeatForever reads that
    // excess to carry it into the next run.
    return _elapsed >= _duration;
}

void ActionInterval::step(float dt) {
    if (_firstTick) {
        // The first step after a start ignores dt, so the action shows its beginning before time
        // counts. Two steps of 0.1 leave _elapsed at 0 and then at 0.1.
        _firstTick = false;
        _elapsed = 0;
    } else {
        _elapsed += dt;
    }
    retain();  // as in ActionInstant::step
    update(progress());
    release();
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0;
    // Re-arms the first tick, so a restarted action begins at zero again whatever its last run
    // left behind.
    _firstTick = true;
}

// ---------------------------------------------------------------------------------------------
// Sequence

namespace {

Vector<FiniteTimeAction*> listOf(std::initializer_list<FiniteTimeAction*> actions) {
    Vector<FiniteTimeAction*> list;
    for (FiniteTimeAction* action : actions) list.pushBack(action);
    return list;
}

// Clones (or reverses) each action of a list; false when one cannot be.
template <class Transform>
bool transformAll(const Vector<FiniteTimeAction*>& actions, Vector<FiniteTimeAction*>& out,
                  Transform transform) {
    for (FiniteTimeAction* action : actions) {
        FiniteTimeAction* copy = transform(action);
        // Stops at the first failure and leaves out partly filled; callers must drop the list when
        // this returns false.
        if (!copy) return false;
        out.pushBack(copy);
    }
    return true;
}

} // namespace

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions) {
    return createWith<Sequence>([&](Sequence* s) { return s->init(actions); });
}

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(listOf(actions));
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    return createWith<Sequence>([&](Sequence* s) { return s->initWithTwoActions(one, two); });
}

namespace {

// Whether one of a sequence's or spawn's actions is `action` or holds it.
bool anyHolds(const Vector<FiniteTimeAction*>& actions, const Action* action) {
    // holds goes down through nested composites, so an action buried several levels deep is found
    // too. Entries must not be null.
    for (FiniteTimeAction* a : actions)
        if (a->holds(action)) return true;
    return false;
}

} // namespace

Sequence::~Sequence() = default;

bool Sequence::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    // Nulls are turned away here because init calls methods on each entry without a check.
    if (!one || !two) return false;
    return init(listOf({one, two}));
}

// An action counts as holding itself. The init and setter methods use this to refuse an action
// that already contains the one it is being added to.
bool Sequence::holds(const Action* action) const {
    return action == this || anyHolds(_actions, action);
}

void Sequence::forEachHeld(const std::function<void(Ref*)>& f) const {
    // Reports the direct children only; what they hold in turn is theirs to report.
    for (FiniteTimeAction* action : _actions) f(action);
}

bool Sequence::init(const Vector<FiniteTimeAction*>& actions) {
    if (actions.empty()) return false;
    // A sequence placed inside itself would make holds, clone and update recurse without end.
    if (anyHolds(actions, this)) return false;
    // The whole list is checked before the first member changes, so a refusal leaves the earlier
    // list and its start times intact.
    for (FiniteTimeAction* action : actions) {
        if (!Node::actionMayKeep(this, action,
                "Sequence::init: the action keeps a node that holds this one as its user object; refused"))
            return false;
    }
    _actions = actions;
    Node::actionKeepsChanged(this);
    _starts.clear();
    float total = 0;
    for (FiniteTimeAction* action : _actions) {
        // Each start is the sum of the lengths before it, in step with _actions by index.
        // Durations 1, 0 and 2 give starts 0, 1 and 1, and a total of 3.
        _starts.push_back(total);
        // A negative length counts as zero, so the starts never decrease. update applies the same
        // clamp, and the two must agree.
        total += std::max(0.f, action->getDuration());
    }
    return initWithDuration(total);
}

Sequence* Sequence::clone() const {
    Vector<FiniteTimeAction*> copies;
    if (!transformAll(_actions, copies, [](FiniteTimeAction* a) { return a->clone(); })) return nullptr;
    return Sequence::create(copies);
}

Sequence* Sequence::reverse() const {
    Vector<FiniteTimeAction*> reversed;
    // Both the order and each action are turned round: A then B becomes reversed B, then reversed
    // A. One action without a reverse makes the whole result null.
    for (auto it = _actions.rbegin(); it != _actions.rend(); ++it) {
        FiniteTimeAction* copy = (*it)->reverse();
        if (!copy) return nullptr;
        reversed.pushBack(copy);
    }
    return Sequence::create(reversed);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No child is started here; update starts each when its time comes, so it sees the target as
    // the earlier actions left it.
    _current = -1;
    _finished = 0;
}

void Sequence::stop() {
    // Only the child in progress needs stopping: finished ones were stopped in update, and later
    // ones have not started.
    if (_current >= 0) _actions.at(_current)->stop();
    _current = -1;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    const KeepAlive self(this);  // a step may run a script that lets go of this sequence
    // Turns the 0 to 1 progress back into time on the scale of _starts. With durations 1, 0 and 2,
    // t = 0.5 gives 1.5: the first two actions finish in this call and the third gets (1.5 - 1) /
    // 2 = 0.25.
    float time = t * _duration;
    // Time only runs forward through the list: actions that ended stay ended, and each action
    // starts when the time reaches its start (an instant action fires there).
    for (size_t i = _finished; i < _starts.size(); ++i) {
        FiniteTimeAction* action = _actions.at(static_cast<ssize_t>(i));
        float start = _starts[i];
        float length = std::max(0.f, action->getDuration());
        // The starts are in rising order, so once one lies ahead the rest can wait.
        if (time < start) break;
        // Starts a child once per run; on later frames _current already names it and it goes on
        // from where it is.
        if (_current != static_cast<long>(i)) {
            _current = static_cast<long>(i);
            action->startWithTarget(_target);
        }
        if (time >= start + length) {
            // Gives the child its exact end state even when a long frame jumps past its end, or
            // past the whole child.
            action->update(1);
            action->stop();
            // Cleared so that stop does not stop this child a second time.
            _current = -1;
            _finished = i + 1;
            continue;
        }
        // length is above zero here: a zero-length action whose start was reached has already
        // taken the branch above.
        action->update((time - start) / length);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Spawn

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions) {
    return createWith<Spawn>([&](Spawn* s) { return s->init(actions); });
}

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
    return create(listOf(actions));
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    return createWith<Spawn>([&](Spawn* s) { return s->initWithTwoActions(one, two); });
}

Spawn::~Spawn() = default;

bool Spawn::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) return false;
    return init(listOf({one, two}));
}

bool Spawn::holds(const Action* action) const {
    return action == this || anyHolds(_actions, action);
}

void Spawn::forEachHeld(const std::function<void(Ref*)>& f) const {
    for (FiniteTimeAction* action : _actions) f(action);
}

bool Spawn::init(const Vector<FiniteTimeAction*>& actions) {
    if (actions.empty()) return false;
    // As in Sequence::init, a spawn must not end up inside itself, and all checks come before the
    // list is replaced.
    if (anyHolds(actions, this)) return false;
    for (FiniteTimeAction* action : actions) {
        if (!Node::actionMayKeep(this, action,
                "Spawn::init: the action keeps a node that holds this one as its user object; refused"))
            return false;
    }
    _actions = actions;
    Node::actionKeepsChanged(this);
    float longest = 0;
    // The spawn lasts as long as its longest action. Beginning at 0 keeps negative durations from
    // making the total negative.
    for (FiniteTimeAction* action : _actions) longest = std::max(longest, action->getDuration());
    // One flag per action, in the same order. update and stop loop over _done and index _actions
    // with it, so the sizes must match.
    _done.assign(_actions.size(), false);
    return initWithDuration(longest);
}

Spawn* Spawn::clone() const {
    Vector<FiniteTimeAction*> copies;
    if (!transformAll(_actions, copies, [](FiniteTimeAction* a) { return a->clone(); })) return nullptr;
    return Spawn::create(copies);
}

Spawn* Spawn::reverse() const {
    Vector<FiniteTimeAction*> copies;
    // The order is kept, since the actions run side by side.
    if (!transformAll(_actions, copies, [](FiniteTimeAction* a) { return a->reverse(); })) return nullptr;
    return Spawn::create(copies);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _done.assign(_actions.size(), false);
    // All children start together, unlike in Sequence, where each waits for its turn.
    for (FiniteTimeAction* action : _actions) action->startWithTarget(target);
}

void Spawn::stop() {
    for (size_t i = 0; i < _done.size(); ++i)
        if (!_done[i]) _actions.at(static_cast<ssize_t>(i))->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    const KeepAlive self(this);  // a step may run a script that lets go of this spawn
    float time = t * _duration;
    for (size_t i = 0; i < _done.size(); ++i) {
        // Keeps a short action from having its end applied, and its stop called, on each later
        // frame of a longer neighbour.
        if (_done[i]) continue;
        FiniteTimeAction* action = _actions.at(static_cast<ssize_t>(i));
        float length = action->getDuration();
        // Rescales the shared time to this child's own length. With lengths 1 and 4, t = 0.5 gives
        // time 2: the first is capped at 1 and ends, the second gets 0.5. A length near zero goes
        // straight to 1, so an instant action fires on the first update.
        float local = length > FLT_EPSILON ? std::min(1.f, time / length) : 1.f;
        action->update(local);
        if (local >= 1) {
            action->stop();
            _done[i] = true;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Repeat

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    return createWith<Repeat>([&](Repeat* r) { return r->initWithAction(action, times); });
}

Repeat::~Repeat() {
    safeRelease(_innerAction);
}

bool Repeat::holds(const Action* action) const {
    return action == this || (_innerAction && _innerAction->holds(action));
}

void Repeat::forEachHeld(const std::function<void(Ref*)>& f) const {
    if (_innerAction) f(_innerAction);
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times) {
    // Tested here as well as in setInnerAction, because the setter just returns on such an action
    // and could not report the failure.
    if (!action || action->holds(this)) return false;
    setInnerAction(action);
    _times = times;
    _total = 0;
    // Covers all runs together: an action of 2 repeated 3 times lasts 6.
    return initWithDuration(action->getDuration() * static_cast<float>(times));
}

void Repeat::setInnerAction(FiniteTimeAction* action) {
    // Leaves early when the action is already in place, before any check or reference change.
    if (action == _innerAction) return;
    if (action && action->holds(this)) return;
    if (!Node::actionMayKeep(this, action,
            "Repeat::setInnerAction: the action keeps a node that holds this one as its user object; refused"))
        return;
    // The slot owns one reference, which the destructor gives back.
    setRetained(_innerAction, action);
    // Comes after the slot has changed, so that the new content is what gets looked at.
    Node::actionKeepsChanged(this);
}

Repeat* Repeat::clone() const {
    FiniteTimeAction* inner = _innerAction ? _innerAction->clone() : nullptr;
    // The inner action is cloned too, because two repeats sharing one would overwrite each other's
    // run state.
    return inner ? Repeat::create(inner, _times) : nullptr;
}

Repeat* Repeat::reverse() const {
    FiniteTimeAction* inner = _innerAction ? _innerAction->reverse() : nullptr;
    return inner ? Repeat::create(inner, _times) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _total = 0;
    // With zero times the inner action is never started, and isDone is true at once.
    if (_innerAction && _times > 0) _innerAction->startWithTarget(target);
}

void Repeat::stop() {
    // After the last run the inner action is already stopped, so only an unfinished repeat passes
    // the stop on.
    if (_innerAction && _total < _times) _innerAction->stop();
    ActionInterval::stop();
}

namespace {

constexpr unsigned int kMostRunsReplayed = 1024;

} // namespace

void Repeat::update(float t) {
    // Once all runs are made, further updates have no effect.
    if (!_innerAction || _total >= _times) return;
    const KeepAlive self(this);  // a run may call a script that lets go of this repeat
    // In units of runs of the inner action.
    float runs = t * static_cast<float>(_times);
    // One long step over very many runs replays the last kMostRunsReplayed of them and skips
    // those before: a huge count must not hold the frame up.
    const double whole = std::min(std::floor(static_cast<double>(runs)), static_cast<double>(_times));
    // Works in double, so the difference cannot wrap as an unsigned one would. With 5000 times and
    // a jump from 0 to the end, whole is 5000, _total becomes 3976 and the loop below makes the
    // last 1024 runs.
    if (whole - _total > kMostRunsReplayed) _total = static_cast<unsigned int>(whole) - kMostRunsReplayed;
    // Finishes each run whose end has been passed. With 3 times and t = 0.5, runs is 1.5: one run
    // ends, _total becomes 1 and the second run gets 0.5 below. An inner action of zero duration
    // makes progress 1 at once, so its runs all fall in the first step, within the limit above.
    while (_total < _times && runs >= static_cast<float>(_total + 1)) {
        _innerAction->update(1);
        _innerAction->stop();
        ++_total;
        // No restart after the last run: stop takes _total == _times to mean that the inner action
        // is at rest.
        if (_total < _times) _innerAction->startWithTarget(_target);
    }
    if (_total < _times) _innerAction->update(runs - static_cast<float>(_total));
}

bool Repeat::isDone() const {
    // Counts completed runs instead of elapsed time, so the repeat ends only when update has made
    // or skipped all of them.
    return _total >= _times;
}

// ---------------------------------------------------------------------------------------------
// RepeatForever

RepeatForever* RepeatForever::create(ActionInterval* action) {
    return createWith<RepeatForever>([&](RepeatForever* r) { return r->initWithAction(action); });
}

RepeatForever::~RepeatForever() {
    safeRelease(_innerAction);
}

bool RepeatForever::holds(const Action* action) const {
    return action == this || (_innerAction && _innerAction->holds(action));
}

void RepeatForever::forEachHeld(const std::function<void(Ref*)>& f) const {
    if (_innerAction) f(_innerAction);
}

bool RepeatForever::initWithAction(ActionInterval* action) {
    if (!action || action->holds(this)) return false;
    setInnerAction(action);
    // No duration is set: step below never uses progress, and time is kept by the inner action
    // alone.
    return true;
}

void RepeatForever::setInnerAction(ActionInterval* action) {
    if (action == _innerAction) return;
    if (action && action->holds(this)) return;
    if (!Node::actionMayKeep(this, action,
            "RepeatForever::setInnerAction: the action keeps a node that holds this one as its user object; refused"))
        return;
    setRetained(_innerAction, action);
    Node::actionKeepsChanged(this);
}

RepeatForever* RepeatForever::clone() const {
    ActionInterval* inner = _innerAction ? _innerAction->clone() : nullptr;
    return inner ? RepeatForever::create(inner) : nullptr;
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* inner = _innerAction ? _innerAction->reverse() : nullptr;
    return inner ? RepeatForever::create(inner) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The inner action must be started before stepInner runs, since its clock and its target are
    // set there.
    if (_innerAction) _innerAction->startWithTarget(target);
}

void RepeatForever::stop() {
    if (_innerAction) _innerAction->stop();
    ActionInterval::stop();
}

// Replaces ActionInterval::step entirely, so this object's own _elapsed and _firstTick play no
// part.
void RepeatForever::step(float dt) {
    if (!_innerAction) return;
    retain();  // as in ActionInstant::step
    // Kept as a separate method so that its early return still comes back to the release below.
    stepInner(dt);
    release();
}

void RepeatForever::stepInner(float dt) {
    _innerAction->step(dt);
    if (!_innerAction->isDone()) return;
    float duration = _innerAction->getDuration();
    // Read before the restart, because startWithTarget sets the inner action's elapsed time back
    // to zero.
    float overshoot = _innerAction->getElapsed() - duration;
    _innerAction->stop();
    _innerAction->startWithTarget(_target);
    // Uses up the first tick, which ignores its dt; without this the overshoot step below would be
    // swallowed. It also applies the start state of the new run.
    _innerAction->step(0);
    // The time past the end of one run belongs to the next; whole runs lost in one long frame
    // are skipped rather than replayed.
    if (duration > FLT_EPSILON && overshoot > 0) {
        // With a duration of 1 and an elapsed time of 3.25, the overshoot of 2.25 leaves 0.25 for
        // the new run. An inner action of near-zero duration skips this and restarts once per
        // step.
        overshoot = std::fmod(overshoot, duration);
        if (overshoot > 0) _innerAction->step(overshoot);
    }
}

// ---------------------------------------------------------------------------------------------
// DelayTime

DelayTime* DelayTime::create(float duration) {
    return createWith<DelayTime>([&](DelayTime* d) { return d->initWithDuration(duration); });
}

DelayTime* DelayTime::clone() const {
    return DelayTime::create(_duration);
}

// Waiting is the same in both directions, so the reverse is an equal delay.
DelayTime* DelayTime::reverse() const {
    return DelayTime::create(_duration);
}

// ---------------------------------------------------------------------------------------------
// TargetedAction

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action) {
    return createWith<TargetedAction>([&](TargetedAction* t) { return t->initWithTarget(target, action); });
}

TargetedAction::~TargetedAction() {
    // Both slots own a reference: the node stays alive as long as this action does, even when it
    // is not the node running it.
    safeRelease(_forcedTarget);
    safeRelease(_action);
}

bool TargetedAction::holds(const Action* action) const {
    return action == this || (_action && _action->holds(action));
}

void TargetedAction::forEachHeld(const std::function<void(Ref*)>& f) const {
    if (_action) f(_action);
    // The node is reported along with the action because it can lead back here: a node may hold
    // this action as its user object.
    if (_forcedTarget) f(_forcedTarget);
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action) {
    if (!action || action->holds(this)) return false;
    if (!Node::actionMayKeep(this, action,
            "TargetedAction::initWithTarget: the action keeps a node that holds this one as its user object; refused"))
        return false;
    setForcedTarget(target);
    setRetained(_action, action);
    Node::actionKeepsChanged(this);
    // Takes the inner action's length, so progress here can be handed on unchanged in update.
    return initWithDuration(action->getDuration());
}

void TargetedAction::setForcedTarget(Node* forcedTarget) {
    if (forcedTarget == _forcedTarget) return;
    // Asked before the slot changes; a refusal keeps the earlier target.
    if (!Node::actionMayKeep(this, forcedTarget,
            "TargetedAction::setForcedTarget: the target holds this action as its user object (or reaches a node that does); refused"))
        return;
    setRetained(_forcedTarget, forcedTarget);
    Node::actionKeepsChanged(this);
}

TargetedAction* TargetedAction::clone() const {
    FiniteTimeAction* inner = _action ? _action->clone() : nullptr;
    // The copy gets its own inner action but acts on the same node.
    return inner ? TargetedAction::create(_forcedTarget, inner) : nullptr;
}

TargetedAction* TargetedAction::reverse() const {
    FiniteTimeAction* inner = _action ? _action->reverse() : nullptr;
    return inner ? TargetedAction::create(_forcedTarget, inner) : nullptr;
}

void TargetedAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Two targets are in play: the base call records the node that runs this action, while the
    // inner action works on the forced one.
    if (_action) _action->startWithTarget(_forcedTarget);
}

void TargetedAction::stop() {
    if (_action) _action->stop();
    ActionInterval::stop();
}

void TargetedAction::update(float t) {
    // Without a forced target the inner action is not updated, yet this action still runs out its
    // duration.
    if (_action && _forcedTarget) _action->update(t);
}

// ---------------------------------------------------------------------------------------------
// ReverseTime

ReverseTime* ReverseTime::create(FiniteTimeAction* action) {
    return createWith<ReverseTime>([&](ReverseTime* r) { return r->initWithAction(action); });
}

ReverseTime::~ReverseTime() {
    safeRelease(_other);
}

bool ReverseTime::holds(const Action* action) const {
    return action == this || (_other && _other->holds(action));
}

void ReverseTime::forEachHeld(const std::function<void(Ref*)>& f) const {
    if (_other) f(_other);
}

bool ReverseTime::initWithAction(FiniteTimeAction* action) {
    // Refuses null, since the duration is read from the action below, and refuses any action that
    // already contains this one.
    if (!action || action->holds(this)) return false;
    if (!Node::actionMayKeep(this, action,
            "ReverseTime::initWithAction: the action keeps a node that holds this one as its user object; refused"))
        return false;
    setRetained(_other, action);
    Node::actionKeepsChanged(this);
    return initWithDuration(action->getDuration());
}

ReverseTime* ReverseTime::clone() const {
    FiniteTimeAction* inner = _other ? _other->clone() : nullptr;
    return inner ? ReverseTime::create(inner) : nullptr;
}

// Undoing the reversal is a plain forward run, so the result is a clone of the wrapped action with
// no wrapper around it.
ActionInterval* ReverseTime::reverse() const {
    // Only an interval action can stand for the result; an instant one gives none.
    return dynamic_cast<ActionInterval*>(_other ? _other->clone() : nullptr);
}

void ReverseTime::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_other) _other->startWithTarget(target);
}

void ReverseTime::stop() {
    if (_other) _other->stop();
    ActionInterval::stop();
}

void ReverseTime::update(float t) {
    // Mirrors progress: at t = 0 the wrapped action is shown at its end, at 0.25 it gets 0.75, and
    // at 1 it is back at its start.
    if (_other) _other->update(1 - t);
}

// ---------------------------------------------------------------------------------------------
// ActionFloat

ActionFloat* ActionFloat::create(float duration, float from, float to, ActionFloatCallback callback) {
    return createWith<ActionFloat>(
        [&](ActionFloat* a) { return a->initWithDuration(duration, from, to, callback); });
}

bool ActionFloat::initWithDuration(float duration, float from, float to, ActionFloatCallback callback) {
    _from = from;
    _to = to;
    // The callback came in by value, so it can be moved into the member without a second copy.
    _callback = std::move(callback);
    return ActionInterval::initWithDuration(duration);
}

ActionFloat* ActionFloat::clone() const {
    return ActionFloat::create(_duration, _from, _to, _callback);
}

ActionFloat* ActionFloat::reverse() const {
    // Swaps the two ends, so the same callback sees the values run from _to back to _from.
    return ActionFloat::create(_duration, _to, _from, _callback);
}

void ActionFloat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Worked out at each start, so update depends on startWithTarget having run first.
    _delta = _to - _from;
}

void ActionFloat::update(float t) {
    // Straight-line interpolation: from 10 to 20, t = 0.25 passes 12.5 to the callback. An empty
    // callback is skipped, as calling it would throw.
    if (_callback) _callback(_from + _delta * t);
}

} // namespace tavik2d
