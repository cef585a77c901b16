// Playing armature movements: the animation's playhead with its movement and frame events, and
// the tweens that pose each bone from its frames.
#include "engine/studio/ArmatureAnimation.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"
#include "engine/base/RetainedSlot.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/Bone.h"
#include "engine/studio/DisplayManager.h"

#include <algorithm>
#include <cmath>

using tavik2d::setRetained;

namespace tavikstudio {

namespace {

// The whole frame the playhead is in. A frame's worth of time summed from float steps may fall a
// hair short of the whole frame, so a hair short counts as there.
int frameIndexAt(float playhead) { return tavik2d::saturatingCast<int>(std::floor(playhead + 1e-3f)); }

float lerp(float from, float to, float t) { return from + (to - from) * t; }

uint8_t colorChannel(float value) {
    return static_cast<uint8_t>(std::clamp(std::lround(std::isfinite(value) ? value : 255.f), 0L, 255L));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The common player state

void ProcessBase::pause() {
    if (_isComplete) return;
    _isPause = true;
    _isPlaying = false;
}

void ProcessBase::resume() {
    if (_isComplete) return;
    _isPause = false;
    _isPlaying = true;
}

void ProcessBase::stop() {
    _isPlaying = false;
    _isPause = false;
    _isComplete = true;
}

void ProcessBase::gotoAndPlay(int frameIndex) {
    _isPlaying = true;
    _isComplete = false;
    _isPause = false;
    _curFrameIndex = frameIndex < 0 ? 0 : std::min(frameIndex, kMaxFrameIndex);
    _currentFrame = static_cast<float>(_curFrameIndex);
}

void ProcessBase::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    _isPause = true;
    _isPlaying = false;
}

// ---------------------------------------------------------------------------------------------
// The armature's animation

ArmatureAnimation* ArmatureAnimation::create(Armature* armature) {
    return tavik2d::createWith<ArmatureAnimation>(
        [armature](ArmatureAnimation* animation) { return animation->init(armature); });
}

ArmatureAnimation::~ArmatureAnimation() {
    setRetained(_animationData, static_cast<AnimationData*>(nullptr));
    setRetained(_movementData, static_cast<MovementData*>(nullptr));
}

bool ArmatureAnimation::init(Armature* armature) {
    _armature.reset(armature ? armature->anchor() : nullptr);
    return true;
}

float ArmatureAnimation::frameRate() const {
    const float rate = _animationData ? _animationData->frameRate : 60.f;
    return std::isfinite(rate) && rate > 0 ? rate : 60.f;
}

void ArmatureAnimation::setAnimationData(AnimationData* data) {
    setRetained(_animationData, data);
    setRetained(_movementData, static_cast<MovementData*>(nullptr));
    _movementID.clear();
    _movementList.clear();
    _isPlaying = false;
    _isComplete = true;
    ++_playSerial;
}

ssize_t ArmatureAnimation::getMovementCount() const {
    return _animationData ? _animationData->getMovementCount() : 0;
}

std::string ArmatureAnimation::getCurrentMovementID() const { return _isComplete ? "" : _movementID; }

tavik2d::Vector<Tween*> ArmatureAnimation::drivenTweens() const {
    tavik2d::Vector<Tween*> tweens;
    Armature* armature = getArmature();
    if (!armature) return tweens;
    for (auto& entry : armature->getBoneDic()) {
        Tween* tween = entry.second->getTween();
        if (tween && tween->isDrivenBy(this)) tweens.pushBack(tween);
    }
    return tweens;
}

void ArmatureAnimation::startMovement(MovementData* movement, int durationTo, bool loop) {
    movement->retain();
    setRetained(_movementData, movement);
    movement->release();
    _movementID = movement->name;
    _loop = loop;
    _rawDuration = movement->playingDuration();
    ProcessBase::gotoAndPlay(0);
    _reportedFrame = -1;
    const unsigned serial = ++_playSerial;
    const int blendFrames = durationTo >= 0 ? durationTo : movement->durationTo;

    // Each bone plays its frames of the movement; a bone that a movement moved before and that
    // has no frames in this one goes back to rest. Other bones stay where scripts put them.
    if (Armature* armature = getArmature()) {
        tavik2d::Vector<Bone*> bones;
        for (auto& entry : armature->getBoneDic()) bones.pushBack(entry.second);
        for (Bone* bone : bones) {
            Tween* tween = bone->getTween();
            if (!tween || bone->isIgnoreMovementBoneData()) continue;
            MovementBoneData* track = movement->getMovementBoneData(bone->getName());
            if (!track && !tween->getMovementBoneData()) continue;
            tween->playFor(this, track, blendFrames, _rawDuration, loop, movement->tweenEasing);
        }
    }
    poseBones(0);
    if (serial != _playSerial) return;
    movementEvent(MovementEventType::START, _movementID);
}

void ArmatureAnimation::play(const std::string& animationName, int durationTo, int loop) {
    MovementData* movement = _animationData ? _animationData->getMovement(animationName) : nullptr;
    if (!movement) {
        tavik2d::log("Movement %s does not exist in the armature's animation data", animationName.c_str());
        return;
    }
    _movementList.clear();
    startMovement(movement, durationTo, loop < 0 ? movement->loop : loop > 0);
}

void ArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int loop) {
    if (!_animationData || animationIndex < 0 ||
        static_cast<size_t>(animationIndex) >= _animationData->movementNames.size()) {
        return;
    }
    play(_animationData->movementNames[static_cast<size_t>(animationIndex)], durationTo, loop);
}

void ArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo, bool loop) {
    std::vector<std::string> names;
    if (_animationData) {
        for (int index : movementIndexes) {
            if (index >= 0 && static_cast<size_t>(index) < _animationData->movementNames.size()) {
                names.push_back(_animationData->movementNames[static_cast<size_t>(index)]);
            }
        }
    }
    playWithNames(names, durationTo, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo, bool loop) {
    _movementList.clear();
    if (_animationData) {
        for (const std::string& name : movementNames) {
            if (_animationData->getMovement(name)) _movementList.push_back(name);
        }
    }
    _movementListLoop = loop;
    _movementListDurationTo = durationTo;
    _movementIndex = 0;
    playNextInList();
}

void ArmatureAnimation::playNextInList() {
    if (_movementList.empty() || !_animationData) return;
    if (_movementIndex >= _movementList.size()) {
        if (!_movementListLoop) return;
        _movementIndex = 0;
    }
    MovementData* movement = _animationData->getMovement(_movementList[_movementIndex++]);
    if (movement) startMovement(movement, _movementListDurationTo, false);
}

void ArmatureAnimation::pause() {
    ProcessBase::pause();
}

void ArmatureAnimation::resume() {
    ProcessBase::resume();
}

void ArmatureAnimation::stop() {
    ProcessBase::stop();
    ++_playSerial;
    _movementList.clear();
    for (Tween* tween : drivenTweens()) tween->stop();
}

void ArmatureAnimation::gotoAndPlay(int frameIndex) {
    if (!_movementData) return;
    ProcessBase::gotoAndPlay(std::min(frameIndex, std::max(0, _rawDuration)));
    _reportedFrame = _curFrameIndex - 1;
    ++_playSerial;
    // The bones stand at the frame at once, without going there over the blend frames.
    poseBones(static_cast<float>(kMaxFrameIndex));
}

void ArmatureAnimation::gotoAndPause(int frameIndex) {
    if (!_movementData) return;
    gotoAndPlay(frameIndex);
    ProcessBase::gotoAndPause(_curFrameIndex);
}

void ArmatureAnimation::poseBones(float elapsed) {
    for (Tween* tween : drivenTweens()) {
        // A tween played otherwise by a listener meanwhile is left alone.
        if (tween->isDrivenBy(this)) tween->poseAt(_currentFrame, elapsed);
    }
}

bool ArmatureAnimation::sendFrameEvents(int from, int to) {
    Armature* armature = getArmature();
    if (!_movementData || !armature || to <= from) return true;
    const unsigned serial = _playSerial;
    // Gathered first: the listeners may change the armature or the movement.
    struct Event {
        std::string name;
        int origin;
    };
    std::vector<Event> events;
    std::vector<std::string> sounds;
    tavik2d::Vector<Bone*> bones;
    for (const std::string& boneName : _movementData->movBoneNames) {
        MovementBoneData* track = _movementData->getMovementBoneData(boneName);
        Bone* bone = armature->getBone(boneName);
        if (!track || !bone) continue;
        const std::vector<int> starts = track->frameStarts();
        const float delay = std::isfinite(track->delay) ? track->delay : 0.f;
        for (size_t i = 0; i < starts.size(); ++i) {
            FrameData* frame = track->frameList.at(static_cast<ssize_t>(i));
            if (frame->strEvent.empty() && frame->strSound.empty()) continue;
            const int at = tavik2d::saturatingCast<int>(std::lround(static_cast<double>(starts[i]) + delay));
            if (at <= from || at > to) continue;
            if (!frame->strSound.empty()) sounds.push_back(frame->strSound);
            if (frame->strEvent.empty() || !_frameEventListener) continue;
            events.push_back({frame->strEvent, at});
            bones.pushBack(bone);
        }
    }
    for (const std::string& sound : sounds) TavikSonara::SimpleAudioEngine::getInstance()->playEffect(sound.c_str());
    for (size_t i = 0; i < events.size(); ++i) {
        frameEvent(bones.at(static_cast<ssize_t>(i)), events[i].name, events[i].origin, to);
        if (serial != _playSerial) return false;
    }
    return true;
}

void ArmatureAnimation::update(float dt) {
    if (!_isPlaying || _isPause || !_movementData) return;
    float frames = dt * frameRate() * _speedScale * _movementData->scale * _processScale;
    if (!std::isfinite(frames)) frames = 0;
    retain();
    advance(frames);
    release();
}

void ArmatureAnimation::advance(float frames) {
    const unsigned serial = _playSerial;
    const int duration = std::max(1, _rawDuration);
    const int before = _reportedFrame;
    _currentFrame += frames;

    if (_currentFrame < 0) {
        // Played backwards: a loop goes round, else the movement waits at its start.
        _currentFrame = _loop ? std::fmod(_currentFrame, static_cast<float>(duration)) + duration : 0.f;
        if (!(_currentFrame >= 0 && _currentFrame < duration)) _currentFrame = 0;
        _curFrameIndex = frameIndexAt(_currentFrame);
        _reportedFrame = std::min(_reportedFrame, _curFrameIndex);
        poseBones(std::fabs(frames));
        return;
    }

    const int now = frameIndexAt(_currentFrame);
    if (now < duration) {
        _curFrameIndex = now;
        _reportedFrame = std::max(before, now);
        poseBones(frames);
        if (serial == _playSerial) sendFrameEvents(before, now);
        return;
    }

    if (_loop) {
        _currentFrame = std::fmod(_currentFrame, static_cast<float>(duration));
        int wrapped = frameIndexAt(_currentFrame);
        if (wrapped >= duration) {
            wrapped = 0;
            _currentFrame = 0;
        }
        _curFrameIndex = wrapped;
        _reportedFrame = wrapped;
        poseBones(frames);
        if (serial != _playSerial || !sendFrameEvents(before, duration)) return;
        movementEvent(MovementEventType::LOOP_COMPLETE, _movementID);
        if (serial != _playSerial) return;
        sendFrameEvents(-1, wrapped);
        return;
    }

    _currentFrame = static_cast<float>(duration);
    _curFrameIndex = duration;
    _reportedFrame = duration;
    poseBones(frames);
    if (serial != _playSerial || !sendFrameEvents(before, duration)) return;
    _isPlaying = false;
    _isComplete = true;
    const unsigned finished = ++_playSerial;
    const std::string movementID = _movementID;
    movementEvent(MovementEventType::COMPLETE, movementID);
    if (finished == _playSerial) playNextInList();
}

void ArmatureAnimation::setMovementEventCallFunc(MovementEventCallFunc listener) {
    MovementEventCallFunc old = std::move(_movementEventListener);
    _movementEventListener = std::move(listener);
}

void ArmatureAnimation::setFrameEventCallFunc(FrameEventCallFunc listener) {
    FrameEventCallFunc old = std::move(_frameEventListener);
    _frameEventListener = std::move(listener);
}

void ArmatureAnimation::movementEvent(MovementEventType type, const std::string& movementID) {
    if (!_movementEventListener) return;
    // The listener may replace itself or let the animation go while it runs.
    MovementEventCallFunc listener = _movementEventListener;
    Armature* armature = getArmature();
    retain();
    listener(armature, type, movementID);
    release();
}

void ArmatureAnimation::frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                                   int currentFrameIndex) {
    if (!_frameEventListener) return;
    FrameEventCallFunc listener = _frameEventListener;
    retain();
    listener(bone, frameEventName, originFrameIndex, currentFrameIndex);
    release();
}

