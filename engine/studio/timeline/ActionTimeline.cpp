// Timeline actions: the action that steps its timelines' frames over a node tree, its animations
// by name and its frame events.
#include "engine/studio/timeline/ActionTimeline.h"

#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/FileUtils.h"
#include "engine/studio/timeline/ActionTimelineData.h"
#include "engine/studio/timeline/ActionTimelineNode.h"
#include "engine/studio/timeline/Timeline.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>

using tavik2d::setRetained;

namespace tavikstudio {
namespace timeline {

// ---------------------------------------------------------------------------------------------
// ActionTimeline

ActionTimeline::~ActionTimeline() {
    // Timelines may be held elsewhere and outlive this action, so their plain pointers back to it
    // are cleared.
    for (Timeline* timeline : _timelines) timeline->setActionTimeline(nullptr);
}

bool ActionTimeline::init() {
    _timelines.clear();
    _animationInfos.clear();
    _duration = _startFrame = _endFrame = _currentFrame = 0;
    _time = 0;
    _timeSpeed = 1;
    _playing = false;
    return true;
}

void ActionTimeline::gotoFrameAndPlay(int startIndex) { gotoFrameAndPlay(startIndex, true); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop) { gotoFrameAndPlay(startIndex, _duration, loop); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop) {
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop) {
    _startFrame = startIndex;
    // The end is never before the start: a range of 5 to 2 becomes 5 to 5.
    _endFrame = std::max(startIndex, endIndex);
    _loop = loop;
    _playing = true;
    // The first frame shown is kept inside the range, so 25 in a range of 10 to 20 starts at 20.
    setCurrentFrame(std::min(std::max(currentFrameIndex, _startFrame), _endFrame));
}

void ActionTimeline::gotoFrameAndPause(int startIndex) {
    _startFrame = startIndex;
    // Moves the end only when it lies before the new start, so a later resume still has a valid
    // range.
    if (_endFrame < startIndex) _endFrame = std::max(startIndex, _duration);
    _playing = false;
    setCurrentFrame(startIndex);
}

void ActionTimeline::play(std::string animationName, bool loop) {
    // An unknown name returns before any state changes, so whatever was playing goes on.
    auto it = _animationInfos.find(animationName);
    if (it == _animationInfos.end()) {
        tavik2d::log("Can't find animation info for %s", animationName.c_str());
        return;
    }
    gotoFrameAndPlay(it->second.startIndex, it->second.endIndex, loop);
}

void ActionTimeline::setCurrentFrame(int frameIndex) {
    _currentFrame = frameIndex;
    // _time counts frames, not seconds, and is set together with _currentFrame so that the next
    // step goes on from here.
    _time = static_cast<float>(frameIndex);
    // Walks a copy, because a frame reached by a timeline may add or remove timelines.
    tavik2d::Vector<Timeline*> timelines = _timelines;
    for (Timeline* timeline : timelines) timeline->gotoFrame(frameIndex);
}

void ActionTimeline::addTimeline(Timeline* timeline) {
    if (!timeline || _timelines.contains(timeline)) return;
    _timelines.pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline) {
    if (!timeline || !_timelines.contains(timeline)) return;
    // Cleared before the erase, which may drop the last reference to the timeline.
    timeline->setActionTimeline(nullptr);
    _timelines.eraseObject(timeline);
}

void ActionTimeline::addAnimationInfo(const AnimationInfo& info) { _animationInfos[info.name] = info; }

void ActionTimeline::removeAnimationInfo(std::string animationName) { _animationInfos.erase(animationName); }

bool ActionTimeline::IsAnimationInfoExists(const std::string& animationName) {
    return _animationInfos.count(animationName) != 0;
}

AnimationInfo ActionTimeline::getAnimationInfo(const std::string& animationName) {
    auto it = _animationInfos.find(animationName);
    return it == _animationInfos.end() ? AnimationInfo() : it->second;
}

void ActionTimeline::emitFrameEvent(Frame* frame) {
    if (!_frameEventListener) return;
    // The listener may replace itself or let the timeline go while it runs.
    FrameEventCallFunc listener = _frameEventListener;
    retain();
    listener(frame);
    release();
}

// Copies the length, speed, named ranges and timelines. The copy starts stopped at frame 0 and
// without listeners. Timelines are cloned rather than shared because each one points back to a
// single action.
ActionTimeline* ActionTimeline::clone() const {
    ActionTimeline* copy = ActionTimeline::create();
    if (!copy) return nullptr;
    copy->_duration = _duration;
    copy->_timeSpeed = _timeSpeed;
    copy->_animationInfos = _animationInfos;
    for (Timeline* timeline : _timelines) copy->addTimeline(timeline->clone());
    return copy;
}

ActionTimeline* ActionTimeline::innerTimelineOf(tavik2d::Node* node) {
    if (!node) return nullptr;
    if (auto* owner = dynamic_cast<ActionTimelineNode*>(node)) return owner->getActionTimeline();
    return dynamic_cast<ActionTimeline*>(node->getActionByTag(INNER_ACTION_TAG));
}

void ActionTimeline::bindTimelines(tavik2d::Node* root) {
    if (!root) return;
    // A node takes the tracks of its action tag: an ActionTimelineData user object, else its tag.
    // The nodes of a nested file belong to the nested file's own timeline.
    std::function<void(tavik2d::Node*)> visit = [&](tavik2d::Node* node) {
        auto* data = dynamic_cast<ActionTimelineData*>(node->getUserObject());
        const int tag = data ? data->getActionTag() : node->getTag();
        for (Timeline* timeline : _timelines) {
            if (timeline->getActionTag() == tag) timeline->setNode(node);
        }
        // The root of a nested file has already been given its tracks above; the walk ends there
        // and leaves its children alone. A node whose timeline is this very action does not end
        // it.
        ActionTimeline* inner = node == root ? nullptr : innerTimelineOf(node);
        if (inner && inner != this) return;
        for (tavik2d::Node* child : node->getChildren()) visit(child);
    };
    visit(root);
}

void ActionTimeline::startWithTarget(tavik2d::Node* target) {
    Action::startWithTarget(target);
    bindTimelines(target);
    // With no range chosen yet, the whole duration becomes the range, so resume alone can play the
    // timeline.
    if (!_playing && _endFrame == 0) _endFrame = _duration;
}

// Moves the timelines on by playback and leaves _time alone, while setCurrentFrame jumps and
// resets _time.
void ActionTimeline::stepToFrame(int frameIndex) {
    _currentFrame = frameIndex;
    tavik2d::Vector<Timeline*> timelines = _timelines;
    for (Timeline* timeline : timelines) timeline->stepToFrame(frameIndex);
}

// Turns seconds into frames at 60 per second times the speed, then enters the crossed frames one
// by one, so that none is passed over within the limit below. From frame 10, a time of 13.2 steps
// through 11, 12 and 13.
void ActionTimeline::step(float dt) {
    if (!_playing || _timelines.empty() || _duration == 0) return;
    const double advanced = static_cast<double>(_time) + static_cast<double>(dt) * 60.0 * static_cast<double>(_timeSpeed);
    if (!std::isfinite(advanced)) return;
    // A listener called during the step may let go of the action, so it holds itself until the
    // end.
    retain();
    _time = static_cast<float>(advanced);
    // Past the end frame playback stops or starts over, so no step goes further than one past it;
    // and a step that would enter more frames than any speed a game plays at jumps ahead first.
    constexpr long long kMaxFramesPerStep = 4096;
    // The small addition makes up for float rounding: a time of 2.9996 counts as frame 3.
    const long long last = std::min(static_cast<long long>(std::floor(advanced + 1e-3)), static_cast<long long>(_endFrame) + 1);
    if (last - _currentFrame > kMaxFramesPerStep) {
        const float time = _time;
        // Leaves exactly kMaxFramesPerStep frames to step through: with last at 10001 it jumps to
        // 5905. The jump overwrites _time, hence the saved value.
        setCurrentFrame(static_cast<int>(last - kMaxFramesPerStep));
        _time = time;
    }
    // _playing is tested for each frame, so a pause made by a callback takes effect before the
    // next frame is entered.
    for (long long index = static_cast<long long>(_currentFrame) + 1; index <= last && _playing; ++index) {
        if (index > _endFrame) {
            // Called from a copy so that the listener may replace or clear itself. It is heard at
            // the end of each loop as well as when playback stops.
            std::function<void()> listener = _lastFrameListener;
            if (listener) listener();
            if (!_loop) {
                _playing = false;
                break;
            }
            _time -= static_cast<float>(index - _startFrame);
            setCurrentFrame(_startFrame);
            break;
        }
        stepToFrame(static_cast<int>(index));
    }
    release();
}

} // namespace timeline
} // namespace tavikstudio
