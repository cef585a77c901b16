// The event dispatcher.
#include "engine/events/EventDispatcher.h"

#include "engine/base/ClassCast.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/events/SceneGraphOrder.h"
#include "engine/events/Touch.h"

#include <algorithm>
#include <climits>

namespace tavik2d {

namespace {

// The listener's node as a counted object, held while its listener runs (none without a node).
Ref* held(Node* node) {
    // Null also comes back when no SceneGraphOrder is installed, just as for a listener without a
    // node.
    SceneGraphOrder* order = SceneGraphOrder::get();
    return node && order ? order->counted(node) : nullptr;
}

// The sorted lists in the order they hear an event: fixed priorities below zero, the scene
// graph's listeners, then fixed priorities above zero.
std::vector<EventListener*> inDispatchOrder(const std::vector<EventListener*>& fixed,
                                            const std::vector<EventListener*>& sceneGraph) {
    // The fixed list must already be sorted, since this splits it by sign and does not order it.
    // Fixed priorities -2, 1, 3 with scene-graph listeners A, B give -2, A, B, 1, 3.
    std::vector<EventListener*> ordered;
    ordered.reserve(fixed.size() + sceneGraph.size());
    for (EventListener* l : fixed)
        if (l->getFixedPriority() < 0) ordered.push_back(l);
    ordered.insert(ordered.end(), sceneGraph.begin(), sceneGraph.end());
    for (EventListener* l : fixed)
        if (l->getFixedPriority() > 0) ordered.push_back(l);
    return ordered;
}

// The list is made on first use, inside a dispatcher's constructor, so it exists before any
// dispatcher is complete, whatever the order in which static objects are set up.
std::vector<EventDispatcher*>& liveDispatchers() {
    static std::vector<EventDispatcher*> dispatchers;
    return dispatchers;
}

} // namespace

EventDispatcher::EventDispatcher() {
    liveDispatchers().push_back(this);
}

void EventDispatcher::removeEventListenersForDeadTarget(Node* target) {
    // Every node's death comes here, so the list is walked in place rather than copied. A listener
    // let go of may free other dispatchers: walking from the end, one that goes shifts only those
    // already done down (one of them is then asked again, which does nothing), and the dispatcher
    // asked is held through its call.
    const std::vector<EventDispatcher*>& live = liveDispatchers();
    for (size_t i = live.size(); i-- > 0;) {
        // If asking index 3 of four lets dispatchers 2 and 3 go, two remain: index 2 now lies past
        // the end and is skipped, and the walk goes on at 1.
        if (i >= live.size()) continue;
        EventDispatcher* dispatcher = live[i];
        dispatcher->retain();
        dispatcher->removeEventListenersForTarget(target);
        dispatcher->release();
    }
}

EventDispatcher::~EventDispatcher() {
    // Leaving the list comes first: releasing a listener below can end in a node's death, and
    // removeEventListenersForDeadTarget must not then reach this half-destroyed dispatcher.
    auto& live = liveDispatchers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (auto& entry : _listeners) {
        for (EventListener* listener : entry.second.fixed) {
            // A listener may outlive the dispatcher when someone else holds it. Clearing the flag
            // lets it be added again, as canAdd refuses a registered listener.
            listener->setRegistered(false);
            listener->release();
        }
        for (EventListener* listener : entry.second.sceneGraph) {
            listener->setRegistered(false);
            listener->release();
        }
    }
    for (EventListener* listener : _toAdd) {
        listener->setRegistered(false);
        listener->release();
    }
    // removeFromList has already unregistered these; what is left is the reference addListener
    // took, which was kept for the dispatch.
    for (EventListener* listener : _toRelease) listener->release();
}

EventDispatcher::ListenerKey EventDispatcher::keyOf(EventListener::Type kind,
                                                   const EventListener::ListenerID& customName) {
    // The built-in kinds ignore customName and use their fixed ID, so callers may pass an empty
    // name and still meet the key of a real listener. The kind is part of the key, so a custom
    // event named like a built-in ID gets a list of its own.
    switch (kind) {
    case EventListener::Type::TOUCH_ONE_BY_ONE: return {kind, EventListenerTouchOneByOne::LISTENER_ID};
    case EventListener::Type::TOUCH_ALL_AT_ONCE: return {kind, EventListenerTouchAllAtOnce::LISTENER_ID};
    case EventListener::Type::KEYBOARD: return {kind, EventListenerKeyboard::LISTENER_ID};
    case EventListener::Type::MOUSE: return {kind, EventListenerMouse::LISTENER_ID};
    case EventListener::Type::ACCELERATION: return {kind, EventListenerAcceleration::LISTENER_ID};
    case EventListener::Type::FOCUS: return {kind, EventListenerFocus::LISTENER_ID};
    case EventListener::Type::GAME_CONTROLLER: return {kind, "__tv_controller"};
    case EventListener::Type::CUSTOM:
    case EventListener::Type::UNKNOWN: break;
    }
    return {kind, customName};
}

EventDispatcher::ListenerKey EventDispatcher::keyOf(const EventListener* listener) {
    return keyOf(listener->getType(), listener->getListenerID());
}

EventDispatcher::ListenerKey EventDispatcher::keyFor(Event* event) {
    switch (event->getType()) {
    case Event::Type::KEYBOARD: return keyOf(EventListener::Type::KEYBOARD, {});
    case Event::Type::ACCELERATION: return keyOf(EventListener::Type::ACCELERATION, {});
    case Event::Type::MOUSE: return keyOf(EventListener::Type::MOUSE, {});
    case Event::Type::FOCUS: return keyOf(EventListener::Type::FOCUS, {});
    case Event::Type::GAME_CONTROLLER: return keyOf(EventListener::Type::GAME_CONTROLLER, {});
    case Event::Type::CUSTOM:
        if (auto* custom = classCast<EventCustom>(event, "a custom event")) return keyOf(EventListener::Type::CUSTOM, custom->getEventName());
        break;
    // Touch events have no single key: dispatchTouchEvent looks up the one-by-one and the
    // all-at-once lists itself.
    case Event::Type::TOUCH: break;
    }
    return {EventListener::Type::UNKNOWN, {}};
}

// ---------------------------------------------------------------------------------------------
// Adding and removing

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) {
        log("EventDispatcher: a scene-graph listener needs a listener and a node");
        return;
    }
    // Checked before anything is changed, so a listener that is already added keeps the node and
    // priority it is registered with.
    if (!canAdd(listener)) return;
    listener->setAssociatedNode(node);
    // Priority 0 is what marks a scene-graph listener: forceAddListener picks the list by it, and
    // setPriority refuses to change it.
    listener->setFixedPriority(0);
    // Counted at once, even if the listener has to wait in _toAdd, so that collectTargets finds
    // the node during the same dispatch. removeFromList takes the count back.
    ++_sceneGraphListenerCounts[node];
    addListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener) return;
    if (fixedPriority == 0) {
        log("EventDispatcher: fixed priority 0 is reserved for scene-graph listeners");
        return;
    }
    if (!canAdd(listener)) return;
    // With no node, the listener is left out of the per-node counts and of pausing or removal by
    // target.
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    addListener(listener);
}

