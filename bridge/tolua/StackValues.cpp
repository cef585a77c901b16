// The tolua stack interface: argument checks, reads, pushes (object boxes and their cache),
// the root table, and the one error format of every binding.
#include "bridge/tolua/ToluaInternal.h"

#include "bridge/conversions/RunTimeTypes.h"
#include "bridge/conversions/TypeNames.h"
#include "engine/base/Ref.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace tolua_detail;

namespace {

int fail(tolua_Error* err, int index, int array, const char* type) {
    if (err) {
        err->index = index;
        err->array = array;
        err->type = type;
    }
    return 0;
}

// An absent argument passes with `def`; a present one when `test` says so.
template <typename Test>
int checkArgument(lua_State* L, int lo, int def, tolua_Error* err, const char* type, Test test) {
    if (isAbsent(L, lo)) return def ? 1 : fail(err, lo, 0, type);
    return test() ? 1 : fail(err, lo, 0, type);
}

// Array element tests; the element is on top.
using ElementTest = bool (*)(lua_State* L, int def, const char* type);

bool booleanElement(lua_State* L, int, const char*) { return lua_isnil(L, -1) || lua_isboolean(L, -1); }
bool numberElement(lua_State* L, int def, const char*) {
    return lua_isnumber(L, -1) || (def && lua_isnil(L, -1));
}
bool stringElement(lua_State* L, int, const char*) { return lua_isnil(L, -1) || lua_isstring(L, -1); }
bool tableElement(lua_State* L, int def, const char*) {
    return lua_istable(L, -1) || (def && lua_isnil(L, -1));
}
bool userdataElement(lua_State* L, int, const char*) {
    return lua_isnil(L, -1) || lua_isuserdata(L, -1);
}
bool usertypeElement(lua_State* L, int, const char* type) {
    return lua_isnil(L, -1) || tolua_matches_usertype(L, -1, type);
}

// A table (absent passes with `def`) whose elements 1..dim pass `test`. The stack is restored.
int checkArray(lua_State* L, int lo, int dim, int def, tolua_Error* err, const char* type,
               ElementTest test) {
    if (!tolua_istable(L, lo, def, err)) return 0;
    if (isAbsent(L, lo)) return 1;
    int t = absIndex(L, lo);
    for (int i = 1; i <= dim; ++i) {
        lua_pushnumber(L, i);
        lua_gettable(L, t);                           // [-1] t[i]
        bool ok = test(L, def, type);
        lua_pop(L, 1);
        if (!ok) return fail(err, lo, 1, type);
    }
    return 1;
}

// [+1] t[index] of the table at absolute index `t`, normal indexing.
void pushField(lua_State* L, int t, int index) {
    lua_pushnumber(L, index);
    lua_gettable(L, t);
}

// [-1] value, [-2] element number: t[number] = value at absolute index `t`, normal assignment.
void storeField(lua_State* L, int t) { lua_settable(L, t); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------------------------

int tolua_isnoobj(lua_State* L, int lo, tolua_Error* err) {
    return isAbsent(L, lo) ? 1 : fail(err, lo, 0, "[no object]");
}

int tolua_isvalue(lua_State* L, int lo, int def, tolua_Error* err) {
    return (def || !isAbsent(L, lo)) ? 1 : fail(err, lo, 0, "value");
}

int tolua_isvaluenil(lua_State* L, int lo, tolua_Error* err) {
    if (isAbsent(L, lo) || !lua_isnil(L, lo)) return 0;
    fail(err, lo, 0, "value");
    return 1;
}

int tolua_isboolean(lua_State* L, int lo, int def, tolua_Error* err) {
    return checkArgument(L, lo, def, err, "boolean",
                         [&] { return lua_isnil(L, lo) || lua_isboolean(L, lo); });
}

int tolua_isnumber(lua_State* L, int lo, int def, tolua_Error* err) {
    return checkArgument(L, lo, def, err, "number", [&] { return lua_isnumber(L, lo) != 0; });
}

int tolua_isstring(lua_State* L, int lo, int def, tolua_Error* err) {
    return checkArgument(L, lo, def, err, "string",
                         [&] { return lua_isnil(L, lo) || lua_isstring(L, lo); });
}

int tolua_istable(lua_State* L, int lo, int def, tolua_Error* err) {
    return checkArgument(L, lo, def, err, "table", [&] { return lua_istable(L, lo); });
}

int tolua_isuserdata(lua_State* L, int lo, int def, tolua_Error* err) {
    return checkArgument(L, lo, def, err, "userdata",
                         [&] { return lua_isnil(L, lo) || lua_isuserdata(L, lo); });
}

int tolua_isusertable(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    return checkArgument(L, lo, def, err, type,
                         [&] { return tolua_matches_usertable(L, lo, type) != 0; });
}

int tolua_isusertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    return checkArgument(L, lo, def, err, type, [&] {
        return lua_isnil(L, lo) || tolua_matches_usertype(L, lo, type);
    });
}

int tolua_isvaluearray(lua_State* L, int lo, int, int def, tolua_Error* err) {
    return tolua_istable(L, lo, def, err);
}

int tolua_isbooleanarray(lua_State* L, int lo, int dim, int def, tolua_Error* err) {
    return checkArray(L, lo, dim, def, err, "boolean", booleanElement);
}

int tolua_isnumberarray(lua_State* L, int lo, int dim, int def, tolua_Error* err) {
    return checkArray(L, lo, dim, def, err, "number", numberElement);
}

int tolua_isstringarray(lua_State* L, int lo, int dim, int def, tolua_Error* err) {
    return checkArray(L, lo, dim, def, err, "string", stringElement);
}

int tolua_istablearray(lua_State* L, int lo, int dim, int def, tolua_Error* err) {
    return checkArray(L, lo, dim, def, err, "table", tableElement);
}

int tolua_isuserdataarray(lua_State* L, int lo, int dim, int def, tolua_Error* err) {
    return checkArray(L, lo, dim, def, err, "userdata", userdataElement);
}

int tolua_isusertypearray(lua_State* L, int lo, const char* type, int dim, int def,
                          tolua_Error* err) {
    return checkArray(L, lo, dim, def, err, type, usertypeElement);
}

// ---------------------------------------------------------------------------------------------
// Reads
// ---------------------------------------------------------------------------------------------

lua_Number tolua_tonumber(lua_State* L, int narg, lua_Number def) {
    return isAbsent(L, narg) ? def : lua_tonumber(L, narg);
}

const char* tolua_tostring(lua_State* L, int narg, const char* def) {
    return isAbsent(L, narg) ? def : lua_tostring(L, narg);
}

int tolua_toboolean(lua_State* L, int narg, int def) {
    return isAbsent(L, narg) ? def : lua_toboolean(L, narg);
}

void* tolua_touserdata(lua_State* L, int narg, void* def) {
    if (isAbsent(L, narg)) return def;
    if (lua_islightuserdata(L, narg)) return lua_touserdata(L, narg);
    return tolua_tousertype(L, narg, def);
}

void* tolua_tousertype(lua_State* L, int narg, void* def) {
    if (isAbsent(L, narg)) return def;
    narg = absIndex(L, narg);
    if (lua_istable(L, narg)) tolua_unwrap_instance_table(L, narg);
    void* p = boxPointer(L, narg);
    checkObjectClass(L, narg, p, "an object read from a script");
    return p;
}

int tolua_tovalue(lua_State* L, int narg, int def) { return isAbsent(L, narg) ? def : narg; }

lua_Number tolua_tofieldnumber(lua_State* L, int lo, int index, lua_Number def) {
    pushField(L, absIndex(L, lo), index);
    lua_Number v = lua_isnil(L, -1) ? def : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
}

const char* tolua_tofieldstring(lua_State* L, int lo, int index, const char* def) {
    pushField(L, absIndex(L, lo), index);
    const char* v = def;
    if (lua_type(L, -1) == LUA_TNUMBER) {
        // The number's text exists only in this slot: keep it alive past the pop.
        v = lua_tostring(L, -1);
        lua_pushstring(L, kFieldString);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    } else if (!lua_isnil(L, -1)) {
        v = lua_tostring(L, -1);                      // a string lives on in the table
    }
    lua_pop(L, 1);
    return v;
}

void* tolua_tofielduserdata(lua_State* L, int lo, int index, void* def) {
    pushField(L, absIndex(L, lo), index);
    void* v = lua_isnil(L, -1) ? def : lua_touserdata(L, -1);
    lua_pop(L, 1);
    return v;
}

void* tolua_tofieldusertype(lua_State* L, int lo, int index, void* def) {
    pushField(L, absIndex(L, lo), index);
    void* v = lua_isnil(L, -1) ? def : boxPointer(L, -1);
    lua_pop(L, 1);
    return v;
}

int tolua_tofieldvalue(lua_State* L, int lo, int index, int def) {
    lo = absIndex(L, lo);
    pushField(L, lo, index);
    int v = lua_isnil(L, -1) ? def : lo;
    lua_pop(L, 1);
    return v;
}

int tolua_getfieldboolean(lua_State* L, int lo, int index, int) {
    pushField(L, absIndex(L, lo), index);
    int v = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Pushes
// ---------------------------------------------------------------------------------------------

void tolua_pushvalue(lua_State* L, int lo) { lua_pushvalue(L, lo); }

void tolua_pushboolean(lua_State* L, int value) { lua_pushboolean(L, value); }

void tolua_pushnumber(lua_State* L, lua_Number value) { lua_pushnumber(L, value); }

void tolua_pushstring(lua_State* L, const char* value) {
    if (value) {
        lua_pushstring(L, value);
    } else {
        lua_pushnil(L);
    }
}

void tolua_pushuserdata(lua_State* L, void* value) {
    if (value) {
        lua_pushlightuserdata(L, value);
    } else {
        lua_pushnil(L);
    }
}

namespace {

// What pushes under a type name found last, in one state: the name as a Lua string, the type's
// class metatable and the userdata cache of its hierarchy, held by the state's type references
// (three per record) and valid while the classes stay as they were. Keyed by the address of the
// name and checked against a copy of its text, which need not outlive the push that gave it.
struct KnownType {
    unsigned serial;        // the state (0: none)
    unsigned generation;    // classGeneration() when filled
    const void* metatable;  // the class metatable by address; null: the type has none
    unsigned fill;          // the fill that made it (see s_fills)
    char name[96];
};
constexpr int kKnownTypeCount = tolua_slots::kTypeRefCount / 3;
KnownType knownTypes[kKnownTypeCount];

enum TypeRef { kNameRef, kMetatableRef, kCacheRef };

int knownTypeIndex(const void* address) {
    const auto bits = reinterpret_cast<std::uintptr_t>(address);
    return static_cast<int>((bits >> 3 ^ bits >> 9) & (kKnownTypeCount - 1));
}

KnownType& knownType(const char* type) { return knownTypes[knownTypeIndex(type)]; }

bool isKnown(const KnownType& known, unsigned serial, const char* type) {
    return serial && known.serial == serial && std::strcmp(known.name, type) == 0;
}

// Counts the fills of records. Lua may run collectors while a record is filled (any allocation
// can), and a collector may push objects itself: a fill that another one interrupted is dropped.
unsigned s_fills = 0;

// [-1] value: stored under the state's reference for the record's entry, and popped.
void setTypeRef(lua_State* L, tolua_slots::Record* record, int index, TypeRef which) {
    lua_rawseti(L, LUA_REGISTRYINDEX, record->typeRefs[index * 3 + which]);
}

// [+1] the value of the state's reference for the record's entry.
void pushTypeRef(lua_State* L, const tolua_slots::Record* record, int index, TypeRef which) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, record->typeRefs[index * 3 + which]);
}

// The state's record for the type, filled anew when it does not hold the type (or the classes
// changed since); null when the type cannot be kept (a state without a record, a long name).
KnownType* typeRecordOf(lua_State* L, const char* type, tolua_slots::Record* record) {
    if (!record) return nullptr;
    const int index = knownTypeIndex(type);
    KnownType& known = knownTypes[index];
    const unsigned generation = classGeneration();
    if (isKnown(known, record->serial, type) && known.generation == generation) return &known;
    const size_t length = std::strlen(type);
    if (length >= sizeof(known.name)) return nullptr;
    known.serial = 0;                                 // unusable until filled
    const unsigned fill = ++s_fills;
    lua_pushstring(L, type);                          // [-1] name
    lua_pushvalue(L, -1);
    setTypeRef(L, record, index, kNameRef);
    lua_gettable(L, LUA_REGISTRYINDEX);               // [-1] M or nil, as luaL_getmetatable finds it
    const void* metatable = nullptr;
    if (lua_istable(L, -1)) {
        metatable = lua_topointer(L, -1);
        lua_pushvalue(L, -1);
        setTypeRef(L, record, index, kMetatableRef);
        pushClassBoxCache(L);                         // [-1] U, [-2] M
        setTypeRef(L, record, index, kCacheRef);
    }
    lua_pop(L, 1);
    if (fill != s_fills) {                            // the references may mix two fills
        known.serial = 0;
        return nullptr;
    }
    std::memcpy(known.name, type, length + 1);
    known.serial = record->serial;
    known.generation = generation;
    known.metatable = metatable;
    known.fill = fill;
    return &known;
}

} // namespace

