// Timelines: their frames, and stepping the key frames a playhead reaches.
#include "engine/studio/timeline/Timeline.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/studio/timeline/ActionTimeline.h"

#include <algorithm>
#include <typeinfo>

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
    _currentKeyFrames.erase(std::remove(_currentKeyFrames.begin(), _currentKeyFrames.end(), frame),
                            _currentKeyFrames.end());
    frame->setTimeline(nullptr);
    _frames.eraseObject(frame);
}

void Timeline::setNode(tavik2d::Node* node) {
    tavik2d::setRetained(_node, node);
    for (Frame* frame : _frames) frame->setNode(node);
}

Frame* Timeline::keyFrameAt(int frameIndex, const std::type_info& kind, Frame** next) const {
    Frame* found = nullptr;
    *next = nullptr;
    for (Frame* frame : _frames) {
        if (typeid(*frame) != kind) continue;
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
    // Kept alive: an event listener may change the track.
    retain();
    // A track may hold frames of several kinds (a position, an event, an alpha...): each kind
    // tweens between its own key frames, so an event between two positions does not stop the move.
    std::vector<const std::type_info*> kinds;
    for (Frame* frame : _frames) {
        const std::type_info* kind = &typeid(*frame);
        if (std::find_if(kinds.begin(), kinds.end(), [&](const std::type_info* k) { return *k == *kind; }) ==
            kinds.end()) {
            kinds.push_back(kind);
        }
    }
    for (const std::type_info* kind : kinds) reachKind(frameIndex, *kind, sendEvents);
    release();
}

void Timeline::reachKind(int frameIndex, const std::type_info& kind, bool sendEvents) {
    Frame* next = nullptr;
    Frame* key = keyFrameAt(frameIndex, kind, &next);
    if (!key) return;
    key->retain();
    if (next) next->retain();
    auto current = std::find_if(_currentKeyFrames.begin(), _currentKeyFrames.end(),
                                [&](Frame* frame) { return typeid(*frame) == kind; });
    if (current == _currentKeyFrames.end() || *current != key) {
        if (current == _currentKeyFrames.end()) _currentKeyFrames.push_back(key);
        else *current = key;
        if (sendEvents || !dynamic_cast<EventFrame*>(key)) key->onEnter(next, frameIndex);
    } else {
        // Frames added or taken out since the key was reached change what it tweens toward.
        key->setNextFrame(next);
    }
    // Entering the key may have changed the track (an event listener): tween only a key that is
    // still current.
    if (next && std::find(_currentKeyFrames.begin(), _currentKeyFrames.end(), key) != _currentKeyFrames.end()) {
        const float span = static_cast<float>(next->getFrameIndex() - key->getFrameIndex());
        key->apply(span > 0 ? static_cast<float>(frameIndex - static_cast<int>(key->getFrameIndex())) / span : 0);
    }
    if (next) next->release();
    key->release();
}

void Timeline::gotoFrame(int frameIndex) {
    _currentKeyFrames.clear();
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
