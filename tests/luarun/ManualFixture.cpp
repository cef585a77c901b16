// The "manual" fixture: what tests of the hand-written callback bindings need to set the engine
// up as a running game would, and the input the desktop never makes. What scripts' listeners and
// layers hear of real input is tested in the player (tests/player/cases), through the window's
// mouse and keyboard; the events below serve what no window sends (two touches at once,
// accelerometer samples). luarun.manual has
//   frame([dt])                 one director frame (1/60 s by default)
//   touch(phase, {id, x, y}...) a touch event of phase 0..3 at GL points, through the director's
//                               dispatcher
//   accelerate(x, y, z, t)      an accelerometer sample
//   handlers(object)            the object's handler pairs as an array of {kind, id}
//   listeners(id)               how many listeners the dispatcher holds for a listener id
//                               ("__tv_touch_one_by_one", "__tv_keyboard", ...)
//   registered(listener)        whether a listener is in a dispatcher
//   listen(listener [, priority]) adds a listener to the director's dispatcher (fixed priority,
//                               1 by default)
//   swallow(listener [, flag])  a one-touch listener's swallow flag, set first when flag is given
//   update(action, t)           steps an action to t (0..1) without a target
//   clone(action)               the action's clone
//   cameraAction(), gridAction() a new ActionCamera and a new Waves3D (a grid action)
#include "tests/luarun/Fixtures.h"

#include "bridge/ScriptHandlerMgr.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/2d/Action.h"
#include "engine/actions/CameraActions.h"
#include "engine/actions/GridActions.h"
#include "engine/app/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"

#include <vector>

