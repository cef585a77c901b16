// The speed action: an inner interval action run faster or slower.
#pragma once

#include "engine/2d/Action.h"
#include "engine/base/Finite.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class ActionInterval;
class Node;

// Runs an inner interval action faster or slower: each step hands on dt x speed.
class Speed : public Action {
public:
    TV_CREATE_PLAIN(Speed)
    static Speed* create(ActionInterval* action, float speed);
    ~Speed() override;

    bool initWithAction(ActionInterval* action, float speed);
    float getSpeed() const { return _speed; }
    // A speed that is not finite is refused with a log line.
    void setSpeed(float speed) {
        if (takesValue("Speed::setSpeed", allFinite(speed))) _speed = speed;
    }
    ActionInterval* getInnerAction() const { return _innerAction; }
    void setInnerAction(ActionInterval* action);

    Speed* clone() const override;
    Speed* reverse() const override;
    bool holds(const Action* action) const override;
    void forEachHeld(const std::function<void(Ref*)>& f) const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;

protected:
    float _speed = 1;
    ActionInterval* _innerAction = nullptr;  // retained
};

} // namespace tavik2d
