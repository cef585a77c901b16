// 3D animate actions: a clip's stretch, speed, weight and quality, posed on the target sprite.
#include "engine/3d/Animate3D.h"

#include "engine/3d/Animation3D.h"
#include "engine/3d/Sprite3D.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

float Animate3D::_transTime = 0.1f;

Animate3D* Animate3D::create(Animation3D* animation) {
    return createWith<Animate3D>([&](Animate3D* action) { return action->init(animation); });
}

Animate3D* Animate3D::create(Animation3D* animation, float fromTime, float duration) {
    return createWith<Animate3D>([&](Animate3D* action) {
        return action->init(animation, fromTime, duration);
    });
}

Animate3D* Animate3D::createWithFrames(Animation3D* animation, int startFrame, int endFrame,
                                       float frameRate) {
    return createWith<Animate3D>([&](Animate3D* action) {
        return action->initWithFrames(animation, startFrame, endFrame, frameRate);
    });
}

Animate3D::~Animate3D() { safeRelease(_animation); }

bool Animate3D::init(Animation3D* animation) {
    return animation && init(animation, 0, animation->getDuration());
}

bool Animate3D::init(Animation3D* animation, float fromTime, float duration) {
    if (!animation) return false;
    const float total = animation->getDuration();
    // The stretch is kept inside the clip.
    fromTime = std::fmax(0.0f, total > 0 ? std::fmin(fromTime, total) : fromTime);
    if (total > 0 && fromTime + duration > total) duration = total - fromTime;
    duration = std::fmax(0.0f, duration);
    setRetained(_animation, animation);
    _start = total > 0 ? fromTime / total : 0;
    _last = total > 0 ? duration / total : 0;
    _originInterval = duration;
    return initWithDuration(duration);
}

bool Animate3D::initWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate) {
    if (!animation || frameRate <= 0) return false;
    const float perFrame = 1.0f / frameRate;
    return init(animation, static_cast<float>(startFrame) * perFrame,
                (static_cast<float>(endFrame) - static_cast<float>(startFrame)) * perFrame);
}

void Animate3D::setWeight(float weight) {
    if (!std::isfinite(weight)) {
        log("Animate3D: the weight %f is refused", weight);
        return;
    }
    _weight = std::max(0.f, std::min(weight, 1.f));
}

void Animate3D::setSpeed(float speed) {
    // Not a number froze the pose and an infinity made the clip a single jump.
    if (!std::isfinite(speed)) {
        log("Animate3D: the speed %f is refused", speed);
        return;
    }
    _speed = speed;
    if (speed != 0) _duration = _originInterval / std::fabs(speed);
}

void Animate3D::update(float t) {
    auto* sprite = dynamic_cast<Sprite3D*>(getTarget());
    const ModelAnimation* clip = _animation ? _animation->getClip() : nullptr;
    // No quality: the clip is not evaluated, the sprite keeps its pose.
    if (!sprite || !clip || _quality == Animate3DQuality::QUALITY_NONE) return;
    // A negative speed plays the stretch backwards.
    const float progress = _speed < 0 ? 1.f - t : t;
    sprite->applyAnimation(*clip, (_start + _last * progress) * _animation->getDuration(), _weight,
                           _quality == Animate3DQuality::QUALITY_HIGH);
}

const ValueMap* Animate3D::getKeyFrameUserInfo(int keyFrame) const {
    auto found = _keyFrameUserInfos.find(keyFrame);
    return found == _keyFrameUserInfos.end() ? nullptr : &found->second;
}

} // namespace tavik2d
