// Events: what listeners receive.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"
#include "engine/base/Value.h"
#include "engine/base/Vec.h"
#include "engine/events/ViewTrail.h"

#include <string>
#include <vector>

namespace tavik2d {

class Node;
class Touch;

namespace ui {
class Widget;
}

// The base of all events. A listener may stop an event's propagation: listeners after it in
// the dispatch order do not see it.
//
// Events live on the heap, each class's destructor protected so that none can be made on the
// stack: a handler may keep the event it is handed past its dispatch (retain it, make it a node's
// user object, put it in an array), and the event then lives as long as something holds it.
// Whoever dispatches an event made for the dispatch lets go of it afterwards
// (EventDispatcher::dispatchAndRelease).
class Event : public Ref {
public:
    enum class Type { TOUCH, KEYBOARD, ACCELERATION, MOUSE, FOCUS, GAME_CONTROLLER, CUSTOM };

    explicit Event(Type type) : _type(type) {}

    Type getType() const { return _type; }
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }
    // The node of the scene-graph listener being called, null for fixed-priority listeners.
    Node* getCurrentTarget() const { return _currentTarget; }

    // Used by the dispatcher.
    void setCurrentTarget(Node* target) { _currentTarget = target; }
    void resetStopped() { _isStopped = false; }

protected:
    ~Event() override = default;

    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr;
};

// An event with a name and an optional pointer the dispatching code chooses.
class EventCustom : public Event {
public:
    // What an event tells the script listeners of its name, besides the event: values and engine
    // objects under names, handed to each as a table after the event. The objects are not held:
    // they live while the event is dispatched.
    struct ScriptData {
        ValueMap values;
        std::vector<std::pair<std::string, Ref*>> objects;
    };

    explicit EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

    const std::string& getEventName() const { return _eventName; }
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    // Not owned; null (the default) tells script listeners nothing more.
    void setScriptData(const ScriptData* data) { _scriptData = data; }
    const ScriptData* getScriptData() const { return _scriptData; }

protected:
    ~EventCustom() override = default;

    std::string _eventName;
    void* _userData = nullptr;
    const ScriptData* _scriptData = nullptr;
};

// One phase of one or more touches, which the event holds (retained) while it lives.
class EventTouch : public Event {
public:
    enum class EventCode { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELLED = 3 };
    static const int MAX_TOUCHES = 15;

    EventTouch() : Event(Type::TOUCH) {}

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches);

protected:
    ~EventTouch() override;

    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

// A key pressed or released.
class EventKeyboard : public Event {
public:
    // The numbering is part of the script interface: scripts see the key codes as numbers
    // (the back key is 7 and the menu key 18).
    enum class KeyCode {
        KEY_NONE = 0,
        KEY_PAUSE,
        KEY_SCROLL_LOCK,
        KEY_PRINT,
        KEY_SYSREQ,
        KEY_BREAK,
        KEY_ESCAPE,
        KEY_BACK,
        KEY_BACKSPACE,
        KEY_TAB,
        KEY_RETURN,
        KEY_CAPS_LOCK,
        KEY_SHIFT,
        KEY_RIGHT_SHIFT,
        KEY_CTRL,
        KEY_RIGHT_CTRL,
        KEY_ALT,
        KEY_RIGHT_ALT,
        KEY_MENU,
        KEY_HYPER,
        KEY_INSERT,
        KEY_HOME,
        KEY_PG_UP,
        KEY_DELETE,
        KEY_END,
        KEY_PG_DOWN,
        KEY_LEFT_ARROW,
        KEY_RIGHT_ARROW,
        KEY_UP_ARROW,
        KEY_DOWN_ARROW,
        KEY_NUM_LOCK,
        KEY_KP_PLUS,
        KEY_KP_MINUS,
        KEY_KP_MULTIPLY,
        KEY_KP_DIVIDE,
        KEY_KP_ENTER,
        KEY_KP_HOME,
        KEY_KP_UP,
        KEY_KP_PG_UP,
        KEY_KP_LEFT,
        KEY_KP_FIVE,
        KEY_KP_RIGHT,
        KEY_KP_END,
        KEY_KP_DOWN,
        KEY_KP_PG_DOWN,
        KEY_KP_INSERT,
        KEY_KP_DELETE,
        KEY_F1,
        KEY_F2,
        KEY_F3,
        KEY_F4,
        KEY_F5,
        KEY_F6,
        KEY_F7,
        KEY_F8,
        KEY_F9,
        KEY_F10,
        KEY_F11,
        KEY_F12,
        KEY_SPACE,
        KEY_EXCLAM,
        KEY_QUOTE,
        KEY_NUMBER,
        KEY_DOLLAR,
        KEY_PERCENT,
        KEY_CIRCUMFLEX,
        KEY_AMPERSAND,
        KEY_APOSTROPHE,
        KEY_LEFT_PARENTHESIS,
        KEY_RIGHT_PARENTHESIS,
        KEY_ASTERISK,
        KEY_PLUS,
        KEY_COMMA,
        KEY_MINUS,
        KEY_PERIOD,
        KEY_SLASH,
        KEY_0,
        KEY_1,
        KEY_2,
        KEY_3,
        KEY_4,
        KEY_5,
        KEY_6,
        KEY_7,
        KEY_8,
        KEY_9,
        KEY_COLON,
        KEY_SEMICOLON,
        KEY_LESS_THAN,
        KEY_EQUAL,
        KEY_GREATER_THAN,
        KEY_QUESTION,
        KEY_AT,
        KEY_A,
        KEY_B,
        KEY_C,
        KEY_D,
        KEY_E,
        KEY_F,
        KEY_G,
        KEY_H,
        KEY_I,
        KEY_J,
        KEY_K,
        KEY_L,
        KEY_M,
        KEY_N,
        KEY_O,
        KEY_P,
        KEY_Q,
        KEY_R,
        KEY_S,
        KEY_T,
        KEY_U,
        KEY_V,
        KEY_W,
        KEY_X,
        KEY_Y,
        KEY_Z,
        KEY_LEFT_BRACKET,
        KEY_BACK_SLASH,
        KEY_RIGHT_BRACKET,
        KEY_UNDERSCORE,
        KEY_GRAVE,
        KEY_LEFT_BRACE,
        KEY_BAR,
        KEY_RIGHT_BRACE,
        KEY_TILDE,
        KEY_ENTER,
        KEY_PLAY,
        KEY_DPAD_LEFT,
        KEY_DPAD_RIGHT,
        KEY_DPAD_UP,
        KEY_DPAD_DOWN,
        KEY_DPAD_CENTER,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed)
        : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

protected:
    ~EventKeyboard() override = default;

