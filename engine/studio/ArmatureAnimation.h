// Playing an armature's movements: the common player state, the armature's animation and the
// per-bone tween.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace tavikstudio {

class AnimationData;
class Armature;
class Bone;
class MovementBoneData;
class MovementData;

enum class MovementEventType {
    START = 0,
    COMPLETE = 1,
    LOOP_COMPLETE = 2,
};

// What players share: the speed, the current frame and whether playback runs.
class ProcessBase : public tavik2d::Ref {
public:
    ProcessBase() = default;
    ~ProcessBase() override = default;

    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    bool isPlaying() const { return _isPlaying; }
    bool isComplete() const { return _isComplete; }
    int getCurrentFrameIndex() const { return _curFrameIndex; }

protected:
    float _processScale = 1;
    bool _isPlaying = false;
    bool _isComplete = true;
    bool _isPause = false;
    float _currentFrame = 0;
    int _curFrameIndex = 0;
    int _rawDuration = 0;
};

class ArmatureAnimation : public ProcessBase {
public:
    using MovementEventCallFunc = std::function<void(Armature*, MovementEventType, const std::string&)>;
    using FrameEventCallFunc = std::function<void(Bone*, const std::string&, int, int)>;

    static ArmatureAnimation* create(Armature* armature);
    ArmatureAnimation() = default;
    ~ArmatureAnimation() override;

    virtual bool init(Armature* armature);

    // Starts the named movement of the animation data; an unknown name plays nothing. A negative
    // loop takes the movement's own setting.
    virtual void play(const std::string& animationName, int durationTo = -1, int loop = -1);
    virtual void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
    // Plays the movements one after the other (indices or names that name none are skipped).
    virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1,
                                 bool loop = true);
    virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1,
                               bool loop = true);
    void gotoAndPlay(int frameIndex) override;
    void gotoAndPause(int frameIndex) override;
    virtual void update(float dt);

    void setSpeedScale(float speedScale) { _speedScale = speedScale; }
    float getSpeedScale() const { return _speedScale; }
    ssize_t getMovementCount() const;
    std::string getCurrentMovementID() const;
    void setAnimationData(AnimationData* data);
    AnimationData* getAnimationData() const { return _animationData; }
    Armature* getArmature() const { return _armature; }

    // The listeners; setting one drops the previous one (and what it holds).
    void setMovementEventCallFunc(MovementEventCallFunc listener);
    void setFrameEventCallFunc(FrameEventCallFunc listener);

    // Playback reports through these; a listener may replace itself or drop the animation.
    void movementEvent(MovementEventType type, const std::string& movementID);
    void frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                    int currentFrameIndex);

protected:
    void startMovement(MovementData* movement, bool loop);
    void playNextInList();
    void sendFrameEvents(int from, int to);

    Armature* _armature = nullptr;            // the owner: not retained
    AnimationData* _animationData = nullptr;  // retained
    MovementData* _movementData = nullptr;    // retained
    std::string _movementID;
    float _speedScale = 1;
    bool _loop = false;
    std::vector<std::string> _movementList;
    size_t _movementIndex = 0;
    bool _movementListLoop = false;
    MovementEventCallFunc _movementEventListener;
    FrameEventCallFunc _frameEventListener;
};

class Tween : public ProcessBase {
public:
    static Tween* create(Bone* bone);
    Tween() = default;
    ~Tween() override;

    virtual bool init(Bone* bone);
    virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);
    void gotoAndPlay(int frameIndex) override;
    void gotoAndPause(int frameIndex) override;

    void setAnimation(ArmatureAnimation* animation) { _animation = animation; }
    ArmatureAnimation* getAnimation() const { return _animation; }
    MovementBoneData* getMovementBoneData() const { return _movementBoneData; }

protected:
    Bone* _bone = nullptr;                         // the owner: not retained
    ArmatureAnimation* _animation = nullptr;       // not retained
    MovementBoneData* _movementBoneData = nullptr; // retained
    int _loop = 0;
    int _tweenEasing = 0;
};

} // namespace tavikstudio
