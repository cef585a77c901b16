// Action objects and their action nodes: frames run on widgets and played together over time.
#include "engine/studio/ActionObject.h"

#include "engine/2d/Node.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Stage.h"
#include "engine/studio/ActionFrame.h"

#include <algorithm>
#include <cmath>

namespace tavikstudio {

// The run is stopped before the node is released, because stopAction needs _object to take the
// action off it.
ActionNode::~ActionNode() {
    stopAction();
    tavik2d::setRetained(_object, static_cast<tavik2d::Node*>(nullptr));
}

void ActionNode::setObject(tavik2d::Node* node) {
    if (node == _object) return;
    // A running action acts on the old node, so it has to end while _object still points there.
    // Setting the same node again returns earlier and leaves the run going.
    stopAction();
    tavik2d::setRetained(_object, node);
}

int ActionNode::getLastFrameIndex() const {
    int last = 0;
    for (ActionFrame* frame : _frames) last = std::max(last, frame->getFrameIndex());
    return last;
}

// Builds one sequence for each kind of frame that has any and spawns them together; null means no
// frame gave a step. With unitTime 0.1, move frames at indices 5 and 10 become a 0.5 s delay, the
// first frame's state at once, then a 0.5 s step to the second.
tavik2d::ActionInterval* ActionNode::makeAction(float unitTime) const {
    tavik2d::Vector<tavik2d::FiniteTimeAction*> kinds;
    for (int type = kKeyframeMove; type < kKeyframeMax; ++type) {
        std::vector<ActionFrame*> frames;
        for (ActionFrame* frame : _frames) {
            if (frame->getFrameType() == type) frames.push_back(frame);
        }
        if (frames.empty()) continue;
        // The stable sort keeps frames of equal index in the order they were added, so the one
        // added last is applied last, over a span of 0.
        std::stable_sort(frames.begin(), frames.end(),
                         [](ActionFrame* a, ActionFrame* b) { return a->getFrameIndex() < b->getFrameIndex(); });
        tavik2d::Vector<tavik2d::FiniteTimeAction*> steps;
        // The first frame's state holds from its time on; each later frame is reached from the one
        // before over the time between them.
        const int first = std::max(0, frames.front()->getFrameIndex());
        if (first > 0) steps.pushBack(tavik2d::DelayTime::create(static_cast<float>(first) * unitTime));
        if (tavik2d::ActionInterval* start = frames.front()->getAction(0)) steps.pushBack(start);
        for (size_t i = 1; i < frames.size(); ++i) {
            const int span = std::max(0, frames[i]->getFrameIndex() - frames[i - 1]->getFrameIndex());
            if (tavik2d::ActionInterval* step = frames[i]->getAction(static_cast<float>(span) * unitTime, frames[i - 1])) {
                steps.pushBack(step);
            }
        }
        if (steps.empty()) continue;
        if (tavik2d::Sequence* sequence = tavik2d::Sequence::create(steps)) kinds.pushBack(sequence);
    }
    if (kinds.empty()) return nullptr;
    return tavik2d::Spawn::create(kinds);
}

void ActionNode::playAction(float unitTime, float fromTime) {
    stopAction();
    if (!_object) return;
    tavik2d::ActionInterval* action = makeAction(unitTime);
    if (!action) return;
    // This reference lets isActionDone and stopAction still read the action after the node has
    // finished with it.
    tavik2d::setRetained(_running, static_cast<tavik2d::Action*>(action));
    _object->runAction(action);
    if (fromTime > 0 && std::isfinite(fromTime)) {
        // The first step starts the action at its beginning; the second goes on to the time.
        action->step(0);
        action->step(fromTime);
    }
}

void ActionNode::stopAction() {
    if (!_running) return;
    tavik2d::Action* running = _running;
    // The field is cleared first, so a nested call to stopAction finds nothing running and the
    // reference is released just once.
    _running = nullptr;
    if (_object && running->getTarget()) _object->stopAction(running);
    running->release();
}

bool ActionNode::isActionDone() const { return !_running || _running->isDone(); }

// Applies a temporary action by hand, without running it on the node, and drops it again. A time
// of 0.5 in a 2 s action updates it to 0.25; times outside the action are clamped to its ends, and
// an action of no length goes straight to 1.
void ActionNode::updateToTime(float unitTime, float time) {
    stopAction();
    if (!_object) return;
    tavik2d::ActionInterval* action = makeAction(unitTime);
    if (!action) return;
    action->retain();
    action->startWithTarget(_object);
    const float duration = action->getDuration();
    action->update(duration > 0 ? std::clamp(time / duration, 0.f, 1.f) : 1.f);
    action->stop();
    action->release();
}

// ---------------------------------------------------------------------------------------------
// Action objects

ActionObject::~ActionObject() {
    // The scheduled lambda holds a bare this pointer, so it must be gone before the object is.
    schedule(false);
    for (ActionNode* node : _actionNodes) node->stopAction();
    tavik2d::setRetained(_callback, static_cast<tavik2d::CallFunc*>(nullptr));
}

void ActionObject::setUnitTime(float time) {
    // Zero is accepted and makes the total time 0, which also keeps a looping action from
    // repeating. Actions already running keep the times they were built with.
    if (std::isfinite(time) && time >= 0) _unitTime = time;
}

float ActionObject::getTotalTime() const {
    int last = 0;
    for (ActionNode* node : _actionNodes) last = std::max(last, node->getLastFrameIndex());
    return static_cast<float>(last) * _unitTime;
}

void ActionObject::addActionNode(ActionNode* node) {
    if (node && !_actionNodes.contains(node)) _actionNodes.pushBack(node);
}

void ActionObject::removeActionNode(ActionNode* node) {
    if (!node || !_actionNodes.contains(node)) return;
    node->stopAction();
    _actionNodes.eraseObject(node);
}

void ActionObject::schedule(bool on) {
    tavik2d::Scheduler* scheduler = tavik2d::Stage::get()->getScheduler();
    if (!scheduler) return;
    if (on) {
        // The key and the target together identify the entry, so unschedule below has to use the
        // same pair.
        scheduler->schedule([this](float dt) { simulationActionUpdate(dt); }, this, 0, false, "legacyAction");
    } else {
        scheduler->unschedule("legacyAction", this);
    }
}

void ActionObject::play() { play(nullptr); }

void ActionObject::play(tavik2d::CallFunc* func) {
    // A function left from an earlier play is released here without being run.
    tavik2d::setRetained(_callback, func);
    _currentTime = 0;
    _playing = true;
    for (ActionNode* node : _actionNodes) node->playAction(_unitTime);
    schedule(true);
}

void ActionObject::pause() {
    _playing = false;
    schedule(false);
    // The runs are dropped, not suspended. The time and the function stay; stop lets the function
    // go as well.
    for (ActionNode* node : _actionNodes) node->stopAction();
}

void ActionObject::stop() {
    pause();
    tavik2d::setRetained(_callback, static_cast<tavik2d::CallFunc*>(nullptr));
}

void ActionObject::simulationActionUpdate(float dt) {
    if (!_playing) return;
    if (std::isfinite(dt) && dt > 0) _currentTime += dt;
    for (ActionNode* node : _actionNodes) {
        // A node with no run counts as done, so nodes without frames don't hold up the end.
        if (!node->isActionDone()) return;
    }
    // Without the length check, a loop of zero length would restart at each update; it ends
    // instead. A loop that repeats doesn't run the function.
    if (_loop && getTotalTime() > 0) {
        _currentTime = 0;
        for (ActionNode* node : _actionNodes) node->playAction(_unitTime);
        return;
    }
    _playing = false;
    schedule(false);
    // Ownership moves to the local before the call, and playing has already been switched off, so
    // the function may call play with a new function without having it undone here.
    tavik2d::CallFunc* done = _callback;
    _callback = nullptr;
    retain();  // the function may let the action go
    if (done) {
        done->execute();
        done->release();
    }
    release();
}

void ActionObject::setCurrentTime(float time) {
    if (!std::isfinite(time)) return;
    if (!_playing) {
        updateToFrameByTime(time);
        return;
    }
    _currentTime = time;
    // Each node's action is built anew and stepped forward to the time, so seeking backwards works
    // too.
    for (ActionNode* node : _actionNodes) node->playAction(_unitTime, time);
}

void ActionObject::updateToFrameByTime(float time) {
    if (!std::isfinite(time)) return;
    _currentTime = time;
    for (ActionNode* node : _actionNodes) node->updateToTime(_unitTime, time);
}

} // namespace tavikstudio