int tolua_detail::keptType(lua_State* L, const char* type, tolua_slots::Record* record) {
    KnownType* known = typeRecordOf(L, type, record);
    return known ? static_cast<int>(known - knownTypes) : -1;
}

unsigned tolua_detail::keptTypeFill(int kept) { return knownTypes[kept].fill; }

bool tolua_detail::keptTypeHolds(const tolua_slots::Record* record, int kept, unsigned fill) {
    const KnownType& known = knownTypes[kept];
    return known.fill == fill && known.serial == record->serial &&
           known.generation == classGeneration();
}


void tolua_detail::pushClassBoxCache(lua_State* L) {
    tolua_slots::push(L, tolua_slots::kUboxKey);      // [-1] "tolua_ubox" or nil, [-2] M
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, kUbox);
        lua_pushvalue(L, -1);
        tolua_slots::set(L, tolua_slots::kUboxKey);
    }
    lua_rawget(L, -2);                                // [-1] M["tolua_ubox"]
    if (lua_istable(L, -1)) return;
    // A script may have put anything there: only a table can serve as the cache.
    lua_pop(L, 1);
    tolua_slots::push(L, tolua_slots::kUbox);
}

void tolua_pushusertype_core(lua_State* L, void* value, const char* type, int addToRoot) {
    tolua_detail::pushBox(L, value, type, addToRoot ? BoxHold::kRooted : BoxHold::kCached, true);
}

