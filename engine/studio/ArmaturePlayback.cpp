// Playing armature movements: the animation's playhead with its movement and frame events, and
// the bones' tweens it drives.
#include "engine/studio/ArmatureAnimation.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"
#include "engine/base/RetainedSlot.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/Bone.h"
#include "engine/studio/DisplayManager.h"
#include "engine/studio/Tween.h"

#include <algorithm>
#include <cmath>

using tavik2d::setRetained;

namespace tavikstudio {

// ---------------------------------------------------------------------------------------------
// The common player state

void ProcessBase::pause() {
    // A finished player ignores pause and resume, so resuming cannot set a movement going again
    // after its end; only going to a frame clears the complete state.
    if (_isComplete) return;
    _isPause = true;
    _isPlaying = false;
}

void ProcessBase::resume() {
    if (_isComplete) return;
    _isPause = false;
    _isPlaying = true;
}

// Leaves the playhead where it is and marks the player complete, after which pause() and resume()
// do nothing.
void ProcessBase::stop() {
    _isPlaying = false;
    _isPause = false;
    _isComplete = true;
}

void ProcessBase::gotoAndPlay(int frameIndex) {
    _isPlaying = true;
    _isComplete = false;
    _isPause = false;
    // Kept within 0 and kMaxFrameIndex, so the conversion to float on the next line is exact.
    _curFrameIndex = frameIndex < 0 ? 0 : std::min(frameIndex, kMaxFrameIndex);
    _currentFrame = static_cast<float>(_curFrameIndex);
}

void ProcessBase::gotoAndPause(int frameIndex) {
    // Goes through gotoAndPlay() for its clamping and for clearing the complete state, then turns
    // playing into paused. The flags have to be set after it.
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
    // Setting the slots to null gives up the references that setRetained() took on the records.
    setRetained(_animationData, static_cast<AnimationData*>(nullptr));
    setRetained(_movementData, static_cast<MovementData*>(nullptr));
}

bool ArmatureAnimation::init(Armature* armature) {
    // The armature is held through its anchor, and getArmature() may give null, which the methods
    // below test for before they use it.
    _armature.reset(armature ? armature->anchor() : nullptr);
    return true;
}

float ArmatureAnimation::frameRate() const {
    const float rate = _animationData ? _animationData->frameRate : 60.f;
    // The rate is a public field that code can set after the file is read, so it is checked again
    // at each use.
    return std::isfinite(rate) && rate > 0 ? rate : 60.f;
}

// Drops the current movement and the queue, as both refer to the old data, and leaves the player
// complete.
void ArmatureAnimation::setAnimationData(AnimationData* data) {
    setRetained(_animationData, data);
    setRetained(_movementData, static_cast<MovementData*>(nullptr));
    _movementID.clear();
    _movementList.clear();
    _isPlaying = false;
    _isComplete = true;
    // The serial changes whenever another movement, a jump, a stop or an end replaces what was
    // playing. Code that calls out to listeners notes it beforehand and gives up when it differs
    // afterwards.
    ++_playSerial;
}

ssize_t ArmatureAnimation::getMovementCount() const {
    return _animationData ? _animationData->getMovementCount() : 0;
}

std::string ArmatureAnimation::getCurrentMovementID() const { return _isComplete ? "" : _movementID; }

// Returns a list of its own, so that callers can pose or stop tweens while the armature's bones
// change. Tweens driven by something other than this animation are left out.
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
    // Held across the exchange, in case the slot already has this same record and lets it go
    // first.
    movement->retain();
    setRetained(_movementData, movement);
    movement->release();
    _movementID = movement->name;
    _loop = loop;
    _rawDuration = movement->playingDuration();
    ProcessBase::gotoAndPlay(0);
    // Nothing is reported yet. As events are sent for frames after this one, -1 makes those at
    // frame 0 due in the first update.
    _reportedFrame = -1;
    const unsigned serial = ++_playSerial;
    // A negative argument asks for the blend length stored in the movement; 0 is a real value and
    // means no blending.
    const int blendFrames = durationTo >= 0 ? durationTo : movement->durationTo;

