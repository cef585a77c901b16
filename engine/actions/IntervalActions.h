// Interval actions: actions with a duration, and the composites that combine them.
#pragma once

#include "engine/2d/Action.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Vector.h"

#include <functional>
#include <initializer_list>

namespace tavik2d {

// An action that runs for a duration. The step that follows startWithTarget counts no time (the
// frame in which the action started belongs to whoever started it); later steps add their dt.
// A duration of 0 completes on the first step.
class ActionInterval : public FiniteTimeAction {
public:
    TV_CREATE_PLAIN(ActionInterval)

    bool initWithDuration(float duration);
    float getElapsed() const { return _elapsed; }
    // Used by the grid actions that fade their effect in and out.
    float getAmplitudeRate() const { return _amplitudeRate; }
    // A rate that is not finite is refused with a log line.
    void setAmplitudeRate(float amplitudeRate);

    bool isDone() const override;
    void step(float dt) override;
    void startWithTarget(Node* target) override;
    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }

protected:
    // The progress the current elapsed time stands for, in 0..1.
    float progress() const;

    float _elapsed = 0;
    bool _firstTick = true;
    float _amplitudeRate = 1;
};

// Runs its actions one after the other; its duration is the sum of theirs.
class Sequence : public ActionInterval {
public:
    TV_CREATE_PLAIN(Sequence)
    // Null when the list is empty.
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);
    static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Sequence() override;

    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    bool init(const Vector<FiniteTimeAction*>& actions);
    const Vector<FiniteTimeAction*>& getActions() const { return _actions; }

    Sequence* clone() const override;
    Sequence* reverse() const override;
    bool holds(const Action* action) const override;
    void forEachHeld(const std::function<void(Ref*)>& f) const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    void finishUpTo(size_t index);

    Vector<FiniteTimeAction*> _actions;
    std::vector<float> _starts;  // start time of each action within the sequence
    // The action currently running (started and not stopped), or -1.
    long _current = -1;
    // Every action before this index has run to its end.
    size_t _finished = 0;
};

// Runs its actions at the same time; its duration is the longest of theirs.
class Spawn : public ActionInterval {
public:
    TV_CREATE_PLAIN(Spawn)
    static Spawn* create(const Vector<FiniteTimeAction*>& actions);
    static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    ~Spawn() override;

    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    bool init(const Vector<FiniteTimeAction*>& actions);
    const Vector<FiniteTimeAction*>& getActions() const { return _actions; }

    Spawn* clone() const override;
    Spawn* reverse() const override;
    bool holds(const Action* action) const override;
    void forEachHeld(const std::function<void(Ref*)>& f) const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Vector<FiniteTimeAction*> _actions;
    std::vector<bool> _done;
};

// Runs an inner action a number of times.
class Repeat : public ActionInterval {
public:
    TV_CREATE_PLAIN(Repeat)
    static Repeat* create(FiniteTimeAction* action, unsigned int times);
    ~Repeat() override;

    bool initWithAction(FiniteTimeAction* action, unsigned int times);
    FiniteTimeAction* getInnerAction() const { return _innerAction; }
    void setInnerAction(FiniteTimeAction* action);
    unsigned int getTimes() const { return _times; }

    Repeat* clone() const override;
    Repeat* reverse() const override;
    bool holds(const Action* action) const override;
    void forEachHeld(const std::function<void(Ref*)>& f) const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool isDone() const override;

protected:
    FiniteTimeAction* _innerAction = nullptr;  // retained
    unsigned int _times = 0;
    unsigned int _total = 0;  // completed runs of the inner action
};

// Runs an inner interval action again and again; never done.
class RepeatForever : public ActionInterval {
public:
    TV_CREATE_PLAIN(RepeatForever)
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;

    bool initWithAction(ActionInterval* action);
    ActionInterval* getInnerAction() const { return _innerAction; }
    void setInnerAction(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    bool holds(const Action* action) const override;
    void forEachHeld(const std::function<void(Ref*)>& f) const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }

protected:
    void stepInner(float dt);
    ActionInterval* _innerAction = nullptr;  // retained
};

// Does nothing for its duration.
class DelayTime : public ActionInterval {
public:
    TV_CREATE_PLAIN(DelayTime)
    static DelayTime* create(float duration);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float t) override { (void)t; }
};

// Runs an inner action on a target of its own instead of the node that runs it.
class TargetedAction : public ActionInterval {
public:
    TV_CREATE_PLAIN(TargetedAction)
    static TargetedAction* create(Node* target, FiniteTimeAction* action);
    ~TargetedAction() override;

    bool initWithTarget(Node* target, FiniteTimeAction* action);
    Node* getForcedTarget() const { return _forcedTarget; }
    void setForcedTarget(Node* forcedTarget);

    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;
    bool holds(const Action* action) const override;
    void forEachHeld(const std::function<void(Ref*)>& f) const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    FiniteTimeAction* _action = nullptr;  // retained
    Node* _forcedTarget = nullptr;         // retained
};

// Runs an inner action backwards: its end state first, its start state last.
class ReverseTime : public ActionInterval {
public:
    TV_CREATE_PLAIN(ReverseTime)
    static ReverseTime* create(FiniteTimeAction* action);
    ~ReverseTime() override;

    bool initWithAction(FiniteTimeAction* action);

    ReverseTime* clone() const override;
    // A copy of the inner action, forwards again; null when that is an instant action.
    ActionInterval* reverse() const override;
    bool holds(const Action* action) const override;
    void forEachHeld(const std::function<void(Ref*)>& f) const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    FiniteTimeAction* _other = nullptr;  // retained
};

// Interpolates a float from one value to another and hands each value to a callback.
class ActionFloat : public ActionInterval {
public:
    using ActionFloatCallback = std::function<void(float value)>;

    TV_CREATE_PLAIN(ActionFloat)
    static ActionFloat* create(float duration, float from, float to, ActionFloatCallback callback);

    bool initWithDuration(float duration, float from, float to, ActionFloatCallback callback);

    ActionFloat* clone() const override;
    ActionFloat* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _from = 0;
    float _to = 0;
    float _delta = 0;
    ActionFloatCallback _callback;
};

} // namespace tavik2d
