// Reference ids: the registry tables that tie engine objects and Lua functions to integer ids.
#include "bridge/refid/ReferenceIds.h"

#include "bridge/conversions/ConversionSupport.h"
#include "bridge/conversions/TypeNames.h"
#include "bridge/tolua/RegistrySlots.h"
#include "bridge/tolua/Tolua.h"
#include "bridge/tolua/ToluaInternal.h"
#include "engine/base/Ref.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <typeinfo>

namespace {

// Handler ids are unique for the whole process, across Lua states.
int s_lastHandlerId = 0;

// The object id as the signed 32-bit number the id tables are keyed by.
int signedId(unsigned int objectId) {
    return objectId <= static_cast<unsigned int>(INT_MAX)
               ? static_cast<int>(objectId)
               : -static_cast<int>(~objectId) - 1;
}

void pushRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);  // [-1] registry[name]
}

// The three id tables, each also kept in a registry slot: every push of an object and every
// handler call reads one.
enum IdTable { kPtrMapping, kTypeMapping, kFunctionMapping };
constexpr const char* kIdTableNames[] = {TOLUAFIX_REFID_PTR_MAPPING, TOLUAFIX_REFID_TYPE_MAPPING,
                                         TOLUAFIX_REFID_FUNCTION_MAPPING};
constexpr tolua_slots::Slot kIdTableSlots[] = {tolua_slots::kPtrMapping, tolua_slots::kTypeMapping,
                                               tolua_slots::kFunctionMapping};

// [+1] the id table (nil before toluafix_create_tables).
void pushIdTable(lua_State* L, IdTable table) { tolua_slots::push(L, kIdTableSlots[table]); }

// [+1] the table in a slot of a state's record (nil when there is none), the record at hand.
inline void pushSlot(lua_State* L, const tolua_slots::Record* record, tolua_slots::Slot slot) {
    if (record && record->refs[slot] != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, record->refs[slot]);
    } else {
        lua_pushnil(L);
    }
}

// table[id] = value on top; pops the value. The table sits at an absolute index.
void setById(lua_State* L, int table, int id) {
    lua_rawseti(L, table, id);
}

bool hasObjectRecord(lua_State* L, int luaId) {
    pushIdTable(L, kPtrMapping);                       // [-1] ptr mapping
    lua_rawgeti(L, -1, luaId);                         // [-1] object or nil
    const bool known = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return known;
}

// What the last push of an object of a run-time type left, in one state: the type's registered
// name and the metatable of the object's box, for a version of luaTypeByTypeid.
struct PushedType {
    const std::type_info* type;
    unsigned names;         // luaTypeByTypeid's version
    unsigned serial;        // the state's
    const void* metatable;
    const char* name;       // luaTypeNameOfType's answer for the type: never null
    int kept;               // the kept record of the name in the state (-1: none) ...
    unsigned keptFill;      // ... as it was filled then
};

PushedType& pushedTypeOf(const std::type_info& type) {
    static PushedType pushedTypes[64];
    const auto address = reinterpret_cast<std::uintptr_t>(&type);
    return pushedTypes[(address >> 3 ^ address >> 9) & 63];
}

// Pushes the userdata cache that serves boxes of the type named by the string at typeName (an
// absolute index; text is its text): its class metatable's "tolua_ubox", else the registry's.
void pushBoxCache(lua_State* L, int typeName, const char* text,
                  const tolua_slots::Record* record) {
    if (tolua_detail::pushKnownBoxCache(L, text, record)) return;
    lua_pushvalue(L, typeName);
    lua_gettable(L, LUA_REGISTRYINDEX);  // [-1] class metatable or nil, as luaL_getmetatable
    if (lua_istable(L, -1)) {
        tolua_detail::pushClassBoxCache(L);  // [-2] metatable, [-1] its cache
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    pushRegistryTable(L, "tolua_ubox");
}

// Cuts a released object's box loose: peer dropped, pointer nulled, cache entry removed.
// The box sits at ud and the cache at cache (absolute indices). Returns false for a null box.
bool detachBox(lua_State* L, int ud, int cache, void* ptr) {
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, ud);  // the registry as environment: no peer
    void** box = static_cast<void**>(lua_touserdata(L, ud));
    if (!box) return false;
    *box = nullptr;
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, cache);  // a new object at the same address gets a new box
    return true;
}

// A Lua id whose type record is missing: the box can still be found through the root table and
// its own metatable, and must not keep pointing at the dying object.
void detachUntypedBox(lua_State* L, void* ptr) {
    luaconv::StackRestore restore(L);
    pushRegistryTable(L, "tolua_value_root");
    if (!lua_istable(L, -1)) return;
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);  // [-1] rooted box or nil
    const int ud = lua_gettop(L);
    if (lua_type(L, ud) != LUA_TUSERDATA) return;
    if (lua_getmetatable(L, ud)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);  // [-1] the hierarchy's cache
    }
    if (!lua_istable(L, -1)) pushRegistryTable(L, "tolua_ubox");
    detachBox(L, ud, lua_gettop(L), ptr);
}

} // namespace

