// Layer script input: a layer's touch, keypad and accelerometer handlers and the listeners that
// feed them, with the input settings kept in the layer's user-object dictionary.
#include "manual/tavik2d/CallbackBindings.h"

#include "engine/2d/Layer.h"
#include "engine/base/RefBoxes.h"
#include "engine/base/RefContainers.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/platform/Device.h"
#include "manual/tavik2d/ManualSupport.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <memory>
#include <string>

namespace tavik2d::manual {

namespace {

// Keys of the per-layer dictionary. The three enabled flags are kept as Bool boxes; mode, swallow
// and priority as Integer boxes; the remaining four keys hold listeners. A key must be read with
// the reader for its box type, since a box of the other type is taken for a missing entry.
constexpr const char* kTouchEnabled = "touchEnabled";
constexpr const char* kTouchMode = "touchMode";
constexpr const char* kSwallowTouches = "swallowTouches";
constexpr const char* kPriority = "priority";
constexpr const char* kOneByOne = "touchListenerOneByOne";
constexpr const char* kAllAtOnce = "touchListenerAllAtOnce";
constexpr const char* kKeyboardEnabled = "keyboardEnabled";
constexpr const char* kKeyboardListener = "keyboardListener";
constexpr const char* kAccelerometerEnabled = "accelerometerEnabled";
constexpr const char* kAccListener = "accListener";

// The dictionary these bindings set as a layer's user object. The listeners it creates reach the
// layer through a shared cell that the dictionary empties when it goes (with the layer, or when
// a script replaces the user object), and it takes its listeners out of the dispatcher then: a
// listener added with a fixed priority outlives its layer in the dispatcher otherwise.
class LayerInputState : public Dictionary {
public:
    explicit LayerInputState(Layer* layer)
        : _layer(std::make_shared<Layer*>(layer)), _dispatcher(layer->getEventDispatcher()) {
        // Retained because the destructor still calls the dispatcher, at a point where the layer
        // may already have given up its own reference.
        if (_dispatcher) _dispatcher->retain();
    }

    // The cell is emptied first, so a callback that still holds a copy of it finds null from then
    // on. The listeners are looked up here because the base class still has its entries while this
    // body runs.
    ~LayerInputState() override {
        *_layer = nullptr;
        if (_dispatcher) {
            for (const char* key : {kOneByOne, kAllAtOnce, kKeyboardListener, kAccListener})
                if (auto* listener = dynamic_cast<EventListener*>(objectForKey(key)))
                    _dispatcher->removeEventListener(listener);
            _dispatcher->release();
        }
    }

