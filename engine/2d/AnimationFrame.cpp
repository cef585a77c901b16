// Animation frames: a sprite frame, its delay units and user data.
#include "engine/2d/AnimationFrame.h"

#include "engine/2d/SpriteFrame.h"
#include "engine/base/RetainedSlot.h"

namespace tavik2d {

// Pairs a retained sprite frame with its delay units and user data, all set through
// initWithSpriteFrame.
AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    return createWith<AnimationFrame>(
        [&](AnimationFrame* f) { return f->initWithSpriteFrame(spriteFrame, delayUnits, userInfo); });
}

// Drops the reference taken by setSpriteFrame.
AnimationFrame::~AnimationFrame() {
    safeRelease(_spriteFrame);
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame) {
    setRetained(_spriteFrame, frame);
}

// Clones the sprite frame as well, so the copy does not share it with the original; a frame
// without one yields a copy without one.
AnimationFrame* AnimationFrame::clone() const {
    auto* copy = new AnimationFrame();
    copy->initWithSpriteFrame(_spriteFrame ? _spriteFrame->clone() : nullptr, _delayUnits, _userInfo);
    copy->autorelease();
    return copy;
}

} // namespace tavik2d
