// Tweens: a bone's frames played on their own clock or driven by the armature's animation, and
// the poses blended between them.
#include "engine/studio/Tween.h"

#include "engine/base/RetainedSlot.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/Bone.h"
#include "engine/studio/DisplayManager.h"

#include <algorithm>
#include <cmath>

using tavik2d::setRetained;

namespace tavikstudio {

namespace {

float lerp(float from, float to, float t) { return from + (to - from) * t; }

// Rounds to the nearest whole number and clamps it, so 127.6 gives 128, -3 gives 0 and 300 gives
// 255. A NaN or infinite value counts as 255, since converting it to an integer has no defined
// result.
uint8_t colorChannel(float value) {
    return static_cast<uint8_t>(std::clamp(std::lround(std::isfinite(value) ? value : 255.f), 0L, 255L));
}

} // namespace

Tween* Tween::create(Bone* bone) {
    return tavik2d::createWith<Tween>([bone](Tween* tween) { return tween->init(bone); });
}

Tween::~Tween() {
    setRetained(_movementBoneData, static_cast<MovementBoneData*>(nullptr));
    setRetained(_animation, static_cast<ArmatureAnimation*>(nullptr));
}

bool Tween::init(Bone* bone) {
    // The tween holds its bone through a link, not a retain, so code that uses the bone calls
    // get() and tests for null first.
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
    // Without colour info the pose keeps its defaults of 255, so a blend between an uncoloured and
    // a coloured frame fades from or to full white.
    if (pose.color) {
        pose.r = static_cast<float>(frame->r);
        pose.g = static_cast<float>(frame->g);
        pose.b = static_cast<float>(frame->b);
        pose.a = static_cast<float>(frame->a);
    }
    pose.zOrder = frame->zOrder;
    return pose;
}

// Mixes two poses at fraction t. The extra turns are added on top of the skew blend: from 10 to 50
// degrees with one extra turn, t = 0.5 gives 30 + 180 = 210. The draw order can't be mixed, so it
// stays that of the first pose until t reaches 1.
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
    // The extra reference keeps the record alive during the swap, even when it is the one already
    // held. Afterwards the slot's own reference is enough.
    if (movementBoneData) movementBoneData->retain();
    setRetained(_movementBoneData, movementBoneData);
    if (movementBoneData) movementBoneData->release();
    _starts = movementBoneData ? movementBoneData->frameStarts() : std::vector<int>();
    // With no length given, the movement lasts until the end of its last frame, which counts for
    // at least 1. Starts of 0, 10 and 25 with a last duration of 5 give 30.
    if (durationTween <= 0 && !_starts.empty()) {
        const FrameData* last = movementBoneData->frameList.at(movementBoneData->frameList.size() - 1);
        durationTween = _starts.back() + std::clamp(last->duration, 1, kMaxFrameIndex);
    }
    _rawDuration = std::clamp(durationTween, 0, 2 * kMaxFrameIndex);
    _loop = loop ? 1 : 0;
    _tweenEasing = tweenEasing;
    _durationTo = static_cast<float>(std::clamp(durationTo, 0, kMaxFrameIndex));
    _blendElapsed = 0;
    // No list index equals -1, so the next poseAt enters its frame even if the previous movement
    // stood at the same index.
    _frameIndex = -1;
    // The blend starts from where the bone's tween data stands now.
    _from = Pose();
    if (Bone* bone = _bone.get()) {
        if (FrameData* now = bone->getTweenData()) _from = poseOf(now);
    }
    // The base version is named on purpose: the override would pose the bone at once and mark the
    // blend just set up as finished.
    ProcessBase::gotoAndPlay(0);
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing) {
    _driven = false;
    start(movementBoneData, durationTo, durationTween, loop > 0, tweenEasing);
    // Entering the first frame can change displays and start a child armature's movement, so the
    // tween holds itself until poseAt returns. The pose at elapsed 0 leaves the bone at _from when
    // there is a blend, but the frame's display and child movement take effect already.
    retain();
    poseAt(0, 0);
    release();
}

// Sets the movement up without posing the bone. Unlike play, it leaves even the first pose to a
// later poseAt call.
void Tween::playFor(ArmatureAnimation* animation, MovementBoneData* movementBoneData, int durationTo,
                    int durationTween, bool loop, int tweenEasing) {
    setAnimation(animation);
    _driven = true;
    start(movementBoneData, durationTo, durationTween, loop, tweenEasing);
}

void Tween::gotoAndPlay(int frameIndex) {
    ProcessBase::gotoAndPlay(frameIndex);
    // Counts the blend as done, so a jump shows the frame's own pose and not a mix with _from.
    _blendElapsed = _durationTo;
    _frameIndex = -1;
    retain();
    poseAt(_currentFrame, 0);
    release();
}

