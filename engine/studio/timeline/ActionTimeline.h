// The timeline action: plays a scene editor's timelines over a node tree.
#pragma once

#include "engine/2d/Action.h"
#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Map.h"
#include "engine/base/Ref.h"
#include "engine/base/Vector.h"
#include "engine/studio/AnimationInfo.h"
#include "engine/studio/timeline/Frames.h"
#include "engine/studio/timeline/Timeline.h"

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace tavikstudio {
namespace timeline {

class ActionTimeline : public tavik2d::Action {
public:
    using FrameEventCallFunc = std::function<void(Frame*)>;

    // The action tag of the timeline that a nested node file plays on its own root; the
    // inner-action frames of the outer timeline drive it, and the outer timeline leaves the nodes
    // under that root to it.
    static constexpr int INNER_ACTION_TAG = 0x13E7;
    // The timeline that animates the node's nested file: the timeline of an ActionTimelineNode,
    // else the one running on the node under INNER_ACTION_TAG; null when there is none.
    static ActionTimeline* innerTimelineOf(tavik2d::Node* node);

    TV_CREATE_FUNC(ActionTimeline)
    ~ActionTimeline() override;
    virtual bool init();

    // Plays from the start frame (to the end frame or the duration), looping or once.
    void gotoFrameAndPlay(int startIndex);
    void gotoFrameAndPlay(int startIndex, bool loop);
    void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    void gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    void gotoFrameAndPause(int startIndex);
    // Plays the named animation's range; an unknown name plays nothing.
    void play(std::string animationName, bool loop);
    void pause() { _playing = false; }
    void resume() { _playing = true; }
    bool isPlaying() const { return _playing; }

    void setTimeSpeed(float speed) { _timeSpeed = speed; }
    float getTimeSpeed() const { return _timeSpeed; }
    void setDuration(int duration) { _duration = duration; }
    int getDuration() const { return _duration; }
    int getStartFrame() const { return _startFrame; }
    int getEndFrame() const { return _endFrame; }
    void setCurrentFrame(int frameIndex);
    int getCurrentFrame() const { return _currentFrame; }

    void addTimeline(Timeline* timeline);
    void removeTimeline(Timeline* timeline);
    const tavik2d::Vector<Timeline*>& getTimelines() const { return _timelines; }

    void addAnimationInfo(const AnimationInfo& info);
    void removeAnimationInfo(std::string animationName);
    bool IsAnimationInfoExists(const std::string& animationName);
    // The record of the name; an empty record for an unknown name.
    AnimationInfo getAnimationInfo(const std::string& animationName);

    // The callback hears every event frame that playback reaches; an empty one silences them.
    void setFrameEventCallFunc(FrameEventCallFunc listener) { _frameEventListener = std::move(listener); }
    void clearFrameEventCallFunc() { _frameEventListener = nullptr; }
    void setLastFrameCallFunc(std::function<void()> listener) { _lastFrameListener = std::move(listener); }
    void clearLastFrameCallFunc() { _lastFrameListener = nullptr; }
    // Playback hands each event frame it reaches to the frame-event callback.
    void emitFrameEvent(Frame* frame);

    ActionTimeline* clone() const override;
    bool isDone() const override { return false; }
    void startWithTarget(tavik2d::Node* target) override;
    void step(float dt) override;

protected:
    void bindTimelines(tavik2d::Node* root);
    void stepToFrame(int frameIndex);

    tavik2d::Vector<Timeline*> _timelines;
    std::map<std::string, AnimationInfo> _animationInfos;
    int _duration = 0;
    int _startFrame = 0;
    int _endFrame = 0;
    int _currentFrame = 0;
    float _time = 0;
    float _timeSpeed = 1;
    bool _playing = false;
    bool _loop = false;
    FrameEventCallFunc _frameEventListener;
    std::function<void()> _lastFrameListener;
};

} // namespace timeline
} // namespace tavikstudio
