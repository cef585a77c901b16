// Events: what listeners receive.
#pragma once

#include "engine/base/Ref.h"

#include <string>
#include "engine/base/CreateFunc.h"

namespace tavik2d {

namespace ui {
class Widget;
}

class Event : public Ref {
public:
    enum class Type { TOUCH, KEYBOARD, ACCELERATION, MOUSE, FOCUS, GAME_CONTROLLER, CUSTOM };
    explicit Event(Type type) : _type(type) {}
    Type getType() const { return _type; }

protected:
    Type _type;
};

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}
    const std::string& getEventName() const { return _eventName; }

protected:
    std::string _eventName;
};

class EventTouch : public Event {
public:
    EventTouch() : Event(Type::TOUCH) {}
};

class EventKeyboard : public Event {
public:
    enum class KeyCode { KEY_NONE = 0 };
    EventKeyboard(KeyCode keyCode, bool isPressed) : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

protected:
    KeyCode _keyCode;
    bool _isPressed;
};

class EventMouse : public Event {
public:
    enum class MouseEventType { MOUSE_NONE, MOUSE_DOWN, MOUSE_UP, MOUSE_MOVE, MOUSE_SCROLL };
    explicit EventMouse(MouseEventType mouseEventCode) : Event(Type::MOUSE), _mouseEventType(mouseEventCode) {}

protected:
    MouseEventType _mouseEventType;
};

class EventAcceleration : public Event {
public:
    EventAcceleration() : Event(Type::ACCELERATION) {}
};

class EventFocus : public Event {
public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
        : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus) {}

protected:
    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;
};

} // namespace tavik2d
