// The handler registry, its Lua class, the call-func action with copied handlers and the
// schedule delegate.
#include "bridge/ScriptHandlerMgr.h"

#include "bridge/LuaEngine.h"
#include "bridge/StackCheck.h"
#include "bridge/conversions/ConversionSupport.h"
#include "bridge/conversions/TypeNames.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/ScriptSupport.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tavik2d {

namespace {

// Keeps, for each engine object, the ids of the Lua functions that handle its events, and lets
// scripts edit that table. _handlers maps an object's address to a list of (kind, handler id)
// pairs; the Lua bindings check their arguments, turn a function into an id and pass it to the
// registry, which hands the ids it drops to LuaEngine for release. LuaCallFunc depends on the same
// table: its clone looks up the source's handler, copies it through the script engine and
// registers the new id for the copy.
ScriptHandlerMgr* sharedHandlerMgr = nullptr;

// Identity is the bare address, and an entry does not keep its object alive.
// removeObjectAllHandlers must therefore run before the object's memory is reused, or a new object
// at that address would find the old handlers.
uintptr_t keyOf(void* object) { return reinterpret_cast<uintptr_t>(object); }

} // namespace

// ---------------------------------------------------------------------------------------------
// ScriptHandlerMgr

ScriptHandlerMgr* ScriptHandlerMgr::getInstance() {
    if (!sharedHandlerMgr) sharedHandlerMgr = new ScriptHandlerMgr();
    return sharedHandlerMgr;
}

void ScriptHandlerMgr::destroyInstance() {
    delete sharedHandlerMgr;
    sharedHandlerMgr = nullptr;
}

ScriptHandlerMgr::~ScriptHandlerMgr() = default;

void ScriptHandlerMgr::registerScriptHandler(void* object, int handlerId, ScriptHandlerKind kind) {
    if (!object) return;
    // A second pair of the same kind would never be reached, since findScriptHandler returns the
    // first match.
    unregisterScriptHandler(object, kind);
    _handlers[keyOf(object)].emplace_back(kind, handlerId);
}

ScriptHandlerKind ScriptHandlerMgr::registerCustomScriptHandler(void* object, int handlerId) {
    HandlerList& list = _handlers[keyOf(object)];
    // An object without pairs gets 10000 first and 10001 next. The kind returned is what
    // unregisterScriptHandler needs to drop this handler alone.
    const ScriptHandlerKind kind = list.empty() ? ScriptHandlerKind::CustomBase : list.back().first + 1;
    list.emplace_back(kind, handlerId);
    return kind;
}

void ScriptHandlerMgr::unregisterScriptHandler(void* object, ScriptHandlerKind kind) {
    if (!object || _handlers.empty()) return;
    const auto entry = _handlers.find(keyOf(object));
    if (entry == _handlers.end()) return;
    HandlerList& list = entry->second;
    const auto pair = std::find_if(list.begin(), list.end(), [kind](const HandlerPair& p) { return p.first == kind; });
    if (pair == list.end()) return;
    // The id is read before erase makes the iterator invalid, and released only afterwards:
    // releasing may run Lua, which must not find the pair or change the list while it is in use
    // here.
    const int handlerId = pair->second;
    // The object's entry stays even when its list becomes empty, so handlersOf then returns an
    // empty list, not null.
    list.erase(pair);
    LuaEngine::getInstance()->releaseHandler(handlerId);
}

void ScriptHandlerMgr::removeObjectAllHandlers(void* object) {
    if (!object || _handlers.empty()) return;
    const auto entry = _handlers.find(keyOf(object));
    if (entry == _handlers.end()) return;
    // Taken out first: releasing a function may run Lua, which may register handlers again.
    const HandlerList list = std::move(entry->second);
    _handlers.erase(entry);
    LuaEngine* engine = LuaEngine::getInstance();
    for (const HandlerPair& pair : list) engine->releaseHandler(pair.second);
}

