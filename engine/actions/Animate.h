// The action that plays a frame animation on a sprite.
#pragma once

#include "engine/actions/IntervalActions.h"
#include "engine/base/CreateFunc.h"

#include <vector>

namespace tavik2d {

class Animation;
class SpriteFrame;

// Shows the animation's frames on its target sprite, each at its share of the animation's time,
// for the animation's loops; a target that is no sprite is left alone. With the animation's
// restore flag the sprite gets its original frame back when the action stops.
class Animate : public ActionInterval {
public:
    TV_CREATE_PLAIN(Animate)
    static Animate* create(Animation* animation);
    ~Animate() override;

    bool initWithAnimation(Animation* animation);
    Animation* getAnimation() const { return _animation; }
    void setAnimation(Animation* animation);
    // The index of the frame shown last.
    int getCurrentFrameIndex() const { return _currFrameIndex; }

    Animate* clone() const override;
    // The frames in reverse order.
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Animation* _animation = nullptr;  // retained
    std::vector<float> _splitTimes;   // each frame's start, as a share of one loop
    int _nextFrame = 0;
    int _currFrameIndex = 0;
    SpriteFrame* _origFrame = nullptr;  // retained
    unsigned int _executedLoops = 0;
};

} // namespace tavik2d
