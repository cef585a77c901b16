// Helpers shared by the hand-written core bindings: argument counts, count errors, the receiver,
// object pushes and handler registration.
#pragma once

#include "bridge/ScriptHandlerMgr.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/Ref.h"

#include <lua.hpp>

#include <string>

namespace tavik2d::manual {

// The count error of the hand-written bindings (no blank before the line end).
constexpr const char* kCountError = "%s has wrong number of arguments: %d, was expecting %d\n";

// The arguments after self (or after the class table of a static).
inline int argumentCount(lua_State* L) { return lua_gettop(L) - 1; }

// Raises `format` with the Lua name, the count given and the count expected. Never returns.
inline int countError(lua_State* L, const char* luaName, int given, int expected,
                      const char* format = kCountError) {
    return luaL_error(L, format, luaName, given, expected);
}

// The receiver of a member binding: an object of luaType (or derived) that is still alive. A
// call with '.' or on a destroyed object is refused here and never reaches the engine.
template <class T>
T* self(lua_State* L, const char* luaType, const char* binding) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, luaType, 0, &err)) {
        const std::string message = std::string("#ferror in function '") + binding + "'.";
        tolua_error(L, message.c_str(), &err);
    }
    T* object = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!object) {
        const std::string message = std::string("invalid 'cobj' in function '") + binding + "'";
        tolua_error(L, message.c_str(), nullptr);
    }
    return object;
}

// The handler registry keys objects by their Ref address, as the script engine does when it
// forgets a destroyed object.
inline void* handlerKey(Ref* object) { return static_cast<void*>(object); }

// Stores the function at index as a handler id (0 for a value that is not a function) and
// registers it under the object and kind, releasing the object's earlier handler of that kind.
inline void registerHandler(lua_State* L, int index, Ref* object, ScriptHandlerKind kind) {
    const int handler = toluafix_store_function(L, index);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(handlerKey(object), handler, kind);
}

inline void unregisterHandler(Ref* object, ScriptHandlerKind kind) {
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(handlerKey(object), kind);
}

inline int findHandler(Ref* object, ScriptHandlerKind kind) {
    return ScriptHandlerMgr::getInstance()->findScriptHandler(handlerKey(object), kind);
}

// Pushes an object with its reference id under the type registered for its dynamic class (else
// luaType); nil for null. Returns 1.
template <class T>
int pushObject(lua_State* L, T* object, const char* luaType) {
    pushEngineObject<T>(L, luaType, object);
    return 1;
}

} // namespace tavik2d::manual