bool EventDispatcher::canAdd(EventListener* listener) const {
    if (!listener->checkAvailable()) {
        log("EventDispatcher: the listener has no callback to call");
        return false;
    }
    // The flag is set from addListener until removal, the wait in _toAdd included, so adding a
    // listener twice within one dispatch is refused too.
    if (listener->isRegistered()) {
        log("EventDispatcher: the listener is already added");
        return false;
    }
    return true;
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (!listener) return nullptr;
    if (!listener->checkAvailable()) {
        // An empty callback makes a listener that hears nothing: keep it out of the lists but
        // hand it back, as callers expect a listener object.
        return listener;
    }
    // Priority 1 places it behind the scene-graph listeners, so one of those can stop the event
    // before it gets here.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::addListener(EventListener* listener) {
    // One reference is taken per registration, whichever list the listener goes to. It is given
    // back by removeFromList, by updateListeners when a dispatch delayed it, or by the destructor.
    listener->retain();
    listener->setRegistered(true);
    // During a dispatch the listener waits in _toAdd, so it does not hear the event under way, nor
    // one dispatched from inside a callback. updateListeners moves it over when the outermost
    // dispatch ends.
    if (_inDispatch > 0) {
        _toAdd.push_back(listener);
    } else {
        forceAddListener(listener);
    }
}

