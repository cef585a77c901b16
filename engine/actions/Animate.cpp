// Frame animation on sprites.
#include "engine/actions/Animate.h"

#include "engine/2d/Animation.h"
#include "engine/2d/AnimationFrame.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/base/RetainedSlot.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

// Turns the progress of an interval action into sprite frame changes. Initialising sets the
// duration to all loops together and stores the start of each frame as a share of one loop.
// Starting the action saves the sprite's frame if it is to be restored, and update then walks
// forward through the start times, remembering the next frame to show. Stopping puts the saved
// frame back.
Animate* Animate::create(Animation* animation) {
    return createWith<Animate>([&](Animate* a) { return a->initWithAnimation(animation); });
}

Animate::~Animate() {
    safeRelease(_animation);
    safeRelease(_origFrame);
}

bool Animate::initWithAnimation(Animation* animation) {
    if (!animation) return false;
    const float singleDuration = animation->getDuration();
    if (!ActionInterval::initWithDuration(singleDuration * static_cast<float>(animation->getLoops()))) return false;
    setAnimation(animation);
    _nextFrame = 0;
    _currFrameIndex = 0;
    _executedLoops = 0;
    safeRelease(_origFrame);
    _splitTimes.clear();
    const float totalUnits = animation->getTotalDelayUnits();
    float accumulated = 0;
    for (const AnimationFrame* frame : animation->getFrames()) {
        // A loop without time shows every frame at once, in order.
        _splitTimes.push_back(totalUnits > 0 ? accumulated / totalUnits : 0.f);
        accumulated += frame->getDelayUnits();
    }
    return true;
}

void Animate::setAnimation(Animation* animation) {
    if (animation == _animation) return;
    setRetained(_animation, animation);
}

Animate* Animate::clone() const {
    // The Animation is cloned as well, so the copy does not play from this action's object.
    return _animation ? Animate::create(_animation->clone()) : nullptr;
}

Animate* Animate::reverse() const {
    if (!_animation) return nullptr;
    Vector<AnimationFrame*> frames;
    const auto& old = _animation->getFrames();
    for (auto it = old.rbegin(); it != old.rend(); ++it) frames.pushBack((*it)->clone());
    Animation* animation = Animation::create(frames, _animation->getDelayPerUnit(), _animation->getLoops());
    // Animation::create is not given the restore flag, so it is carried over separately.
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return Animate::create(animation);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    safeRelease(_origFrame);
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (sprite && _animation && _animation->getRestoreOriginalFrame()) setRetained(_origFrame, sprite->getSpriteFrame());
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop() {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (sprite && _origFrame && _animation && _animation->getRestoreOriginalFrame()) {
        // Setting a frame must not cost the sprite its blend function, so it is read before and
        // put back after.
        const BlendFunc blend = sprite->getBlendFunc();
        sprite->setSpriteFrame(_origFrame);
        sprite->setBlendFunc(blend);
    }
    // Comes last because the base class forgets _target, which the restore above needs.
    ActionInterval::stop();
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (!sprite || !_animation) return;
    if (t < 1.0f) {
        // With two loops, t = 0.65 becomes 1.3: loop 1 begins, _nextFrame returns to 0 and the
        // position within the loop is 0.3. At t = 1 this block is skipped, so the remaining frames
        // of the last loop are shown instead of wrapping to the first.
        t *= static_cast<float>(_animation->getLoops());
        const auto loop = static_cast<unsigned int>(t);
        if (loop > _executedLoops) {
            _nextFrame = 0;
            ++_executedLoops;
        }
        t = std::fmod(t, 1.0f);
    }
    const auto& frames = _animation->getFrames();
    // Frames and start times are separate lists, and setAnimation replaces only the animation; the
    // smaller size keeps the index valid in both.
    const int count = static_cast<int>(std::min(frames.size(), static_cast<ssize_t>(_splitTimes.size())));
    for (int i = _nextFrame; i < count; ++i) {
        // Frames whose start has passed are set in turn, so after a long step the sprite ends on
        // the latest one.
        if (_splitTimes[static_cast<size_t>(i)] > t) break;
        _currFrameIndex = i;
        const BlendFunc blend = sprite->getBlendFunc();
        if (SpriteFrame* frame = frames.at(i)->getSpriteFrame()) sprite->setSpriteFrame(frame);
        sprite->setBlendFunc(blend);
        _nextFrame = i + 1;
    }
}

} // namespace tavik2d