    // Each bone plays its frames of the movement; a bone that a movement moved before and that
    // has no frames in this one goes back to rest. Other bones stay where scripts put them.
    if (Armature* armature = getArmature()) {
        tavik2d::Vector<Bone*> bones;
        // Copied out of the dictionary first, so the loop below does not depend on it staying
        // unchanged while tweens are started.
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
    // Posing can lead to another movement being started; the start of this one is then no longer
    // announced.
    if (serial != _playSerial) return;
    movementEvent(MovementEventType::START, _movementID);
}

// An unknown name is logged and leaves the current movement and queue alone. A known one ends the
// queue. For `loop`, a negative value takes the movement's own setting, 0 plays once and a
// positive value loops.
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

// Indices outside the list are dropped and the others keep their order. If none is left, the empty
// list still clears the earlier queue.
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

// Unknown names are left out of the queue without a log line. With none left the movement now
// playing goes on, but nothing follows it.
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
    // The index moves on before the movement starts, because starting it calls listeners, which
    // may set up a new queue.
    MovementData* movement = _animationData->getMovement(_movementList[_movementIndex++]);
    // Queued movements are played without looping even if their record says so: only a movement
    // that completes brings on the next one.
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
    // Stops an event loop or step that is still running further up the call stack, and the cleared
    // queue keeps a next movement from starting.
    ++_playSerial;
    _movementList.clear();
    for (Tween* tween : drivenTweens()) tween->stop();
}

void ArmatureAnimation::gotoAndPlay(int frameIndex) {
    if (!_movementData) return;
    // The upper end is limited here to the movement's length, the lower end to 0 in the base
    // method.
    ProcessBase::gotoAndPlay(std::min(frameIndex, std::max(0, _rawDuration)));
    // One below the target, so the next update sends the target frame's own events but none from
    // the frames jumped over. Going to 12 sets 11.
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

// `elapsed` is the number of frames passed since the last pose: 0 at the start of a movement, the
// step's size in an update, and a very large number on a jump, which takes the tweens past their
// blending.
void ArmatureAnimation::poseBones(float elapsed) {
    for (Tween* tween : drivenTweens()) {
        // A tween played otherwise by a listener meanwhile is left alone.
        if (tween->isDrivenBy(this)) tween->poseAt(_currentFrame, elapsed);
    }
}

// Sends what lies after `from` up to and including `to`: from 4 to 7 covers 5, 6 and 7.
// Consecutive calls therefore neither repeat nor miss a frame. False means a listener changed what
// is playing and the caller must not go on with its step.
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
            // The delay may be a fraction, so the sum is rounded to the nearest frame: a start of
            // 10 with a delay of 2.5 gives 13.
            const int at = tavik2d::saturatingCast<int>(std::lround(static_cast<double>(starts[i]) + delay));
            if (at <= from || at > to) continue;
            if (!frame->strSound.empty()) sounds.push_back(frame->strSound);
            // Without a listener the events are not gathered, but the sounds above still play.
            if (frame->strEvent.empty() || !_frameEventListener) continue;
            events.push_back({frame->strEvent, at});
            // Runs in step with `events`: the same index in both lists gives an event and its
            // bone.
            bones.pushBack(bone);
        }
    }
    for (const std::string& sound : sounds) TavikSonara::SimpleAudioEngine::getInstance()->playEffect(sound.c_str());
    for (size_t i = 0; i < events.size(); ++i) {
        frameEvent(bones.at(static_cast<ssize_t>(i)), events[i].name, events[i].origin, to);
        // The remaining events belong to a movement that is no longer playing, so they are
        // dropped.
        if (serial != _playSerial) return false;
    }
    return true;
}

