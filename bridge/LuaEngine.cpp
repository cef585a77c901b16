// The Lua script engine: forwards script execution to the stack and turns engine events into
// handler calls (find the handler id, push the arguments, call by id, empty the stack).
#include "bridge/LuaEngine.h"

#include "bridge/conversions/ValueConversions.h"
#include "bridge/refid/ScriptRetains.h"
#include "engine/2d/Node.h"
#include "engine/actions/MenuItem.h"
#include "engine/app/Director.h"
#include "engine/base/NotificationCenter.h"
#include "engine/events/Event.h"
#include "engine/events/Touch.h"

namespace tavik2d {

namespace {

// The one instance, made by getInstance and set back to null by the destructor, so a later
// getInstance builds a fresh engine with a fresh stack instead of returning a dead pointer.
LuaEngine* sharedEngine = nullptr;

// Returns the id of the handler registered for this object and kind. Callers in this file take 0
// as "no handler" and drop the event before pushing anything.
int findHandler(void* object, ScriptHandlerKind kind) {
    return ScriptHandlerMgr::getInstance()->findScriptHandler(object, kind);
}

// Maps a touch phase to the word the script receives, for example 2 to "ended". Null for a number
// outside 0 to 3, on which both layer touch handlers drop the event.
const char* touchPhaseName(int phase) {
    switch (phase) {
    case 0: return "began";
    case 1: return "moved";
    case 2: return "ended";
    case 3: return "cancelled";
    default: return nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Instance and forwarding

LuaEngine* LuaEngine::getInstance() {
    if (!sharedEngine) {
        sharedEngine = new (std::nothrow) LuaEngine();
        // The pointer is set before init runs. If the allocation fails, null is returned and the
        // next call tries again.
        if (sharedEngine) sharedEngine->init();
    }
    return sharedEngine;
}

bool LuaEngine::init() {
    _stack = LuaStack::create();
    // The engine's own reference to the stack, given back by safeRelease in the destructor.
    _stack->retain();
    return true;
}

LuaEngine::~LuaEngine() {
    // Objects that die while the stack goes away must not reach a closing state.
    LuaStack* stack = _stack;
    // The member is cleared before the release because forgetObject and releaseHandler test it:
    // calls that arrive while the stack is being destroyed then find null and leave the Lua state
    // alone.
    _stack = nullptr;
    safeRelease(stack);
    if (sharedEngine == this) sharedEngine = nullptr;
}

// Cuts the ties between an engine object and the script side. The script retains are dropped
// first, even when there is no stack any more; the steps after that need a live stack and are
// skipped without one, or when the object is the stack itself.
void LuaEngine::forgetObject(Ref* object) {
    if (!object) return;
    forgetScriptRetains(object);
    if (!_stack || object == _stack) return;
    // Only an object that was pushed has a binding; its handlers go either way.
    if (object->_luaId != 0) _stack->releaseObjectBinding(object);
    _stack->emptyInnerBoxes(object);
    // Handlers are looked up by object pointer, so entries left behind could be found again by a
    // new object that happens to get the same address.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

// Does nothing once the stack is gone, so handler ids may still be released while the engine is
// being torn down.
void LuaEngine::releaseHandler(int handlerId) {
    if (_stack) _stack->releaseHandler(handlerId);
}

int LuaEngine::copyHandler(int handlerId) {
    LuaStack::EventScope scope(_stack);
    const int copy = _stack->copyHandler(handlerId);
    _stack->clearStack();
    return copy;
}

// The forwarding calls that run script code share this shape: the scope is opened first, the
// result is kept in a local, and the stack is emptied before returning, so values the script
// leaves behind do not pile up from call to call.
int LuaEngine::runString(const char* code) {
    LuaStack::EventScope scope(_stack);
    const int result = _stack->runString(code);
    _stack->clearStack();
    return result;
}

int LuaEngine::runScriptFile(const char* fileName) {
    LuaStack::EventScope scope(_stack);
    const int result = _stack->runScriptFile(fileName);
    _stack->clearStack();
    return result;
}

int LuaEngine::callGlobalFunction(const char* functionName) {
    LuaStack::EventScope scope(_stack);
    const int result = _stack->callGlobalFunction(functionName);
    _stack->clearStack();
    return result;
}

bool LuaEngine::onAssertFailed(const char* message) {
    LuaStack::EventScope scope(_stack);
    const bool taken = _stack->onAssertFailed(message);
    _stack->clearStack();
    return taken;
}

// Hands a parsed config text to the script's global function, if there is one. True only when that
// function was called and gave a nonzero result; false tells the caller that the script did not
// take the text.
bool LuaEngine::passConfigToScript(int configKind, const char* text) {
    LuaStack::EventScope scope(_stack);
    lua_State* L = _stack->getState();
    lua_getglobal(L, "__onParseConfig");  // [-1] the script's parser or other
    if (!lua_isfunction(L, -1)) {
        // The value that was fetched, usually nil, has to come off again, as this path makes no
        // call that would consume it.
        lua_pop(L, 1);
        return false;
    }
    // The function already lies on the stack, so the arguments go above it in call order: the kind
    // first, then the text. The count given to callFunction must match these two pushes.
    _stack->putInt(configKind);
    _stack->putString(text);
    return _stack->callFunction(2) != 0;
}

void LuaEngine::addPackagePath(const char* directory) { _stack->addPackagePath(directory); }
void LuaEngine::insertPackageLoader(int (*loader)(lua_State*)) { _stack->insertPackageLoader(loader); }
int LuaEngine::reloadModule(const char* moduleName) { return _stack->reloadModule(moduleName); }

// Looks up the observer's handler by notification name and calls it with that name as its only
// argument. Returns 0 without a call when the center or name is null or no handler is registered.
int LuaEngine::runNotificationHandler(NotificationCenter* center, const char* name) {
    LuaStack::EventScope scope(_stack);
    if (!center || !name) return 0;
    const int handler = center->getObserverHandlerByName(name);
    if (handler == 0) return 0;
    _stack->putString(name);
    return callAndClear(handler, 1);
}

// The handler gets the elapsed time as its only argument; the node is not used.
int LuaEngine::runScheduleHandler(int handlerId, float elapsed, Node*) {
    LuaStack::EventScope scope(_stack);
    if (handlerId == 0) return 0;
    return _stack->callHandlerWithNumber(handlerId, elapsed);
}

int LuaEngine::runNamedEventHandler(int handlerId, const char* name, Ref* source, const char* className) {
    LuaStack::EventScope scope(_stack);
    _stack->putString(name);
    // Without a class name the source is pushed as the general "tv.Ref". Without a source nothing
    // is pushed, and the argument count below drops from 2 to 1 to match.
    if (source) _stack->putObject(source, className ? className : "tv.Ref");
    return callAndClear(handlerId, source ? 2 : 1);
}

// ---------------------------------------------------------------------------------------------
// Script events

int LuaEngine::deliverScriptEvent(const ScriptEventRecord* record) {
    // This scope covers the handle functions called below as well: they push onto the same stack
    // and open no scope of their own.
    LuaStack::EventScope scope(_stack);
    if (!record) return 0;
    // Every scheduled update of every frame comes here: its case goes first, in line.
    if (record->kind == ScriptEventKind::ScheduleTick) {
        auto* schedule = static_cast<SchedulePayload*>(record->payload);
        return schedule ? _stack->callHandlerWithNumber(schedule->handlerId, schedule->elapsed) : 0;
    }
    switch (record->kind) {
    case ScriptEventKind::NodeLifecycle: return handleNodeEvent(record->payload);
    case ScriptEventKind::MenuItemActivated: return handleMenuItemEvent(record->payload);
    case ScriptEventKind::CallFuncAction: return handleCallFuncEvent(record->payload);
    case ScriptEventKind::ScheduleTick: return handleScheduleEvent(record->payload);
    case ScriptEventKind::LayerTouch: return handleLayerTouchEvent(record->payload);
    case ScriptEventKind::LayerTouches: return handleLayerTouchesEvent(record->payload);
    case ScriptEventKind::LayerKeypad: return handleLayerKeypadEvent(record->payload);
    case ScriptEventKind::LayerAcceleration: return handleLayerAccelerationEvent(record->payload);
    case ScriptEventKind::ControlAction: return handleControlEvent(record->payload);
    case ScriptEventKind::NamedEvent: return handleNamedEvent(record->payload);
    }
    return 0;
}

// Tells a node's handler which lifecycle step has happened. The payload's data points to an int
// from 0 to 4 that picks the word, so 1 calls the handler with "exit".
int LuaEngine::handleNodeEvent(void* payload) {
    auto* event = static_cast<ObjectEventPayload*>(payload);
    if (!event || !event->object || !event->data) return 0;
    const int handler = findHandler(event->object, ScriptHandlerKind::NodeLifecycle);
    if (!handler) return 0;
    // The order is the mapping: each position must agree with the action number the engine sends.
    // A word added here also needs the range check below widened.
    static const char* const actions[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart", "cleanup"};
    const int action = *static_cast<int*>(event->data);
    if (action < 0 || action > 4) return 0;
    _stack->putString(actions[action]);
    return callAndClear(handler, 1);
}

// Calls the item's handler with its tag and then the item itself. The payload's object must point
// to a MenuItem, because the cast does not check it.
int LuaEngine::handleMenuItemEvent(void* payload) {
    auto* event = static_cast<ObjectEventPayload*>(payload);
    if (!event || !event->object) return 0;
    auto* item = static_cast<MenuItem*>(event->object);
    const int handler = findHandler(item, ScriptHandlerKind::MenuItemActivated);
    if (!handler) return 0;
    _stack->putInt(item->getTag());
    _stack->putObject(item, "tv.MenuItem");
    return callAndClear(handler, 2);
}

int LuaEngine::handleCallFuncEvent(void* payload) {
    auto* event = static_cast<ObjectEventPayload*>(payload);
    if (!event || !event->object) return 0;
    const int handler = findHandler(event->object, ScriptHandlerKind::CallFuncAction);
    if (!handler) return 0;
    // The target is optional: with null data the handler still runs, only with no argument.
    auto* target = static_cast<Node*>(event->data);
    if (target) _stack->putObject(target, "tv.Node");
    return callAndClear(handler, target ? 1 : 0);
}

int LuaEngine::handleScheduleEvent(void* payload) {
    auto* schedule = static_cast<SchedulePayload*>(payload);
    if (!schedule) return 0;
    return _stack->callHandlerWithNumber(schedule->handlerId, schedule->elapsed);
}

int LuaEngine::handleLayerTouchEvent(void* payload) {
    auto* event = static_cast<TouchPayload*>(payload);
    if (!event || !event->layer || !event->touch) return 0;
    const int handler = findHandler(event->layer, ScriptHandlerKind::LayerTouch);
    if (!handler) return 0;
    const char* phase = touchPhaseName(event->phase);
    if (!phase) return 0;
    // Scripts get the position in the director's GL coordinates, not in the view coordinates the
    // touch reports.
    const Vec2 point = Director::getInstance()->convertToGL(event->touch->getLocationInView());
    _stack->putString(phase);
    _stack->putFloat(point.x);
    _stack->putFloat(point.y);
    return callAndClear(handler, 3);
}

int LuaEngine::handleLayerTouchesEvent(void* payload) {
    auto* event = static_cast<TouchesPayload*>(payload);
    if (!event || !event->layer || !event->touches || event->touches->empty()) return 0;
    // Looks up the same kind as the single touch event, so one handler per layer serves both. It
    // tells them apart by its arguments: phase, x, y for one touch, phase and a table for several.
    const int handler = findHandler(event->layer, ScriptHandlerKind::LayerTouch);
    if (!handler) return 0;
    const char* phase = touchPhaseName(event->phase);
    if (!phase) return 0;
    lua_State* L = _stack->getState();
    _stack->putString(phase);
    lua_newtable(L);  // [-1] x1, y1, id1, x2, y2, id2 ...
    // Lua arrays start at 1 and each touch takes three places: the first fills 1 to 3, the second
    // 4 to 6, so a script walks the table in steps of three.
    int index = 1;
    Director* director = Director::getInstance();
    for (Touch* touch : *event->touches) {
        // A null touch is skipped without moving the index, which keeps the table free of holes.
        if (!touch) continue;
        const Vec2 point = director->convertToGL(touch->getLocationInView());
        lua_pushnumber(L, point.x);
        // The value just pushed is on top, so the table is at -2; lua_rawseti pops the value and
        // leaves the table on top for the next one.
        lua_rawseti(L, -2, index++);
        lua_pushnumber(L, point.y);
        lua_rawseti(L, -2, index++);
        lua_pushinteger(L, touch->getID());
        lua_rawseti(L, -2, index++);
    }
    return callAndClear(handler, 2);
}

int LuaEngine::handleLayerKeypadEvent(void* payload) {
    auto* event = static_cast<KeypadPayload*>(payload);
    if (!event || !event->layer) return 0;
    const int handler = findHandler(event->layer, ScriptHandlerKind::LayerKeypad);
    if (!handler) return 0;
    // Every other key reaches the handler too, as nil.
    const char* name = event->keyCode == 7 ? "backClicked" : event->keyCode == 18 ? "menuClicked" : nullptr;
    if (name)
        _stack->putString(name);
    else
        _stack->putNil();
    // The count is 1 in both cases, since a pushed nil is an argument like any other.
    return callAndClear(handler, 1);
}

int LuaEngine::handleLayerAccelerationEvent(void* payload) {
    auto* event = static_cast<ObjectEventPayload*>(payload);
    if (!event || !event->object || !event->data) return 0;
    const int handler = findHandler(event->object, ScriptHandlerKind::LayerAccelerate);
    if (!handler) return 0;
    const auto* acceleration = static_cast<const Acceleration*>(event->data);
    // Layers report single precision, unlike acceleration listeners.
    _stack->putFloat(static_cast<float>(acceleration->x));
    _stack->putFloat(static_cast<float>(acceleration->y));
    _stack->putFloat(static_cast<float>(acceleration->z));
    _stack->putFloat(static_cast<float>(acceleration->timestamp));
    return callAndClear(handler, 4);
}

// One control event may carry several event bits. Each set bit from 0 to 8 has its own handler
// kind, counted up from ControlEventBit0, so a mask of 5 looks up the handlers of bits 0 and 2.
// The returned value is that of the last handler called, or 0 when there was none.
int LuaEngine::handleControlEvent(void* payload) {
    auto* event = static_cast<ObjectEventPayload*>(payload);
    if (!event || !event->object || !event->data) return 0;
    const int mask = *static_cast<int*>(event->data);
    int result = 0;
    for (int bit = 0; bit <= 8; ++bit) {
        if (!(mask & (1 << bit))) continue;
        const int handler = findHandler(event->object, ScriptHandlerKind::ControlEventBit0 + bit);
        if (!handler) continue;
        // The arguments are pushed anew for each handler because the call before has emptied the
        // stack. Every handler gets the whole mask, not just its own bit.
        _stack->putObject(static_cast<Ref*>(event->object), "tv.Ref");
        _stack->putInt(mask);
        result = callAndClear(handler, 2);
    }
    return result;
}

// The handler id comes with the payload, so no lookup is made. The handler gets the event name
// and, when there is one, the source, pushed as "tv.Ref" if its class name is empty.
int LuaEngine::handleNamedEvent(void* payload) {
    auto* event = static_cast<CommonEventPayload*>(payload);
    if (!event || event->handlerId == 0) return 0;
    _stack->putString(event->eventName);
    if (event->source) _stack->putObject(event->source, event->sourceClassName[0] ? event->sourceClassName : "tv.Ref");
    return callAndClear(event->handlerId, event->source ? 2 : 1);
}

// ---------------------------------------------------------------------------------------------
// Handler kinds of listeners and delegates

int LuaEngine::dispatchHandlerKind(int handlerKind, void* payload) {
    // The kind number serves twice: it selects the branch, which fixes the type that data is cast
    // to, and it is the key of the handler lookup. Each branch checks its payload and finds the
    // handler before pushing, so an event nobody listens to leaves the stack untouched.
    LuaStack::EventScope scope(_stack);
    auto* event = static_cast<ObjectEventPayload*>(payload);
    if (!event || !event->object) return 0;
    const auto kind = static_cast<ScriptHandlerKind>(handlerKind);
    void* data = event->data;
    auto* object = static_cast<Ref*>(event->object);

    // These two kinds pass only the table view. The data must not be null, but what it points to
    // is not read.
    if (handlerKind == 21 || handlerKind == 22) {
        if (!data) return 0;
        const int handler = findHandler(object, kind);
        if (!handler) return 0;
        _stack->putObject(object, "tv.TableView");
        return _stack->callHandler(handler, 1);
    }
    if (handlerKind >= 23 && handlerKind <= 26) {
        // The data points to a variable holding the cell pointer, so both the outer and the inner
        // pointer are checked before the cell is pushed.
        if (!data || !*static_cast<Ref**>(data)) return 0;
        const int handler = findHandler(object, kind);
        if (!handler) return 0;
        _stack->putObject(object, "tv.TableView");
        _stack->putObject(*static_cast<Ref**>(data), "tv.TableViewCell");
        return _stack->callHandler(handler, 2);
    }
    if (handlerKind == 31 || handlerKind == 33) {
        if (!data) return 0;
        const int handler = findHandler(object, kind);
        if (!handler) return 0;
        _stack->putInt(*static_cast<int*>(data));
        return _stack->callHandler(handler, 1);
    }
    // The handler is called with no arguments; the data only has to be non-null.
    if (handlerKind == 32) {
        if (!data) return 0;
        const int handler = findHandler(object, kind);
        if (!handler) return 0;
        return _stack->callHandler(handler, 0);
    }
    if (handlerKind == 35) {
        if (!data) return 0;
        const int handler = findHandler(object, kind);
        if (!handler) return 0;
        return handleArmatureEvent(handler, data);
    }
    if (handlerKind == 36) {
        auto* acc = static_cast<AccelerationEventData*>(data);
        if (!acc || !acc->acceleration) return 0;
        const int handler = findHandler(object, kind);
        if (!handler) return 0;
        lua_State* L = _stack->getState();
        _stack->putObject(acc->event, "tv.Event");
        // Pushed directly as Lua numbers, without the narrowing to float that the layer's
        // acceleration event applies. With the event in front, that makes five arguments.
        lua_pushnumber(L, acc->acceleration->x);
        lua_pushnumber(L, acc->acceleration->y);
        lua_pushnumber(L, acc->acceleration->z);
        lua_pushnumber(L, acc->acceleration->timestamp);
        return callAndClear(handler, 5);
    }
    if (handlerKind == 37) {
        if (!data) return 0;
        const int handler = findHandler(object, kind);
        if (!handler) return 0;
        auto* event = static_cast<EventCustom*>(data);  // what the listener's forwarder hands over
        _stack->putObject(event, "tv.EventCustom");
        const EventCustom::ScriptData* told = event->getScriptData();
        // An event without script data calls the handler with the event alone; otherwise a table
        // follows as the second argument.
        if (!told) return callAndClear(handler, 1);
        lua_State* L = _stack->getState();
        lua_push_value_map(L, told->values);  // [-1] what the event tells
        // The objects go into the same table as the plain values, so the script reads both by name
        // from one place.
        for (const auto& entry : told->objects) {
            lua_pushstring(L, entry.first.c_str());
            _stack->putObject(entry.second, "tv.Ref");
            // With key and object pushed, the table is at -3. lua_rawset pops both, so the table
            // is on top again for the next entry and in the end for the call.
            lua_rawset(L, -3);
        }
        return callAndClear(handler, 2);
    }
    if (handlerKind == 38 || handlerKind == 39) {
        auto* key = static_cast<KeyboardEventData*>(data);
        if (!key) return 0;
        const int handler = findHandler(object, kind);
        if (!handler) return 0;
        _stack->putInt(key->keyCode);
        _stack->putObject(key->event, "tv.Event");
        return callAndClear(handler, 2);
    }
    if (handlerKind >= 40 && handlerKind <= 43) {
        auto* touch = static_cast<TouchEventData*>(data);
        if (!touch || !touch->touch || !touch->event) return 0;
        const int handler = findHandler(object, kind);
        if (!handler) return 0;
        _stack->putObject(touch->touch, "tv.Touch");
        _stack->putObject(touch->event, "tv.Event");
        return callAndClear(handler, 2);
    }
    if (handlerKind >= 44 && handlerKind <= 47) {
        auto* touches = static_cast<TouchesEventData*>(data);
        if (!touches || !touches->event || !touches->touches || touches->touches->empty()) return 0;
        const int handler = findHandler(object, kind);
        if (!handler) return 0;
        lua_State* L = _stack->getState();
        lua_newtable(L);  // [-1] the touches at 1..n
        int index = 1;
        for (Touch* touch : *touches->touches) {
            _stack->putObject(touch, "tv.Touch");
            lua_rawseti(L, -2, index++);
        }
        // Pushed only after the table is filled: the loop stores through index -2, which needs the
        // table directly below each touch. The order also makes the table the first argument and
        // the event the second.
        _stack->putObject(touches->event, "tv.Event");
        return callAndClear(handler, 2);
    }
    if (handlerKind >= 48 && handlerKind <= 51) {
        if (!data || !*static_cast<Ref**>(data)) return 0;
        const int handler = findHandler(object, kind);
        if (!handler) return 0;
        _stack->putObject(*static_cast<Ref**>(data), "tv.Event");
        return callAndClear(handler, 1);
    }
    // Numbers that match no branch end here without a call, among them 27 to 29, which
    // dispatchHandlerKindWithResults takes because their handlers answer with values.
    return 0;
}

// Pushes the arguments that fit the subKind: armature, movement type and id for 0; bone, event
// name and two frame indices for 1; one float for 2. Other values make no call. The result is 0 in
// every case, as the handler's own is dropped.
int LuaEngine::handleArmatureEvent(int handler, void* data) {
    auto* armature = static_cast<ArmatureEventData*>(data);
    switch (armature->subKind) {
    case 0: {
        auto* movement = static_cast<ArmatureMovementData*>(armature->details);
        if (!movement) return 0;
        _stack->putObject(movement->armature, "tvs.Armature");
        _stack->putInt(movement->movementType);
        _stack->putString(movement->movementId.c_str());
        callAndClear(handler, 3);
        break;
    }
    case 1: {
        auto* frame = static_cast<ArmatureFrameData*>(armature->details);
        if (!frame) return 0;
        _stack->putObject(frame->bone, "tvs.Bone");
        _stack->putString(frame->frameEventName.c_str());
        _stack->putInt(frame->originFrameIndex);
        _stack->putInt(frame->currentFrameIndex);
        callAndClear(handler, 4);
        break;
    }
    case 2: {
        if (!armature->details) return 0;
        _stack->putFloat(*static_cast<float*>(armature->details));
        callAndClear(handler, 1);
        break;
    }
    default: break;
    }
    return 0;
}

// The count must equal the number of values the caller has just pushed; the handler takes exactly
// that many from the top of the stack.
int LuaEngine::callAndClear(int handler, int numArgs) {
    return _stack->callHandler(handler, numArgs);  // which empties the stack down to its floor
}

// For the table view kinds 27 to 29, whose handlers return values that the reader receives. The
// kind decides the shape of the call: 27 passes the view and a number and asks for two results, 28
// passes the same and asks for one, 29 passes only the view and asks for one.
int LuaEngine::dispatchHandlerKindWithResults(int handlerKind, void* payload, int resultCount,
                                              const std::function<void(lua_State*, int)>& reader) {
    LuaStack::EventScope scope(_stack);
    if (handlerKind < 27 || handlerKind > 29) return 0;
    auto* event = static_cast<ObjectEventPayload*>(payload);
    if (!event || !event->object || !event->data || resultCount <= 0) return 0;
    const int handler = findHandler(event->object, static_cast<ScriptHandlerKind>(handlerKind));
    if (!handler) return 0;
    _stack->putObject(static_cast<Ref*>(event->object), "tv.TableView");
    // Leaves before the data is read, as this kind has no number to pass.
    if (handlerKind == 29) return _stack->callHandlerWithResults(handler, 1, 1, reader);
    // The data points to a pointer to the number, hence the two dereferences.
    _stack->putLong(static_cast<long>(**static_cast<ssize_t**>(event->data)));
    return _stack->callHandlerWithResults(handler, 2, handlerKind == 27 ? 2 : 1, reader);
}

} // namespace tavik2d
