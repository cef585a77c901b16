// Actions: the base of everything a node can run, and finite-time actions.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

#include <functional>
#include <string>

namespace tavik2d {

class Node;

// Something a node runs over time. The action manager calls startWithTarget once, then step
// with each frame's time until isDone, then stop. update(t) applies the action at progress t
// (0 at the start, 1 at the end).
class Action : public Ref, public Clonable {
public:
    static const int INVALID_TAG = -1;

    TV_CREATE_PLAIN(Action)
    ~Action() override;

    virtual std::string getDescription() const;

    // A fresh copy that has not started (autoreleased); null where the action cannot be copied.
    Action* clone() const override { return nullptr; }
    // The action that undoes this one (autoreleased); null where there is none.
    virtual Action* reverse() const { return nullptr; }
    // Whether the action is `action` or holds it, however deep: an action that would hold itself
    // is refused, as it would step, copy and reverse itself without end.
    virtual bool holds(const Action* action) const { return action == this; }
    // Calls f for each object the action holds for good (retained until it dies or is set up
    // again): the actions it is made of, a forced or followed node, a callback's target. Not the
    // node it runs on, which it lets go of when it stops. A node whose user object holds the
    // node itself this way is refused (Node::setUserObject).
    virtual void forEachHeld(const std::function<void(Ref*)>& f) const { (void)f; }

    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target);
    // Called when the action ends or is removed; the target is forgotten.
    virtual void stop();
    virtual void step(float dt) { (void)dt; }
    virtual void update(float time) { (void)time; }

    // The node the action acts on while it runs (retained); the original one is forgotten when
    // it dies, so that a node that holds its own action is not kept alive by it. A target set
    // here is kept until the action starts or stops (targetSetByHand), and refused (logged) when
    // it reaches a node whose user object holds this action (Node::actionMayKeep): the two would
    // keep each other alive for good.
    Node* getTarget() const { return _target; }
    void setTarget(Node* target);
    // The target set by hand and not yet let go of by a start or stop; null otherwise.
    Node* targetSetByHand() const { return _targetByHand ? _target : nullptr; }
    // The node the action was started with; stays after stop.
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* originalTarget);

    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    unsigned int getFlags() const { return _flags; }
    void setFlags(unsigned int flags) { _flags = flags; }

protected:
    Node* _originalTarget = nullptr;  // not retained: told when it dies
    Node* _target = nullptr;          // retained
    bool _targetByHand = false;       // _target came from setTarget
    int _tag = INVALID_TAG;
    unsigned int _flags = 0;
};

// An action that lasts a known time (0 for instant actions).
class FiniteTimeAction : public Action {
public:
    TV_CREATE_PLAIN(FiniteTimeAction)

    float getDuration() const { return _duration; }
    // A duration that is not finite is refused with a log line.
    void setDuration(float duration);

    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    float _duration = 0;
};

} // namespace tavik2d
