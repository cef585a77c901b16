// Actions: the base of everything a node can run, finite-time actions, speed and follow.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

#include <string>

namespace tavik2d {

class Node;
class ActionInterval;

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

    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target);
    // Called when the action ends or is removed; the target is forgotten.
    virtual void stop();
    virtual void step(float dt) { (void)dt; }
    virtual void update(float time) { (void)time; }

    // The node the action acts on while it runs (retained); the original one is forgotten when
    // it dies, so that a node that holds its own action is not kept alive by it.
    Node* getTarget() const { return _target; }
    void setTarget(Node* target);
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
    int _tag = INVALID_TAG;
    unsigned int _flags = 0;
};

// An action that lasts a known time (0 for instant actions).
class FiniteTimeAction : public Action {
public:
    TV_CREATE_PLAIN(FiniteTimeAction)

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    float _duration = 0;
};

// Runs an inner interval action faster or slower: each step hands on dt x speed.
class Speed : public Action {
public:
    TV_CREATE_PLAIN(Speed)
    static Speed* create(ActionInterval* action, float speed);
    ~Speed() override;

    bool initWithAction(ActionInterval* action, float speed);
    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _innerAction; }
    void setInnerAction(ActionInterval* action);

    Speed* clone() const override;
    Speed* reverse() const override;
    bool holds(const Action* action) const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;

protected:
    float _speed = 1;
    ActionInterval* _innerAction = nullptr;  // retained
};

// Keeps the followed node in the middle of the view by moving the action's target (normally a
// layer), optionally within a boundary rectangle. Never ends on its own.
class Follow : public Action {
public:
    TV_CREATE_PLAIN(Follow)
    // A zero rectangle means no boundary.
    static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);
    ~Follow() override;

    bool initWithTarget(Node* followedNode, const Rect& rect = Rect::ZERO);
    bool isBoundarySet() const { return _boundarySet; }
    void setBoundarySet(bool value) { _boundarySet = value; }
    Node* getFollowedNode() const { return _followedNode; }

    Follow* clone() const override;
    Follow* reverse() const override;
    void step(float dt) override;
    bool isDone() const override;
    void stop() override;

protected:
    Node* _followedNode = nullptr;  // retained
    bool _boundarySet = false;
    bool _boundaryFullyCovered = false;
    Vec2 _halfScreenSize;
    Vec2 _fullScreenSize;
    float _leftBoundary = 0;
    float _rightBoundary = 0;
    float _topBoundary = 0;
    float _bottomBoundary = 0;
    Rect _worldRect;
};

} // namespace tavik2d
