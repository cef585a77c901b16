// Node life-cycle and menu-item handlers, the call-func action with a Lua function, scheduled
// script functions and a node's Lua update.
#include "manual/tavik2d/CallbackBindings.h"

#include "bridge/HandlerCalls.h"
#include "bridge/LuaEngine.h"
#include "bridge/conversions/ScalarConversions.h"
#include "engine/2d/Node.h"
#include "engine/actions/IntervalActions.h"
#include "engine/actions/MenuItem.h"
#include "engine/base/Scheduler.h"
#include "manual/tavik2d/ManualSupport.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

namespace tavik2d::manual {

// The Lua stack of the current script engine when it owns L; null once the engine is gone (late
// destructors must not touch a closed state).
LuaStack* liveStack(lua_State* L) {
    return L ? currentLuaStack(L) : nullptr;
}

uint32_t toUint32(lua_Number number) {
    if (!std::isfinite(number)) return 0;
    const lua_Number truncated = std::trunc(number);
    // Wraps like the 32-bit conversion of the script interface; far outside it gives 0.
    if (truncated <= -9.2e18 || truncated >= 9.2e18) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(truncated));
}

// ---------------------------------------------------------------------------------------------
// Node and menu-item handlers

int lua_tavik_Node_registerScriptHandler(lua_State* L) {
    Node* node = self<Node>(L, "tv.Node", "lua_tavik_Node_registerScriptHandler");
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.Node:registerScriptHandler", argc, 1);
    registerHandler(L, 2, node, ScriptHandlerKind::NodeLifecycle);
    return 0;
}

int lua_tavik_Node_unregisterScriptHandler(lua_State* L) {
    Node* node = self<Node>(L, "tv.Node", "lua_tavik_Node_unregisterScriptHandler");
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, "tv.Node:unregisterScriptHandler", argc, 0);
    unregisterHandler(node, ScriptHandlerKind::NodeLifecycle);
    return 0;
}

int lua_tavik_MenuItem_registerScriptTapHandler(lua_State* L) {
    MenuItem* item = self<MenuItem>(L, "tv.MenuItem", "lua_tavik_MenuItem_registerScriptTapHandler");
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.MenuItem:registerScriptTapHandler", argc, 1);
    registerHandler(L, 2, item, ScriptHandlerKind::MenuItemActivated);
    return 0;
}

int lua_tavik_MenuItem_unregisterScriptTapHandler(lua_State* L) {
    MenuItem* item = self<MenuItem>(L, "tv.MenuItem", "lua_tavik_MenuItem_unregisterScriptTapHandler");
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, "tv.MenuItem:unregisterScriptTapHandler", argc, 0);
    unregisterHandler(item, ScriptHandlerKind::MenuItemActivated);
    return 0;
}

// A node's enter and exit callbacks, each a function of no arguments; any other value (nil, or
// what a script handed over where a function used to be taken and never called) takes it away.
namespace {

// As the generated member bindings word it: these take the generated ones' places.
constexpr const char* kMemberCountError = "%s has wrong number of arguments: %d, was expecting %d \n";

using NodeCallbackSetter = void (Node::*)(const std::function<void()>&);

int setNodeCallback(lua_State* L, const char* luaName, const char* binding, NodeCallbackSetter set) {
    Node* node = self<Node>(L, "tv.Node", binding);
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, luaName, argc, 1, kMemberCountError);
    (node->*set)(keptScriptCallback(L, 2));
    lua_settop(L, 1);
    return 1;
}

} // namespace

int lua_tavik_Node_setOnEnterCallback(lua_State* L) {
    return setNodeCallback(L, "tv.Node:setOnEnterCallback", "lua_tavik_Node_setOnEnterCallback",
                           &Node::setOnEnterCallback);
}

int lua_tavik_Node_setOnExitCallback(lua_State* L) {
    return setNodeCallback(L, "tv.Node:setOnExitCallback", "lua_tavik_Node_setOnExitCallback",
                           &Node::setOnExitCallback);
}

int lua_tavik_Node_setonEnterTransitionDidFinishCallback(lua_State* L) {
    return setNodeCallback(L, "tv.Node:setonEnterTransitionDidFinishCallback",
                           "lua_tavik_Node_setonEnterTransitionDidFinishCallback",
                           &Node::setonEnterTransitionDidFinishCallback);
}

int lua_tavik_Node_setonExitTransitionDidStartCallback(lua_State* L) {
    return setNodeCallback(L, "tv.Node:setonExitTransitionDidStartCallback",
                           "lua_tavik_Node_setonExitTransitionDidStartCallback",
                           &Node::setonExitTransitionDidStartCallback);
}

// tv.ActionFloat:create(duration, from, to, f): f hears each value of the tween; a fourth value
// that is not a function gives a tween that tells nobody.
int lua_tavik_ActionFloat_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 4) return countError(L, "tv.ActionFloat:create", argc, 4, "%s has wrong number of arguments: %d, was expecting %d\n ");
    double duration = 0, from = 0, to = 0;
    const char* name = "tv.ActionFloat:create";
    bool ok = lua_read_number(L, 2, &duration, name);
    ok = lua_read_number(L, 3, &from, name) && ok;
    ok = lua_read_number(L, 4, &to, name) && ok;
    if (!ok) tolua_error(L, "invalid arguments in function 'lua_tavik_ActionFloat_create'", nullptr);
    std::shared_ptr<KeptScriptFunction> kept = KeptScriptFunction::store(L, 5);
    std::function<void(float)> tell;
    if (kept) {
        tell = [kept](float value) {
            const std::shared_ptr<KeptScriptFunction> alive = kept;
            alive->call(1, [value](LuaStack& stack) { stack.putFloat(value); });
        };
    }
    ActionFloat* action = ActionFloat::create(static_cast<float>(duration), static_cast<float>(from), static_cast<float>(to), tell);
    return pushObject(L, action, "tv.ActionFloat");
}