// ---------------------------------------------------------------------------------------------
// The bone's tween

Tween* Tween::create(Bone* bone) {
    return tavik2d::createWith<Tween>([bone](Tween* tween) { return tween->init(bone); });
}

Tween::~Tween() {
    setRetained(_movementBoneData, static_cast<MovementBoneData*>(nullptr));
    setRetained(_animation, static_cast<ArmatureAnimation*>(nullptr));
}

bool Tween::init(Bone* bone) {
    _bone.reset(bone ? bone->anchor() : nullptr);
    return true;
}

void Tween::setAnimation(ArmatureAnimation* animation) { setRetained(_animation, animation); }

Tween::Pose Tween::poseOf(const FrameData* frame) {
    Pose pose;
    pose.x = frame->x;
    pose.y = frame->y;
    pose.scaleX = frame->scaleX;
    pose.scaleY = frame->scaleY;
    pose.skewX = frame->skewX;
    pose.skewY = frame->skewY;
    pose.color = frame->isUseColorInfo;
    if (pose.color) {
        pose.r = static_cast<float>(frame->r);
        pose.g = static_cast<float>(frame->g);
        pose.b = static_cast<float>(frame->b);
        pose.a = static_cast<float>(frame->a);
    }
    pose.zOrder = frame->zOrder;
    return pose;
}

