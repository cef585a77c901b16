// The timeline: one node's track of key frames.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/base/Vector.h"
#include "engine/studio/timeline/Frames.h"

#include <typeinfo>
#include <vector>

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
    // The last key frame of the kind at or before the index (null before the first) and the
    // next of that kind after it.
    Frame* keyFrameAt(int frameIndex, const std::type_info& kind, Frame** next) const;
    void reach(int frameIndex, bool sendEvents);
    void reachKind(int frameIndex, const std::type_info& kind, bool sendEvents);

    tavik2d::Vector<Frame*> _frames;
    std::vector<Frame*> _currentKeyFrames;  // the key reached of each kind: members of _frames
    int _actionTag = 0;
    tavik2d::Node* _node = nullptr;
    ActionTimeline* _actionTimeline = nullptr;
};

} // namespace timeline
} // namespace tavikstudio