namespace {

// Whether the box at `box` belongs to the hierarchy whose cache is at `cache` (absolute indices):
// the cache its metatable gives is that one.
bool boxOfCache(lua_State* L, int box, int cache) {
    if (!lua_getmetatable(L, box)) return false;      // [-1] the box's metatable
    tolua_detail::pushClassBoxCache(L);               // [-1] its cache, [-2] the metatable
    const bool same = lua_rawequal(L, -1, cache) != 0;
    lua_pop(L, 2);
    return same;
}

// Whether the class metatable at `m` is the engine objects' base class's or one derived from it.
bool isEngineObjectClass(lua_State* L, int m) {
    const char* base = luaTypeNameOfClass<tavik2d::Ref>();
    if (!base) return false;
    lua_pushstring(L, base);
    lua_rawget(L, LUA_REGISTRYINDEX);                 // [-1] the base class's metatable or nil
    bool is = lua_rawequal(L, -1, m) != 0;
    lua_pop(L, 1);
    if (is) return true;
    tolua_slots::push(L, tolua_slots::kSuper);        // [-1] super
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, m);
        lua_rawget(L, -2);                            // [-1] super[M]
        if (lua_istable(L, -1)) {
            lua_pushstring(L, base);
            lua_rawget(L, -2);
            is = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return is;
}

// [-1] nil: replaced by the box the reference ids hold for the engine object at `value` (see
// toluafix_push_object), when the object has one in this state; else left as it is. Such a box
// is in no cache and not in the root table: the id table alone holds it.
void findIdBox(lua_State* L, void* value, const tolua_slots::Record* record) {
    const int boxes = record ? record->refs[tolua_slots::kObjectBoxes] : LUA_NOREF;
    // The engine object's base class comes first in its hierarchy: the pointer is the base's.
    const int id = static_cast<const tavik2d::Ref*>(value)->_luaId;
    if (boxes == LUA_NOREF || id == 0) return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, boxes);         // [-1] the id table
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_rawgeti(L, -1, id);                           // [-1] the id's box or nil
    lua_replace(L, -2);
    if (boxPointer(L, -1) == value) {
        lua_replace(L, -2);                           // in nil's place
    } else {
        lua_pop(L, 1);
    }
}