Tween::Pose Tween::blend(const Pose& from, const Pose& to, float t, float extraTurns) {
    Pose pose;
    pose.x = lerp(from.x, to.x, t);
    pose.y = lerp(from.y, to.y, t);
    pose.scaleX = lerp(from.scaleX, to.scaleX, t);
    pose.scaleY = lerp(from.scaleY, to.scaleY, t);
    pose.skewX = lerp(from.skewX, to.skewX, t) + 360.f * extraTurns * t;
    pose.skewY = lerp(from.skewY, to.skewY, t) + 360.f * extraTurns * t;
    pose.color = from.color || to.color;
    pose.r = lerp(from.r, to.r, t);
    pose.g = lerp(from.g, to.g, t);
    pose.b = lerp(from.b, to.b, t);
    pose.a = lerp(from.a, to.a, t);
    pose.zOrder = t < 1 ? from.zOrder : to.zOrder;
    return pose;
}

void Tween::start(MovementBoneData* movementBoneData, int durationTo, int durationTween, bool loop,
                  int tweenEasing) {
    if (movementBoneData) movementBoneData->retain();
    setRetained(_movementBoneData, movementBoneData);
    if (movementBoneData) movementBoneData->release();
    _starts = movementBoneData ? movementBoneData->frameStarts() : std::vector<int>();
    if (durationTween <= 0 && !_starts.empty()) {
        const FrameData* last = movementBoneData->frameList.at(movementBoneData->frameList.size() - 1);
        durationTween = _starts.back() + std::clamp(last->duration, 1, kMaxFrameIndex);
    }
    _rawDuration = std::clamp(durationTween, 0, 2 * kMaxFrameIndex);
    _loop = loop ? 1 : 0;
    _tweenEasing = tweenEasing;
    _durationTo = static_cast<float>(std::clamp(durationTo, 0, kMaxFrameIndex));
    _blendElapsed = 0;
    _frameIndex = -1;
    // The blend starts from where the bone's tween data stands now.
    _from = Pose();
    if (Bone* bone = _bone.get()) {
        if (FrameData* now = bone->getTweenData()) _from = poseOf(now);
    }
    ProcessBase::gotoAndPlay(0);
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing) {
    _driven = false;
    start(movementBoneData, durationTo, durationTween, loop > 0, tweenEasing);
    retain();
    poseAt(0, 0);
    release();
}

