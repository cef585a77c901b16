// Timelines: their frames, and stepping the key frames a playhead reaches.
#include "engine/studio/timeline/Timeline.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/studio/timeline/ActionTimeline.h"

#include <algorithm>

namespace tavikstudio {
namespace timeline {

Timeline::~Timeline() {
    for (Frame* frame : _frames) frame->setTimeline(nullptr);
    tavik2d::safeRelease(_node);
}

void Timeline::addFrame(Frame* frame) {
    if (!frame) return;
    frame->retain();
    if (Timeline* old = frame->getTimeline()) old->removeFrame(frame);
    _frames.pushBack(frame);
    frame->setTimeline(this);
    frame->setNode(_node);
    frame->release();
}

void Timeline::insertFrame(Frame* frame, int index) {
    if (!frame) return;
    frame->retain();
    if (Timeline* old = frame->getTimeline()) old->removeFrame(frame);
    _frames.insert(std::max<ssize_t>(0, std::min<ssize_t>(index, _frames.size())), frame);
    frame->setTimeline(this);
    frame->setNode(_node);
    frame->release();
}

void Timeline::removeFrame(Frame* frame) {
    if (!frame || !_frames.contains(frame)) return;
    if (_currentKeyFrame == frame) _currentKeyFrame = nullptr;
    frame->setTimeline(nullptr);
    _frames.eraseObject(frame);
}

void Timeline::setNode(tavik2d::Node* node) {
    tavik2d::setRetained(_node, node);
    for (Frame* frame : _frames) frame->setNode(node);
}

Frame* Timeline::keyFrameAt(int frameIndex, Frame** next) const {
    Frame* found = nullptr;
    *next = nullptr;
    for (Frame* frame : _frames) {
        if (static_cast<long long>(frame->getFrameIndex()) <= frameIndex) {
            if (!found || frame->getFrameIndex() >= found->getFrameIndex()) found = frame;
        } else if (!*next || frame->getFrameIndex() < (*next)->getFrameIndex()) {
            *next = frame;
        }
    }
    return found;
}

void Timeline::reach(int frameIndex, bool sendEvents) {
    if (_frames.empty()) return;
    Frame* next = nullptr;
    Frame* key = keyFrameAt(frameIndex, &next);
    if (!key) return;
    // Kept alive: an event listener may change the track.
    retain();
    key->retain();
    if (next) next->retain();
    if (key != _currentKeyFrame) {
        _currentKeyFrame = key;
        if (sendEvents || !dynamic_cast<EventFrame*>(key)) key->onEnter(next, frameIndex);
    } else {
        // Frames added or taken out since the key was reached change what it tweens toward.
        key->setNextFrame(next);
    }
    if (next && _currentKeyFrame == key) {
        const float span = static_cast<float>(next->getFrameIndex() - key->getFrameIndex());
        key->apply(span > 0 ? static_cast<float>(frameIndex - static_cast<int>(key->getFrameIndex())) / span : 0);
    }
    if (next) next->release();
    key->release();
    release();
}

void Timeline::gotoFrame(int frameIndex) {
    _currentKeyFrame = nullptr;
    reach(frameIndex, false);
}

void Timeline::stepToFrame(int frameIndex) { reach(frameIndex, true); }

Timeline* Timeline::clone() {
    Timeline* copy = Timeline::create();
    if (!copy) return nullptr;
    copy->_actionTag = _actionTag;
    for (Frame* frame : _frames) copy->addFrame(frame->clone());
    return copy;
}

void Timeline::setActionTimeline(ActionTimeline* action) {
    if (action && !action->getTimelines().contains(this)) {
        tavik2d::log("Timeline::setActionTimeline: the action does not hold the timeline");
        return;
    }
    _actionTimeline = action;
}

} // namespace timeline
} // namespace tavikstudio