    KeyCode _keyCode;
    bool _isPressed;
};

// A mouse button, move or scroll. The cursor position is in view coordinates (y down).
class EventMouse : public Event {
public:
    enum class MouseEventType { MOUSE_NONE, MOUSE_DOWN, MOUSE_UP, MOUSE_MOVE, MOUSE_SCROLL };
    enum class MouseButton { BUTTON_UNSET = -1, BUTTON_LEFT = 0, BUTTON_RIGHT = 1, BUTTON_MIDDLE = 2 };

    explicit EventMouse(MouseEventType mouseEventCode) : Event(Type::MOUSE), _mouseEventType(mouseEventCode) {}

    MouseEventType getMouseEventType() const { return _mouseEventType; }
    void setScrollData(float scrollX, float scrollY) { _scrollX = scrollX; _scrollY = scrollY; }
    float getScrollX() const { return _scrollX; }
    float getScrollY() const { return _scrollY; }
    // The first call also fixes the start location; later calls move the previous one along.
    void setCursorPosition(float x, float y) { _trail.moveTo(Vec2(x, y)); }
    float getCursorX() const { return _trail.current().x; }
    float getCursorY() const { return _trail.current().y; }
    void setMouseButton(int button) { _mouseButton = button; }
    int getMouseButton() const { return _mouseButton; }

    Vec2 getLocationInView() const { return _trail.current(); }
    Vec2 getPreviousLocationInView() const { return _trail.previous(); }
    Vec2 getStartLocationInView() const { return _trail.start(); }
    // The view locations converted to GL coordinates by the director.
    Vec2 getLocation() const { return _trail.location(); }
    Vec2 getPreviousLocation() const { return _trail.previousLocation(); }
    Vec2 getStartLocation() const { return _trail.startLocation(); }
    Vec2 getDelta() const { return _trail.delta(); }

protected:
    ~EventMouse() override = default;

    MouseEventType _mouseEventType;
    int _mouseButton = static_cast<int>(MouseButton::BUTTON_UNSET);
    float _scrollX = 0;
    float _scrollY = 0;
    ViewTrail _trail;
};

// One accelerometer sample.
class EventAcceleration : public Event {
public:
    EventAcceleration() : Event(Type::ACCELERATION) {}
    explicit EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), _acc(acc) {}

    const Acceleration& getAcceleration() const { return _acc; }

protected:
    ~EventAcceleration() override = default;

    Acceleration _acc;
};

// Focus moving from one widget to another (either may be null), both held (retained) while the
// event lives.
class EventFocus : public Event {
public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);

    ui::Widget* getWidgetGetFocus() const { return _widgetGetFocus; }
    ui::Widget* getWidgetLoseFocus() const { return _widgetLoseFocus; }

    // The widget class lies above this layer, which holds a widget as the counted object this
    // gives. The widget class installs it as it makes its first widget; before that there is no
    // widget to hold.
    static inline Ref* (*countedWidget)(ui::Widget* widget) = nullptr;

protected:
    ~EventFocus() override;

    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;
    Ref* _heldGet;
    Ref* _heldLose;
};

} // namespace tavik2d
