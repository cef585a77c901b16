// Event listeners.
#include "engine/events/EventListener.h"

#include "engine/base/ClassCast.h"

namespace tavik2d {

// Builds each kind of listener and turns a general event into a call of the matching typed
// callback. A create function makes the object and runs its init, which files the type and id
// through EventListener::init and, except for touch listeners, stores a lambda as _onEvent. When
// onEvent runs, that lambda casts the event to its own class and calls the callback fields, read
// afresh at that moment, so they may be set after creation. checkAvailable tells whether enough
// callbacks are set for adding the listener, and clone builds a new listener with the same
// callbacks.
const std::string EventListenerTouchOneByOne::LISTENER_ID = "__tv_touch_one_by_one";
const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__tv_touch_all_at_once";
const std::string EventListenerKeyboard::LISTENER_ID = "__tv_keyboard";
const std::string EventListenerMouse::LISTENER_ID = "__tv_mouse";
const std::string EventListenerAcceleration::LISTENER_ID = "__tv_acceleration";
const std::string EventListenerFocus::LISTENER_ID = "__tv_focus_event";

// Must run before the listener is added to a dispatcher: a later call would clear the registered
// flag while the dispatcher still holds the listener. The fixed priority and the node are left as
// they were.
bool EventListener::init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback) {
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    // Overrides the field's default of false, so a fresh listener counts as paused until
    // setPaused(false) is called.
    _paused = true;
    _isEnabled = true;
    return true;
}

// ---------------------------------------------------------------------------------------------

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    // The lambda captures the arguments by reference, so it must not outlive this call.
    return createWith<EventListenerCustom>(
        [&](EventListenerCustom* l) { return l->init(eventName, callback); });
}

// The event name becomes the listener id. An empty callback does not make init fail;
// checkAvailable reports it afterwards.
bool EventListenerCustom::init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback) {
    _onCustomEvent = callback;
    // Captures this, so the lambda belongs to this one object; copying _onEvent into another
    // listener would still call the callback of the first.
    return EventListener::init(Type::CUSTOM, listenerId, [this](Event* event) {
        auto* custom = classCast<EventCustom>(event, "a custom listener's event");
        if (custom && _onCustomEvent) _onCustomEvent(custom);
    });
}

bool EventListenerCustom::checkAvailable() {
    // The base test alone is not enough: init sets _onEvent to a lambda even when the custom
    // callback is empty.
    return EventListener::checkAvailable() && _onCustomEvent != nullptr;
}

EventListenerCustom* EventListenerCustom::clone() {
    // The id doubles as the event name: a listener created for "score" has the id "score", so its
    // clone hears "score" too.
    return EventListenerCustom::create(_listenerID, _onCustomEvent);
}

// ---------------------------------------------------------------------------------------------

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    return createWith<EventListenerTouchOneByOne>([](EventListenerTouchOneByOne* l) { return l->init(); });
}

bool EventListenerTouchOneByOne::init() {
    // Touch listeners are called through their own callbacks, not through onEvent.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

bool EventListenerTouchOneByOne::checkAvailable() {
    // Without a began callback no touch could ever be claimed.
    return onTouchBegan != nullptr;
}

// Claimed touches are not copied, so the clone has to claim touches through its own onTouchBegan.
// It also starts enabled, even if this listener is disabled.
EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    EventListenerTouchOneByOne* copy = create();
    if (!copy) return nullptr;
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    copy->_needSwallow = _needSwallow;
    return copy;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    return createWith<EventListenerTouchAllAtOnce>([](EventListenerTouchAllAtOnce* l) { return l->init(); });
}

