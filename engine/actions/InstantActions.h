// Instant actions: actions that do their work in one step.
#pragma once

#include "engine/2d/Action.h"
#include "engine/base/CreateFunc.h"

#include <functional>

namespace tavik2d {

// An action of no duration: its first step applies it (update(1)) and it is done.
class ActionInstant : public FiniteTimeAction {
public:
    TV_CREATE_PLAIN(ActionInstant)

    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }
    bool isDone() const override { return _done; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float time) override;

protected:
    bool _done = false;
};

// Makes the target visible.
class Show : public ActionInstant {
public:
    TV_CREATE_PLAIN(Show)
    void update(float time) override;
    Show* clone() const override;
    ActionInstant* reverse() const override;
};

// Makes the target invisible.
class Hide : public ActionInstant {
public:
    TV_CREATE_PLAIN(Hide)
    void update(float time) override;
    Hide* clone() const override;
    ActionInstant* reverse() const override;
};

// Flips the target's visibility.
class ToggleVisibility : public ActionInstant {
public:
    TV_CREATE_PLAIN(ToggleVisibility)
    void update(float time) override;
    ToggleVisibility* clone() const override;
    ToggleVisibility* reverse() const override;
};

// Removes the target from its parent, with or without cleanup.
class RemoveSelf : public ActionInstant {
public:
    RemoveSelf() = default;
    static RemoveSelf* create(bool isNeedCleanUp = true);
    bool init(bool isNeedCleanUp);
    void update(float time) override;
    RemoveSelf* clone() const override;
    RemoveSelf* reverse() const override;

protected:
    bool _isNeedCleanUp = true;
};

// Sets whether the target (a sprite) is flipped horizontally.
class FlipX : public ActionInstant {
public:
    TV_CREATE_PLAIN(FlipX)
    static FlipX* create(bool x);
    bool initWithFlipX(bool x);
    void update(float time) override;
    FlipX* clone() const override;
    FlipX* reverse() const override;

protected:
    bool _flipX = false;
};

// Sets whether the target (a sprite) is flipped vertically.
class FlipY : public ActionInstant {
public:
    TV_CREATE_PLAIN(FlipY)
    static FlipY* create(bool y);
    bool initWithFlipY(bool y);
    void update(float time) override;
    FlipY* clone() const override;
    FlipY* reverse() const override;

protected:
    bool _flipY = false;
};

// Puts the target at a position.
class Place : public ActionInstant {
public:
    TV_CREATE_PLAIN(Place)
    static Place* create(const Vec2& position);
    bool initWithPosition(const Vec2& position);
    void update(float time) override;
    Place* clone() const override;
    Place* reverse() const override;

protected:
    Vec2 _position;
};

// Calls a function. Without a function it hands the call-func script event to the script
// engine instead, so a script handler registered under the action runs.
class CallFunc : public ActionInstant {
public:
    TV_CREATE_PLAIN(CallFunc)
    static CallFunc* create(const std::function<void()>& func);
    ~CallFunc() override;

    bool initWithFunction(const std::function<void()>& func);
    virtual void execute();

    // An object kept alive with the action (retained), for callers that tie one to it.
    Ref* getTargetCallback() const { return _selectorTarget; }
    void setTargetCallback(Ref* selectorTarget);

    void update(float time) override;
    CallFunc* clone() const override;
    CallFunc* reverse() const override;
    void forEachHeld(const std::function<void(Ref*)>& f) const override;

protected:
    std::function<void()> _function;
    Ref* _selectorTarget = nullptr;
};

} // namespace tavik2d
