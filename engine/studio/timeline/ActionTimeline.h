// Timeline animations of the scene editor: the action that plays them, its tracks, its cache,
// its tag and the node that owns a root and a timeline.
#pragma once

#include "engine/2d/Action.h"
#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Map.h"
#include "engine/base/Ref.h"
#include "engine/base/Vector.h"
#include "engine/studio/AnimationInfo.h"
#include "engine/studio/timeline/Frames.h"

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace tavikstudio {
namespace timeline {

class ActionTimeline;

// One node's track of key frames, ordered by frame index.
class Timeline : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(Timeline)
    ~Timeline() override;

    void addFrame(Frame* frame);
    void insertFrame(Frame* frame, int index);
    void removeFrame(Frame* frame);
    const tavik2d::Vector<Frame*>& getFrames() const { return _frames; }

    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    // The node every frame acts on (retained).
    void setNode(tavik2d::Node* node);
    tavik2d::Node* getNode() const { return _node; }
    // The action that holds the timeline, or none: another is refused (logged), since only the
    // action that holds a timeline tells it when it dies.
    void setActionTimeline(ActionTimeline* action);
    ActionTimeline* getActionTimeline() const { return _actionTimeline; }

    // Shows the state at the frame index without sending events.
    void gotoFrame(int frameIndex);
    // Advances playback to the frame index: frames reached are entered (events sent), a tween
    // in between is applied.
    void stepToFrame(int frameIndex);
    Timeline* clone();

protected:
    // The last key frame at or before the index; null before the first.
    Frame* keyFrameAt(int frameIndex, Frame** next) const;
    void reach(int frameIndex, bool sendEvents);

    tavik2d::Vector<Frame*> _frames;
    Frame* _currentKeyFrame = nullptr;  // one of _frames
    int _actionTag = 0;
    tavik2d::Node* _node = nullptr;
    ActionTimeline* _actionTimeline = nullptr;
};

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

// An action tag that the scene editor stores on nodes, linking them to timelines.
class ActionTimelineData : public tavik2d::Ref {
public:
    static ActionTimelineData* create(int actionTag) {
        return tavik2d::createWith<ActionTimelineData>([actionTag](ActionTimelineData* data) {
            return data->init(actionTag);
        });
    }
    virtual bool init(int actionTag) { _actionTag = actionTag; return true; }
    void setActionTag(int actionTag) { _actionTag = actionTag; }
    int getActionTag() const { return _actionTag; }

protected:
    int _actionTag = 0;
};

// A node that owns a root node and the timeline that animates it; the timeline runs on the root
// once the node enters the scene.
class ActionTimelineNode : public tavik2d::Node {
public:
    static ActionTimelineNode* create(tavik2d::Node* root, ActionTimeline* action);
    ActionTimelineNode() = default;
    ~ActionTimelineNode() override;

    using tavik2d::Node::init;
    virtual bool init(tavik2d::Node* root, ActionTimeline* action);
    void setRoot(tavik2d::Node* root);
    tavik2d::Node* getRoot() const { return _root; }
    void setActionTimeline(ActionTimeline* action);
    ActionTimeline* getActionTimeline() const { return _action; }
    void onEnter() override;

protected:
    void runOnRoot();

    tavik2d::Node* _root = nullptr;       // retained
    ActionTimeline* _action = nullptr;    // retained
};

// The engine's one cache of loaded timelines, by file name; not reference counted.
class ActionTimelineCache {
public:
    static ActionTimelineCache* getInstance();
    // Empties the cache.
    static void destroyInstance();
    // A fresh timeline of the file, through the cache.
    static ActionTimeline* createAction(const std::string& fileName);
    virtual ~ActionTimelineCache();

    void init();
    void purge();
    void removeAction(const std::string& fileName);
    // A clone of the cached timeline of the file (loading it first); null when it cannot be read.
    ActionTimeline* createActionFromJson(const std::string& fileName);
    ActionTimeline* createActionWithFlatBuffersFile(const std::string& fileName);
    ActionTimeline* createActionWithFlatBuffersForSimulator(const std::string& fileName);
    // Loads the file's timeline into the cache (once) and returns the cached one.
    ActionTimeline* loadAnimationActionWithFile(const std::string& fileName);
    // The timeline described by JSON content, cached under the file name.
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content);
    ActionTimeline* loadAnimationActionWithFlatBuffersFile(const std::string& fileName);

private:
    ActionTimelineCache() = default;
    tavik2d::Map<std::string, ActionTimeline*> _animationActions;
};

} // namespace timeline
} // namespace tavikstudio