void EventDispatcher::forceAddListener(EventListener* listener) {
    // The first listener of a key creates its list here; updateListeners drops the list again once
    // it is empty.
    ListenerList& list = _listeners[keyOf(listener)];
    if (listener->getFixedPriority() == 0) {
        list.sceneGraph.push_back(listener);
        const Node* node = listener->getAssociatedNode();
        const SceneGraphOrder* graph = SceneGraphOrder::get();
        // A scene-graph listener starts out paused unless its node is in the running scene.
        // resumeEventListenersForTarget is what wakes it later.
        listener->setPaused(!node || !graph || !graph->isRunning(node));
    } else {
        list.fixed.push_back(listener);
        listener->setPaused(false);
    }
}

void EventDispatcher::removeFromList(EventListener* listener) {
    bool found = false;
    // All removals end here. A listener added during the current dispatch is still in _toAdd and
    // not yet in _listeners, so that list is searched first.
    auto toAdd = std::find(_toAdd.begin(), _toAdd.end(), listener);
    if (toAdd != _toAdd.end()) {
        _toAdd.erase(toAdd);
        found = true;
    }
    auto it = _listeners.find(keyOf(listener));
    if (!found && it != _listeners.end()) {
        for (auto* vec : {&it->second.fixed, &it->second.sceneGraph}) {
            auto at = std::find(vec->begin(), vec->end(), listener);
            if (at != vec->end()) {
                vec->erase(at);
                found = true;
                break;
            }
        }
    }
    // A listener in neither place is left alone, so its reference is not given back a second time.
    if (!found) return;
    // The count must be lowered while the listener still names its node, which is cleared a few
    // lines below.
    if (Node* node = listener->getAssociatedNode()) {
        auto count = _sceneGraphListenerCounts.find(node);
        // An entry is erased at zero, so the map holds just the nodes that have listeners; the
        // quick exits in collectTargets rely on that.
        if (count != _sceneGraphListenerCounts.end() && --count->second == 0)
            _sceneGraphListenerCounts.erase(count);
    }
    listener->setRegistered(false);
    listener->setAssociatedNode(nullptr);
    // Without this, a listener that is added again later would still hold claims from before and
    // receive the moves and ends of touches it did not accept anew.
    if (auto* touch = dynamic_cast<EventListenerTouchOneByOne*>(listener)) touch->_claimedTouches.clear();
    if (_inDispatch > 0) {
        // A dispatch in progress may still hold it in its list of listeners to call.
        _toRelease.push_back(listener);
    } else {
        listener->release();
    }
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    // The flag is cleared on removal, so removing the same listener twice does nothing the second
    // time.
    if (!listener || !listener->isRegistered()) return;
    removeFromList(listener);
}

void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType) {
    // Collected first and removed afterwards, because removeFromList erases from the very vectors
    // being walked here.
    std::vector<EventListener*> doomed;
    auto consider = [&](EventListener* l) {
        if (l->getType() == listenerType) doomed.push_back(l);
    };
    for (auto& entry : _listeners) {
        for (EventListener* l : entry.second.fixed) consider(l);
        for (EventListener* l : entry.second.sceneGraph) consider(l);
    }
    for (EventListener* l : _toAdd) consider(l);
    for (EventListener* l : doomed) removeFromList(l);
}

