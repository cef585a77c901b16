// 3D animate actions: a clip's stretch, speed, weight and quality, posed on the target sprite.
#include "engine/3d/Animate3D.h"

#include "engine/3d/Animation3D.h"
#include "engine/3d/Sprite3D.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/2d/ActionManager.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tavik2d {

const char* Animate3D::EVENT_KEY_FRAME = "animate3d_key_frame";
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

Animate3D::~Animate3D() {
    dropBlend();
    if (_playingOn && _playingOn->getPlayingAnimate() == this) _playingOn->setPlayingAnimate(nullptr);
    safeRelease(_animation);
}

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
    if (!init(animation, static_cast<float>(startFrame) * perFrame,
              (static_cast<float>(endFrame) - static_cast<float>(startFrame)) * perFrame))
        return false;
    _frameRate = frameRate;
    return true;
}

Animate3D* Animate3D::clone() const {
    Animate3D* copy = Animate3D::create();
    if (!copy) return nullptr;
    setRetained(copy->_animation, _animation);
    copy->_start = _start;
    copy->_last = _last;
    copy->_speed = _speed;
    copy->_weight = _weight;
    copy->_originInterval = _originInterval;
    copy->_frameRate = _frameRate;
    copy->_quality = _quality;
    copy->_keyFrameUserInfos = _keyFrameUserInfos;
    copy->initWithDuration(_duration);
    return copy;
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

void Animate3D::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _framesTold = false;
    auto* sprite = dynamic_cast<Sprite3D*>(target);
    if (!sprite) return;
    Animate3D* playing = sprite->getPlayingAnimate();
    // Started again by what runs it (a repeat) after another took over: that one keeps the sprite.
    if (playing == this || (_replacedBy && _replacedBy == playing)) return;
    dropBlend();
    // With no transition time the crossing ends at the first update: the other stops there.
    if (playing && playing->getTarget() == sprite && !playing->isDone()) {
        // What the one taken over from crossed from goes at once: two crossings do not stack.
        if (playing->_blending) playing->endBlend();
        setRetained(_blendFrom, playing);
        playing->_replacedBy = this;
        _blending = true;
    }
    if (playing) playing->_playingOn = nullptr;
    sprite->setPlayingAnimate(this);
    _playingOn = sprite;
}

void Animate3D::stop() {
    // Stopping other actions here could pull them from under the manager that stops this one:
    // the one taken over from plays on, without posing the sprite.
    dropBlend();
    if (_playingOn) {
        if (_playingOn->getPlayingAnimate() == this) _playingOn->setPlayingAnimate(nullptr);
        _playingOn = nullptr;
    }
    ActionInterval::stop();
}

void Animate3D::forgetSprite(Sprite3D* sprite) {
    if (_playingOn == sprite) _playingOn = nullptr;
}

void Animate3D::endBlend() {
    _blending = false;
    Animate3D* from = _blendFrom;
    Node* node = from ? from->getTarget() : nullptr;
    ActionManager* manager = node ? node->getActionManager() : nullptr;
    // The action that plays the one taken over from stops, unless it plays this one as well (a
    // spawn of both): then the other plays on without posing the sprite.
    Action* holder = manager ? manager->getActionHolding(from, node) : nullptr;
    if (holder && !holder->holds(this)) {
        const KeepAlive kept(this);
        node->stopAction(holder);
        dropBlend();
    }
}

void Animate3D::dropBlend() {
    _blending = false;
    if (_blendFrom && _blendFrom->_replacedBy == this) _blendFrom->_replacedBy = nullptr;
    safeRelease(_blendFrom);
}

void Animate3D::update(float t) {
    auto* sprite = dynamic_cast<Sprite3D*>(getTarget());
    const ModelAnimation* clip = _animation ? _animation->getClip() : nullptr;
    if (!sprite || !clip) return;
    // A negative speed plays the stretch backwards.
    const float progress = _speed < 0 ? 1.f - t : t;
    const float clipTime = (_start + _last * progress) * _animation->getDuration();
    _sample = Sprite3D::ClipSample{clip, clipTime, _weight, _quality == Animate3DQuality::QUALITY_HIGH};
    const KeepAlive self(this), kept(sprite);  // key-frame listeners may let go of either
    if (!tellKeyFrames(sprite, clipTime)) return;
    // No quality: the clip is not evaluated, the sprite keeps its pose. One taken over from poses
    // nothing: the one that took over poses both.
    if (_quality == Animate3DQuality::QUALITY_NONE || sprite->getPlayingAnimate() != this) return;
    if (_blending && _blendFrom) {
        // A clip shorter than the transition time crosses over its whole length: the crossing
        // ends, and the other stops, when this one does at the latest. (The time is the
        // progress's: a sequence or repeat that plays this one gives that alone.)
        const float span = std::min(_transTime, getDuration());
        const float mix = span > 0 ? t * getDuration() / span : 1.f;
        if (mix < 1) {
            sprite->applyAnimations(_blendFrom->_sample, _sample, mix);
            return;
        }
        endBlend();
        if (getTarget() != sprite) return;
    }
    sprite->applyAnimations(_sample, _sample, 1);
}

bool Animate3D::tellKeyFrames(Sprite3D* sprite, float clipTime) {
    if (_keyFrameUserInfos.empty()) return true;
    // The frame shown, as the clip's time reaches it.
    const double shown = std::floor(static_cast<double>(clipTime) * _frameRate + 1e-3);
    if (!std::isfinite(shown)) return true;
    const int frame = static_cast<int>(std::clamp(shown, double(INT_MIN), double(INT_MAX)));
    std::vector<int> reached;
    if (!_framesTold || frame != _lastFrame) {
        // The frames since the last update, in the order the clip passed them; on the first
        // update of a run, the frame it starts at.
        const bool forward = !_framesTold || frame > _lastFrame;
        const int from = !_framesTold ? frame : forward ? _lastFrame + 1 : _lastFrame - 1;
        auto first = _keyFrameUserInfos.lower_bound(std::min(from, frame));
        auto last = _keyFrameUserInfos.upper_bound(std::max(from, frame));
        for (auto it = first; it != last; ++it) reached.push_back(it->first);
        if (!forward) std::reverse(reached.begin(), reached.end());
    }
    _lastFrame = frame;
    _framesTold = true;
    EventDispatcher* dispatcher = sprite->getEventDispatcher();
    for (int key : reached) {
        auto info = _keyFrameUserInfos.find(key);
        if (!dispatcher || info == _keyFrameUserInfos.end()) continue;
        // Copied: a listener may give the frame other information.
        const ValueMap told = info->second;
        KeyFrame record{this, sprite, key, &told};
        EventCustom::ScriptData data;
        data.values["frame"] = Value(key);
        data.values["info"] = Value(told);
        data.objects = {{"target", sprite}, {"action", this}};
        auto* event = new EventCustom(EVENT_KEY_FRAME);
        event->setUserData(&record);
        event->setScriptData(&data);
        dispatcher->dispatchEvent(event);
        event->setScriptData(nullptr);
        event->setUserData(nullptr);
        event->release();
        // A listener stopped this action or moved it to another node.
        if (getTarget() != sprite) return false;
    }
    return true;
}

const ValueMap* Animate3D::getKeyFrameUserInfo(int keyFrame) const {
    auto found = _keyFrameUserInfos.find(keyFrame);
    return found == _keyFrameUserInfos.end() ? nullptr : &found->second;
}

} // namespace tavik2d
