// Event listeners: the callbacks the event dispatcher calls.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/events/Event.h"

#include <functional>
#include <string>
#include <vector>

namespace tavik2d {

class Node;

// A listener receives the events whose listener id it has. It is added to a dispatcher either
// with a fixed priority (lower first; 0 is reserved) or with scene-graph priority for a node (the
// node drawn on top first); a scene-graph listener hears nothing while its node is not running
// or is paused.
class EventListener : public Ref {
public:
    enum class Type {
        UNKNOWN,
        TOUCH_ONE_BY_ONE,
        TOUCH_ALL_AT_ONCE,
        KEYBOARD,
        MOUSE,
        ACCELERATION,
        FOCUS,
        GAME_CONTROLLER,
        CUSTOM,
    };
    // Events are matched to listeners by this text (for custom events, the event name).
    using ListenerID = std::string;

    // A listener that is not initialised hears nothing (checkAvailable is false).
    EventListener() = default;
    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    // Whether the listener has what it needs to be added to a dispatcher.
    virtual bool checkAvailable() { return _onEvent != nullptr; }
    // A copy with the same callbacks, not added anywhere (autoreleased).
    virtual EventListener* clone() { return nullptr; }

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    int getFixedPriority() const { return _fixedPriority; }
    Node* getAssociatedNode() const { return _node; }
    bool isRegistered() const { return _isRegistered; }
    bool isPaused() const { return _paused; }

    // The dispatcher calls this with each event the listener hears.
    void onEvent(Event* event) {
        if (_onEvent) _onEvent(event);
    }

protected:
    friend class EventDispatcher;

    void setPaused(bool paused) { _paused = paused; }
    void setRegistered(bool registered) { _isRegistered = registered; }
    void setFixedPriority(int fixedPriority) { _fixedPriority = fixedPriority; }
    void setAssociatedNode(Node* node) { _node = node; }

    std::function<void(Event*)> _onEvent;
    Type _type = Type::UNKNOWN;
    ListenerID _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;  // scene-graph listeners only; not retained
    bool _paused = false;
    bool _isEnabled = true;
};

// Hears the custom events of one name.
class EventListenerCustom : public EventListener {
public:
    TV_CREATE_PLAIN(EventListenerCustom)
    static EventListenerCustom* create(const std::string& eventName,
                                       const std::function<void(EventCustom*)>& callback);

    bool init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback);
    bool checkAvailable() override;
    EventListenerCustom* clone() override;

protected:
    std::function<void(EventCustom*)> _onCustomEvent;
};

// Hears touches one at a time. A touch reaches the moved, ended and cancelled callbacks only
// when onTouchBegan returned true for it (the listener claimed it); a swallowing listener keeps
// a claimed touch from the listeners after it.
class EventListenerTouchOneByOne : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerTouchOneByOne* create();
    bool init();

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    bool checkAvailable() override;
    EventListenerTouchOneByOne* clone() override;

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    // The touches this listener claimed and that have not ended.
    std::vector<Touch*> _claimedTouches;
    bool _needSwallow = false;
};

// Hears every touch of a phase in one call.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerTouchAllAtOnce* create();
    bool init();

    bool checkAvailable() override;
    EventListenerTouchAllAtOnce* clone() override;

    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;
};

class EventListenerKeyboard : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerKeyboard* create();
    bool init();

    bool checkAvailable() override;
    EventListenerKeyboard* clone() override;

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;
};

class EventListenerMouse : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerMouse* create();
    bool init();

    bool checkAvailable() override;
    EventListenerMouse* clone() override;

    std::function<void(EventMouse*)> onMouseDown;
    std::function<void(EventMouse*)> onMouseUp;
    std::function<void(EventMouse*)> onMouseMove;
    std::function<void(EventMouse*)> onMouseScroll;
};

class EventListenerAcceleration : public EventListener {
public:
    static const std::string LISTENER_ID;

    TV_CREATE_PLAIN(EventListenerAcceleration)
    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);
    bool init(const std::function<void(Acceleration*, Event*)>& callback);

    bool checkAvailable() override;
    EventListenerAcceleration* clone() override;

    std::function<void(Acceleration*, Event*)> onAccelerationEvent;
};

class EventListenerFocus : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerFocus* create();
    bool init();

    bool checkAvailable() override;
    EventListenerFocus* clone() override;

    std::function<void(ui::Widget*, ui::Widget*)> onFocusChanged;
};

} // namespace tavik2d