bool EventListenerTouchAllAtOnce::init() {
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

// One callback of the four is enough. The base test would fail here, because init leaves _onEvent
// empty.
bool EventListenerTouchAllAtOnce::checkAvailable() {
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    EventListenerTouchAllAtOnce* copy = create();
    if (!copy) return nullptr;
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

// ---------------------------------------------------------------------------------------------

EventListenerKeyboard* EventListenerKeyboard::create() {
    return createWith<EventListenerKeyboard>([](EventListenerKeyboard* l) { return l->init(); });
}

bool EventListenerKeyboard::init() {
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, [this](Event* event) {
        auto* keyboardEvent = classCast<EventKeyboard>(event, "a key listener's event");
        if (!keyboardEvent) return;
        // One listener type serves both directions, so a listener with only onKeyPressed set
        // ignores the release of a key.
        if (keyboardEvent->isPressed()) {
            if (onKeyPressed) onKeyPressed(keyboardEvent->getKeyCode(), event);
        } else {
            if (onKeyReleased) onKeyReleased(keyboardEvent->getKeyCode(), event);
        }
    });
}

bool EventListenerKeyboard::checkAvailable() {
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone() {
    // create gives the copy a lambda bound to itself, so only the public callbacks need copying.
    EventListenerKeyboard* copy = create();
    if (!copy) return nullptr;
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

// ---------------------------------------------------------------------------------------------

EventListenerMouse* EventListenerMouse::create() {
    return createWith<EventListenerMouse>([](EventListenerMouse* l) { return l->init(); });
}

bool EventListenerMouse::init() {
    return EventListener::init(Type::MOUSE, LISTENER_ID, [this](Event* event) {
        auto* mouseEvent = classCast<EventMouse>(event, "a mouse listener's event");
        if (!mouseEvent) return;
        switch (mouseEvent->getMouseEventType()) {
        case EventMouse::MouseEventType::MOUSE_DOWN:
            if (onMouseDown) onMouseDown(mouseEvent);
            break;
        case EventMouse::MouseEventType::MOUSE_UP:
            if (onMouseUp) onMouseUp(mouseEvent);
            break;
        case EventMouse::MouseEventType::MOUSE_MOVE:
            if (onMouseMove) onMouseMove(mouseEvent);
            break;
        case EventMouse::MouseEventType::MOUSE_SCROLL:
            if (onMouseScroll) onMouseScroll(mouseEvent);
            break;
        // Mouse events of any other type are ignored.
        default:
            break;
        }
    });
}

bool EventListenerMouse::checkAvailable() {
    // Accepted even with no callback set; the lambda tests each one before calling it, so
    // callbacks can be assigned after the listener is added.
    return true;
}

EventListenerMouse* EventListenerMouse::clone() {
    EventListenerMouse* copy = create();
    if (!copy) return nullptr;
    copy->onMouseDown = onMouseDown;
    copy->onMouseUp = onMouseUp;
    copy->onMouseMove = onMouseMove;
    copy->onMouseScroll = onMouseScroll;
    return copy;
}

// ---------------------------------------------------------------------------------------------

EventListenerAcceleration* EventListenerAcceleration::create(
    const std::function<void(Acceleration*, Event*)>& callback) {
    return createWith<EventListenerAcceleration>(
        [&](EventListenerAcceleration* l) { return l->init(callback); });
}

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback) {
    onAccelerationEvent = callback;
    return EventListener::init(Type::ACCELERATION, LISTENER_ID, [this](Event* event) {
        auto* accEvent = classCast<EventAcceleration>(event, "an acceleration listener's event");
        if (!accEvent) return;
        // A local copy: changes the callback makes through the pointer do not reach the event, and
        // the pointer is valid only until the callback returns.
        Acceleration acc = accEvent->getAcceleration();
        if (onAccelerationEvent) onAccelerationEvent(&acc, event);
    });
}

bool EventListenerAcceleration::checkAvailable() {
    return onAccelerationEvent != nullptr;
}

EventListenerAcceleration* EventListenerAcceleration::clone() {
    // The callback goes through create because init would overwrite the field with its argument.
    return EventListenerAcceleration::create(onAccelerationEvent);
}

// ---------------------------------------------------------------------------------------------

EventListenerFocus* EventListenerFocus::create() {
    return createWith<EventListenerFocus>([](EventListenerFocus* l) { return l->init(); });
}

bool EventListenerFocus::init() {
    return EventListener::init(Type::FOCUS, LISTENER_ID, [this](Event* event) {
        auto* focusEvent = classCast<EventFocus>(event, "a focus listener's event");
        // The widget losing focus comes first, the one gaining it second; both have the same type,
        // so the compiler would not catch a swap.
        if (focusEvent && onFocusChanged) onFocusChanged(focusEvent->getWidgetLoseFocus(), focusEvent->getWidgetGetFocus());
    });
}

bool EventListenerFocus::checkAvailable() {
    return onFocusChanged != nullptr;
}

EventListenerFocus* EventListenerFocus::clone() {
    EventListenerFocus* copy = create();
    // If creation fails, copy is null and is returned as it is.
    if (copy) copy->onFocusChanged = onFocusChanged;
    return copy;
}

} // namespace tavik2d