void EventDispatcher::collectTargets(Node* target, bool recursive, std::vector<Node*>& out) const {
    // This runs for every dying node, so a dispatcher without scene-graph listeners must answer at
    // once.
    if (!target || _sceneGraphListenerCounts.empty()) return;
    if (_sceneGraphListenerCounts.count(target)) out.push_back(target);
    const SceneGraphOrder* graph = SceneGraphOrder::get();
    if (!recursive || !graph) return;
    std::vector<Node*> children;
    graph->appendChildren(target, children);
    // Children are visited even when the target itself has no listener, since a node deeper down
    // may have one.
    for (Node* child : children) collectTargets(child, true, out);
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    std::vector<Node*> targets;
    collectTargets(target, recursive, targets);
    // A target without listeners is done here, before any list is walked. For the death of an
    // ordinary node this is the usual way out.
    if (targets.empty()) return;
    std::vector<EventListener*> doomed;
    auto consider = [&](EventListener* l) {
        if (l->getAssociatedNode() &&
            std::find(targets.begin(), targets.end(), l->getAssociatedNode()) != targets.end())
            doomed.push_back(l);
    };
    for (auto& entry : _listeners)
        for (EventListener* l : entry.second.sceneGraph) consider(l);
    for (EventListener* l : _toAdd) consider(l);
    for (EventListener* l : doomed) removeFromList(l);
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
    std::vector<EventListener*> doomed;
    // The key joins kind and name, so a waiting listener of another kind is not taken even if its
    // ID equals the event name.
    const ListenerKey key = keyOf(EventListener::Type::CUSTOM, customEventName);
    auto it = _listeners.find(key);
    if (it != _listeners.end()) {
        doomed.insert(doomed.end(), it->second.fixed.begin(), it->second.fixed.end());
        doomed.insert(doomed.end(), it->second.sceneGraph.begin(), it->second.sceneGraph.end());
    }
    for (EventListener* l : _toAdd)
        if (keyOf(l) == key) doomed.push_back(l);
    for (EventListener* l : doomed) removeFromList(l);
}

void EventDispatcher::removeAllEventListeners() {
    std::vector<EventListener*> doomed;
    for (auto& entry : _listeners) {
        doomed.insert(doomed.end(), entry.second.fixed.begin(), entry.second.fixed.end());
        doomed.insert(doomed.end(), entry.second.sceneGraph.begin(), entry.second.sceneGraph.end());
    }
    // Listeners still waiting go too. Those a running dispatch has in its snapshot are
    // unregistered by this, and isListening then skips them.
    doomed.insert(doomed.end(), _toAdd.begin(), _toAdd.end());
    for (EventListener* l : doomed) removeFromList(l);
}