void toluafix_create_tables(lua_State* L) {
    if (tolua_slots::Record* record = tolua_slots::recordOf(L))
        record->idTablesReplaced = record->refs[tolua_slots::kPtrMapping] != LUA_NOREF;
    for (IdTable table : {kPtrMapping, kTypeMapping, kFunctionMapping}) {
        lua_newtable(L);  // [-1] the new table
        lua_pushvalue(L, -1);
        tolua_slots::set(L, kIdTableSlots[table]);
        lua_pushstring(L, kIdTableNames[table]);
        lua_insert(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

int toluafix_push_object(lua_State* L, unsigned int objectId, int* luaId, void* ptr,
                         const char* typeName) {
    if (!L) return -1;
    if (!ptr || !luaId) {
        lua_pushnil(L);
        return -1;
    }
    // An object pushed before is found through the root table when its box still carries the
    // metatable that the last push of its run-time type left: a box there was pushed into this
    // state by this function, which recorded the ids then (the release that drops the records
    // drops the root entry too). Not once the state's id tables were replaced after objects had
    // been pushed: then a box in the root table no longer vouches for the object's records.
    const std::type_info& type = typeid(*static_cast<tavik2d::Ref*>(ptr));
    PushedType& pushed = pushedTypeOf(type);
    const bool firstPush = *luaId == 0;
    const bool typeKnown = pushed.type == &type && pushed.names == luaTypeByTypeid.version();
    if (!firstPush && typeKnown) {
        const tolua_slots::Record* record = tolua_slots::recordOf(L);
        if (record && record->serial == pushed.serial && !record->idTablesReplaced &&
            tolua_slots::pushRootedBox(L, *record, ptr, pushed.metatable))
            return 0;
    }
    tolua_slots::Record* record = tolua_slots::recordOf(L);
    const char* registered = typeKnown ? pushed.name : luaTypeNameOfType(type, nullptr);
    const char* name = registered ? registered : typeName;
    if (!name) {  // neither a registered class nor a given name: nothing to push under
        lua_pushnil(L);
        return -1;
    }
    // The ids are recorded on the first push into this state. An object that already has a Lua
    // id from an earlier state (whose tables were replaced) is recorded again, so that its
    // destruction still nulls the box this state hands out.
    int kept = -1;
    unsigned keptFill = 0;
    if (firstPush || !hasObjectRecord(L, *luaId)) {
        if (firstPush) *luaId = signedId(objectId);
        const int id = *luaId;
        if (typeKnown && record && pushed.kept >= 0 &&
            tolua_detail::keptTypeHolds(record, pushed.kept, pushed.keptFill)) {
            kept = pushed.kept;
        } else if (record) {
            kept = tolua_detail::keptType(L, name, record);
        }
        if (kept >= 0) keptFill = tolua_detail::keptTypeFill(kept);
        pushSlot(L, record, tolua_slots::kPtrMapping);   // [-2] ptr mapping
        pushSlot(L, record, tolua_slots::kTypeMapping);  // [-1] type mapping
        const int typeMapping = lua_gettop(L);
        lua_pushlightuserdata(L, ptr);
        setById(L, typeMapping - 1, id);
        if (kept >= 0) {
            tolua_detail::pushKeptName(L, record, kept);
        } else {
            tolua_detail::pushTypeName(L, name);
        }
        setById(L, typeMapping, id);
        lua_settop(L, typeMapping - 2);
    }
    // [-1] box, or nil for an unregistered type; an object never pushed is not in the root table
    const void* metatable = firstPush && kept >= 0
                                ? tolua_detail::pushKeptBox(L, record, kept, ptr, name, true)
                                : tolua_detail::pushBox(L, ptr, name, true, !firstPush);
    // Only a registered type names its objects whatever the caller passes.
    if (registered && metatable) {
        // The kept record serves the next first push of the type, as long as it holds the name
        // (a collector that ran during this push may already have filled it anew).
        if (kept < 0 && typeKnown) {
            kept = pushed.kept;
            keptFill = pushed.keptFill;
        }
        pushed = {&type, luaTypeByTypeid.version(), tolua_slots::serial(L), metatable, registered,
                  kept, keptFill};
    }
    return metatable ? 0 : -1;
}

int toluafix_release_object(lua_State* L, int luaId) {
    if (!L || luaId == 0) return TOLUAFIX_RELEASE_FAILED;
    // Every destroyed object that scripts saw comes here: the state's record is read once and
    // the stack is laid out once, [top + 1 ...] below, and cut back to top on every return.
    const tolua_slots::Record* record = tolua_slots::recordOf(L);
    const int top = lua_gettop(L);
    const int ptrMapping = top + 1;
    const int typeMapping = top + 2;
    const int typeIndex = top + 4;
    pushSlot(L, record, tolua_slots::kPtrMapping);
    pushSlot(L, record, tolua_slots::kTypeMapping);
    lua_rawgeti(L, ptrMapping, luaId);  // [top + 3] light userdata of the object, or nil
    void* ptr = lua_touserdata(L, -1);
    if (!ptr) {
        lua_settop(L, top);
        return TOLUAFIX_RELEASE_UNKNOWN_ID;
    }
    lua_pushnil(L);
    setById(L, ptrMapping, luaId);

    lua_rawgeti(L, typeMapping, luaId);  // [top + 4] type name or nil
    // A string, or a number turned into one in place; null for anything else.
    const char* typeName = lua_tostring(L, typeIndex);  // alive on the stack until the return
    if (!typeName) {
        std::printf("[LUA ERROR] remove TVObject with NULL type, refid: %d, ptr: %p\n", luaId, ptr);
        detachUntypedBox(L, ptr);
        tolua_root_remove(L, ptr);
        lua_settop(L, top);
        return TOLUAFIX_RELEASE_FAILED;
    }
    lua_pushnil(L);
    setById(L, typeMapping, luaId);

    // From here on only scripts keep the box alive. A box rooted alone (toluafix_push_object's)
    // is found in the root table, others in their hierarchy's cache.
    const int rooted = top + 5;
    if (record && record->refs[tolua_slots::kValueRoot] != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, record->refs[tolua_slots::kValueRoot]);
    } else {
        pushRegistryTable(L, "tolua_value_root");
    }
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_rawget(L, -2);  // [-1] the rooted box or nil, [-2] root
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -4);
        lua_replace(L, rooted);  // [top + 5] the rooted box or nil
    } else {
        lua_pop(L, 1);
        lua_pushnil(L);
    }

    pushBoxCache(L, typeIndex, typeName, record);  // [top + 6] the hierarchy's cache
    const int cache = top + 6;
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, cache);  // [top + 7] the object's box, or nil once collected
    if (lua_isnil(L, -1) && tolua_detail::boxPointer(L, rooted) == ptr) {
        lua_pop(L, 1);
        lua_pushvalue(L, rooted);  // [top + 7] the rooted box
    }
    int result = TOLUAFIX_RELEASED;
    if (lua_isnil(L, -1)) {
        result = TOLUAFIX_RELEASE_COLLECTED;
    } else if (!detachBox(L, top + 7, cache, ptr)) {
        std::printf("[LUA ERROR] remove TVObject with NULL userdata, refid: %d, ptr: %p, type: %s\n",
                    luaId, ptr, typeName);
        result = TOLUAFIX_RELEASE_FAILED;
    }
    lua_settop(L, top);
    return result;
}