void Tween::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    // The pose is written by gotoAndPlay first; the pause then takes the frame index that poseAt
    // worked out from the playhead.
    ProcessBase::gotoAndPause(_curFrameIndex);
}

void Tween::advance(float frames) {
    if (!_isPlaying || _isPause) return;
    if (!std::isfinite(frames)) frames = 0;
    // At least 1, so that fmod here and the easing division in poseAt have no zero divisor.
    const float duration = static_cast<float>(std::max(1, _rawDuration));
    float playhead = _currentFrame + frames;
    if (playhead >= duration) {
        if (_loop > 0) {
            // With a duration of 30, a step of 5 from 28 gives 33 and wraps to 3. Without looping
            // it stops at 30, and the final pose is still written below.
            playhead = std::fmod(playhead, duration);
        } else {
            playhead = duration;
            _isPlaying = false;
            _isComplete = true;
        }
    } else if (playhead < 0) {
        playhead = _loop > 0 ? std::fmod(playhead, duration) + duration : 0.f;
        // A playhead of exactly -30 with a duration of 30 comes out of the line above as 30, which
        // is already past the range, so it becomes 0.
        if (!(playhead >= 0 && playhead < duration)) playhead = 0;
    }
    retain();
    poseAt(playhead, frames);
    release();
}

// Finds the frame for the playhead, tweens it towards the next one, mixes in the blend from _from
// and writes the result to the bone. Both the tween's own clock and an outside driver come through
// here.
void Tween::poseAt(float playhead, float elapsed) {
    if (!_bone.get()) return;
    _currentFrame = playhead;
    _curFrameIndex = frameIndexAt(playhead);
    // Backward steps also move the blend on, hence the absolute value. The cap keeps the sum from
    // growing without end.
    if (std::isfinite(elapsed)) _blendElapsed = std::min(_blendElapsed + std::fabs(elapsed), 4.f * kMaxFrameIndex);

    Pose target;  // the rest place, for a bone without frames
    MovementBoneData* track = _movementBoneData;
    const ssize_t count = track ? track->frameList.size() : 0;
    if (count > 0) {
        // The list has changed length since the starts were taken; an index found in old starts
        // might not fit the list.
        if (_starts.size() != static_cast<size_t>(count)) _starts = track->frameStarts();
        const float duration = static_cast<float>(std::max(1, _rawDuration));
        float position = playhead;
        if (_tweenEasing != LINEAR && _tweenEasing != TWEEN_EASING_NONE) {
            position = tweenEase(_tweenEasing, position / duration) * duration;
        }
        if (std::isfinite(track->delay)) position -= track->delay;
        // During the delay a looping track shows the end of its previous round: playhead 2 with
        // delay 5 and duration 30 gives 27. A track that plays once waits at 0.
        if (position < 0) position = _loop > 0 ? position + duration : 0.f;
        if (!(position >= 0)) position = 0;
        // The frame reached: the last one starting at or before the position (a hair short
        // counting as there, as for the playhead's frame index).
        const float reached = position + 1e-3f;
        const auto after = std::upper_bound(_starts.begin(), _starts.end(), reached,
                                            [](float p, int start) { return p < static_cast<float>(start); });
        // upper_bound finds the first start after the position, so the frame wanted is the one
        // before it. With starts of 0, 10 and 25, position 12 gives index 1, and t below is (12 -
        // 10) / 15, about 0.13, before easing.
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
            // Entering a frame may lose the bone or start another movement on this tween. The pose
            // worked out above is then out of date and must not be written.
            if (!_bone.get() || _movementBoneData != track) return;
        }
    }
    // The target keeps moving while the blend runs: with _durationTo 10 and 4 frames elapsed, the
    // bone stands 40% of the way from _from to the current target.
    if (_durationTo > 0 && _blendElapsed < _durationTo) target = blend(_from, target, _blendElapsed / _durationTo, 0);
    apply(target);
    // Back at rest, the bone is left to the script until a movement plays it again.
    if (count == 0 && _blendElapsed >= _durationTo) {
        _driven = false;
        ProcessBase::stop();
    }
}

void Tween::enterFrame(int index) {
    // Set before the calls below, so a nested poseAt at the same frame doesn't enter it again.
    _frameIndex = index;
    FrameData* frame = _movementBoneData ? _movementBoneData->frameList.at(index) : nullptr;
    Bone* bone = _bone.get();
    if (!frame || !bone) return;
    // The display change and the child's play can release the frame or the bone, and both are
    // still used after the first of these calls.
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

// Writes into the same tween data that start reads for _from, which is how a new movement picks up
// from the pose last applied.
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
