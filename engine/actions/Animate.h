// The action that plays a frame animation on a sprite.
#pragma once

#include "engine/actions/IntervalActions.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class Animation;

// Plays a frame animation on a sprite (a plain holder until sprites show frames).
class Animate : public ActionInterval {
public:
    TV_CREATE_PLAIN(Animate)
    static Animate* create(Animation* animation);
    ~Animate() override;

    bool initWithAnimation(Animation* animation);
    Animation* getAnimation() const { return _animation; }
    void setAnimation(Animation* animation);

    Animate* clone() const override;

protected:
    Animation* _animation = nullptr;  // retained
};

} // namespace tavik2d
