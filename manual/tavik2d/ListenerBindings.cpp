// Event-listener bindings: listeners whose engine callbacks forward to the Lua handlers kept
// under the listener, by handler kind, through the script engine.
#include "manual/tavik2d/CallbackBindings.h"

#include "bridge/LuaEngine.h"
#include "bridge/conversions/ScalarConversions.h"
#include "engine/base/WeakLink.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "manual/tavik2d/ManualSupport.h"

#include <cmath>
#include <type_traits>
#include <typeinfo>
#include <new>
#include <string>
#include <vector>

namespace tavik2d::manual {

namespace {

using Kind = ScriptHandlerKind;

// Hands the listener's handler of the kind its data through the current script engine. The
// forwarders name their listener by a link, not its address: a copy of a forwarder (the engine's
// clone of a listener) calls no handler once its listener has ended, whatever is later registered
// at that address.
int forward(EventListener* listener, Kind kind, void* data) {
    ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine();
    if (!engine || !listener) return 0;
    ObjectEventPayload payload{handlerKey(listener), data};
    return engine->dispatchHandlerKind(static_cast<int>(kind), &payload);
}

// Sets the listener's engine callback of the kind to a forwarder; false when the kind is not
// one of the listener's class.
bool installForwarder(EventListener* listener, Kind kind) {
    if (auto* keyboard = dynamic_cast<EventListenerKeyboard*>(listener)) {
        auto forwarder = [link = WeakLink<EventListener>(keyboard), kind](EventKeyboard::KeyCode code, Event* event) {
            KeyboardEventData data{static_cast<int>(code), event};
            forward(link, kind, &data);
        };
        if (kind == Kind::KeyDown) keyboard->onKeyPressed = forwarder;
        else if (kind == Kind::KeyUp) keyboard->onKeyReleased = forwarder;
        else return false;
        return true;
    }
    if (auto* touches = dynamic_cast<EventListenerTouchOneByOne*>(listener)) {
        const WeakLink<EventListener> link(touches);
        if (kind == Kind::SingleTouchBegan) {
            touches->onTouchBegan = [link](Touch* touch, Event* event) {
                TouchEventData data{touch, event};
                return forward(link, Kind::SingleTouchBegan, &data) != 0;
            };
            return true;
        }
        auto forwarder = [link, kind](Touch* touch, Event* event) {
            TouchEventData data{touch, event};
            forward(link, kind, &data);
        };
        if (kind == Kind::SingleTouchMoved) touches->onTouchMoved = forwarder;
        else if (kind == Kind::SingleTouchEnded) touches->onTouchEnded = forwarder;
        else if (kind == Kind::SingleTouchCancelled) touches->onTouchCancelled = forwarder;
        else return false;
        return true;
    }
    if (auto* touches = dynamic_cast<EventListenerTouchAllAtOnce*>(listener)) {
        auto forwarder = [link = WeakLink<EventListener>(touches), kind](const std::vector<Touch*>& list, Event* event) {
            const std::vector<Touch*> copy = list;  // the dispatch may change the engine's list
            TouchesEventData data{&copy, event};
            forward(link, kind, &data);
        };
        if (kind == Kind::MultiTouchBegan) touches->onTouchesBegan = forwarder;
        else if (kind == Kind::MultiTouchMoved) touches->onTouchesMoved = forwarder;
        else if (kind == Kind::MultiTouchEnded) touches->onTouchesEnded = forwarder;
        else if (kind == Kind::MultiTouchCancelled) touches->onTouchesCancelled = forwarder;
        else return false;
        return true;
    }
    if (auto* mouse = dynamic_cast<EventListenerMouse*>(listener)) {
        auto forwarder = [link = WeakLink<EventListener>(mouse), kind](EventMouse* event) {
            Ref* data = event;
            forward(link, kind, &data);
        };
        if (kind == Kind::MouseButtonDown) mouse->onMouseDown = forwarder;
        else if (kind == Kind::MouseButtonUp) mouse->onMouseUp = forwarder;
        else if (kind == Kind::MouseMoved) mouse->onMouseMove = forwarder;
        else if (kind == Kind::MouseScrolled) mouse->onMouseScroll = forwarder;
        else return false;
        return true;
    }
    return false;
}

EventListenerAcceleration* createScriptAccelerationListener() {
    auto* listener = new (std::nothrow) EventListenerAcceleration();
    if (!listener) return nullptr;
    const bool ready = listener->init([link = WeakLink<EventListener>(listener)](Acceleration* acc, Event* event) {
        AccelerationEventData data{acc, event};
        forward(link, Kind::AccelerationListener, &data);
    });
    if (!ready) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

EventListenerCustom* createScriptCustomListener(const std::string& eventName) {
    auto* listener = new (std::nothrow) EventListenerCustom();
    if (!listener) return nullptr;
    const bool ready = listener->init(eventName, [link = WeakLink<EventListener>(listener)](EventCustom* event) {
        forward(link, Kind::CustomEventListener, event);
    });
    if (!ready) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

// Gives the clone its own copy of the source's handler of the kind; false when there is none.
bool copyHandler(EventListener* source, EventListener* clone, Kind kind) {
    if (!source || !clone) return false;
    const int handler = findHandler(source, kind);
    ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine();
    if (!handler || !engine) return false;
    ScriptHandlerMgr::getInstance()->registerScriptHandler(handlerKey(clone), engine->copyHandler(handler), kind);
    return true;
}

// Gives the clone its own copy of the source's handler of the kind and a forwarder for it.
void cloneListenerHandlers(EventListener* source, EventListener* clone, Kind kind) {
    if (copyHandler(source, clone, kind)) installForwarder(clone, kind);
}

// ---------------------------------------------------------------------------------------------
// The four listeners with per-kind handlers

// The names and handler kinds of a listener class, in the order a clone copies them.
template <class T>
struct ListenerClass;

#define TV_LISTENER_CLASS(Class, ...)                                                              \
    template <>                                                                                    \
    struct ListenerClass<Class> {                                                                  \
        static constexpr const char* luaType = "tv." #Class;                                       \
        static constexpr const char* create = "tv." #Class ":create";                              \
        static constexpr const char* registerName = "tv." #Class ":registerScriptHandler";         \
        static constexpr const char* cloneName = "tv." #Class ":clone";                            \
        static constexpr const char* registerBinding = "lua_tavik_" #Class "_registerScriptHandler"; \
        static constexpr const char* cloneBinding = "lua_tavik_" #Class "_clone";                  \
        static constexpr Kind kinds[] = {__VA_ARGS__};                                             \
    }

TV_LISTENER_CLASS(EventListenerKeyboard, Kind::KeyDown, Kind::KeyUp);
TV_LISTENER_CLASS(EventListenerMouse, Kind::MouseButtonDown, Kind::MouseMoved, Kind::MouseScrolled,
                  Kind::MouseButtonUp);
TV_LISTENER_CLASS(EventListenerTouchOneByOne, Kind::SingleTouchBegan, Kind::SingleTouchMoved,
                  Kind::SingleTouchEnded, Kind::SingleTouchCancelled);
TV_LISTENER_CLASS(EventListenerTouchAllAtOnce, Kind::MultiTouchBegan, Kind::MultiTouchMoved,
                  Kind::MultiTouchEnded, Kind::MultiTouchCancelled);

#undef TV_LISTENER_CLASS

template <class T>
int createListener(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, ListenerClass<T>::create, argc, 0);
    T* listener = T::create();
    if (!listener) return 0;
    return pushObject(L, listener, ListenerClass<T>::luaType);
}

template <class T>
int registerListenerHandler(lua_State* L) {
    auto* listener = self<T>(L, ListenerClass<T>::luaType, ListenerClass<T>::registerBinding);
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, ListenerClass<T>::registerName, argc, 2);
    const lua_Number number = tolua_tonumber(L, 3, 0);
    const int kindNumber = std::isfinite(number) && std::fabs(number) < 1e9 ? static_cast<int>(number) : -1;
    for (Kind kind : ListenerClass<T>::kinds) {
        if (static_cast<int>(kind) != kindNumber) continue;
        registerHandler(L, 2, listener, kind);
        installForwarder(listener, kind);
        return 0;
    }
    // A kind of another class: nothing is registered, so nothing is stored either.
    return 0;
}

template <class T>
int cloneListener(lua_State* L) {
    auto* source = self<T>(L, ListenerClass<T>::luaType, ListenerClass<T>::cloneBinding);
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, ListenerClass<T>::cloneName, argc, 0);
    T* clone = T::create();
    if (!clone) return 0;
    for (Kind kind : ListenerClass<T>::kinds) cloneListenerHandlers(source, clone, kind);
    if constexpr (std::is_same_v<T, EventListenerTouchOneByOne>) clone->setSwallowTouches(source->isSwallowTouches());
    return pushObject(L, clone, ListenerClass<T>::luaType);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Keyboard, mouse and touch listeners

int lua_tavik_EventListenerKeyboard_create(lua_State* L) { return createListener<EventListenerKeyboard>(L); }
int lua_tavik_EventListenerKeyboard_registerScriptHandler(lua_State* L) { return registerListenerHandler<EventListenerKeyboard>(L); }
int lua_tavik_EventListenerKeyboard_clone(lua_State* L) { return cloneListener<EventListenerKeyboard>(L); }
int lua_tavik_EventListenerTouchOneByOne_create(lua_State* L) { return createListener<EventListenerTouchOneByOne>(L); }
int lua_tavik_EventListenerTouchOneByOne_registerScriptHandler(lua_State* L) { return registerListenerHandler<EventListenerTouchOneByOne>(L); }
int lua_tavik_EventListenerTouchOneByOne_clone(lua_State* L) { return cloneListener<EventListenerTouchOneByOne>(L); }
int lua_tavik_EventListenerTouchAllAtOnce_create(lua_State* L) { return createListener<EventListenerTouchAllAtOnce>(L); }
int lua_tavik_EventListenerTouchAllAtOnce_registerScriptHandler(lua_State* L) { return registerListenerHandler<EventListenerTouchAllAtOnce>(L); }
int lua_tavik_EventListenerTouchAllAtOnce_clone(lua_State* L) { return cloneListener<EventListenerTouchAllAtOnce>(L); }
int lua_tavik_EventListenerMouse_create(lua_State* L) { return createListener<EventListenerMouse>(L); }
int lua_tavik_EventListenerMouse_registerScriptHandler(lua_State* L) { return registerListenerHandler<EventListenerMouse>(L); }
int lua_tavik_EventListenerMouse_clone(lua_State* L) { return cloneListener<EventListenerMouse>(L); }

// ---------------------------------------------------------------------------------------------
// Custom and acceleration listeners: the handler comes with create

int lua_tavik_EventListenerCustom_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, "tv.EventListenerCustom:create", argc, 2);
    const char* name = tolua_tostring(L, 2, "");
    EventListenerCustom* listener = createScriptCustomListener(name ? name : "");
    if (listener) registerHandler(L, 3, listener, Kind::CustomEventListener);
    return pushObject(L, listener, "tv.EventListenerCustom");
}

