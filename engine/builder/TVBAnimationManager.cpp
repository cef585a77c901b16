// Builder animation managers: sequences run on the director's scheduler, moving their nodes'
// properties through their key frames and firing their callback and sound key frames.
#include "engine/builder/TVBAnimationManager.h"

#include "engine/2d/Component.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/actions/Easing.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Stage.h"
#include "engine/renderer/Texture2D.h"
#include "engine/ui/Scale9Sprite.h"

#include <algorithm>
#include <cmath>

namespace tavikbuilder {

using tavik2d::log;

// ---------------------------------------------------------------------------------------------
// Key frames and sequences

TVBValue TVBSequenceProperty::valueAt(float time) const {
    // A property without key frames gives a default value, and the calls to front and back below
    // rely on this exit.
    if (keyframes.empty()) return TVBValue();
    const auto property = static_cast<TVBProperty>(type);
    // Times up to and including the first key frame give its value. Written as a negation, the
    // test also sends a NaN time here.
    if (!(time > keyframes.front().time)) return keyframes.front().value;
    for (size_t i = 0; i + 1 < keyframes.size(); ++i) {
        const TVBKeyframe& a = keyframes[i];
        const TVBKeyframe& b = keyframes[i + 1];
        // Looks for the first key frame later than time, so the list must be in time order. When
        // two later key frames share a time, the second counts from that moment on: with keys at
        // 1, 2, 2 and 3, time 2 starts from the second key at 2.
        if (!(time < b.time)) continue;
        // A key frame that does not tween holds its value until the next one is reached.
        if (!a.tween) return a.value;
        const float span = b.time - a.time;
        // The share of the way from a to b: keys at 1 and 3 with time 1.5 give 0.25. The starting
        // key's easing then bends that share before the two values are mixed.
        const float share = span > 0 ? std::clamp((time - a.time) / span, 0.f, 1.f) : 1.f;
        const float eased = tavik2d::easeCurve(static_cast<tavik2d::EaseCurve>(a.easing), share,
                                               a.easingParams.data(), a.easingParams.size());
        return mixValues(property, a.value, b.value, eased);
    }
    return keyframes.back().value;
}

TVBSequence::TVBSequence() : _callbackChannel(new TVBSequenceProperty()), _soundChannel(new TVBSequenceProperty()) {
    _callbackChannel->name = "callbacks";
    _soundChannel->name = "sounds";
}

TVBSequence::~TVBSequence() {
    // The sequence owns one reference to each track's keys, taken in addTrack, and the creation
    // reference of both channels.
    for (Track& track : _tracks) track.keys->release();
    _callbackChannel->release();
    _soundChannel->release();
}

// Retains the keys but not the node. A sequence does not notice when a node ends, so the manager's
// links must call forgetNode for it. The shown key of -1 means that none has been applied yet.
void TVBSequence::addTrack(Node* node, TVBSequenceProperty* keys) {
    if (!node || !keys) return;
    keys->retain();
    _tracks.push_back(Track{node, keys, -1});
}

void TVBSequence::forgetNode(Node* node) {
    for (auto it = _tracks.begin(); it != _tracks.end();) {
        if (it->node == node) {
            // Gives back the reference addTrack took, before the track that holds the pointer is
            // erased.
            it->keys->release();
            it = _tracks.erase(it);
        } else {
            ++it;
        }
    }
}

void TVBSequence::moveTracks(Node* from, Node* to) {
    for (Track& track : _tracks) {
        if (track.node == from) track.node = to;
    }
}

// Both node and property must match, so another property of the same node may still take its base
// value in start.
bool TVBSequence::animates(Node* node, TVBProperty property) const {
    for (const Track& track : _tracks) {
        if (track.node == node && track.keys->type == static_cast<int>(property)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Links: how the manager learns that a node it animates goes

// A component on each node the manager keeps something for. The node holds it; its removal (the
// node going, or a script removing it) tells the manager, which then forgets the node.
class TVBAnimationManager::NodeLink : public tavik2d::Component {
public:
    explicit NodeLink(TVBAnimationManager* manager) : _manager(manager) {
        // The manager's object id is part of the name, which tells apart the links that managers
        // with different ids put on one node.
        setName("TVBAnimationManager#" + std::to_string(manager->_objectId));
    }
    void onRemove() override {
        TVBAnimationManager* manager = _manager;
        // Cleared before the manager is told, so one link reports its node's removal at most once.
        _manager = nullptr;
        if (manager && _owner) manager->forgetNode(_owner);
    }
    // The manager goes first: the node keeps a link that tells nobody.
    void cut() { _manager = nullptr; }

private:
    TVBAnimationManager* _manager;
};

// Makes sure the node carries this manager's link, at most one per node. The node may refuse the
// component, so callers look in _links afterwards and keep nothing for a node that is not there.
void TVBAnimationManager::link(Node* node) {
    if (!node || _links.count(node)) return;
    auto* made = new NodeLink(this);
    if (node->addComponent(made)) _links[node] = made;
    // Gives up the creation reference. From here the node holds the component, and _links has only
    // a bare pointer to it; a refused component ends here.
    made->release();
}

// Drops everything kept under this node pointer: tracks, pending tweens, base values, base objects
// and the root. Anything new that stores a node in the manager must be cleared here too, or it
// would outlive the node.
void TVBAnimationManager::forgetNode(Node* node) {
    _links.erase(node);
    for (TVBSequence* sequence : _sequences) sequence->forgetNode(node);
    // The running sequence is held by its own reference and need not be in _sequences, so it is
    // handled separately. If it is in both, the second call finds nothing left to remove.
    if (_running) _running->forgetNode(node);
    _tweens.erase(std::remove_if(_tweens.begin(), _tweens.end(), [node](const Tween& t) { return t.node == node; }),
                  _tweens.end());
    for (auto it = _baseValues.begin(); it != _baseValues.end();) {
        it = it->first.first == node ? _baseValues.erase(it) : std::next(it);
    }
    for (auto it = _objects.begin(); it != _objects.end();) {
        if (it->first.first == node) {
            tavik2d::safeRelease(it->second);
            it = _objects.erase(it);
        } else {
            ++it;
        }
    }
    if (node == _rootNode) _rootNode = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Manager

TVBAnimationManager::TVBAnimationManager() { init(); }

TVBAnimationManager::~TVBAnimationManager() {
    // Only a manager that runs a sequence is scheduled; the others never touch the director.
    if (_running) {
        if (auto* scheduler = tavik2d::Stage::get()->getScheduler()) scheduler->unscheduleAllForTarget(this);
    }
    for (auto& entry : _links) {
        // Cutting comes before removal: otherwise onRemove would call forgetNode, which erases
        // from _links while this loop is walking it.
        entry.second->cut();
        entry.first->removeComponent(entry.second);
    }
    tavik2d::safeRelease(_running);
    for (auto& entry : _callFuncs) entry.second->release();
    for (auto& entry : _objects) tavik2d::safeRelease(entry.second);
}

bool TVBAnimationManager::init() { return true; }

void TVBAnimationManager::setRootNode(Node* rootNode) {
    _rootNode = rootNode;
    // The link clears _rootNode when the root goes. A null root is accepted and simply not linked.
    link(rootNode);
}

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

// The track is added only once the node is linked, since without a link nothing would remove the
// track when the node goes.
void TVBAnimationManager::animate(TVBSequence* sequence, Node* node, TVBSequenceProperty* keys) {
    if (!sequence || !node || !keys) return;
    link(node);
    if (_links.count(node)) sequence->addTrack(node, keys);
}

// Makes a sequence the running one and records how each property gets to its first value. With a
// tween, update blends towards those values first; without one, they are shown before this
// returns. A null sequence is logged and leaves the current one running.
void TVBAnimationManager::start(TVBSequence* sequence, float tween) {
    if (!sequence) {
        log("TVBAnimationManager: no such sequence");
        return;
    }
    if (!std::isfinite(tween) || tween < 0) tween = 0;
    tavik2d::setRetained(_running, sequence);
    _tween = tween;
    // The clock starts below zero by the tween's length and the sequence proper begins at 0: a
    // tween of 0.5 runs from -0.5 to 0.
    _elapsed = -tween;
    // Forgets which key each track showed last, so that on a second run showAt applies the first
    // held key again.
    for (auto& track : sequence->getTracks()) track.shownKey = -1;
    // Where each property goes first: the sequence's start, or the base value for the properties
    // only other sequences animate.
    _tweens.clear();
    for (const auto& track : sequence->getTracks()) {
        const auto property = static_cast<TVBProperty>(track.keys->type);
        // The present value is read before anything is changed, since it is where the tween starts
        // from. The target is the track's value at time 0.
        _tweens.push_back(Tween{track.node, property, currentValue(track.node, property), track.keys->valueAt(0), false});
    }
    auto addBase = [&](const std::pair<Node*, TVBProperty>& key, const TVBValue& value) {
        // A property this sequence animates keeps its track's start as the target, and its base
        // value is ignored for this run.
        if (sequence->animates(key.first, key.second)) return;
        _tweens.push_back(Tween{key.first, key.second, currentValue(key.first, key.second), value, true});
    };
    for (const auto& base : _baseValues) addBase(base.first, base.second);
    // Objects have no value to blend to, so an empty one stands in their place, and finishTweens
    // looks up the real frame or texture.
    for (const auto& object : _objects) addBase(object.first, TVBValue());
    // Without a tween the first frame already shows the start; the events wait for the updates.
    if (tween <= 0) {
        finishTweens();
        showAt(sequence, 0);
    }
    if (auto* scheduler = tavik2d::Stage::get()->getScheduler()) {
        scheduler->schedule([this](float dt) { update(dt); }, this, 0.0f, false, "TVBAnimationManager");
    }
}

void TVBAnimationManager::finishTweens() {
    std::vector<Tween> tweens;
    // The swap leaves _tweens empty, which is how update knows that the tween phase is over.
    tweens.swap(_tweens);
    for (const Tween& t : tweens) {
        if (!t.toBase) continue;  // the sequence's own tracks show its start
        // A stored object takes the place of the tween's empty value. It is applied only to a
        // Sprite, as a sprite frame or as a texture depending on its type.
        auto object = _objects.find({t.node, t.property});
        if (object == _objects.end()) {
            applyValue(t.node, t.property, t.to);
        } else if (auto* sprite = dynamic_cast<tavik2d::Sprite*>(t.node)) {
            if (auto* frame = dynamic_cast<tavik2d::SpriteFrame*>(object->second)) sprite->setSpriteFrame(frame);
            else if (auto* texture = dynamic_cast<tavik2d::Texture2D*>(object->second)) sprite->setTexture(texture);
        }
    }
}

void TVBAnimationManager::runAnimationsForSequenceNamed(const char* name) {
    start(name ? sequenceNamed(name) : nullptr, 0);
}

void TVBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float tween) {
    start(name ? sequenceNamed(name) : nullptr, tween);
}

void TVBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float tween) {
    start(sequenceWithId(sequenceId), tween);
}

const char* TVBAnimationManager::getRunningSequenceName() const {
    return _running ? _running->name.c_str() : nullptr;
}

// Applies every track at the given time. Blending properties are set on each call; held ones only
// when the key frame changes, so a value set on the node from elsewhere stays until the next key
// is reached.
void TVBAnimationManager::showAt(TVBSequence* sequence, float time) {
    for (auto& track : sequence->getTracks()) {
        const auto property = static_cast<TVBProperty>(track.keys->type);
        if (!propertyHolds(property)) {
            applyValue(track.node, property, track.keys->valueAt(time));
            continue;
        }
        // The key frame shown: the last one reached (the first before any).
        const auto& keys = track.keys->keyframes;
        // Counts forward while the next key has been reached. With keys at 0, 1 and 2, time 1.5
        // shows index 1, and time 2 already shows index 2.
        int shown = 0;
        while (shown + 1 < static_cast<int>(keys.size()) && !(time < keys[shown + 1].time)) ++shown;
        if (keys.empty() || shown == track.shownKey) continue;
        track.shownKey = shown;
        applyValue(track.node, property, keys[shown].value);
    }
}

void TVBAnimationManager::playSound(const TVBKeyframe& key) {
    TavikSonara::SimpleAudioEngine::getInstance()->playEffect(key.value.text.c_str(), false, key.value.v[0],
                                                             key.value.v[1], key.value.v[2]);
}

void TVBAnimationManager::callBack(const std::string& name) {
    auto it = _callFuncs.find(name);
    // A key frame naming a callback nobody has set is passed over without a log line.
    if (it == _callFuncs.end()) return;
    tavik2d::CallFunc* callFunc = it->second;
    callFunc->retain();  // the call may replace it
    callFunc->execute();
    callFunc->release();
}

// Merges the two channels by time, so each must already be sorted. The caller has to hold the
// sequence, because a callback may make the manager release it while these key lists are still
// being read.
void TVBAnimationManager::fireEvents(TVBSequence* sequence, float from, float to, bool last) {
    // Callbacks and sounds in time order; a callback may start another sequence, which ends
    // this one's events.
    const auto& callbacks = sequence->getCallbackChannel()->keyframes;
    const auto& sounds = sequence->getSoundChannel()->keyframes;
    // The end is normally left to the next update. On the last one there is no next, so it is
    // included: with a duration of 2, a final step from 1.9 to exactly 2 still fires an event at
    // 2.
    auto within = [&](float time) { return time >= from && (time < to || (last && time <= to)); };
    size_t c = 0, s = 0;
    while (_running == sequence && (c < callbacks.size() || s < sounds.size())) {
        // At equal times the callback goes before the sound.
        const bool callbackFirst = s >= sounds.size() || (c < callbacks.size() && callbacks[c].time <= sounds[s].time);
        const TVBKeyframe& key = callbackFirst ? callbacks[c++] : sounds[s++];
        if (!within(key.time)) continue;
        if (callbackFirst) callBack(key.value.text);
        else playSound(key);
    }
}

// One step has a fixed order: blend or finish the tween, show the tracks, fire the events, then
// end or chain. Callbacks therefore see the nodes as they stand at this moment of the sequence.
void TVBAnimationManager::update(float dt) {
    if (!_running) return;
    // A negative, NaN or infinite step counts as 0, so a bad value cannot spoil the clock for
    // later updates.
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    // A callback may start another sequence or drop this manager's last reference.
    retain();
    TVBSequence* sequence = _running;
    sequence->retain();
    const float from = _elapsed;
    _elapsed += dt;
    if (!_tweens.empty()) {
        // The tween: from what the nodes showed to the sequence's start and the base values.
        const float share = _tween > 0 ? std::clamp((_elapsed + _tween) / _tween, 0.f, 1.f) : 1.f;
        if (share < 1) {
            for (const Tween& t : _tweens) applyValue(t.node, t.property, mixValues(t.property, t.from, t.to, share));
        } else {
            finishTweens();
        }
    }
    if (_elapsed >= 0) {
        // The shown time stops at the duration, so a long step still leaves the nodes at the
        // sequence's end.
        showAt(sequence, std::min(_elapsed, sequence->duration));
        const bool last = !(_elapsed < sequence->duration);
        // A step that crosses zero contributes only its positive part: from -0.05 to 0.05, the
        // events from 0 up to 0.05 are fired.
        fireEvents(sequence, std::max(from, 0.f), _elapsed, last);
        if (_running == sequence && last) {
            _lastCompletedSequenceName = sequence->name;
            // A negative id means no chain, and an id no sequence has ends the run as well. A
            // sequence that names its own id repeats.
            TVBSequence* next = sequence->chainedSequenceId >= 0 ? sequenceWithId(sequence->chainedSequenceId) : nullptr;
            if (next) {
                // The next sequence starts at 0 and time beyond the old duration is not carried
                // over: a sequence of 2 seconds that ends at 2.03 loses the 0.03.
                start(next, 0);
            } else {
                tavik2d::safeRelease(_running);
                if (auto* scheduler = tavik2d::Stage::get()->getScheduler())
                    scheduler->unschedule("TVBAnimationManager", this);
            }
        }
    }
    // The sequence is released before the manager, whose own release may destroy it and so has to
    // come last.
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

// Turns a channel into an action of delays and calls that can run apart from the manager's clock.
// A null channel stands for the one of the running sequence or, when none runs, of the auto-play
// sequence. Null is returned when no call results.
tavik2d::Sequence* TVBAnimationManager::channelAction(TVBSequenceProperty* channel, bool sounds) {
    if (!channel) {
        TVBSequence* sequence = _running ? _running : sequenceWithId(_autoPlaySequenceId);
        if (!sequence) return nullptr;
        channel = sounds ? sequence->getSoundChannel() : sequence->getCallbackChannel();
    }
    Vector<tavik2d::FiniteTimeAction*> actions;
    float at = 0;
    for (const TVBKeyframe& key : channel->keyframes) {
        tavik2d::CallFunc* call = nullptr;
        if (sounds) {
            // The lambda takes a copy of the key frame, so the action does not depend on the
            // channel staying alive or unchanged.
            TVBKeyframe sound = key;
            call = tavik2d::CallFunc::create([sound] {
                TavikSonara::SimpleAudioEngine::getInstance()->playEffect(sound.value.text.c_str(), false, sound.value.v[0],
                                                                         sound.value.v[1], sound.value.v[2]);
            });
        } else {
            auto it = _callFuncs.find(key.value.text);
            // Names are resolved now, so a call-func set later is not part of this action.
            // Skipping before the time is advanced keeps the next delay measured from the last
            // call that was added.
            if (it == _callFuncs.end()) continue;
            // The call-func itself may carry a script's handler: the action calls it, and keeps it.
            tavik2d::CallFunc* target = it->second;
            call = tavik2d::CallFunc::create([target] { target->execute(); });
            call->setTargetCallback(target);
        }
        // Key times are absolute but delays are relative: keys at 0.5 and 2 give a delay of 0.5, a
        // call, a delay of 1.5 and a call. Keys at the same time get no delay between them.
        if (key.time > at) actions.pushBack(tavik2d::DelayTime::create(key.time - at));
        at = std::max(at, key.time);
        actions.pushBack(call);
    }
    return actions.empty() ? nullptr : tavik2d::Sequence::create(actions);
}

tavik2d::Sequence* TVBAnimationManager::actionForCallbackChannel(TVBSequenceProperty* channel) {
    return channelAction(channel, false);
}

tavik2d::Sequence* TVBAnimationManager::actionForSoundChannel(TVBSequenceProperty* channel) {
    return channelAction(channel, true);
}

void TVBAnimationManager::moveAnimationsFromNode(Node* fromNode, Node* toNode) {
    // Equal nodes must stop here: the loops below would write each entry onto itself and then
    // erase it.
    if (!fromNode || !toNode || fromNode == toNode) return;
    link(toNode);
    // If the new node cannot be linked, nothing is moved and everything stays with the old one.
    if (!_links.count(toNode)) return;
    for (TVBSequence* sequence : _sequences) sequence->moveTracks(fromNode, toNode);
    if (_running) _running->moveTracks(fromNode, toNode);
    for (Tween& t : _tweens) {
        if (t.node == fromNode) t.node = toNode;
    }
    for (auto it = _baseValues.begin(); it != _baseValues.end();) {
        if (it->first.first == fromNode) {
            // Replaces a value toNode already had for the property. Entries added during the loop
            // belong to toNode, so they are not moved again.
            _baseValues[{toNode, it->first.second}] = it->second;
            it = _baseValues.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = _objects.begin(); it != _objects.end();) {
        if (it->first.first == fromNode) {
            Ref*& slot = _objects[{toNode, it->first.second}];
            // The new slot takes its reference before the old one is released, so the object does
            // not end in between.
            tavik2d::setRetained(slot, it->second);
            tavik2d::safeRelease(it->second);
            it = _objects.erase(it);
        } else {
            ++it;
        }
    }
}

void TVBAnimationManager::setBaseValue(const Value& value, Node* node, const std::string& propertyName) {
    if (!node) return;
    TVBProperty property;
    TVBValue read;
    // The name must be a known property and the value must convert to that property's kind;
    // otherwise the call is logged and any earlier base value stays.
    if (!propertyNamed(propertyName, property) || !readValue(property, value, read)) {
        log("TVBAnimationManager: \"%s\" takes no such base value (refused)", propertyName.c_str());
        return;
    }
    setBaseValue(node, property, read);
}

void TVBAnimationManager::setBaseValue(Node* node, TVBProperty property, const TVBValue& value) {
    link(node);
    // This also turns away a null node, which link ignores and which therefore has no entry.
    if (!_links.count(node)) return;
    _baseValues[{node, property}] = value;
    auto object = _objects.find({node, property});
    // A property has either a base value or a base object, not both. The older object must go,
    // since finishTweens would prefer it to the value just set.
    if (object != _objects.end()) {
        tavik2d::safeRelease(object->second);
        _objects.erase(object);
    }
}

void TVBAnimationManager::setObject(Ref* object, Node* node, const std::string& propertyName) {
    if (!node) return;
    TVBProperty property;
    // The name is tested first because property is set only for a known one. A null object fails
    // both casts and is refused, so it cannot be used to clear an entry.
    const bool fits = propertyNamed(propertyName, property) &&
                      ((property == TVBProperty::Frame && dynamic_cast<tavik2d::SpriteFrame*>(object)) ||
                       (property == TVBProperty::Texture && dynamic_cast<tavik2d::Texture2D*>(object)));
    if (!fits) {
        log("TVBAnimationManager: \"%s\" takes no such base object (refused)", propertyName.c_str());
        return;
    }
    link(node);
    if (!_links.count(node)) return;
    // The other half of the rule in setBaseValue: storing an object removes the value kept for the
    // same property.
    _baseValues.erase({node, property});
    Ref*& slot = _objects[{node, property}];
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
        // Lists every callback key frame, whether or not a call-func is set for it, and a name
        // used twice appears twice. A key "done" in the sequence "intro" gives "intro:done".
        for (const auto& key : sequence->getCallbackChannel()->keyframes)
            callbacks.push_back(Value(sequence->name + ":" + key.value.text));
    }
    return callbacks;
}

} // namespace tavikbuilder
