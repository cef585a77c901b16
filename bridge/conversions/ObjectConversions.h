// Conversions of engine objects and containers of them: the templates every binding instantiates.
#pragma once

#include "bridge/conversions/ConversionSupport.h"
#include "bridge/conversions/TypeNames.h"
#include "bridge/refid/ReferenceIds.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/Map.h"
#include "engine/base/Ref.h"
#include "engine/base/Vector.h"

#include <lua.hpp>

#include <algorithm>
#include <cassert>
#include <string>
#include <type_traits>

// True when the argument is nil, an object of typeName or of a type derived from it (a table
// standing for an object through ".c_instance" is replaced in its slot by the userdata), or
// absent while allowAbsent is non-zero. Fills no error record and raises nothing; a typeName that
// no registration created accepts only nil.
bool lua_check_usertype_or_nil(lua_State* L, int index, const char* typeName, int allowAbsent);

namespace luaconv {

// Ties the box of inner to owner's life (see pushInnerObject).
void tieToOwner(lua_State* L, const tavik2d::Ref* owner, void* inner, const char* typeName);

// Pushes a Ref-derived object through the reference ids: exactly one value, its box, or nil when
// its type name has no class metatable. Returns whether the box was pushed.
template <class T>
bool pushRefObject(lua_State* L, T* object, const char* typeName) {
    tavik2d::Ref* ref = object;
    // The box, the id tables and the caches are keyed by one address per object; Ref comes first
    // in every engine hierarchy, so the Ref and the object share it.
    assert(static_cast<void*>(ref) == static_cast<void*>(object));
    return toluafix_push_object(L, ref->_objectId, &ref->_luaId, static_cast<void*>(ref), typeName) == 0;
}

// [-0] Appends the object's box to the array on top of the stack at *position, then advances it.
// A null object, or one whose type name has no class metatable, takes no position.
template <class T>
void appendRefObject(lua_State* L, T* object, const char* typeName, int* position) {
    if (!object) return;
    if (!pushRefObject(L, object, typeName)) {  // [-1] box or nil
        lua_pop(L, 1);
        return;
    }
    lua_rawseti(L, -2, (*position)++);
}

// The Lua type registered for the dynamic class of a Ref-derived object, or null.
inline const char* registeredTypeOf(const tavik2d::Ref* object) {
    return luaTypeNameOf<tavik2d::Ref>(object, nullptr);
}

// Whether the value at index is an object box of T's registered Lua type (or a derived one) with
// a live object. Elements of containers are checked this way, so that a script cannot hand a
// binding an object of an unrelated class as a T.
template <class T>
T* liveObjectOfClass(lua_State* L, int index, const char* luaType) {
    if (!luaType || lua_type(L, index) != LUA_TUSERDATA) return nullptr;
    tolua_Error err;
    if (!tolua_isusertype(L, index, luaType, 0, &err)) return nullptr;
    return static_cast<T*>(tolua_tousertype(L, index, nullptr));
}

} // namespace luaconv

// Pushes one object, exactly one value: nil for a null object. A Ref-derived T goes through the
// reference ids (its box is rooted and named by its dynamic class); any other T is pushed unrooted
// under luaTypeNameOf<T>(object, typeName), its lifetime staying with the engine. Returns false
// when nil stands in for an object whose resolved type name was never registered.
template <class T>
bool pushEngineObject(lua_State* L, const char* typeName, T* object) {
    if (!L) return false;
    if (!object) {
        lua_pushnil(L);
        return true;
    }
    using Plain = std::remove_cv_t<T>;
    Plain* plain = const_cast<Plain*>(object);
    if constexpr (std::is_base_of_v<tavik2d::Ref, Plain>) {
        return luaconv::pushRefObject(L, plain, typeName);
    } else {
        const char* name = luaTypeNameOf<Plain>(plain, typeName);
        if (!name) {
            lua_pushnil(L);
            return false;
        }
        tolua_pushusertype(L, static_cast<void*>(plain), name);  // [-1] box, nil when unregistered
        return !lua_isnil(L, -1);
    }
}

// Pushes inner, a value that lives inside owner (a record, box or matrix of it), as a box tied to
// owner's life: scripts read and change owner's value through it while owner lives, and once
// owner ends the box is empty and refused like a destroyed object. typeName must be a literal.
// Exactly one value: nil for a null owner or value, or an unregistered type.
template <class T>
bool pushInnerObject(lua_State* L, const tavik2d::Ref* owner, const char* typeName, T* inner) {
    static_assert(!std::is_base_of_v<tavik2d::Ref, std::remove_cv_t<T>>, "a Ref lives on its own");
    if (!owner || !inner) {
        lua_pushnil(L);
        return false;
    }
    if (!pushEngineObject<T>(L, typeName, inner)) return false;
    luaconv::tieToOwner(L, owner, const_cast<std::remove_cv_t<T>*>(inner), typeName);
    return true;
}

