// Frame animations: their frames, delays and loops.
#include "engine/2d/Animation.h"
#include "engine/2d/AnimationFrame.h"
#include "engine/2d/SpriteFrame.h"

#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PropertyList.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Animation

Animation* Animation::create() {
    return createInitialized<Animation>();
}

Animation* Animation::create(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames, float delayPerUnit,
                             unsigned int loops) {
    return createWith<Animation>([&](Animation* a) {
        return a->initWithAnimationFrames(arrayOfAnimationFrameNames, delayPerUnit, loops);
    });
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops) {
    return createWith<Animation>([&](Animation* a) { return a->initWithSpriteFrames(frames, delay, loops); });
}

bool Animation::init() {
    _loops = 1;
    _delayPerUnit = 0;
    return true;
}

// Wraps each sprite frame in an animation frame of one unit without user data, so the total equals
// the number of frames: 8 frames with a delay of 0.1 last 0.8 per loop.
bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops) {
    _delayPerUnit = delay;
    _loops = loops;
    Vector<AnimationFrame*> animationFrames;
    for (SpriteFrame* frame : frames) animationFrames.pushBack(AnimationFrame::create(frame, 1, ValueMap()));
    setFrames(animationFrames);
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        unsigned int loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    setFrames(frames);
    return true;
}

// Sums the units afresh: frames of 1, 2 and 0.5 units give 3.5, which at 0.2 per unit makes a
// duration of 0.7. The sum is stored, so changing the delay units of a frame later does not alter
// it until the frames are set again.
void Animation::setFrames(const Vector<AnimationFrame*>& frames) {
    _frames = frames;
    _totalDelayUnits = 0;
    for (const AnimationFrame* frame : _frames) _totalDelayUnits += frame->getDelayUnits();
}

// Passes the frame list on without calling clone on the frames. The restore flag is copied
// separately because the init method does not take it, and the total is worked out again by
// setFrames.
Animation* Animation::clone() const {
    auto* copy = new Animation();
    copy->initWithAnimationFrames(_frames, _delayPerUnit, _loops);
    copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    copy->autorelease();
    return copy;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        log("Animation: cannot add a null sprite frame");
        return;
    }
    _frames.pushBack(AnimationFrame::create(frame, 1, ValueMap()));
    // Matches the one unit given to the new frame, which keeps the total right without summing the
    // list again.
    _totalDelayUnits += 1;
}

void Animation::addSpriteFrameWithFile(const std::string& filename) {
    Texture2D* texture = Stage::get()->getTextureCache()->addImage(filename);
    if (!texture) {
        log("Animation: no frame from the file '%s'", filename.c_str());
        return;
    }
    Rect rect;
    // The rectangle takes its size from the texture's content size, so no size has to be given.
    rect.size = texture->getContentSize();
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect) {
    // A null sprite frame from createWithTexture would be logged and dropped by addSpriteFrame.
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

} // namespace tavik2d