// [-2] M, the class metatable of `type` (its address: `metatable`), [-1] U, its hierarchy's
// cache: both replaced by the box of `value`. Returns the address of the box's metatable.
//
// A box lives in one place while its object lives: a plain push's in the weak cache; a rooted
// push's in the root table alone, which holds it strongly (and serves the lookups by address of
// this hierarchy's boxes that the cache serves for the others); an engine object's (held by id)
// in the reference ids' table alone, found by the id the object carries.
const void* finishBox(lua_State* L, void* value, const char* type, const void* metatable,
                      BoxHold hold, const tolua_slots::Record* record) {
    const int u = lua_gettop(L);
    const int m = u - 1;
    const int rootRef = record ? record->refs[tolua_slots::kValueRoot] : LUA_NOREF;
    if (isConstTypeName(type)) ensureClassEvents(L, m);
    lua_pushlightuserdata(L, value);
    lua_rawget(L, u);                                 // [-1] cached box or nil
    if (!boxPointer(L, -1) && rootRef != LUA_NOREF) {
        lua_pop(L, 1);
        lua_rawgeti(L, LUA_REGISTRYINDEX, rootRef);
        lua_pushlightuserdata(L, value);
        lua_rawget(L, -2);                            // [-1] rooted box or nil, [-2] root
        lua_replace(L, -2);
        if (!boxPointer(L, -1) || !boxOfCache(L, lua_gettop(L), u)) {
            lua_pop(L, 1);
            lua_pushnil(L);                           // none of this hierarchy
        }
    }
    if (!boxPointer(L, -1) && (hold == BoxHold::kById || isEngineObjectClass(L, m))) {
        lua_pop(L, 1);
        lua_pushnil(L);
        findIdBox(L, value, record);
    }
    // A cached box whose object was destroyed through it (a collector a script called itself)
    // holds null: a new object at the same address gets a box of its own.
    if (!boxPointer(L, -1)) {
        lua_pop(L, 1);
        *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = value;  // [-1] new box
        if (hold == BoxHold::kCached || (hold == BoxHold::kRooted && rootRef == LUA_NOREF)) {
            lua_pushlightuserdata(L, value);
            lua_pushvalue(L, -2);
            lua_rawset(L, u);                         // U[p] = box
        }
        lua_pushvalue(L, m);
        lua_setmetatable(L, -2);
        lua_pushvalue(L, LUA_REGISTRYINDEX);
        lua_setfenv(L, -2);                           // no peer
    } else if (lua_getmetatable(L, -1) && lua_topointer(L, -1) == metatable) {
        lua_pop(L, 1);                                // [-1] box, already of the type
    } else {
        // A box that already carries a type derived from `type` keeps it.
        bool derived = false;
        if (lua_istable(L, -1)) {                     // [-1] the box's metatable
            tolua_slots::push(L, tolua_slots::kSuper);
            lua_pushvalue(L, -2);
            lua_rawget(L, -2);                        // [-1] super[box's metatable]
            if (lua_istable(L, -1)) {
                lua_pushstring(L, type);
                lua_rawget(L, -2);
                derived = lua_toboolean(L, -1);
                lua_pop(L, 1);
            }
            lua_pop(L, 2);                            // [-1] the box's metatable
            if (derived) metatable = lua_topointer(L, -1);
            lua_pop(L, 1);                            // [-1] box
        }
        if (!derived) {
            lua_pushvalue(L, m);
            lua_setmetatable(L, -2);
        }
    }
    // Rooted whatever type the box keeps: a rooted push asks that the box outlive Lua's
    // references, and skipping the root for derived boxes would let their peers be collected.
    if (hold == BoxHold::kRooted) {
        if (rootRef != LUA_NOREF) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, rootRef);  // [-1] root, [-2] box
            lua_pushlightuserdata(L, value);
            lua_rawget(L, -2);                        // [-1] the box rooted so far, or nil
            // Another hierarchy's box at the same address, rooted alone, moves to its own cache
            // (it stays the one its scripts hold, and its object's release still finds it).
            if (boxPointer(L, -1) && !lua_rawequal(L, -1, -3) && lua_getmetatable(L, -1)) {
                tolua_detail::pushClassBoxCache(L);   // [-1] its cache, [-2] its metatable
                lua_pushlightuserdata(L, value);
                lua_pushvalue(L, -4);
                lua_rawset(L, -3);                    // its cache[p] = that box
                lua_pop(L, 2);
            }
            lua_pop(L, 1);                            // [-1] root, [-2] box
            lua_replace(L, u);                        // U is done with: the root in its place
            lua_pushlightuserdata(L, value);
            lua_pushvalue(L, -2);
            lua_rawset(L, u);                         // root[p] = box
        } else {
            lua_pushvalue(L, -1);
            tolua_root_add(L, value);
        }
    }
    lua_replace(L, m);                                // [-1] box in place of M
    lua_settop(L, m);
    return metatable;
}

} // namespace