// The clone is a script listener of its own, with a copy of the original's handler.
int lua_tavik_EventListenerCustom_clone(lua_State* L) {
    auto* source = self<EventListenerCustom>(L, "tv.EventListenerCustom", "lua_tavik_EventListenerCustom_clone");
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, "tv.EventListenerCustom:clone", argc, 0);
    EventListenerCustom* clone = createScriptCustomListener(source->getListenerID());
    copyHandler(source, clone, Kind::CustomEventListener);
    return pushObject(L, clone, "tv.EventListenerCustom");
}

// As the generated member binding words it: this one takes its place.
constexpr const char* kCustomListenerCountError = "%s has wrong number of arguments: %d, was expecting %d \n";

// A custom listener of the dispatcher's own making, at the fixed priority 1 as the engine adds
// one, calling the game's function with the event. The name converts as a string does (nil is
// the empty name); the handler is taken as the listener's create takes it.
int lua_tavik_EventDispatcher_addCustomEventListener(lua_State* L) {
    auto* dispatcher = self<EventDispatcher>(L, "tv.EventDispatcher", "lua_tavik_EventDispatcher_addCustomEventListener");
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, "tv.EventDispatcher:addCustomEventListener", argc, 2, kCustomListenerCountError);
    std::string name;
    if (!lua_read_std_string(L, 2, &name, "tv.EventDispatcher:addCustomEventListener")) {
        tolua_error(L, "invalid arguments in function 'lua_tavik_EventDispatcher_addCustomEventListener'", nullptr);
    }
    EventListenerCustom* listener = createScriptCustomListener(name);
    if (!listener) return 0;
    registerHandler(L, 3, listener, Kind::CustomEventListener);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    return pushObject(L, listener, "tv.EventListenerCustom");
}

