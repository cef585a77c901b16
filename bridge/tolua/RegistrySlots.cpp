// The registry tables that every push and handler call reads, reached by an integer.
#include "bridge/tolua/RegistrySlots.h"

namespace tolua_slots {

namespace {

// Registry key of a state's record.
char recordKey;

unsigned s_serials = 0;

int closeRecord(lua_State* L) {
    auto* record = static_cast<Record*>(lua_touserdata(L, 1));
    if (record) {
        record->closed = true;
        if (detail::last == record) detail::last = nullptr;
    }
    return 0;
}

} // namespace

Record* detail::last = nullptr;

Record* detail::lookUp(lua_State* L) {
    lua_pushlightuserdata(L, &recordKey);
    lua_rawget(L, LUA_REGISTRYINDEX);                 // [-1] the record or nil
    auto* record = static_cast<Record*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // A closing state's record still serves the collectors that run meanwhile, but is not kept:
    // its registry's address may be a new state's next.
    if (record && !record->closed) last = record;
    return record;
}

namespace {

Record* createRecord(lua_State* L) {
    auto* record = static_cast<Record*>(lua_newuserdata(L, sizeof(Record)));  // [-1] record
    record->registry = lua_topointer(L, LUA_REGISTRYINDEX);
    record->mainThread = lua_pushthread(L) ? L : nullptr;  // [-1] thread
    lua_pop(L, 1);
    record->serial = ++s_serials;
    record->closed = false;
    for (int& ref : record->refs) ref = LUA_NOREF;
    // Taken now, while the registry is young: registrations grow it afterwards, and the growth
    // moves these integer keys into its array part, where every push reads them. They are the
    // next references luaL_ref would give, taken in one block: the keys after the registry's
    // length, which later luaL_ref calls pass over once the block is filled.
    // The slots' own keys come first in the block: every push and release reads some of them.
    const int base = static_cast<int>(lua_objlen(L, LUA_REGISTRYINDEX));
    for (int i = 0; i < kSlotCount + kTypeRefCount; ++i) {
        lua_pushboolean(L, 0);
        lua_rawseti(L, LUA_REGISTRYINDEX, base + 1 + i);
        if (i < kSlotCount) {
            record->slotKeys[i] = base + 1 + i;
        } else {
            record->typeRefs[i - kSlotCount] = base + 1 + i;
        }
    }
    lua_newtable(L);                                  // [-1] its metatable
    lua_pushliteral(L, "__gc");
    lua_pushcfunction(L, closeRecord);
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, &recordKey);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);                 // registry[key] = record
    detail::last = record;
    return record;
}

} // namespace

void set(lua_State* L, Slot slot) {
    Record* record = recordOf(L);
    if (!record) record = createRecord(L);
    if (record->refs[slot] == LUA_NOREF) record->refs[slot] = record->slotKeys[slot];
    lua_rawseti(L, LUA_REGISTRYINDEX, record->refs[slot]);
}

bool pushRootedBox(lua_State* L, const Record& record, void* value, const void* metatable) {
    if (record.refs[kValueRoot] == LUA_NOREF) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, record.refs[kValueRoot]);   // [-1] root
    lua_pushlightuserdata(L, value);
    lua_rawget(L, -2);                                // [-1] rooted box or nil, [-2] root
    lua_replace(L, -2);                               // [-1] rooted box or nil
    void** box = lua_type(L, -1) == LUA_TUSERDATA ? static_cast<void**>(lua_touserdata(L, -1))
                                                  : nullptr;
    if (box && *box == value && lua_getmetatable(L, -1)) {
        const bool same = lua_topointer(L, -1) == metatable;
        lua_pop(L, 1);
        if (same) return true;
    }
    lua_pop(L, 1);
    return false;
}

} // namespace tolua_slots