const void* tolua_detail::pushKeptBox(lua_State* L, tolua_slots::Record* record, int kept,
                                      void* value, const char* type, BoxHold hold) {
    const void* metatable = knownTypes[kept].metatable;
    if (!metatable) {                                 // unregistered type: nil in its place
        lua_pushnil(L);
        return nullptr;
    }
    pushTypeRef(L, record, kept, kMetatableRef);      // [-1] M
    pushTypeRef(L, record, kept, kCacheRef);          // [-1] U, the hierarchy's cache
    return finishBox(L, value, type, metatable, hold, record);
}

const void* tolua_detail::pushBox(lua_State* L, void* value, const char* type, BoxHold hold,
                                  bool mayBeRooted) {
    if (!value) {
        lua_pushnil(L);
        return nullptr;
    }
    // An object pushed before under this type is usually found through the root table at once.
    KnownType& known = knownType(type);
    const unsigned serial = tolua_slots::serial(L);
    if (mayBeRooted && isKnown(known, serial, type) && known.metatable &&
        tolua_slots::pushRootedBox(L, value, serial, known.metatable))
        return known.metatable;
    tolua_slots::Record* record = tolua_slots::recordOf(L);
    if (KnownType* kept = typeRecordOf(L, type, record))
        return pushKeptBox(L, record, static_cast<int>(kept - knownTypes), value, type, hold);
    luaL_getmetatable(L, type);                       // [-1] M
    if (lua_isnil(L, -1)) return nullptr;             // unregistered type: [-1] nil
    const void* metatable = lua_topointer(L, -1);
    pushClassBoxCache(L);                             // [-1] U, the hierarchy's cache
    return finishBox(L, value, type, metatable, hold, record);
}