void Tween::playFor(ArmatureAnimation* animation, MovementBoneData* movementBoneData, int durationTo,
                    int durationTween, bool loop, int tweenEasing) {
    setAnimation(animation);
    _driven = true;
    start(movementBoneData, durationTo, durationTween, loop, tweenEasing);
}

void Tween::gotoAndPlay(int frameIndex) {
    ProcessBase::gotoAndPlay(frameIndex);
    _blendElapsed = _durationTo;
    _frameIndex = -1;
    retain();
    poseAt(_currentFrame, 0);
    release();
}

void Tween::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    ProcessBase::gotoAndPause(_curFrameIndex);
}

void Tween::advance(float frames) {
    if (!_isPlaying || _isPause) return;
    if (!std::isfinite(frames)) frames = 0;
    const float duration = static_cast<float>(std::max(1, _rawDuration));
    float playhead = _currentFrame + frames;
    if (playhead >= duration) {
        if (_loop > 0) {
            playhead = std::fmod(playhead, duration);
        } else {
            playhead = duration;
            _isPlaying = false;
            _isComplete = true;
        }
    } else if (playhead < 0) {
        playhead = _loop > 0 ? std::fmod(playhead, duration) + duration : 0.f;
        if (!(playhead >= 0 && playhead < duration)) playhead = 0;
    }
    retain();
    poseAt(playhead, frames);
    release();
}

