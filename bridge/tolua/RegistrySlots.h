// The registry tables that every push and handler call reads, reached by an integer: for the
// bridge's own runtime (tolua and the reference ids), not for bindings.
//
// Each of these tables keeps its named registry entry and is also referenced from the registry's
// array part; a record of the state holds the references, and the record of the state used last
// is remembered in C, so that reaching a table is one integer read instead of hashing its name.
#pragma once

#include <lua.hpp>

namespace tolua_slots {

enum Slot {
    kValueRoot,        // "tolua_value_root"
    kUbox,             // "tolua_ubox"
    kSuper,            // "tolua_super"
    kGc,               // "tolua_gc"
    kGcEvent,          // "tolua_gc_event"
    kObjectBoxes,      // "toluafix_refid_box_mapping"
    kFunctionMapping,  // "toluafix_refid_function_mapping"
    kClassEvents,      // the events every class metatable gets (no name)
    kUboxKey,          // the string "tolua_ubox", the key of a class metatable's userdata cache
    kSlotCount
};

// References a state keeps for the type records of object pushes (bridge/tolua/StackValues.cpp):
// a few per record, each record's reused whenever the record is filled again.
inline constexpr int kTypeRefCount = 64 * 3;

// A state's record: a userdata in its registry, marked closed when the state closes.
struct Record {
    const void* registry;  // the state's registry, by address: the state's identity while open
    lua_State* mainThread; // the state's main thread, which lives as long as the state
    unsigned serial;       // a number no other state of the process ever has
    bool closed;
    int refs[kSlotCount];      // LUA_NOREF until the slot is set
    int slotKeys[kSlotCount];  // the registry key each slot takes when it is set
    int typeRefs[kTypeRefCount];
};

namespace detail {
extern Record* last;  // the record of the state used last; forgotten when that state closes
Record* lookUp(lua_State* L);
} // namespace detail

// The state's record, null before any slot was set.
inline Record* recordOf(lua_State* L) {
    Record* record = detail::last;
    // The engine's calls run on the main thread: known by its address without asking Lua.
    if (record && (record->mainThread == L || record->registry == lua_topointer(L, LUA_REGISTRYINDEX)))
        return record;
    return detail::lookUp(L);
}

// The state's serial (0 for a state without a record).
inline unsigned serial(lua_State* L) {
    Record* record = recordOf(L);
    return record ? record->serial : 0;
}

// [+1] the table in the slot (nil when the state has none). Returns the state's serial.
inline unsigned push(lua_State* L, Slot slot) {
    Record* record = recordOf(L);
    if (!record || record->refs[slot] == LUA_NOREF) {
        lua_pushnil(L);
        return record ? record->serial : 0;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, record->refs[slot]);
    return record->serial;
}

// [-1] table: puts it in the slot, replacing what the slot held, and pops it.
void set(lua_State* L, Slot slot);

// [+1 when found] the box that the root table of the state of `record` holds for `value`, when it
// still holds that pointer and carries the class metatable at address `metatable`.
// Such a box is the one its hierarchy's cache holds (a box only takes a type in that type's
// cache, and leaves the cache only by its pointer being emptied), so a push of `value` under that
// metatable's type, or under a type it derives from, is this one read.
bool pushRootedBox(lua_State* L, const Record& record, void* value, const void* metatable);

// The same for the state with `serial`: nothing is pushed when L is another state.
inline bool pushRootedBox(lua_State* L, void* value, unsigned serial, const void* metatable) {
    const Record* record = recordOf(L);
    return record && record->serial == serial && pushRootedBox(L, *record, value, metatable);
}

} // namespace tolua_slots