int ScriptHandlerMgr::findScriptHandler(void* object, ScriptHandlerKind kind) const {
    if (!object || _handlers.empty()) return 0;
    const auto entry = _handlers.find(keyOf(object));
    if (entry == _handlers.end()) return 0;
    for (const HandlerPair& pair : entry->second)
        if (pair.first == kind) return pair.second;
    return 0;
}

// The result points into the registry: removeObjectAllHandlers ends it, and adding or removing a
// pair can invalidate iterators over the list. Changes to other objects leave it valid.
const ScriptHandlerMgr::HandlerList* ScriptHandlerMgr::handlersOf(void* object) const {
    const auto entry = _handlers.find(keyOf(object));
    return entry == _handlers.end() ? nullptr : &entry->second;
}

// ---------------------------------------------------------------------------------------------
// LuaCallFunc

LuaCallFunc* LuaCallFunc::create(const Callback& callback) {
    auto* action = new LuaCallFunc();
    action->initWithCallback(callback);
    // The autorelease pool takes over the first reference, so a caller must retain the action to
    // keep it.
    action->autorelease();
    return action;
}

bool LuaCallFunc::initWithCallback(const Callback& callback) {
    _callback = callback;
    return true;
}

void LuaCallFunc::execute() {
    if (!_callback) {
        CallFuncN::execute();
        return;
    }
    // The action passes itself so that the callback can tell source and clone apart: both run a
    // copy of the same callback, but each has its own handler in the registry.
    _callback(static_cast<void*>(this), getTarget());
}

LuaCallFunc* LuaCallFunc::clone() const {
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    auto* self = const_cast<LuaCallFunc*>(this);
    const int handlerId = handlers->findScriptHandler(self, ScriptHandlerKind::CallFuncAction);
    // Checked before anything is allocated; an action whose handler was unregistered can no longer
    // be cloned.
    if (handlerId == 0) return nullptr;

    auto* copy = new LuaCallFunc();
    if (_callback) copy->initWithCallback(_callback);
    copy->autorelease();
    ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine();
    // The copy gets its own id, so releasing the source's handler leaves the copy's in place.
    // Without a script engine the id is 0, which findScriptHandler reports as no handler, so the
    // copy cannot be cloned in turn.
    const int newId = engine ? engine->copyHandler(handlerId) : 0;
    handlers->registerScriptHandler(copy, newId, ScriptHandlerKind::CallFuncAction);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// ScheduleHandlerDelegate

ScheduleHandlerDelegate* ScheduleHandlerDelegate::create() {
    auto* delegate = new ScheduleHandlerDelegate();
    delegate->autorelease();
    return delegate;
}

void ScheduleHandlerDelegate::scheduleFunc(float) {}

} // namespace tavik2d

// ---------------------------------------------------------------------------------------------
// The Lua class "ScriptHandlerMgr"

using tavik2d::ScriptHandlerKind;
using tavik2d::ScriptHandlerMgr;

namespace {

// The kind the number names, truncated toward zero; false for a number that names no kind at all
// (not finite, or beyond any kind), which then registers and removes nothing.
bool kindArgument(lua_State* L, int index, ScriptHandlerKind* kind) {
    int32_t value = 0;
    if (!luaconv::readSmallInt(tolua_tonumber(L, index, 0), &value)) return false;
    *kind = static_cast<ScriptHandlerKind>(value);
    return true;
}

// The instance in argument 1; raises the invalid-instance error naming the binding when it is gone.
ScriptHandlerMgr* selfOf(lua_State* L, const char* binding) {
    auto* self = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    if (!self) {
        const std::string message = std::string("invalid 'scriptHanlderMgr' in function '") + binding + "'\n";
        tolua_error(L, message.c_str(), nullptr);
    }
    // tolua_error raises a Lua error and does not return, so callers use the result without a null
    // check.
    return self;
}

int tolua_ScriptHandlerMgr_getInstance(lua_State* L) {
    tolua_Error err;
    // The class table itself is the one argument, as in ScriptHandlerMgr:getInstance().
    if (!tolua_isusertable(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isnoobj(L, 2, &err))
        tolua_error(L, "#ferror in function 'getInstance'.", &err);
    tolua_pushusertype(L, ScriptHandlerMgr::getInstance(), "ScriptHandlerMgr");
    return 1;
}

int tolua_ScriptHandlerMgr_registerScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "tv.Ref", 0, &err) ||
        !toluafix_check_function(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnumber(L, 4, 0, &err) ||
        !tolua_isnoobj(L, 5, &err))
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
    ScriptHandlerMgr* self = selfOf(L, "tolua_Tavik2d_ScriptHandlerMgr_registerScriptHandler00");
    void* object = tolua_tousertype(L, 2, nullptr);
    ScriptHandlerKind kind{};
    // Stored only for a kind: a refused one leaves no function behind.
    if (kindArgument(L, 4, &kind)) self->registerScriptHandler(object, toluafix_store_function(L, 3), kind);
    return 1;  // the last argument, as it stands
}

