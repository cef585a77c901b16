// The receivers that member bindings accepted: a class metatable that passed the full check for a
// type once passes it for good, so that the next call on an object of that class reads the box
// without asking the class chain again.
#include "bridge/tolua/ToluaInternal.h"

#include <cstdint>

namespace {

// One accepted (type, metatable) pair of a state. The type is the binding's name text, by
// address: the same text at two addresses takes two entries, two texts never share one.
struct Accepted {
    const char* type;
    const void* metatable;
    unsigned serial;  // the state's (0: empty)
};

constexpr int kAcceptedBits = 10;
Accepted s_accepted[1 << kAcceptedBits];

Accepted& acceptedSlot(const char* type, const void* metatable) {
    const auto key = reinterpret_cast<std::uintptr_t>(type) ^
                     (reinterpret_cast<std::uintptr_t>(metatable) >> 4);
    return s_accepted[(static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull) >>
                      (64 - kAcceptedBits)];
}

// Registry key of the table that keeps every accepted metatable of a state alive, so that its
// address names it as long as the state lives.
char keptMetatablesKey;

} // namespace

void* tolua_accepted_receiver(lua_State* L, const char* type) {
    if (!lua_getmetatable(L, 1)) return nullptr;      // [-1] the receiver's metatable
    const void* metatable = lua_topointer(L, -1);
    lua_settop(L, -2);
    const Accepted& accepted = acceptedSlot(type, metatable);
    if (accepted.type != type || accepted.metatable != metatable) return nullptr;
    const unsigned serial = tolua_slots::serial(L);
    if (!serial || accepted.serial != serial) return nullptr;
    // A table or a bare userdata may carry a class metatable too: only a box holds an object.
    if (lua_objlen(L, 1) < sizeof(void*)) return nullptr;
    auto* box = static_cast<void**>(lua_touserdata(L, 1));
    void* object = box ? *box : nullptr;
    tolua_detail::checkObjectClass(L, 1, object, "a receiver");
    return object;
}

void tolua_accept_receiver(lua_State* L, const char* type) {
    const unsigned serial = tolua_slots::serial(L);
    if (!serial || lua_type(L, 1) != LUA_TUSERDATA || !lua_getmetatable(L, 1)) return;
    const int metatable = lua_gettop(L);              // [-1] the receiver's metatable
    lua_pushlightuserdata(L, &keptMetatablesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);                 // [-1] kept metatables or nil
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, &keptMetatablesKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushvalue(L, metatable);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);                                // kept[metatable] = true
    const void* address = lua_topointer(L, metatable);
    acceptedSlot(type, address) = {type, address, serial};
    lua_settop(L, metatable - 1);
}