void EventDispatcher::setPausedForTarget(Node* target, bool recursive, bool paused) {
    std::vector<Node*> targets;
    collectTargets(target, recursive, targets);
    if (targets.empty()) return;
    // The flag works within a dispatch already under way, because isListening is asked just before
    // each call. Fixed-priority listeners have no node and are not touched.
    auto apply = [&](EventListener* l) {
        if (l->getAssociatedNode() &&
            std::find(targets.begin(), targets.end(), l->getAssociatedNode()) != targets.end())
            l->setPaused(paused);
    };
    for (auto& entry : _listeners)
        for (EventListener* l : entry.second.sceneGraph) apply(l);
    for (EventListener* l : _toAdd) apply(l);
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    setPausedForTarget(target, recursive, true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    setPausedForTarget(target, recursive, false);
}

void EventDispatcher::setPriority(EventListener* listener, int fixedPriority) {
    if (!listener || listener->getFixedPriority() == 0) return;
    if (fixedPriority == 0) {
        log("EventDispatcher: fixed priority 0 is reserved for scene-graph listeners");
        return;
    }
    // Only the number changes; the list is put in order by sortListeners at the next dispatch. A
    // dispatch under way keeps the order of its snapshot, even if the change moves the listener
    // from before the scene graph to behind it, as from -1 to 5.
    listener->setFixedPriority(fixedPriority);
}

bool EventDispatcher::isListening(const EventListener* listener) const {
    return listener->isRegistered() && listener->isEnabled() && !listener->isPaused();
}

bool EventDispatcher::hasEventListener(EventListener::Type kind, const EventListener::ListenerID& customName) const {
    // Paused and disabled listeners count as well: this tells whether one is registered, not
    // whether one would be called.
    const ListenerKey key = keyOf(kind, customName);
    auto it = _listeners.find(key);
    // A key can stand with both lists empty, since removal leaves the entry in place until
    // updateListeners runs, so finding the key is not enough.
    if (it != _listeners.end() && (!it->second.fixed.empty() || !it->second.sceneGraph.empty())) return true;
    for (const EventListener* l : _toAdd)
        if (keyOf(l) == key) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Dispatching

void EventDispatcher::sortListeners(ListenerList& list) {
    // The sort is stable, so listeners of equal priority stay in the order they had, which for new
    // ones is the order of adding.
    std::stable_sort(list.fixed.begin(), list.fixed.end(), [](EventListener* a, EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    });
    SceneGraphOrder* graph = SceneGraphOrder::get();
    // A single listener needs no order, which spares the draw order update and the ranking.
    if (list.sceneGraph.size() < 2 || !graph) return;
    graph->updateDrawOrder();
    // On top first: drawn by a later camera, then higher global z-order, then later in the draw
    // order; nodes outside the running scene last.
    // Each listener's rank is asked once, not once per comparison.
    static std::vector<std::pair<DrawRank, EventListener*>> ranked;
    // The buffer is static to reuse its memory from one sort to the next, so it still holds the
    // last sort's entries and must be emptied.
    ranked.clear();
    for (EventListener* l : list.sceneGraph) {
        const Node* node = l->getAssociatedNode();
        // A listener without a node gets the lowest camera value there is, so the descending sort
        // below puts it at the end.
        ranked.emplace_back(node ? graph->drawRank(node) : DrawRank{INT_MIN, 0.f, -1}, l);
    }
    // The greatest rank comes first, so the node on top hears the event before those beneath it;
    // equal ranks keep their order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < ranked.size(); ++i) list.sceneGraph[i] = ranked[i].second;
}

void EventDispatcher::dispatchToListeners(ListenerList& list, const std::function<bool(EventListener*)>& onEvent) {
    sortListeners(list);
    // A snapshot: callbacks may add and remove listeners (released only after the dispatch).
    const std::vector<EventListener*> ordered = inDispatchOrder(list.fixed, list.sceneGraph);
    for (EventListener* l : ordered) {
        // Asked for each listener just before its call and not when the snapshot is made, so one
        // that an earlier callback removed, paused or disabled is passed over.
        if (!isListening(l)) continue;
        // True from onEvent ends the walk. It stands for a stopped event or, in the one-by-one
        // touch pass, for a swallowed touch.
        if (onEvent(l)) break;
    }
}

std::vector<EventListener*> EventDispatcher::getListenersInDispatchOrder(EventListener::Type kind,
                                                                        const EventListener::ListenerID& customName) {
    auto it = _listeners.find(keyOf(kind, customName));
    if (it == _listeners.end()) return {};
    // This sorts the stored list in place, as a dispatch does. The result includes paused and
    // disabled listeners but not those waiting in _toAdd, and the pointers in it are not retained.
    sortListeners(it->second);
    return inDispatchOrder(it->second.fixed, it->second.sceneGraph);
}

namespace {

// Whether the event is an object of the class its type names: the dispatcher and the listeners
// of a kind read it as that class (a touch event's touches, a key's code). A plain event made
// with a kind's type number is not one.
bool isOfItsKindsClass(Event* event) {
    switch (event->getType()) {
    case Event::Type::TOUCH: return dynamic_cast<EventTouch*>(event) != nullptr;
    case Event::Type::KEYBOARD: return dynamic_cast<EventKeyboard*>(event) != nullptr;
    case Event::Type::ACCELERATION: return dynamic_cast<EventAcceleration*>(event) != nullptr;
    case Event::Type::MOUSE: return dynamic_cast<EventMouse*>(event) != nullptr;
    case Event::Type::FOCUS: return dynamic_cast<EventFocus*>(event) != nullptr;
    case Event::Type::CUSTOM: return dynamic_cast<EventCustom*>(event) != nullptr;
    case Event::Type::GAME_CONTROLLER: return true;  // no class of its own: its listeners read none
    }
    return false;
}

} // namespace

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_isEnabled || !event) return;
    if (!isOfItsKindsClass(event)) {
        // Logged once for the whole run, across all dispatchers and event types, so that a
        // repeated wrong event does not flood the log.
        static bool logged = false;
        if (!logged) {
            logged = true;
            log("EventDispatcher: an event of type %d that is not of its kind's class reaches no listener",
                static_cast<int>(event->getType()));
        }
        return;
    }
    if (!_isInputEnabled) {
        // Switching input off holds back these four kinds; focus, game controller and custom
        // events still go through.
        switch (event->getType()) {
        case Event::Type::TOUCH:
        case Event::Type::MOUSE:
        case Event::Type::KEYBOARD:
        case Event::Type::ACCELERATION: return;
        default: break;
        }
    }
    // This counts nesting, as a callback may dispatch another event. The early returns all stand
    // above it, so it is matched by the decrement at the end.
    ++_inDispatch;
    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(classCast<EventTouch>(event, "a touch event"));
    } else {
        auto it = _listeners.find(keyFor(event));
        if (it != _listeners.end()) {
            dispatchToListeners(it->second, [event](EventListener* l) {
                // A listener may let go of its node, which the event still names as its target.
                const KeepAlive target(held(l->getAssociatedNode()));
                // For a fixed-priority listener this is null, which also clears the node of the
                // listener called before it.
                event->setCurrentTarget(l->getAssociatedNode());
                l->onEvent(event);
                return event->isStopped();
            });
        }
    }
    // An event kept past its dispatch must not go on naming a node that it does not hold.
    event->setCurrentTarget(nullptr);
    --_inDispatch;
    // Only the outermost dispatch applies the delayed changes. When a callback dispatches, the
    // count goes 1, 2, 1, and the inner call leaves _listeners alone: the outer one still uses an
    // entry in it, which updateListeners could erase.
    if (_inDispatch == 0) updateListeners();
}