void Tween::poseAt(float playhead, float elapsed) {
    if (!_bone.get()) return;
    _currentFrame = playhead;
    _curFrameIndex = frameIndexAt(playhead);
    if (std::isfinite(elapsed)) _blendElapsed = std::min(_blendElapsed + std::fabs(elapsed), 4.f * kMaxFrameIndex);

    Pose target;  // the rest place, for a bone without frames
    MovementBoneData* track = _movementBoneData;
    const ssize_t count = track ? track->frameList.size() : 0;
    if (count > 0) {
        if (_starts.size() != static_cast<size_t>(count)) _starts = track->frameStarts();
        const float duration = static_cast<float>(std::max(1, _rawDuration));
        float position = playhead;
        if (_tweenEasing != LINEAR && _tweenEasing != TWEEN_EASING_NONE) {
            position = tweenEase(_tweenEasing, position / duration) * duration;
        }
        if (std::isfinite(track->delay)) position -= track->delay;
        if (position < 0) position = _loop > 0 ? position + duration : 0.f;
        if (!(position >= 0)) position = 0;
        // The frame reached: the last one starting at or before the position (a hair short
        // counting as there, as for the playhead's frame index).
        const float reached = position + 1e-3f;
        const auto after = std::upper_bound(_starts.begin(), _starts.end(), reached,
                                            [](float p, int start) { return p < static_cast<float>(start); });
        const size_t index = after == _starts.begin() ? 0 : static_cast<size_t>(after - _starts.begin()) - 1;
        FrameData* frame = track->frameList.at(static_cast<ssize_t>(index));
        target = poseOf(frame);
        if (index + 1 < _starts.size() && frame->isTween && frame->tweenEasing != TWEEN_EASING_NONE &&
            reached >= static_cast<float>(_starts[index])) {
            const float span = static_cast<float>(_starts[index + 1] - _starts[index]);
            if (span > 0) {
                const float t = tweenEase(frame->tweenEasing, (position - static_cast<float>(_starts[index])) / span);
                const FrameData* next = track->frameList.at(static_cast<ssize_t>(index + 1));
                target = blend(target, poseOf(next), t, std::isfinite(frame->tweenRotate) ? frame->tweenRotate : 0.f);
            }
        }
        if (static_cast<int>(index) != _frameIndex) {
            enterFrame(static_cast<int>(index));
            if (!_bone.get() || _movementBoneData != track) return;
        }
    }
    if (_durationTo > 0 && _blendElapsed < _durationTo) target = blend(_from, target, _blendElapsed / _durationTo, 0);
    apply(target);
    // Back at rest, the bone is left to the script until a movement plays it again.
    if (count == 0 && _blendElapsed >= _durationTo) {
        _driven = false;
        ProcessBase::stop();
    }
}

void Tween::enterFrame(int index) {
    _frameIndex = index;
    FrameData* frame = _movementBoneData ? _movementBoneData->frameList.at(index) : nullptr;
    Bone* bone = _bone.get();
    if (!frame || !bone) return;
    frame->retain();
    bone->retain();
    DisplayManager* displays = bone->getDisplayManager();
    // A display the script forced stays until the script changes it again without force.
    if (displays && !displays->isForceChangeDisplay() && frame->displayIndex != displays->getCurrentDisplayIndex()) {
        bone->changeDisplayWithIndex(frame->displayIndex, false);
    }
    if (!frame->strMovement.empty()) {
        Armature* child = bone->getChildArmature();
        if (!child) child = dynamic_cast<Armature*>(bone->getDisplayRenderNode());
        if (child && child->getAnimation()) {
            child->retain();
            child->getAnimation()->play(frame->strMovement);
            child->release();
        }
    }
    bone->release();
    frame->release();
}

void Tween::apply(const Pose& pose) {
    Bone* bone = _bone.get();
    FrameData* data = bone ? bone->getTweenData() : nullptr;
    if (!data) return;
    data->x = pose.x;
    data->y = pose.y;
    data->scaleX = pose.scaleX;
    data->scaleY = pose.scaleY;
    data->skewX = pose.skewX;
    data->skewY = pose.skewY;
    data->zOrder = pose.zOrder;
    data->isUseColorInfo = pose.color;
    data->r = colorChannel(pose.r);
    data->g = colorChannel(pose.g);
    data->b = colorChannel(pose.b);
    data->a = colorChannel(pose.a);
    bone->applyTweenData();
}

} // namespace tavikstudio
