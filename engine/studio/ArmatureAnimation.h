// Playing an armature's movements: the common player state and the armature's animation.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/NumberCast.h"
#include "engine/base/Ref.h"
#include "engine/base/Vector.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/OwnerLink.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tavikstudio {

class AnimationData;
class Armature;
class Bone;
class MovementBoneData;
class MovementData;
class Tween;

enum class MovementEventType {
    START = 0,
    COMPLETE = 1,
    LOOP_COMPLETE = 2,
};

// The whole frame the playhead is in. A frame's worth of time summed from float steps may fall a
// hair short of the whole frame, so a hair short counts as there.
inline int frameIndexAt(float playhead) { return tavik2d::saturatingCast<int>(std::floor(playhead + 1e-3f)); }

// What players share: the speed, the playhead and whether playback runs. The playhead counts
// frames of the movement's data from its start.
class ProcessBase : public tavik2d::Ref {
public:
    ProcessBase() = default;
    ~ProcessBase() override = default;

    // Holds the playhead where it is; resume goes on from there.
    virtual void pause();
    virtual void resume();
    // Ends playback where it is, without an event.
    virtual void stop();
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    bool isPlaying() const { return _isPlaying; }
    bool isPause() const { return _isPause; }
    bool isComplete() const { return _isComplete; }
    int getCurrentFrameIndex() const { return _curFrameIndex; }
    int getRawDuration() const { return _rawDuration; }
    void setProcessScale(float processScale) { _processScale = processScale; }
    float getProcessScale() const { return _processScale; }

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
    // durationTo or loop takes the movement's own setting. The bones go from where they are to
    // the movement's frames over durationTo frames; a bone without frames in the movement goes
    // back to its rest place. START is reported before the call returns.
    virtual void play(const std::string& animationName, int durationTo = -1, int loop = -1);
    virtual void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
    // Plays the movements one after the other (indices or names that name none are skipped).
    virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1,
                                 bool loop = true);
    virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1,
                               bool loop = true);
    void pause() override;
    void resume() override;
    void stop() override;
    // Moves the playhead of the current movement (and its bones) to the frame.
    void gotoAndPlay(int frameIndex) override;
    void gotoAndPause(int frameIndex) override;
    // Advances the playhead by dt seconds: the bones take the movement's pose there, and the
    // frame events and movement ends passed on the way are reported.
    virtual void update(float dt);

    void setSpeedScale(float speedScale) { _speedScale = speedScale; }
    float getSpeedScale() const { return _speedScale; }
    ssize_t getMovementCount() const;
    std::string getCurrentMovementID() const;
    void setAnimationData(AnimationData* data);
    AnimationData* getAnimationData() const { return _animationData; }
    Armature* getArmature() const { return _armature.get(); }
    // Frames of the data a second at speed scale 1.
    float frameRate() const;

    // The listeners; setting one drops the previous one (and what it holds).
    void setMovementEventCallFunc(MovementEventCallFunc listener);
    void setFrameEventCallFunc(FrameEventCallFunc listener);

    // Playback reports through these; a listener may replace itself or drop the animation.
    void movementEvent(MovementEventType type, const std::string& movementID);
    void frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                    int currentFrameIndex);

protected:
    void startMovement(MovementData* movement, int durationTo, bool loop);
    void playNextInList();
    // Poses the bones of the movement at the playhead; `elapsed` frames went by since the last.
    void poseBones(float elapsed);
    // Reports the frame events of frames starting after `from` up to `to`; false when a
    // listener started, stopped or dropped the playback meanwhile.
    bool sendFrameEvents(int from, int to);
    // Moves the playhead by `frames`, posing the bones and reporting what it passes.
    void advance(float frames);
    // The tweens that this animation's movement drives, each retained by the list.
    tavik2d::Vector<Tween*> drivenTweens() const;

    OwnerLink<Armature> _armature;
    AnimationData* _animationData = nullptr;  // retained
    MovementData* _movementData = nullptr;    // retained
    std::string _movementID;
    float _speedScale = 1;
    bool _loop = false;
    // Counts the starts and stops, so that playback notices a listener's.
    unsigned _playSerial = 0;
    // The last frame whose events were reported (-1 before the first).
    int _reportedFrame = -1;
    std::vector<std::string> _movementList;
    size_t _movementIndex = 0;
    bool _movementListLoop = false;
    int _movementListDurationTo = -1;
    MovementEventCallFunc _movementEventListener;
    FrameEventCallFunc _frameEventListener;
};

} // namespace tavikstudio