void ArmatureAnimation::update(float dt) {
    if (!_isPlaying || _isPause || !_movementData) return;
    // Seconds become frames: 0.1 at a rate of 60 with all scales at 1 is a step of 6. A negative
    // scale gives a negative step and plays backwards.
    float frames = dt * frameRate() * _speedScale * _movementData->scale * _processScale;
    if (!std::isfinite(frames)) frames = 0;
    // A listener may release the last other reference during the step, which goes on using members
    // afterwards.
    retain();
    advance(frames);
    release();
}

// Moves the playhead by one step and handles one of four cases: before the start, inside the
// movement, round a loop, or at the end. In each, the state is set and the bones posed before
// listeners run, so they see the new frame.
void ArmatureAnimation::advance(float frames) {
    const unsigned serial = _playSerial;
    // At least 1, since it is the divisor in fmod below.
    const int duration = std::max(1, _rawDuration);
    const int before = _reportedFrame;
    _currentFrame += frames;

    if (_currentFrame < 0) {
        // Played backwards: a loop goes round, else the movement waits at its start.
        _currentFrame = _loop ? std::fmod(_currentFrame, static_cast<float>(duration)) + duration : 0.f;
        // With a duration of 40, -45 wraps to 35, but -40 gives exactly 40, which is outside the
        // range and becomes 0. Written as a negated test so that a NaN is caught as well.
        if (!(_currentFrame >= 0 && _currentFrame < duration)) _currentFrame = 0;
        _curFrameIndex = frameIndexAt(_currentFrame);
        _reportedFrame = std::min(_reportedFrame, _curFrameIndex);
        poseBones(std::fabs(frames));
        return;
    }

    const int now = frameIndexAt(_currentFrame);
    if (now < duration) {
        _curFrameIndex = now;
        // Never lowered here, so playing back and forth inside the movement does not send the same
        // events twice.
        _reportedFrame = std::max(before, now);
        poseBones(frames);
        if (serial == _playSerial) sendFrameEvents(before, now);
        return;
    }

    if (_loop) {
        // With a duration of 40, a step from 38 by 5 gives 3. Events up to 40 go out first, then
        // LOOP_COMPLETE, then those from 0 to 3. A step across several rounds still reports one
        // loop.
        _currentFrame = std::fmod(_currentFrame, static_cast<float>(duration));
        int wrapped = frameIndexAt(_currentFrame);
        if (wrapped >= duration) {
            wrapped = 0;
            _currentFrame = 0;
        }
        _curFrameIndex = wrapped;
        // Stored before any listener runs; afterwards the field may belong to another movement.
        _reportedFrame = wrapped;
        poseBones(frames);
        if (serial != _playSerial || !sendFrameEvents(before, duration)) return;
        movementEvent(MovementEventType::LOOP_COMPLETE, _movementID);
        if (serial != _playSerial) return;
        // Starts from -1 so that the events at frame 0 are part of the new round.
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
    // The movement is marked finished and the serial raised before COMPLETE is sent, so a listener
    // can start another movement from there. Any such change makes the serial differ below, and
    // the queue then does not start its next movement over it.
    const unsigned finished = ++_playSerial;
    const std::string movementID = _movementID;
    movementEvent(MovementEventType::COMPLETE, movementID);
    if (finished == _playSerial) playNextInList();
}

void ArmatureAnimation::setMovementEventCallFunc(MovementEventCallFunc listener) {
    // The old listener is moved aside and destroyed only on return, once the new one is in place,
    // since destroying what it captured may run code that comes back here.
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

// `originFrameIndex` is the frame the event belongs to and `currentFrameIndex` the end of the span
// being sent; they differ when one step passes several frames.
void ArmatureAnimation::frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                                   int currentFrameIndex) {
    if (!_frameEventListener) return;
    FrameEventCallFunc listener = _frameEventListener;
    retain();
    listener(bone, frameEventName, originFrameIndex, currentFrameIndex);
    release();
}

} // namespace tavikstudio
