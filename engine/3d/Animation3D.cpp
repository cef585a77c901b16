// 3D animation clips and the action that plays them.
#include "engine/3d/Animation3D.h"

#include "engine/3d/Sprite3D.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Animation3D

Animation3D* Animation3D::create(const std::string& filename, const std::string& animationName) {
    return createWith<Animation3D>([&](Animation3D* animation) {
        return animation->initWithFile(filename, animationName);
    });
}

bool Animation3D::initWithFile(const std::string& filename, const std::string& animationName) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = filename.empty() ? std::string() : files->fullPathForFilename(filename);
    if (fullPath.empty() || !files->isFileExist(fullPath)) return false;
    _name = animationName;
    _duration = 0;
    _model.reset();
    _clip = -1;
    // Only a model file can hold curves; anything else is an empty clip.
    std::shared_ptr<ModelData> model = Sprite3DCache::getInstance()->getSprite3DData(filename);
    if (!model) return true;
    for (size_t i = 0; i < model->animations.size(); ++i) {
        if (animationName.empty() || model->animations[i].name == animationName) {
            _model = model;
            _clip = int(i);
            _duration = model->animations[i].duration;
            if (_name.empty()) _name = model->animations[i].name;
            break;
        }
    }
    return true;
}

const ModelAnimation* Animation3D::getClip() const {
    return _model && _clip >= 0 && size_t(_clip) < _model->animations.size() ? &_model->animations[size_t(_clip)]
                                                                              : nullptr;
}

bool Animation3D::init(const Animation3DData&) {
    _duration = 0;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Animate3D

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