void tolua_pushusertype(lua_State* L, void* value, const char* type) {
    tolua_pushusertype_core(L, value, type, 0);
}

void tolua_pushusertype_rooted(lua_State* L, void* value, const char* type) {
    tolua_pushusertype_core(L, value, type, 1);
}

void tolua_pushusertype_and_takeownership(lua_State* L, void* value, const char* type) {
    tolua_pushusertype(L, value, type);
    // Own only a box this push made: never the nil of an unregistered type.
    if (lua_type(L, -1) == LUA_TUSERDATA) tolua_register_gc(L, -1);
}

// ---------------------------------------------------------------------------------------------
// Field pushes
// ---------------------------------------------------------------------------------------------

void tolua_pushfieldvalue(lua_State* L, int lo, int index, int v) {
    lo = absIndex(L, lo);
    v = absIndex(L, v);
    lua_pushnumber(L, index);
    lua_pushvalue(L, v);
    storeField(L, lo);
}

void tolua_pushfieldboolean(lua_State* L, int lo, int index, int v) {
    lo = absIndex(L, lo);
    lua_pushnumber(L, index);
    lua_pushboolean(L, v);
    storeField(L, lo);
}

void tolua_pushfieldnumber(lua_State* L, int lo, int index, lua_Number v) {
    lo = absIndex(L, lo);
    lua_pushnumber(L, index);
    lua_pushnumber(L, v);
    storeField(L, lo);
}