int tolua_ScriptHandlerMgr_unregisterScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "tv.Ref", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err))
        tolua_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
    ScriptHandlerMgr* self = selfOf(L, "tolua_Tavik2d_ScriptHandlerMgr_unregisterScriptHandler00");
    ScriptHandlerKind kind{};
    if (kindArgument(L, 3, &kind)) self->unregisterScriptHandler(tolua_tousertype(L, 2, nullptr), kind);
    return 1;
}

int tolua_ScriptHandlerMgr_removeObjectAllHandlers(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "tv.Ref", 0, &err) ||
        !tolua_isnoobj(L, 3, &err))
        tolua_error(L, "#ferror in function 'removeObjectAllHandlers'.", &err);
    ScriptHandlerMgr* self = selfOf(L, "tolua_Tavik2d_ScriptHandlerMgr_removeObjectAllHandlers00");
    self->removeObjectAllHandlers(tolua_tousertype(L, 2, nullptr));
    return 1;
}

} // namespace

namespace {

// A script's tv.CallFunc is one of these engine classes: each is pushed, cast and checked as a
// tv.CallFunc wherever it turns up again (its clones, an action looked up by its tag, the class a
// log line names), in a state that has the class.
void nameCallFuncClasses(lua_State* L) {
    // tv.CallFunc must already be bound in this state when this runs; otherwise the two names are
    // left unregistered.
    lua_getfield(L, LUA_REGISTRYINDEX, "tv.CallFunc");  // [-1] class metatable, or nil
    if (lua_istable(L, -1)) {
        registerLuaTypeName(typeid(tavik2d::CallFuncN), "CallFunc", "tv.CallFunc");
        registerLuaTypeName(typeid(tavik2d::LuaCallFunc), "CallFunc", "tv.CallFunc");
    }
    lua_pop(L, 1);
}

} // namespace

int lua_tavik_ScriptHandlerMgr_register(lua_State* L) {
    tolua_open(L);
    // The type names must be known before tolua_cclass builds a class on them.
    tolua_usertype(L, "ScheduleHandlerDelegate");
    tolua_usertype(L, "ScriptHandlerMgr");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);  // [-1] the globals
    // No base class and no collector: Lua's garbage collection never deletes the singleton, which
    // leaves its end to destroyInstance.
    tolua_cclass(L, "ScriptHandlerMgr", "ScriptHandlerMgr", "", nullptr);
    tolua_beginmodule(L, "ScriptHandlerMgr");  // [-1] class metatable
    tolua_function(L, "getInstance", LUA_CHECKED(tolua_ScriptHandlerMgr_getInstance));
    tolua_function(L, "registerScriptHandler", LUA_CHECKED(tolua_ScriptHandlerMgr_registerScriptHandler));
    tolua_function(L, "unregisterScriptHandler", LUA_CHECKED(tolua_ScriptHandlerMgr_unregisterScriptHandler));
    tolua_function(L, "removeObjectAllHandlers", LUA_CHECKED(tolua_ScriptHandlerMgr_removeObjectAllHandlers));
    // One tolua_endmodule for each tolua_beginmodule: the class metatable comes off the stack,
    // then the globals.
    tolua_endmodule(L);
    tolua_endmodule(L);
    nameCallFuncClasses(L);
    return 1;
}
