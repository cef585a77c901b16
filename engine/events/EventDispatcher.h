// The event dispatcher: delivers events to listeners by priority.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/events/EventListener.h"

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavik2d {

class Node;
class EventCustom;
class EventTouch;

// Holds listeners (retained) by their kind and listener id. The kind is the class the engine made
// the listener of, so a custom listener or event that a script names like one of the engine's own
// ids (a key listener's, a touch listener's) never meets the engine's listeners of that id. An
// event goes to the listeners of its kind and id in this order: fixed priorities below 0 (lowest first), then scene-graph listeners (the node drawn on
// top first, within the running scene), then fixed priorities above 0. Touches first go to the
// one-by-one listeners, then what is left of them to the all-at-once listeners. Listeners added
// or removed while an event is dispatched take effect after the outermost dispatch returns.
class EventDispatcher : public Ref {
public:
    TV_CREATE_PLAIN(EventDispatcher)
    EventDispatcher();
    ~EventDispatcher() override;
    // A dying node leaves every dispatcher, not only its own: a script may have added a listener
    // for it to another one, or taken the node's dispatcher away.
    static void removeEventListenersForDeadTarget(Node* target);

    // The listener must be available (checkAvailable) and not yet in a dispatcher.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // fixedPriority must not be 0.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // A listener of fixed priority 1 for the custom events of that name.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForType(EventListener::Type listenerType);
    // Also the listeners of the node's descendants when recursive.
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    // Only the custom listeners of that name.
    void removeCustomEventListeners(const std::string& customEventName);
    void removeAllEventListeners();

    // Scene-graph listeners of paused targets hear nothing; nodes pause and resume their own
    // listeners when they leave and enter the running scene.
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    // Changes the priority of a fixed-priority listener.
    void setPriority(EventListener* listener, int fixedPriority);

    // A disabled dispatcher drops every event.
    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }
    // With input held off, touch, mouse, keyboard and acceleration events are dropped while
    // custom and the other events still reach their listeners.
    void setInputEnabled(bool isEnabled) { _isInputEnabled = isEnabled; }
    bool isInputEnabled() const { return _isInputEnabled; }

    void dispatchEvent(Event* event);
    // Dispatches an event made with new for this dispatch, then lets go of it: a listener that kept
    // the event keeps it alive, any other use ends with the dispatch. Null is skipped.
    void dispatchAndRelease(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    // Whether listeners of the kind (custom listeners: of the name) are added.
    bool hasEventListener(EventListener::Type kind, const EventListener::ListenerID& customName = {}) const;
    // The listeners of a kind (custom listeners: of the name) in dispatch order (for inspection and
    // tests).
    std::vector<EventListener*> getListenersInDispatchOrder(EventListener::Type kind,
                                                            const EventListener::ListenerID& customName = {});

private:
    struct ListenerList {
        std::vector<EventListener*> fixed;       // sorted by priority when dispatching
        std::vector<EventListener*> sceneGraph;  // sorted by draw order when dispatching
    };

    // Where listeners are filed: their kind, and for custom listeners their name (the other kinds
    // have one id each).
    using ListenerKey = std::pair<EventListener::Type, EventListener::ListenerID>;
    static ListenerKey keyOf(const EventListener* listener);
    static ListenerKey keyOf(EventListener::Type kind, const EventListener::ListenerID& customName);
    // The key of the listeners that hear a (non-touch) event, by its class.
    static ListenerKey keyFor(Event* event);
    // Logs why a listener cannot be added.
    bool canAdd(EventListener* listener) const;
    void addListener(EventListener* listener);
    void forceAddListener(EventListener* listener);
    void removeFromList(EventListener* listener);
    void sortListeners(ListenerList& list);
    // Calls onEvent for each listener in order until it returns true.
    void dispatchToListeners(ListenerList& list, const std::function<bool(EventListener*)>& onEvent);
    void dispatchTouchEvent(EventTouch* event);
    void updateListeners();
    bool isListening(const EventListener* listener) const;
    // The target (and its descendants when recursive) that have scene-graph listeners here.
    void collectTargets(Node* target, bool recursive, std::vector<Node*>& out) const;
    void setPausedForTarget(Node* target, bool recursive, bool paused);

    std::map<ListenerKey, ListenerList> _listeners;
    std::vector<EventListener*> _toAdd;        // retained; added after the current dispatch
    std::vector<EventListener*> _toRelease;    // removed during a dispatch; released after it
    // How many scene-graph listeners each node has here (nodes without any are absent): every
    // node asks at its death and as it enters and leaves the scene, and most have none.
    std::unordered_map<const Node*, unsigned> _sceneGraphListenerCounts;
    int _inDispatch = 0;
    bool _isEnabled = true;
    bool _isInputEnabled = true;
};

} // namespace tavik2d
