// Timeline animations of the scene editor: the action that plays them, its tracks, its cache,
// its tag and the node that owns a root and a timeline.
#pragma once

#include "engine/2d/Node.h"
#include "engine/actions/Action.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/studio/timeline/Frames.h"

#include <functional>
#include <utility>

namespace tavikstudio {
namespace timeline {

class ActionTimeline : public tavik2d::Action {
public:
    using FrameEventCallFunc = std::function<void(Frame*)>;

    TV_CREATE_FUNC(ActionTimeline)
    virtual bool init() { return true; }

    // The callback hears every event frame that playback reaches; an empty one silences them.
    void setFrameEventCallFunc(FrameEventCallFunc listener) { _frameEventListener = std::move(listener); }
    void clearFrameEventCallFunc() { _frameEventListener = nullptr; }
    // Playback hands each event frame it reaches to the frame-event callback.
    void emitFrameEvent(Frame* frame) {
        if (_frameEventListener) _frameEventListener(frame);
    }

protected:
    FrameEventCallFunc _frameEventListener;
};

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

class ActionTimelineNode : public tavik2d::Node {
public:
    TV_CREATE_FUNC(ActionTimelineNode)
};

class Timeline : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(Timeline)
};

// The engine's one cache of loaded timelines; not reference counted.
class ActionTimelineCache {
public:
    static ActionTimelineCache* getInstance() {
        if (!instance) instance = new ActionTimelineCache();
        return instance;
    }
    static void destroyInstance() {
        delete instance;
        instance = nullptr;
    }
    virtual ~ActionTimelineCache() = default;

private:
    inline static ActionTimelineCache* instance = nullptr;
};

} // namespace timeline
} // namespace tavikstudio
