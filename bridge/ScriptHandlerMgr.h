// The handler registry: which Lua function (by handler id) each engine object has for each kind
// of callback, the call-func action whose clones copy their handler, and the schedule delegate.
#pragma once

#include "engine/actions/CallFuncN.h"
#include "engine/base/Ref.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace tavik2d {

class Node;

// The kinds of handler an object can hold. Kinds 16 to 19, 21 to 29 and 31 to 33 are reached
// by adding the small number a script gives to the first kind of the group.
enum class ScriptHandlerKind : int32_t {
    NodeLifecycle = 0,
    MenuItemActivated = 1,
    CallFuncAction = 2,
    LayerTouch = 4,
    LayerKeypad = 5,
    LayerAccelerate = 6,
    ControlEventBit0 = 7,
    ControlEventBit1,
    ControlEventBit2,
    ControlEventBit3,
    ControlEventBit4,
    ControlEventBit5,
    ControlEventBit6,
    ControlEventBit7,
    ControlEventBit8 = 15,
    SocketConnected = 16,
    SocketReceived = 17,
    SocketDisconnected = 18,
    SocketFailed = 19,
    GLNodeScriptDraw = 20,
    ScrollCallback1 = 21,
    ScrollCallback2 = 22,
    CellCallback1 = 23,
    CellCallback2 = 24,
    CellCallback3 = 25,
    CellCallback4 = 26,
    CellSizeQuery = 27,
    CellForIndexQuery = 28,
    CellCountQuery = 29,
    HttpRequestReply = 30,
    AssetsProgressed = 31,
    AssetsUpdated = 32,
    AssetsFailed = 33,
    ArmatureCallback = 35,
    AccelerationListener = 36,
    CustomEventListener = 37,
    KeyDown = 38,
    KeyUp = 39,
    SingleTouchBegan = 40,
    SingleTouchMoved = 41,
    SingleTouchEnded = 42,
    SingleTouchCancelled = 43,
    MultiTouchBegan = 44,
    MultiTouchMoved = 45,
    MultiTouchEnded = 46,
    MultiTouchCancelled = 47,
    MouseButtonDown = 48,
    MouseButtonUp = 49,
    MouseMoved = 50,
    MouseScrolled = 51,
    ContactBegan = 53,
    ContactPreSolve = 54,
    ContactPostSolve = 55,
    ContactSeparated = 56,
    FocusListener = 57,
    SpineStart = 64,
    SpineEnd = 65,
    SpineComplete = 66,
    SpineEvent = 67,
    CustomBase = 10000,
};

// The kind `offset` places after `kind` (ControlEventBit0 + 6 is ControlEventBit6). A sum beyond
// the kinds' 32 bits stops at their end: a kind that nothing fires.
constexpr ScriptHandlerKind operator+(ScriptHandlerKind kind, int offset) {
    const int64_t sum = int64_t(static_cast<int32_t>(kind)) + offset;
    return static_cast<ScriptHandlerKind>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int32_t(sum));
}

class ScriptHandlerMgr {
public:
    using HandlerPair = std::pair<ScriptHandlerKind, int>;  // (kind, handler id)
    using HandlerList = std::vector<HandlerPair>;

    static ScriptHandlerMgr* getInstance();
    static void destroyInstance();
    virtual ~ScriptHandlerMgr();

    // Replaces (and releases) the object's handler of the same kind, then appends the pair. A
    // null object does nothing.
    void registerScriptHandler(void* object, int handlerId, ScriptHandlerKind kind);
    // Appends the handler under a new kind: CustomBase for an object without pairs, else one
    // above the kind of its last pair. Kept only so it is released with the object.
    ScriptHandlerKind registerCustomScriptHandler(void* object, int handlerId);
    // Releases the function of the object's first handler of the kind and removes the pair.
    void unregisterScriptHandler(void* object, ScriptHandlerKind kind);
    // Releases every handler of the object, in order, and forgets the object.
    void removeObjectAllHandlers(void* object);
    // The object's first handler id of the kind; 0 when there is none.
    int findScriptHandler(void* object, ScriptHandlerKind kind) const;

    // The object's pairs in the order they were added (null when the object has no entry).
    const HandlerList* handlersOf(void* object) const;

private:
    ScriptHandlerMgr() = default;

    std::map<uintptr_t, HandlerList> _handlers;
};

// A call-func action whose clone copies its Lua handler, so clone and source can be released
// independently.
class LuaCallFunc : public CallFuncN {
public:
    using Callback = std::function<void(void* action, Node* target)>;

    static LuaCallFunc* create(const Callback& callback);
    bool initWithCallback(const Callback& callback);

    void execute() override;
    // Null when the action has no call-func handler.
    LuaCallFunc* clone() const override;

private:
    Callback _callback;
};

// A reference-counted stand-in that schedule bindings hand around; it does nothing itself.
class ScheduleHandlerDelegate : public Ref {
public:
    static ScheduleHandlerDelegate* create();
    virtual void scheduleFunc(float elapsed);
};

} // namespace tavik2d

struct lua_State;

// The global Lua class "ScriptHandlerMgr" (getInstance, registerScriptHandler,
// unregisterScriptHandler, removeObjectAllHandlers) and the user type "ScheduleHandlerDelegate".
int lua_tavik_ScriptHandlerMgr_register(lua_State* L);