int lua_tavik_EventListenerAcceleration_clone(lua_State* L) {
    auto* source = self<EventListenerAcceleration>(L, "tv.EventListenerAcceleration",
                                                   "lua_tavik_EventListenerAcceleration_clone");
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, "tv.EventListenerAcceleration:clone", argc, 0);
    EventListenerAcceleration* clone = createScriptAccelerationListener();
    copyHandler(source, clone, Kind::AccelerationListener);
    return pushObject(L, clone, "tv.EventListenerAcceleration");
}

int lua_tavik_EventListenerAcceleration_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.EventListenerAcceleration:create", argc, 1);
    EventListenerAcceleration* listener = createScriptAccelerationListener();
    if (listener) registerHandler(L, 2, listener, Kind::AccelerationListener);
    return pushObject(L, listener, "tv.EventListenerAcceleration");
}

// ---------------------------------------------------------------------------------------------

// The clone of any listener through the base class: a script's listener of one of the classes
// above is cloned as its own class clones it (with its own copy of the handler), any other by the
// engine.
int lua_tavik_EventListener_clone(lua_State* L) {
    auto* source = self<EventListener>(L, "tv.EventListener", "lua_tavik_EventListener_clone");
    if (dynamic_cast<EventListenerKeyboard*>(source)) return cloneListener<EventListenerKeyboard>(L);
    if (dynamic_cast<EventListenerMouse*>(source)) return cloneListener<EventListenerMouse>(L);
    if (dynamic_cast<EventListenerTouchOneByOne*>(source)) return cloneListener<EventListenerTouchOneByOne>(L);
    if (dynamic_cast<EventListenerTouchAllAtOnce*>(source)) return cloneListener<EventListenerTouchAllAtOnce>(L);
    if (dynamic_cast<EventListenerAcceleration*>(source)) return lua_tavik_EventListenerAcceleration_clone(L);
    if (typeid(*source) == typeid(EventListenerCustom)) return lua_tavik_EventListenerCustom_clone(L);
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, "tv.EventListener:clone", argc, 0, "%s has wrong number of arguments: %d, was expecting %d \n");
    return pushObject(L, source->clone(), "tv.EventListener");
}

} // namespace tavik2d::manual