void EventDispatcher::dispatchAndRelease(Event* event) {
    if (!event) return;
    const KeepAlive self(this);  // a listener may let go of this dispatcher
    dispatchEvent(event);
    // The caller's reference is given up here, even when dispatchEvent turned the event away
    // because the dispatcher is disabled. The caller must not use the event afterwards unless it
    // holds another reference.
    event->release();
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    auto* event = new EventCustom(eventName);
    event->setUserData(optionalUserData);
    const KeepAlive self(this);
    dispatchEvent(event);
    // A listener that keeps the event keeps no pointer into the caller's data.
    event->setUserData(nullptr);
    event->release();
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    if (!event) return;
    auto oneByOne = _listeners.find(keyOf(EventListener::Type::TOUCH_ONE_BY_ONE, {}));
    auto allAtOnce = _listeners.find(keyOf(EventListener::Type::TOUCH_ALL_AT_ONCE, {}));
    // A copy, so the walk over the touches does not depend on the event's own list, which a
    // callback may replace through setTouches.
    const std::vector<Touch*> original = event->getTouches();
    // Swallowed touches are taken out of this list, and the rest goes to the all-at-once
    // listeners. If A of the touches A and B is swallowed, they receive just B.
    std::vector<Touch*> remaining = original;
    const EventTouch::EventCode code = event->getEventCode();

    if (oneByOne != _listeners.end()) {
        // Each touch passes through all the one-by-one listeners before the next touch begins,
        // with the listeners sorted and snapshotted anew each time.
        for (Touch* touch : original) {
            bool swallowed = false;
            dispatchToListeners(oneByOne->second, [&](EventListener* l) {
                auto* listener = classCast<EventListenerTouchOneByOne>(l, "a one-by-one touch listener");
                if (!listener) return false;
                const KeepAlive target(held(listener->getAssociatedNode()));
                event->setCurrentTarget(listener->getAssociatedNode());
                auto& claimed = listener->_claimedTouches;
                auto claim = std::find(claimed.begin(), claimed.end(), touch);
                bool isClaimed = false;
                if (code == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        isClaimed = listener->onTouchBegan(touch, event);
                        // The callback may have removed its own listener, which cleared its
                        // claims. A claim recorded after that would be left over if the listener
                        // were added again.
                        if (isClaimed && listener->isRegistered()) listener->_claimedTouches.push_back(touch);
                    }
                } else if (claim != claimed.end()) {
                    // Later phases reach just the listeners that accepted this touch in
                    // onTouchBegan. Setting the flag here also lets such a listener swallow the
                    // touch again in each later phase.
                    isClaimed = true;
                    if (code == EventTouch::EventCode::MOVED) {
                        if (listener->onTouchMoved) listener->onTouchMoved(touch, event);
                    } else {
                        // The claim is dropped before the callback runs: a callback that removes
                        // the listener clears the vector, and the iterator would no longer be
                        // valid. It also ends the claim when no callback is set.
                        claimed.erase(claim);
                        if (code == EventTouch::EventCode::ENDED) {
                            if (listener->onTouchEnded) listener->onTouchEnded(touch, event);
                        } else if (listener->onTouchCancelled) {
                            listener->onTouchCancelled(touch, event);
                        }
                    }
                }
                // Stopping outweighs swallowing: it ends the whole event, the remaining touches
                // and the all-at-once pass included, while swallowing concerns this touch alone.
                if (event->isStopped()) return true;
                // A listener that its own callback removed no longer swallows, so the touch goes
                // on to the listeners behind it.
                if (isClaimed && listener->isRegistered() && listener->isSwallowTouches()) {
                    swallowed = true;
                    return true;
                }
                return false;
            });
            if (event->isStopped()) return;
            if (swallowed) remaining.erase(std::find(remaining.begin(), remaining.end(), touch));
        }
    }

    // When all touches were swallowed, the all-at-once listeners are not called at all, rather
    // than called with an empty list.
    if (allAtOnce != _listeners.end() && !remaining.empty()) {
        dispatchToListeners(allAtOnce->second, [&](EventListener* l) {
            auto* listener = classCast<EventListenerTouchAllAtOnce>(l, "an all-at-once touch listener");
            if (!listener) return false;
            const KeepAlive target(held(listener->getAssociatedNode()));
            event->setCurrentTarget(listener->getAssociatedNode());
            // No claims are kept here: a listener hears each phase on its own, even if it was not
            // called for the beginning of these touches. All listeners get the same list, and only
            // stopping the event ends the walk.
            switch (code) {
            case EventTouch::EventCode::BEGAN:
                if (listener->onTouchesBegan) listener->onTouchesBegan(remaining, event);
                break;
            case EventTouch::EventCode::MOVED:
                if (listener->onTouchesMoved) listener->onTouchesMoved(remaining, event);
                break;
            case EventTouch::EventCode::ENDED:
                if (listener->onTouchesEnded) listener->onTouchesEnded(remaining, event);
                break;
            case EventTouch::EventCode::CANCELLED:
                if (listener->onTouchesCancelled) listener->onTouchesCancelled(remaining, event);
                break;
            }
            return event->isStopped();
        });
    }
}

void EventDispatcher::updateListeners() {
    std::vector<EventListener*> toAdd;
    // Both waiting lists are emptied into locals before they are walked, since releasing a
    // listener can run code that adds or removes others and so changes the members.
    toAdd.swap(_toAdd);
    for (EventListener* listener : toAdd) forceAddListener(listener);
    std::vector<EventListener*> toRelease;
    toRelease.swap(_toRelease);
    // No dispatch is under way any more, so no snapshot still names these listeners and their
    // delayed release can take place.
    for (EventListener* listener : toRelease) listener->release();
    // Keys left without listeners are dropped here, or the map would keep an entry for each custom
    // event name once listened to. This waits until the outermost dispatch is over because a
    // running one still refers to its list.
    for (auto it = _listeners.begin(); it != _listeners.end();) {
        if (it->second.fixed.empty() && it->second.sceneGraph.empty()) {
            it = _listeners.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace tavik2d