void tolua_pushfieldstring(lua_State* L, int lo, int index, const char* v) {
    lo = absIndex(L, lo);
    lua_pushnumber(L, index);
    tolua_pushstring(L, v);
    storeField(L, lo);
}

void tolua_pushfielduserdata(lua_State* L, int lo, int index, void* v) {
    lo = absIndex(L, lo);
    lua_pushnumber(L, index);
    tolua_pushuserdata(L, v);
    storeField(L, lo);
}

namespace {

void pushFieldUsertype(lua_State* L, int lo, int index, void* v, const char* type, bool own) {
    lo = absIndex(L, lo);
    lua_pushnumber(L, index);
    if (own) {
        tolua_pushusertype_and_takeownership(L, v, type);
    } else {
        tolua_pushusertype(L, v, type);
    }
    if (v && lua_isnil(L, -1)) {                      // unregistered type: nothing to store
        lua_pop(L, 2);
        return;
    }
    storeField(L, lo);
}

} // namespace

void tolua_pushfieldusertype(lua_State* L, int lo, int index, void* v, const char* type) {
    pushFieldUsertype(L, lo, index, v, type, false);
}

void tolua_pushfieldusertype_and_takeownership(lua_State* L, int lo, int index, void* v,
                                               const char* type) {
    pushFieldUsertype(L, lo, index, v, type, true);
}

// ---------------------------------------------------------------------------------------------
// Root table
// ---------------------------------------------------------------------------------------------

void tolua_root_add(lua_State* L, void* ptr) {
    tolua_slots::push(L, tolua_slots::kValueRoot); // [-1] root, [-2] value
    lua_pushlightuserdata(L, ptr);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);                                // root[ptr] = value
    lua_pop(L, 2);
}