    // Listener callbacks copy this shared pointer, so the cell itself can outlive both the state
    // and the layer. Whoever uses it must test the inner pointer before each call.
    const std::shared_ptr<Layer*>& layerCell() const { return _layer; }

private:
    std::shared_ptr<Layer*> _layer;
    EventDispatcher* _dispatcher;
};

// Gives a whole number that fits an int, which makes the later cast well defined. It cuts toward
// zero and then limits: 2.9 gives 2, -2.9 gives -2, 1e12 gives INT_MAX, and NaN gives 0.
lua_Number clampToInt(lua_Number number) {
    return std::isnan(number) ? 0 : std::clamp<lua_Number>(std::trunc(number), INT_MIN, INT_MAX);
}

// An argument the script left out reads as 0, through the default passed to tolua_tonumber.
int intArgument(lua_State* L, int index) { return static_cast<int>(clampToInt(tolua_tonumber(L, index, 0))); }
bool boolArgument(lua_State* L, int index) { return tolua_toboolean(L, index, 0) != 0; }

// The layer's input state; null when it has none (or its user object is something else).
LayerInputState* existingState(Layer* layer) {
    // The cast tells this state from a user object of another type, and it also gives null when no
    // user object is set.
    return layer ? dynamic_cast<LayerInputState*>(layer->getUserObject()) : nullptr;
}

// The layer's input state, made and set as its user object when it has no user object yet. A
// user object of another kind is the script's own and is not written to.
LayerInputState* stateFor(lua_State* L, Layer* layer, const char* luaName) {
    if (LayerInputState* state = existingState(layer)) return state;
    if (layer->getUserObject()) {
        // luaL_error does not come back, so the return below it is only formal. Callers rely on
        // this and use the result without a null test.
        luaL_error(L, "%s: the layer's user object is not its input state", luaName);
        return nullptr;
    }
    auto* state = new LayerInputState(layer);
    // Gives up the creation reference to the autorelease pool; after that the layer's user-object
    // slot keeps the state alive.
    state->autorelease();
    layer->setUserObject(state);
    return state;
}

int intValue(const Dictionary* state, const char* key, int fallback) {
    // A missing key and a box of another type both end in the fallback. The callers here pass 0,
    // so a setting that was never written counts as 0.
    auto* box = dynamic_cast<Integer*>(state->objectForKey(key));
    return box ? box->getValue() : fallback;
}

bool boolValue(const Dictionary* state, const char* key) {
    auto* box = dynamic_cast<Bool*>(state->objectForKey(key));
    return box && box->getValue();
}

template <class T>
T* listenerAt(const Dictionary* state, const char* key) {
    // Gives null for a missing key as well as for a listener of another type, so callers need a
    // single test.
    return dynamic_cast<T*>(state->objectForKey(key));
}

// ---------------------------------------------------------------------------------------------
// Building the listeners

void setLayerTouchEnabled(Layer* layer, LayerInputState* state, bool enabled) {
    // Rebuilds touch input from the stored settings: the old listener goes first in either case,
    // and a new one is made only when enabling. Enabling twice therefore leaves one listener, not
    // two.
    if (!layer || !state) return;
    // Recorded before the dispatcher is looked at, so the flag tells what the script asked for
    // even when no listener can be added.
    state->setObject(Bool::create(enabled), kTouchEnabled);
    // Both slots are checked, since the mode may have changed after the present listener was built
    // and that listener then sits under the other mode's key.
    auto* allAtOnce = listenerAt<EventListener>(state, kAllAtOnce);
    auto* oneByOne = listenerAt<EventListener>(state, kOneByOne);
    const int mode = intValue(state, kTouchMode, 0);
    const bool swallow = intValue(state, kSwallowTouches, 0) != 0;
    const int priority = intValue(state, kPriority, 0);

    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (!dispatcher) return;
    if (allAtOnce || oneByOne) {
        // The dispatcher is told before the dictionary entries are dropped. The dictionary may
        // hold the last reference, and these plain pointers must stay valid for the call.
        if (allAtOnce) dispatcher->removeEventListener(allAtOnce);
        if (oneByOne) dispatcher->removeEventListener(oneByOne);
        state->removeObjectForKey(kAllAtOnce);
        state->removeObjectForKey(kOneByOne);
    }
    if (!enabled) return;

    std::shared_ptr<Layer*> cell = state->layerCell();
    EventListener* listener = nullptr;
    const char* key = nullptr;
    // Any mode but 0 gives single touches, and 0, also the value when nothing was stored, gives
    // touch lists. Both kinds report to the script with the same codes: 0 began, 1 moved, 2 ended,
    // 3 cancelled.
    if (mode != 0) {
        auto* touches = EventListenerTouchOneByOne::create();
        // The swallow setting is applied in this branch only; in the other mode it stays stored
        // without effect.
        touches->setSwallowTouches(swallow);
        touches->onTouchBegan = [cell](Touch* touch, Event*) {
            // The script's answer decides the result: nonzero gives true, zero gives false. With
            // an emptied cell the result is false and no script is called.
            return *cell && Layer::sendTouchScriptEvent(*cell, 0, touch) != 0;
        };
        touches->onTouchMoved = [cell](Touch* touch, Event*) {
            if (*cell) Layer::sendTouchScriptEvent(*cell, 1, touch);
        };
        touches->onTouchEnded = [cell](Touch* touch, Event*) {
            if (*cell) Layer::sendTouchScriptEvent(*cell, 2, touch);
        };
        touches->onTouchCancelled = [cell](Touch* touch, Event*) {
            if (*cell) Layer::sendTouchScriptEvent(*cell, 3, touch);
        };
        listener = touches;
        key = kOneByOne;
    } else {
        auto* touches = EventListenerTouchAllAtOnce::create();
        touches->onTouchesBegan = [cell](const std::vector<Touch*>& list, Event*) {
            if (*cell) Layer::sendTouchesScriptEvent(*cell, 0, list);
        };
        touches->onTouchesMoved = [cell](const std::vector<Touch*>& list, Event*) {
            if (*cell) Layer::sendTouchesScriptEvent(*cell, 1, list);
        };
        touches->onTouchesEnded = [cell](const std::vector<Touch*>& list, Event*) {
            if (*cell) Layer::sendTouchesScriptEvent(*cell, 2, list);
        };
        touches->onTouchesCancelled = [cell](const std::vector<Touch*>& list, Event*) {
            if (*cell) Layer::sendTouchesScriptEvent(*cell, 3, list);
        };
        listener = touches;
        key = kAllAtOnce;
    }
    if (!listener) return;
    // Priority 0 stands for no fixed priority and ties the listener to the layer's place in the
    // scene graph. A stored -5, for example, adds it with fixed priority -5 instead.
    if (priority != 0)
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
    else
        dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
    // Kept so that the next rebuild, the unregister call and the state's destructor can find the
    // listener to remove it.
    state->setObject(listener, key);
}

// Stores a changed touch setting and, while touch input is on, rebuilds the listener with it.
void changeTouchSetting(Layer* layer, LayerInputState* state, const char* key, int stored, int value) {
    // An unchanged value causes neither a write nor a rebuild. That holds for a key never written
    // too, as callers pass 0 as its stored value.
    if (value == stored) return;
    // Must come before the rebuild, which reads the settings back from the dictionary. With touch
    // off the value just waits there for the next enabling.
    state->setObject(Integer::create(value), key);
    if (boolValue(state, kTouchEnabled)) {
        setLayerTouchEnabled(layer, state, false);
        setLayerTouchEnabled(layer, state, true);
    }
}

// Takes the listener out of the dispatcher but leaves its dictionary entry, so an entry under a
// listener key does not prove that the listener is still active.
void removeListenerAt(Layer* layer, const Dictionary* state, const char* key) {
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    auto* listener = listenerAt<EventListener>(state, key);
    if (dispatcher && listener) dispatcher->removeEventListener(listener);
}

// ---------------------------------------------------------------------------------------------
// Bindings

Layer* layerSelf(lua_State* L, const char* binding) { return self<Layer>(L, "tv.Layer", binding); }

void checkCount(lua_State* L, const char* luaName, int expected) {
    const int argc = argumentCount(L);
    if (argc != expected) countError(L, luaName, argc, expected);
}

} // namespace

int lua_tavik_Layer_registerScriptTouchHandler(lua_State* L) {
    Layer* layer = layerSelf(L, "lua_tavik_Layer_registerScriptTouchHandler");
    const int argc = argumentCount(L);
    // The count leaves out the layer itself, which is at stack index 1. Argument n is thus found
    // at index n + 1, and the function at index 2.
    if (argc < 1 || argc > 4) return countError(L, "tv.Layer:registerScriptTouchHandler", argc, 1);
    // Fetched before the function is stored, so an error about a foreign user object leaves no
    // stored function behind.
    LayerInputState* state = stateFor(L, layer, "tv.Layer:registerScriptTouchHandler");
    const int handler = toluafix_store_function(L, 2);
    // With the function alone the defaults are single touches, priority 0 and swallowing on. On a
    // fresh layer that stores mode 1 and swallow 1, while priority stays unwritten because 0
    // equals its fallback.
    const bool isMultiTouches = argc >= 2 && boolArgument(L, 3);
    const int priority = argc >= 3 ? intArgument(L, 4) : 0;
    const bool swallowTouches = argc == 4 ? boolArgument(L, 5) : true;
    const int storedMode = intValue(state, kTouchMode, 0);
    const int storedSwallow = intValue(state, kSwallowTouches, 0);
    const int storedPriority = intValue(state, kPriority, 0);
    // The flag is turned round here: multi-touch true is mode 0, false is mode 1. While touch is
    // on, each of the three settings that differs causes its own rebuild.
    changeTouchSetting(layer, state, kTouchMode, storedMode, isMultiTouches ? 0 : 1);
    changeTouchSetting(layer, state, kPriority, storedPriority, priority);
    changeTouchSetting(layer, state, kSwallowTouches, storedSwallow, swallowTouches ? 1 : 0);
    // Registering does not switch touch input on; the listener that feeds this handler comes from
    // setTouchEnabled.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(handlerKey(layer), handler, ScriptHandlerKind::LayerTouch);
    return 0;
}

int lua_tavik_Layer_unregisterScriptTouchHandler(lua_State* L) {
    Layer* layer = layerSelf(L, "lua_tavik_Layer_unregisterScriptTouchHandler");
    checkCount(L, "tv.Layer:unregisterScriptTouchHandler", 0);
    // Looks for an existing state rather than making one, so unregistering neither creates a user
    // object nor raises an error over a foreign one. The stored settings and the enabled flag are
    // left as they are.
    if (LayerInputState* state = existingState(layer)) {
        removeListenerAt(layer, state, kAllAtOnce);
        removeListenerAt(layer, state, kOneByOne);
    }
    unregisterHandler(layer, ScriptHandlerKind::LayerTouch);
    return 0;
}

int lua_tavik_Layer_registerScriptKeypadHandler(lua_State* L) {
    Layer* layer = layerSelf(L, "lua_tavik_Layer_registerScriptKeypadHandler");
    checkCount(L, "tv.Layer:registerScriptKeypadHandler", 1);
    // Stores the handler only. The listener that calls it is made by setKeyboardEnabled, so the
    // two calls may come in either order.
    registerHandler(L, 2, layer, ScriptHandlerKind::LayerKeypad);
    return 0;
}

int lua_tavik_Layer_unregisterScriptKeypadHandler(lua_State* L) {
    Layer* layer = layerSelf(L, "lua_tavik_Layer_unregisterScriptKeypadHandler");
    checkCount(L, "tv.Layer:unregisterScriptKeypadHandler", 0);
    if (LayerInputState* state = existingState(layer)) removeListenerAt(layer, state, kKeyboardListener);
    unregisterHandler(layer, ScriptHandlerKind::LayerKeypad);
    return 0;
}

int lua_tavik_Layer_registerScriptAccelerateHandler(lua_State* L) {
    Layer* layer = layerSelf(L, "lua_tavik_Layer_registerScriptAccelerateHandler");
    checkCount(L, "tv.Layer:registerScriptAccelerateHandler", 1);
    // As with the keypad, the events start with setAccelerometerEnabled, not with this call.
    registerHandler(L, 2, layer, ScriptHandlerKind::LayerAccelerate);
    return 0;
}

int lua_tavik_Layer_unregisterScriptAccelerateHandler(lua_State* L) {
    Layer* layer = layerSelf(L, "lua_tavik_Layer_unregisterScriptAccelerateHandler");
    checkCount(L, "tv.Layer:unregisterScriptAccelerateHandler", 0);
    if (LayerInputState* state = existingState(layer)) removeListenerAt(layer, state, kAccListener);
    unregisterHandler(layer, ScriptHandlerKind::LayerAccelerate);
    return 0;
}

int lua_tavik_Layer_setTouchEnabled(lua_State* L) {
    Layer* layer = layerSelf(L, "lua_tavik_Layer_setTouchEnabled");
    checkCount(L, "tv.Layer:setTouchEnabled", 1);
    // On a layer without stored settings, enabling gives a touch-list listener at scene-graph
    // priority. If registerScriptTouchHandler(f) ran first, the same call gives a swallowing
    // single-touch listener.
    setLayerTouchEnabled(layer, stateFor(L, layer, "tv.Layer:setTouchEnabled"), boolArgument(L, 2));
    return 0;
}

int lua_tavik_Layer_setTouchMode(lua_State* L) {
    Layer* layer = layerSelf(L, "lua_tavik_Layer_setTouchMode");
    checkCount(L, "tv.Layer:setTouchMode", 1);
    LayerInputState* state = stateFor(L, layer, "tv.Layer:setTouchMode");
    // The number is stored as given. Going from 1 to 2 counts as a change and rebuilds the
    // listener, although both values select single touches.
    changeTouchSetting(layer, state, kTouchMode, intValue(state, kTouchMode, 0), intArgument(L, 2));
    return 0;
}

int lua_tavik_Layer_setSwallowsTouches(lua_State* L) {
    Layer* layer = layerSelf(L, "lua_tavik_Layer_setSwallowsTouches");
    checkCount(L, "tv.Layer:setSwallowsTouches", 1);
    LayerInputState* state = stateFor(L, layer, "tv.Layer:setSwallowsTouches");
    // Stored as the Integer 1 or 0 to match the readers of this key, which do not look for a Bool.
    changeTouchSetting(layer, state, kSwallowTouches, intValue(state, kSwallowTouches, 0), boolArgument(L, 2) ? 1 : 0);
    return 0;
}

int lua_tavik_Layer_setKeyboardEnabled(lua_State* L) {
    Layer* layer = layerSelf(L, "lua_tavik_Layer_setKeyboardEnabled");
    checkCount(L, "tv.Layer:setKeyboardEnabled", 1);
    LayerInputState* state = stateFor(L, layer, "tv.Layer:setKeyboardEnabled");
    const bool enabled = boolArgument(L, 2);
    state->setObject(Bool::create(enabled), kKeyboardEnabled);
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (!dispatcher) return 0;
    // Done for both values of the flag, so enabling again replaces the listener instead of adding
    // a second one.
    removeListenerAt(layer, state, kKeyboardListener);
    if (enabled) {
        std::shared_ptr<Layer*> cell = state->layerCell();
        auto* listener = EventListenerKeyboard::create();
        // Pressing a key does nothing; the script hears of it on release, through the callback
        // below.
        listener->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
        listener->onKeyReleased = [cell](EventKeyboard::KeyCode code, Event*) {
            if (*cell) Layer::sendKeypadScriptEvent(*cell, static_cast<int>(code));
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
        state->setObject(listener, kKeyboardListener);
    }
    return 0;
}

int lua_tavik_Layer_setAccelerometerEnabled(lua_State* L) {
    Layer* layer = layerSelf(L, "lua_tavik_Layer_setAccelerometerEnabled");
    checkCount(L, "tv.Layer:setAccelerometerEnabled", 1);
    LayerInputState* state = stateFor(L, layer, "tv.Layer:setAccelerometerEnabled");
    const bool enabled = boolArgument(L, 2);
    state->setObject(Bool::create(enabled), kAccelerometerEnabled);
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (dispatcher) removeListenerAt(layer, state, kAccListener);
    // This call names no layer: the sensor switch belongs to the device as a whole. It is made
    // even when there is no dispatcher, in which case no listener follows.
    Device::setAccelerometerEnabled(enabled);
    if (enabled && dispatcher) {
        std::shared_ptr<Layer*> cell = state->layerCell();
        auto* listener = EventListenerAcceleration::create([cell](Acceleration* acc, Event*) {
            if (*cell) Layer::sendAccelerationScriptEvent(*cell, acc);
        });
        // Only a listener that was really created is added and stored; otherwise the flag and the
        // sensor stay on without one.
        if (listener) {
            dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
            state->setObject(listener, kAccListener);
        }
    }
    return 0;
}

int lua_tavik_Layer_setAccelerometerInterval(lua_State* L) {
    // Called just for its check of the self argument. The interval goes to the device and nothing
    // is kept on the layer.
    layerSelf(L, "lua_tavik_Layer_setAccelerometerInterval");
    checkCount(L, "tv.Layer:setAccelerometerInterval", 1);
    Device::setAccelerometerInterval(static_cast<float>(tolua_tonumber(L, 2, 0)));
    return 0;
}

namespace {

// Getters: one value when the layer has its input state, none at all when it has not.
template <bool (*read)(const Dictionary*)>
int pushFlag(lua_State* L, const char* binding, const char* luaName) {
    Layer* layer = layerSelf(L, binding);
    checkCount(L, luaName, 0);
    const LayerInputState* state = existingState(layer);
    // A script then sees nil rather than false. Once another setter has made the state, such as
    // setKeyboardEnabled(true), a touch flag never set reads as false.
    if (!state) return 0;
    lua_pushboolean(L, read(state));
    return 1;
}

bool touchEnabled(const Dictionary* s) { return boolValue(s, kTouchEnabled); }
// Read as an Integer because that is how the setters store it; boolValue would give false whatever
// was set.
bool swallowsTouches(const Dictionary* s) { return intValue(s, kSwallowTouches, 0) != 0; }
bool keyboardEnabled(const Dictionary* s) { return boolValue(s, kKeyboardEnabled); }
bool accelerometerEnabled(const Dictionary* s) { return boolValue(s, kAccelerometerEnabled); }

} // namespace

int lua_tavik_Layer_isTouchEnabled(lua_State* L) {
    return pushFlag<touchEnabled>(L, "lua_tavik_Layer_isTouchEnabled", "tv.Layer:isTouchEnabled");
}
int lua_tavik_Layer_isSwallowsTouches(lua_State* L) {
    return pushFlag<swallowsTouches>(L, "lua_tavik_Layer_isSwallowsTouches", "tv.Layer:isSwallowsTouches");
}
int lua_tavik_Layer_isKeyboardEnabled(lua_State* L) {
    return pushFlag<keyboardEnabled>(L, "lua_tavik_Layer_isKeyboardEnabled", "tv.Layer:isKeyboardEnabled");
}
int lua_tavik_Layer_isAccelerometerEnabled(lua_State* L) {
    return pushFlag<accelerometerEnabled>(L, "lua_tavik_Layer_isAccelerometerEnabled",
                                          "tv.Layer:isAccelerometerEnabled");
}

int lua_tavik_Layer_getTouchMode(lua_State* L) {
    Layer* layer = layerSelf(L, "lua_tavik_Layer_getTouchMode");
    checkCount(L, "tv.Layer:getTouchMode", 0);
    const LayerInputState* state = existingState(layer);
    if (!state) return 0;
    // Gives back the stored number itself, so a mode set as 2 reads as 2, and 0 stands for a mode
    // that was never changed.
    lua_pushnumber(L, intValue(state, kTouchMode, 0));
    return 1;
}

} // namespace tavik2d::manual