namespace luarun {

namespace {

using namespace tavik2d;

EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

Ref* objectAt(lua_State* L, int index) { return static_cast<Ref*>(tolua_tousertype(L, index, nullptr)); }

int frame(lua_State* L) {
    stepFrames(L, 1, static_cast<float>(luaL_optnumber(L, 1, 1.0 / 60)));
    return 0;
}

// The touches of one id keep their trail from event to event, as a view's would.
std::vector<Touch*>& touchesById() {
    static std::vector<Touch*> touches;
    return touches;
}

Touch* touchOf(int id) {
    for (Touch* touch : touchesById())
        if (touch->getID() == id) return touch;
    Touch* touch = new Touch();
    touchesById().push_back(touch);
    return touch;
}

int touch(lua_State* L) {
    const int phase = static_cast<int>(luaL_checkinteger(L, 1));
    const float height = Director::getInstance()->getWinSize().height;
    std::vector<Touch*> touches;
    for (int arg = 2; arg <= lua_gettop(L); ++arg) {
        luaL_checktype(L, arg, LUA_TTABLE);
        lua_rawgeti(L, arg, 1);
        lua_rawgeti(L, arg, 2);
        lua_rawgeti(L, arg, 3);
        const int id = static_cast<int>(lua_tointeger(L, -3));
        Touch* t = touchOf(id);
        t->setTouchInfo(id, static_cast<float>(lua_tonumber(L, -2)), height - static_cast<float>(lua_tonumber(L, -1)));
        lua_pop(L, 3);
        touches.push_back(t);
    }
    auto* event = new EventTouch();
    event->setEventCode(static_cast<EventTouch::EventCode>(phase));
    event->setTouches(touches);
    dispatcher()->dispatchAndRelease(event);
    return 0;
}

int accelerate(lua_State* L) {
    Acceleration acc;
    acc.x = luaL_checknumber(L, 1);
    acc.y = luaL_checknumber(L, 2);
    acc.z = luaL_checknumber(L, 3);
    acc.timestamp = luaL_checknumber(L, 4);
    dispatcher()->dispatchAndRelease(new EventAcceleration(acc));
    return 0;
}

int handlers(lua_State* L) {
    const auto* pairs = ScriptHandlerMgr::getInstance()->handlersOf(static_cast<void*>(objectAt(L, 1)));
    lua_newtable(L);  // [-1] array of {kind, id}
    int index = 1;
    if (pairs) {
        for (const auto& pair : *pairs) {
            lua_createtable(L, 2, 0);
            lua_pushinteger(L, static_cast<int>(pair.first));
            lua_rawseti(L, -2, 1);
            lua_pushinteger(L, pair.second);
            lua_rawseti(L, -2, 2);
            lua_rawseti(L, -2, index++);
        }
    }
    return 1;
}

// The listeners of the kind whose id is given: one of the engine's listener ids, else a custom name.
int listeners(lua_State* L) {
    const std::string id = luaL_checkstring(L, 1);
    EventListener::Type kind = EventListener::Type::CUSTOM;
    if (id == EventListenerTouchOneByOne::LISTENER_ID) kind = EventListener::Type::TOUCH_ONE_BY_ONE;
    if (id == EventListenerTouchAllAtOnce::LISTENER_ID) kind = EventListener::Type::TOUCH_ALL_AT_ONCE;
    if (id == EventListenerKeyboard::LISTENER_ID) kind = EventListener::Type::KEYBOARD;
    if (id == EventListenerMouse::LISTENER_ID) kind = EventListener::Type::MOUSE;
    lua_pushinteger(L, static_cast<lua_Integer>(dispatcher()->getListenersInDispatchOrder(kind, id).size()));
    return 1;
}

int registered(lua_State* L) {
    auto* listener = dynamic_cast<EventListener*>(objectAt(L, 1));
    lua_pushboolean(L, listener && listener->isRegistered());
    return 1;
}

int listen(lua_State* L) {
    auto* listener = dynamic_cast<EventListener*>(objectAt(L, 1));
    if (!listener) return luaL_error(L, "luarun.manual.listen: not a listener");
    dispatcher()->addEventListenerWithFixedPriority(listener, static_cast<int>(luaL_optinteger(L, 2, 1)));
    return 0;
}

int swallow(lua_State* L) {
    auto* listener = dynamic_cast<EventListenerTouchOneByOne*>(objectAt(L, 1));
    if (!listener) return luaL_error(L, "luarun.manual.swallow: not a one-touch listener");
    if (!lua_isnoneornil(L, 2)) listener->setSwallowTouches(lua_toboolean(L, 2) != 0);
    lua_pushboolean(L, listener->isSwallowTouches());
    return 1;
}

int update(lua_State* L) {
    auto* action = dynamic_cast<Action*>(objectAt(L, 1));
    if (!action) return luaL_error(L, "luarun.manual.update: not an action");
    action->update(static_cast<float>(luaL_checknumber(L, 2)));
    return 0;
}

int clone(lua_State* L) {
    auto* action = dynamic_cast<Action*>(objectAt(L, 1));
    if (!action) return luaL_error(L, "luarun.manual.clone: not an action");
    Action* copy = action->clone();
    if (!copy) return 0;
    toluafix_push_object(L, copy->_objectId, &copy->_luaId, copy, "tv.Action");
    return 1;
}

template <class T>
int pushNew(lua_State* L, const char* luaType) {
    T* object = T::create();
    toluafix_push_object(L, object->_objectId, &object->_luaId, object, luaType);
    return 1;
}

int cameraAction(lua_State* L) { return pushNew<ActionCamera>(L, "tv.ActionCamera"); }
int gridAction(lua_State* L) { return pushNew<Waves3D>(L, "tv.GridAction"); }

} // namespace

void installManualFixture(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"frame", frame},           {"touch", touch},         {"accelerate", accelerate},
        {"handlers", handlers},     {"listeners", listeners}, {"registered", registered},
        {"update", update},         {"clone", clone},
        {"listen", listen},         {"swallow", swallow},     {"cameraAction", cameraAction},
        {"gridAction", gridAction},
        {nullptr, nullptr},
    };
    lua_getglobal(L, "luarun");  // [-1] luarun
    lua_newtable(L);             // [-1] luarun.manual
    for (const luaL_Reg* f = functions; f->name; ++f) {
        lua_pushcfunction(L, f->func);
        lua_setfield(L, -2, f->name);
    }
    lua_setfield(L, -2, "manual");
    lua_pop(L, 1);
}

void closeManualFixture() {
    for (Touch* touch : touchesById()) touch->release();
    touchesById().clear();
}

} // namespace luarun