void tolua_root_remove(lua_State* L, void* ptr) {
    tolua_slots::push(L, tolua_slots::kValueRoot); // [-1] root
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void tolua_empty_box(lua_State* L, void* ptr, const char* type) {
    if (!ptr) return;
    const int top = lua_gettop(L);
    pushRegistry(L, kGc);                             // [-1] tolua_gc
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);                                // no longer owned
    luaL_getmetatable(L, type);                       // [-1] M or nil
    if (lua_istable(L, -1)) lua_getfield(L, -1, kUbox);
    if (!lua_istable(L, -1)) pushRegistry(L, kUbox);
    const int cache = lua_gettop(L);                  // [-1] U, the hierarchy's cache
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, cache);                             // [-1] the box or nil
    if (boxPointer(L, -1) == ptr) {
        *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
        lua_pushvalue(L, LUA_REGISTRYINDEX);
        lua_setfenv(L, -2);                           // no peer
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, cache);                         // a new object at ptr gets a box of its own
    }
    lua_settop(L, top);
}

// ---------------------------------------------------------------------------------------------
// Errors and others
// ---------------------------------------------------------------------------------------------

void tolua_error(lua_State* L, const char* msg, tolua_Error* err) {
    if (err && msg[0] == '#' && (msg[1] == 'f' || msg[1] == 'v')) {
        const char* expected = err->type;
        const char* provided = tolua_typename(L, err->index);
        if (msg[1] == 'f') {
            const char* format = err->array
                ? "%s\n     argument #%d is array of '%s'; array of '%s' expected.\n"
                : "%s\n     argument #%d is '%s'; '%s' expected.\n";
            luaL_error(L, format, msg + 2, err->index, provided, expected);
        } else {
            const char* format = err->array
                ? "%s\n     value is array of '%s'; array of '%s' expected.\n"
                : "%s\n     value is '%s'; '%s' expected.\n";
            luaL_error(L, format, msg + 2, provided, expected);
        }
    }
    luaL_error(L, "%s", msg);
    std::abort();                                     // luaL_error never returns
}

void* tolua_copy(lua_State* L, void* value, unsigned int size) {
    void* clone = std::malloc(size ? size : 1);
    if (!clone) tolua_error(L, "insuficient memory", nullptr);
    if (size) std::memcpy(clone, value, size);
    return clone;
}

int tolua_dobuffer(lua_State* L, const char* buffer, size_t size, const char* name) {
    int status = luaL_loadbuffer(L, buffer, size, name);
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    return status;
}

#ifdef SIM_CHECKED_TYPES
namespace {

// What checkObjectClass found of a class metatable in one state: whether it is an engine
// object's class, and its Lua type name (the registry keeps the text).
struct CheckedClass {
    const void* metatable = nullptr;
    unsigned serial = 0;
    bool engine = false;
    const char* name = nullptr;
};

CheckedClass checkedClasses[128];

} // namespace

void tolua_detail::checkObjectClass(lua_State* L, int box, void* p, const char* where) {
    if (!p || lua_type(L, box) != LUA_TUSERDATA || !lua_getmetatable(L, box)) return;
    const int m = lua_gettop(L);                      // [-1] the box's metatable
    const void* metatable = lua_topointer(L, m);
    const unsigned serial = tolua_slots::serial(L);
    const auto address = reinterpret_cast<std::uintptr_t>(metatable);
    CheckedClass& slot = checkedClasses[(address >> 4 ^ address >> 11) & 127];
    if (slot.metatable != metatable || slot.serial != serial || !serial) {
        slot = {metatable, serial, isEngineObjectClass(L, m), nullptr};
        lua_pushvalue(L, m);
        lua_rawget(L, LUA_REGISTRYINDEX);             // [-1] its type name
        slot.name = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
    }
    lua_settop(L, m - 1);
    if (!slot.engine || !slot.name) return;
    // Ref comes first in every engine hierarchy: the box's pointer is the Ref's.
    const std::type_info& type = typeid(*static_cast<tavik2d::Ref*>(p));
    if (!isOfLuaType(type, slot.name)) tavik2d::wrongClass(slot.name, type.name(), where);
}
#endif
