// Helpers shared by the tolua runtime's source files; not for bindings.
#pragma once

#include "bridge/tolua/RegistrySlots.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/ClassCast.h"

#include <cstring>
#include <string>

namespace tolua_detail {

// Registry keys shared across the runtime.
inline constexpr const char* kOpened = "tolua_opened";
inline constexpr const char* kValueRoot = "tolua_value_root";
inline constexpr const char* kUbox = "tolua_ubox";
inline constexpr const char* kSuper = "tolua_super";
inline constexpr const char* kGc = "tolua_gc";
inline constexpr const char* kGcEvent = "tolua_gc_event";
inline constexpr const char* kCommonClass = "tolua_commonclass";
// Keeps the text of the last number read by tolua_tofieldstring alive.
inline constexpr const char* kFieldString = "tolua_fieldstring";

// A const type is named "const " + at most this many characters of its type's name.
inline constexpr size_t kConstNameLimit = 120;

// An argument is absent when the index reaches past the values on the stack.
inline bool isAbsent(lua_State* L, int i) {
    return (i < 0 ? -i : i) > lua_gettop(L);
}

// The absolute form of a present stack index; pseudo-indices stay as they are.
inline int absIndex(lua_State* L, int i) {
    return (i > 0 || i <= LUA_REGISTRYINDEX) ? i : lua_gettop(L) + i + 1;
}

// The object pointer held in the box at `i`; null for a nulled box and for any value that is
// not a full userdata big enough to be a box (light userdata are bare pointers, not boxes).
inline void* boxPointer(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TUSERDATA || lua_objlen(L, i) < sizeof(void*)) return nullptr;
    return *static_cast<void**>(lua_touserdata(L, i));
}

// Where a box of an engine object's class is pushed or read, the sanitizer build checks that the
// object truly is of the box's Lua type (its run-time class or a base is registered under it), and
// stops the program with both names when it is not: the method a script calls would read the
// object as a class it is not. Elsewhere it does nothing. The value at `box` is left in place.
#ifdef SIM_CHECKED_TYPES
void checkObjectClass(lua_State* L, int box, void* p, const char* where);
#else
inline void checkObjectClass(lua_State*, int, void*, const char*) {}
#endif

// [+1] registry[key]
inline void pushRegistry(lua_State* L, const char* key) {
    lua_pushstring(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
}


// [-1] table M: [+1] the userdata cache that M's class hierarchy shares: M["tolua_ubox"] (raw)
// when that is a table, else the registry's "tolua_ubox".
void pushClassBoxCache(lua_State* L);

// What keeps a box that a push makes: the hierarchy's weak cache (a plain push), the root table
// (a rooted push), or the reference ids' table, which the caller fills (an engine object's).
enum class BoxHold : unsigned char { kCached, kRooted, kById };

// tolua_pushusertype_core; without `mayBeRooted` the push skips looking for the object in the
// root table first (an object pushed for the first time is not there). Returns the address of
// the pushed box's metatable; null when nil was pushed (a null value or an unregistered type).
const void* pushBox(lua_State* L, void* value, const char* type, BoxHold hold, bool mayBeRooted);

// The state's kept record of a type name, filled when it does not hold the name or the classes
// changed since: its number, or -1 when the name cannot be kept. What pushes need of the types
// pushed last is kept (their names as Lua strings, class metatables and userdata caches), so that
// a push does not hash and look up the text of its type name every time. A number
// stays good until the next call that may fill a record (any push of an object or type name).
int keptType(lua_State* L, const char* type, tolua_slots::Record* record);
// The fill that made the kept record: while keptTypeHolds says so, the record still holds the
// name it held then, and keptType would give the same number for it.
unsigned keptTypeFill(int kept);
bool keptTypeHolds(const tolua_slots::Record* record, int kept, unsigned fill);
// pushBox of `value` under the kept record's type (named `type`), without looking in the root
// table first.
const void* pushKeptBox(lua_State* L, tolua_slots::Record* record, int kept, void* value,
                        const char* type, BoxHold hold);

// [-1] table t: [+1] t[sub][value at `key`], both raw; nil when t[sub] is not a table.
void pushMemberOf(lua_State* L, const char* sub, int key);

// [+1] the peer table of the userdata at `i`, created (and set as its environment) when missing.
void pushPeerCreating(lua_State* L, int i);

// Member lookups are cached per class (the index event); everything that can change what a
// lookup along a class chain finds calls this, which empties every cache at its next use.
void classesChanged();
// Changes with every classesChanged: what was found along class chains and in class metatables
// holds while it stays the same.
unsigned classGeneration();
// Replaces the scripts' rawset and setmetatable (when the base library is open) by ones that also
// call classesChanged for a class metatable.
void installScriptWrites(lua_State* L);

// The kit of a state: what every class registration writes, made once and reached by integer
// keys, so that registering a class hashes no fixed text. Its event names are at 1..kEvents and
// their handlers at kEvents+1..2*kEvents ("__gc" is the registry's "tolua_gc_event").
namespace kit {
inline constexpr int kEvents = 10;
inline constexpr int kGcName = 2 * kEvents + 1;   // "__gc"
inline constexpr int kUbox = kGcName + 1;         // "tolua_ubox"
inline constexpr int kIsClass = kUbox + 1;        // ".isclass"
inline constexpr int kCollector = kIsClass + 1;   // ".collector"
inline constexpr int kMode = kCollector + 1;      // "__mode"
inline constexpr int kWeakValues = kMode + 1;     // "v"
inline constexpr int kCommonClass = kWeakValues + 1;  // "tolua_commonclass"
inline constexpr int kSize = kCommonClass;
// After its fixed entries the kit files the type names that class registrations record (two per
// class): room for those of the player's registrations at once.
inline constexpr int kNameRoom = 2048;
} // namespace kit

// [+1] the kit of the state, made at first use.
void pushClassKit(lua_State* L);
// Installs the class events, from the kit at `kit`, into the metatable at `mt` (both absolute).
void installClassEvents(lua_State* L, int mt, int kit);
// Gives the class metatable at `mt` every class event it lacks. A const type's metatable is made
// without them and gets them here, when the first object of that type is pushed.
void ensureClassEvents(lua_State* L, int mt);
// Whether a type name names a const type.
inline bool isConstTypeName(const char* type) {
    return type[0] == 'c' && std::strncmp(type, "const ", 6) == 0;
}

// Class events, installed by tolua_classevents; the gc event lives in registry "tolua_gc_event".
int classIndexEvent(lua_State* L);
int classNewindexEvent(lua_State* L);
int classCallEvent(lua_State* L);
int classEqEvent(lua_State* L);
int classGcEvent(lua_State* L);

} // namespace tolua_detail
