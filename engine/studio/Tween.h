// The tween: one bone's part of an armature movement, its frames tweened into the bone's pose.
#pragma once

#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/OwnerLink.h"

#include <vector>

namespace tavikstudio {

class Bone;

// One bone's part of a movement: its frames tweened into the bone's tween data, which the bone
// adds to its rest place.
class Tween : public ProcessBase {
public:
    static Tween* create(Bone* bone);
    Tween() = default;
    ~Tween() override;

    virtual bool init(Bone* bone);
    // Plays the bone's frames over durationTween frames (loop > 0 loops them), going there from
    // the bone's pose over durationTo frames; tweenEasing eases the way through all of them. A
    // null record takes the bone back to its rest place. A tween played this way runs on its own
    // clock; the armature's animation drives the tweens of its movements.
    virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);
    void gotoAndPlay(int frameIndex) override;
    void gotoAndPause(int frameIndex) override;
    // Runs a tween of its own clock on by `frames` frames.
    void advance(float frames);

    void setAnimation(ArmatureAnimation* animation);
    ArmatureAnimation* getAnimation() const { return _animation; }
    MovementBoneData* getMovementBoneData() const { return _movementBoneData; }
    Bone* getBone() const { return _bone.get(); }
    // Whether the animation drives this tween, rather than its own clock.
    bool isDrivenBy(const ArmatureAnimation* animation) const { return _driven && _animation == animation; }

    // For the animation: plays a movement's frames for the bone, driven by the animation.
    void playFor(ArmatureAnimation* animation, MovementBoneData* movementBoneData, int durationTo,
                 int durationTween, bool loop, int tweenEasing);
    // For the animation: the pose at the playhead (frames from the movement's start), with
    // `elapsed` frames gone by since the last pose.
    void poseAt(float playhead, float elapsed);

protected:
    // The bone's pose values, which tween data holds.
    struct Pose {
        float x = 0, y = 0, scaleX = 1, scaleY = 1, skewX = 0, skewY = 0;
        float r = 255, g = 255, b = 255, a = 255;
        bool color = false;
        int zOrder = 0;
    };
    static Pose poseOf(const FrameData* frame);
    static Pose blend(const Pose& from, const Pose& to, float t, float extraTurns);
    void start(MovementBoneData* movementBoneData, int durationTo, int durationTween, bool loop, int tweenEasing);
    // Writes the pose into the bone's tween data and has the bone take it.
    void apply(const Pose& pose);
    void enterFrame(int index);

    OwnerLink<Bone> _bone;
    ArmatureAnimation* _animation = nullptr;       // retained
    MovementBoneData* _movementBoneData = nullptr; // retained
    std::vector<int> _starts;
    int _frameIndex = -1;  // the frame of the list reached last
    Pose _from;
    float _durationTo = 0;
    float _blendElapsed = 0;
    bool _driven = false;
    int _loop = 0;
    int _tweenEasing = 0;
};

} // namespace tavikstudio