int toluafix_store_function(lua_State* L, int index) {
    if (!L || !lua_isfunction(L, index)) return 0;
    index = luaconv::absIndex(L, index);
    // After 2^31 stores the ids would start again at 1 rather than overflow.
    s_lastHandlerId = s_lastHandlerId == INT_MAX ? 1 : s_lastHandlerId + 1;
    pushIdTable(L, kFunctionMapping);  // [-1] function mapping
    lua_pushvalue(L, index);
    lua_rawseti(L, -2, s_lastHandlerId);
    lua_pop(L, 1);
    return s_lastHandlerId;
}

void toluafix_push_function(lua_State* L, int handlerId) {
    if (!L) return;
    // Every handler call comes here: the slot's table is reached without a lookup by name.
    const tolua_slots::Record* record = tolua_slots::recordOf(L);
    const int mapping = record ? record->refs[tolua_slots::kFunctionMapping] : LUA_NOREF;
    if (mapping == LUA_NOREF) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, mapping);  // [-1] function mapping: the slot holds a table
    lua_rawgeti(L, -1, handlerId);               // [-1] function or nil, [-2] mapping
    lua_replace(L, -2);
}

void toluafix_drop_function(lua_State* L, int handlerId) {
    if (!L) return;
    pushIdTable(L, kFunctionMapping);  // [-1] function mapping
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_rawseti(L, -2, handlerId);
    }
    lua_pop(L, 1);
}

int toluafix_check_function(lua_State* L, int index, const char*, int, tolua_Error* err) {
    if (L && !luaconv::isAbsent(L, index) && lua_isfunction(L, index)) return 1;
    if (err) {
        err->index = index;
        err->array = 0;
        err->type = "[not function]";
    }
    return 0;
}

int toluafix_check_table(lua_State* L, int index, const char*, int def, tolua_Error* err) {
    return tolua_istable(L, index, def, err);
}

void toluafix_print_stack(lua_State* L, const char* label) {
    const int count = lua_gettop(L);
    std::printf("Total [%d] in lua stack: %s\n", count, label ? label : "");
    for (int i = -1; i >= -count; --i) {
        switch (lua_type(L, i)) {
        case LUA_TBOOLEAN:
            std::printf("  [%02d] boolean %s\n", i, lua_toboolean(L, i) ? "true" : "false");
            break;
        case LUA_TNUMBER:
            std::printf("  [%02d] number %g\n", i, lua_tonumber(L, i));
            break;
        case LUA_TSTRING:
            std::printf("  [%02d] string %s\n", i, lua_tostring(L, i));
            break;
        default:
            std::printf("  [%02d] %s\n", i, lua_typename(L, lua_type(L, i)));
            break;
        }
    }
    std::printf("\n");
    std::fflush(stdout);
}
