// Frame animation on sprites.
#include "engine/actions/Animate.h"

#include "engine/2d/Animation.h"
#include "engine/base/RetainedSlot.h"

namespace tavik2d {

Animate* Animate::create(Animation* animation) {
    return createWith<Animate>([&](Animate* a) { return a->initWithAnimation(animation); });
}

Animate::~Animate() {
    safeRelease(_animation);
}

bool Animate::initWithAnimation(Animation* animation) {
    if (!animation) return false;
    setAnimation(animation);
    return ActionInterval::initWithDuration(0);
}

void Animate::setAnimation(Animation* animation) {
    if (animation == _animation) return;
    setRetained(_animation, animation);
}

Animate* Animate::clone() const {
    return _animation ? Animate::create(_animation) : nullptr;
}

} // namespace tavik2d
