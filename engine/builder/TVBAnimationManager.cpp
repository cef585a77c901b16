// Builder animation managers: sequences run on the director's scheduler, calling their keyframe
// callbacks.
#include "engine/builder/TVBAnimationManager.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Stage.h"

namespace tavikbuilder {

using tavik2d::log;

TVBAnimationManager::TVBAnimationManager() { init(); }

TVBAnimationManager::~TVBAnimationManager() {
    // Only a manager that runs a sequence is scheduled; the others never touch the director.
    if (_running) {
        if (auto* scheduler = tavik2d::Stage::get()->getScheduler()) scheduler->unscheduleAllForTarget(this);
    }
    tavik2d::safeRelease(_running);
    for (auto& entry : _callFuncs) entry.second->release();
    for (auto& entry : _objects) {
        if (entry.second) entry.second->release();
    }
}

bool TVBAnimationManager::init() { return true; }

Size TVBAnimationManager::getContainerSize(Node* node) const {
    if (!node || node == _rootNode || !node->getParent()) return _rootContainerSize;
    return node->getParent()->getContentSize();
}

TVBSequence* TVBAnimationManager::sequenceNamed(const std::string& name) const {
    for (TVBSequence* sequence : _sequences) {
        if (sequence && sequence->name == name) return sequence;
    }
    return nullptr;
}

TVBSequence* TVBAnimationManager::sequenceWithId(int id) const {
    for (TVBSequence* sequence : _sequences) {
        if (sequence && sequence->sequenceId == id) return sequence;
    }
    return nullptr;
}

int TVBAnimationManager::getSequenceId(const char* sequenceName) const {
    const TVBSequence* sequence = sequenceName ? sequenceNamed(sequenceName) : nullptr;
    return sequence ? sequence->sequenceId : -1;
}

float TVBAnimationManager::getSequenceDuration(const char* sequenceName) const {
    const TVBSequence* sequence = sequenceName ? sequenceNamed(sequenceName) : nullptr;
    return sequence ? sequence->duration : 0.0f;
}

void TVBAnimationManager::start(TVBSequence* sequence) {
    if (!sequence) {
        log("TVBAnimationManager: no such sequence");
        return;
    }
    tavik2d::setRetained(_running, sequence);
    _elapsed = 0;
    if (auto* scheduler = tavik2d::Stage::get()->getScheduler()) {
        scheduler->schedule([this](float dt) { update(dt); }, this, 0.0f, false, "TVBAnimationManager");
    }
}

void TVBAnimationManager::runAnimationsForSequenceNamed(const char* name) {
    start(name ? sequenceNamed(name) : nullptr);
}

void TVBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float /*tween*/) {
    runAnimationsForSequenceNamed(name);
}

void TVBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float /*tween*/) {
    start(sequenceWithId(sequenceId));
}

const char* TVBAnimationManager::getRunningSequenceName() const {
    return _running ? _running->name.c_str() : nullptr;
}

void TVBAnimationManager::update(float dt) {
    if (!_running) return;
    // A callback may start another sequence or drop this manager's last reference.
    retain();
    TVBSequence* sequence = _running;
    sequence->retain();
    const float from = _elapsed;
    _elapsed += dt;
    for (const auto& callback : sequence->callbacks) {
        if (!(callback.first >= from && callback.first < _elapsed)) continue;
        auto it = _callFuncs.find(callback.second);
        if (it != _callFuncs.end()) it->second->execute();
        if (_running != sequence) break;
    }
    if (_running == sequence && _elapsed >= sequence->duration) {
        _lastCompletedSequenceName = sequence->name;
        tavik2d::safeRelease(_running);
        if (auto* scheduler = tavik2d::Stage::get()->getScheduler())
            scheduler->unschedule("TVBAnimationManager", this);
    }
    sequence->release();
    release();
}

void TVBAnimationManager::setCallFunc(tavik2d::CallFunc* callFunc, const std::string& callbackNamed) {
    auto it = _callFuncs.find(callbackNamed);
    if (it != _callFuncs.end()) {
        it->second->release();
        _callFuncs.erase(it);
    }
    if (!callFunc) return;
    callFunc->retain();
    _callFuncs[callbackNamed] = callFunc;
}

tavik2d::Sequence* TVBAnimationManager::actionForCallbackChannel(TVBSequenceProperty* channel) {
    if (!channel) return nullptr;
    Vector<tavik2d::FiniteTimeAction*> actions;
    for (auto& entry : _callFuncs) actions.pushBack(entry.second);
    return actions.empty() ? nullptr : tavik2d::Sequence::create(actions);
}

tavik2d::Sequence* TVBAnimationManager::actionForSoundChannel(TVBSequenceProperty* /*channel*/) {
    return nullptr;  // nothing is heard
}

void TVBAnimationManager::moveAnimationsFromNode(Node* fromNode, Node* toNode) {
    if (!fromNode || !toNode) return;
    std::map<std::pair<Node*, std::string>, Value> moved;
    for (auto it = _baseValues.begin(); it != _baseValues.end();) {
        if (it->first.first == fromNode) {
            moved[{toNode, it->first.second}] = it->second;
            it = _baseValues.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& entry : moved) _baseValues[entry.first] = entry.second;
}

void TVBAnimationManager::setBaseValue(const Value& value, Node* node, const std::string& propertyName) {
    if (node) _baseValues[{node, propertyName}] = value;
}

void TVBAnimationManager::setObject(Ref* object, Node* node, const std::string& propertyName) {
    if (!node) return;
    Ref*& slot = _objects[{node, propertyName}];
    tavik2d::setRetained(slot, object);
}

void TVBAnimationManager::debug() {
    log("TVBAnimationManager: %zd sequences, running \"%s\"", _sequences.size(),
        _running ? _running->name.c_str() : "");
}

ValueVector TVBAnimationManager::getKeyframeCallbacks() const {
    ValueVector callbacks;
    for (TVBSequence* sequence : _sequences) {
        if (!sequence) continue;
        for (const auto& callback : sequence->callbacks) callbacks.push_back(Value(sequence->name + ":" + callback.second));
    }
    return callbacks;
}

} // namespace tavikbuilder