// ---------------------------------------------------------------------------------------------
// tv.CallFunc:create(f [, extra])

namespace {

// What every action cloned from one tv.CallFunc:create shares: the extra value, held by one
// registry reference until the last of those actions is gone, so a repeated or cloned action
// keeps passing it and never reads a reference that was given back.
struct CallFuncExtra {
    lua_State* L = nullptr;
    int reference = LUA_NOREF;

    ~CallFuncExtra() {
        if (liveStack(L)) luaL_unref(L, LUA_REGISTRYINDEX, reference);
    }
};

void runCallFunc(const std::shared_ptr<CallFuncExtra>& extra, void* action, Node* target) {
    const int handler = findHandler(static_cast<LuaCallFunc*>(action), ScriptHandlerKind::CallFuncAction);
    if (!handler || !liveStack(extra->L)) return;
    // The extra value goes along when it is a table.
    bool withExtra = false;
    if (extra->reference != LUA_NOREF) {
        lua_rawgeti(extra->L, LUA_REGISTRYINDEX, extra->reference);  // [-1] extra value
        withExtra = lua_istable(extra->L, -1);
        lua_pop(extra->L, 1);
    }
    callScriptHandler(handler, withExtra ? 2 : 1, [&](LuaStack& stack) {
        if (target)
            stack.putObject(target, "tv.Node");                       // [-1] target
        else
            stack.putNil();
        if (withExtra) lua_rawgeti(extra->L, LUA_REGISTRYINDEX, extra->reference);  // [-1] extra
    }, extra->L);
}

} // namespace

int lua_tavik_CallFunc_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1 && argc != 2) return countError(L, "tv.CallFunc:create", argc, 1);
    const int handler = toluafix_store_function(L, 2);
    auto extra = std::make_shared<CallFuncExtra>();
    // The action runs from the main thread's frames, whatever thread created it.
    extra->L = handlerState(L);
    if (argc == 2) {
        lua_pushvalue(L, 3);                              // [-1] extra value
        extra->reference = luaL_ref(L, LUA_REGISTRYINDEX);  // the registry all threads share
    }
    LuaCallFunc* action = LuaCallFunc::create(
        [extra](void* running, Node* target) { runCallFunc(extra, running, target); });
    ScriptHandlerMgr::getInstance()->registerScriptHandler(handlerKey(action), handler,
                                                          ScriptHandlerKind::CallFuncAction);
    return pushObject(L, action, "tv.CallFunc");
}

// ---------------------------------------------------------------------------------------------
// Scheduled script functions and a node's Lua update

int lua_tavik_Scheduler_scheduleScriptFunc(lua_State* L) {
    Scheduler* scheduler = self<Scheduler>(L, "tv.Scheduler", "lua_tavik_Scheduler_scheduleScriptFunc");
    const int argc = argumentCount(L);
    if (argc != 3) return countError(L, "tv.Scheduler:scheduleScriptFunc", argc, 3);
    const int handler = toluafix_store_function(L, 2);
    const auto interval = static_cast<float>(tolua_tonumber(L, 3, 0));
    const bool paused = tolua_toboolean(L, 4, 0) != 0;
    // The scheduler owns the handler from here on and gives it back when the entry ends.
    const unsigned int entry = scheduler->scheduleScriptFunc(static_cast<unsigned int>(handler), interval, paused);
    lua_pushnumber(L, static_cast<lua_Number>(entry));
    return 1;
}

int lua_tavik_Scheduler_unscheduleScriptEntry(lua_State* L) {
    Scheduler* scheduler = self<Scheduler>(L, "tv.Scheduler", "lua_tavik_Scheduler_unscheduleScriptEntry");
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, "tv.Scheduler:unscheduleScriptEntry", argc, 1);
    scheduler->unscheduleScriptEntry(toUint32(tolua_tonumber(L, 2, 0)));
    return 0;
}

int lua_tavik_Node_scheduleUpdateWithPriorityLua(lua_State* L) {
    Node* node = self<Node>(L, "tv.Node", "lua_tavik_Node_scheduleUpdateWithPriorityLua");
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, "tv.Node:scheduleUpdateWithPriorityLua", argc, 2);
    int priority = 0;
    if (!lua_read_int32(L, 3, &priority, "tv.Node:scheduleUpdateWithPriorityLua")) return 0;
    // Stored only once the call goes ahead: a refused priority leaves no function behind.
    node->scheduleUpdateWithPriorityLua(toluafix_store_function(L, 2), priority);
    return 0;
}

int lua_tavik_Node_unscheduleUpdate(lua_State* L) {
    Node* node = self<Node>(L, "tv.Node", "lua_tavik_Node_unscheduleUpdate");
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, "tv.Node:unscheduleUpdate", argc, 0);
    node->unscheduleUpdate();
    return 0;
}

} // namespace tavik2d::manual