// [-1] nil that stands in for an object of an unregistered type: replaced by the value below it.
// A binding's one result has always been that value there (for a method, usually its receiver;
// for a static, its class table), and scripts rely on it.
inline void resultBelowForUnregistered(lua_State* L) {
    if (lua_gettop(L) < 2) return;
    lua_pushvalue(L, -2);
    lua_replace(L, -2);
}

// Reads an object argument of typeName (or a derived type) or nil. False, with *out untouched,
// for a null state or output, an absent argument or a value of another kind. *out is null for
// nil and for the box of an object the engine has destroyed. functionName is for the caller's
// error message and not used.
template <class T>
bool toEngineObject(lua_State* L, int index, const char* typeName, T** out, const char*) {
    if (!L || !out) return false;
    index = luaconv::absIndex(L, index);
    if (luaconv::isAbsent(L, index)) return false;
    if (!lua_check_usertype_or_nil(L, index, typeName, 0)) return false;
    *out = static_cast<T*>(tolua_tousertype(L, index, nullptr));
    return true;
}

// Appends t[1] .. t[#t] to *out (retained by the vector) when they are live objects of T's
// registered Lua type or a type derived from it; nil, other values, objects of other classes and
// destroyed objects are skipped. False for a value that is not a table; *out is not cleared.
template <class T>
bool toObjectVector(lua_State* L, int index, tavik2d::Vector<T*>* out, const char*) {
    if (!L || !out) return false;
    index = luaconv::absIndex(L, index);
    if (luaconv::isAbsent(L, index) || !lua_istable(L, index)) return false;
    const char* luaType = luaTypeNameOfClass<T>();
    luaconv::forEachElement(L, index, [&](int element) {
        if (T* object = luaconv::liveObjectOfClass<T>(L, element, luaType)) out->pushBack(object);
        return true;
    });
    return true;
}

// Pushes a new array of the vector's objects at 1, 2, ...: null elements and elements whose class
// has no registered Lua type are left out without leaving a gap.
template <class T>
void pushObjectVector(lua_State* L, const tavik2d::Vector<T*>& objects) {
    if (!L) return;
    lua_createtable(L, 0, 0);  // [-1] array
    int position = 1;
    for (T* object : objects) {
        if (!object) continue;
        const char* luaType = luaconv::registeredTypeOf(object);
        if (!luaType) continue;
        luaconv::appendRefObject(L, object, luaType, &position);
    }
}

// Pushes a new table of the map's objects under their keys, in the map's iteration order; null
// values and values whose class has no registered Lua type are left out.
template <class T>
void pushObjectMap(lua_State* L, const tavik2d::Map<std::string, T*>& objects) {
    if (!L) return;
    lua_createtable(L, 0, 0);  // [-1] table
    for (const auto& entry : objects) {
        T* object = entry.second;
        if (!object) continue;
        const char* luaType = luaconv::registeredTypeOf(object);
        if (!luaType) continue;
        lua_pushstring(L, entry.first.c_str());  // [-1] key
        if (!luaconv::pushRefObject(L, object, luaType)) {  // [-1] box or nil
            lua_pop(L, 2);
            continue;
        }
        lua_rawset(L, -3);  // table[key] = box
    }
}

// Collects the call's arguments at stack slots 2 .. count + 1 (slot 1 holds the class table) into
// *out. Values that are not userdata are skipped, and so are destroyed objects; a userdata that is
// not an object of T's registered Lua type (or a derived one) ends the reading with false, keeping
// what was appended. False for a null state or a count of 0; a negative count reads nothing.
template <class T>
bool toObjectVectorFromArgs(lua_State* L, int count, tavik2d::Vector<T*>* out) {
    if (!L || !out || count == 0) return false;
    const char* luaType = luaTypeNameOfClass<T>();
    count = std::min(count, lua_gettop(L) - 1);  // slots above the top hold nothing to collect
    for (int slot = 2; slot <= count + 1; ++slot) {
        if (!lua_isuserdata(L, slot)) continue;
        tolua_Error err;
        if (!luaType || !tolua_isusertype(L, slot, luaType, 0, &err)) return false;
        if (T* object = static_cast<T*>(tolua_tousertype(L, slot, nullptr))) out->pushBack(object);
    }
    return true;
}
