// Event listeners: the callbacks the event dispatcher calls.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class EventListener : public Ref {
public:
};

class EventListenerCustom : public EventListener {
public:
    TV_CREATE_PLAIN(EventListenerCustom)
};

class EventListenerTouchOneByOne : public EventListener {
public:
    TV_CREATE_PLAIN(EventListenerTouchOneByOne)
};

class EventListenerTouchAllAtOnce : public EventListener {
public:
    TV_CREATE_PLAIN(EventListenerTouchAllAtOnce)
};

class EventListenerKeyboard : public EventListener {
public:
    TV_CREATE_PLAIN(EventListenerKeyboard)
};

class EventListenerMouse : public EventListener {
public:
    TV_CREATE_PLAIN(EventListenerMouse)
};

class EventListenerAcceleration : public EventListener {
public:
    TV_CREATE_PLAIN(EventListenerAcceleration)
};

class EventListenerFocus : public EventListener {
public:
    TV_CREATE_PLAIN(EventListenerFocus)
};

} // namespace tavik2d
