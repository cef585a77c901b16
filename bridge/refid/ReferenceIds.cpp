// Reference ids: the registry tables that tie engine objects and Lua functions to integer ids.
#include "bridge/refid/ReferenceIds.h"

#include "bridge/conversions/ConversionSupport.h"
#include "bridge/conversions/RunTimeTypes.h"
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

// The two id tables, each also kept in a registry slot: every push of an object and every
// handler call reads one.
enum IdTable { kBoxMapping, kFunctionMapping };
constexpr const char* kIdTableNames[] = {TOLUAFIX_REFID_BOX_MAPPING, TOLUAFIX_REFID_FUNCTION_MAPPING};
constexpr tolua_slots::Slot kIdTableSlots[] = {tolua_slots::kObjectBoxes, tolua_slots::kFunctionMapping};

// [+1] the id table (nil before toluafix_create_tables).
void pushIdTable(lua_State* L, IdTable table) { tolua_slots::push(L, kIdTableSlots[table]); }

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

// [-0] Removes t[p] when it is the box at `box` (absolute); t is on top.
void dropEntryOf(lua_State* L, void* p, int box) {
    lua_pushlightuserdata(L, p);
    lua_rawget(L, -2);                                // [-1] t[p]
    const bool same = lua_rawequal(L, -1, box) != 0;
    lua_pop(L, 1);
    if (!same) return;
    lua_pushlightuserdata(L, p);
    lua_pushnil(L);
    lua_rawset(L, -3);
}

} // namespace

void toluafix_create_tables(lua_State* L) {
    const int top = lua_gettop(L);
    pushIdTable(L, kBoxMapping);                      // [top + 1] the box table so far, or nil
    for (IdTable table : {kBoxMapping, kFunctionMapping}) {
        if (table == kBoxMapping && lua_istable(L, top + 1)) {
            lua_pushvalue(L, top + 1);
        } else {
            lua_newtable(L);                          // [-1] the new table
        }
        lua_pushvalue(L, -1);
        tolua_slots::set(L, kIdTableSlots[table]);
        lua_pushstring(L, kIdTableNames[table]);
        lua_insert(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_settop(L, top);
}

int toluafix_push_object(lua_State* L, unsigned int objectId, int* luaId, void* ptr,
                         const char* typeName) {
    if (!L) return -1;
    if (!ptr || !luaId) {
        lua_pushnil(L);
        return -1;
    }
    tolua_slots::Record* record = tolua_slots::recordOf(L);
    if (!record || record->refs[tolua_slots::kObjectBoxes] == LUA_NOREF) {
        toluafix_create_tables(L);
        record = tolua_slots::recordOf(L);
    }
    const int boxes = record->refs[tolua_slots::kObjectBoxes];
    // An object pushed before is its box in the box table when that still carries the metatable
    // that the last push of its run-time type left.
    const std::type_info& type = typeid(*static_cast<tavik2d::Ref*>(ptr));
    PushedType& pushed = pushedTypeOf(type);
    const bool typeKnown = pushed.type == &type && pushed.names == luaTypeByTypeid.version();
    if (*luaId != 0 && typeKnown && record->serial == pushed.serial) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, boxes);     // [-1] box table
        if (lua_istable(L, -1)) {
            lua_rawgeti(L, -1, *luaId);               // [-1] the id's box or nil
            lua_replace(L, -2);
        }
        if (tolua_detail::boxPointer(L, -1) == ptr && lua_getmetatable(L, -1)) {
            const bool same = lua_topointer(L, -1) == pushed.metatable;
            lua_pop(L, 1);
            if (same) return 0;
        }
        lua_pop(L, 1);
    }
    const char* registered = typeKnown ? pushed.name : luaTypeNameOfType(type, nullptr);
    const char* name = registered ? registered : luaTypeNameToPush(type, typeName);
    if (!name) {  // neither a registered class nor a given name: nothing to push under
        lua_pushnil(L);
        return -1;
    }
    int kept = -1;
    if (typeKnown && pushed.kept >= 0 && tolua_detail::keptTypeHolds(record, pushed.kept, pushed.keptFill)) {
        kept = pushed.kept;
    } else {
        kept = tolua_detail::keptType(L, name, record);
    }
    const unsigned keptFill = kept >= 0 ? tolua_detail::keptTypeFill(kept) : 0;
    // [-1] box, or nil for an unregistered type. The push finds the box the table holds under
    // the object's id (a first push, with no id yet, has none).
    const void* metatable =
        kept >= 0 ? tolua_detail::pushKeptBox(L, record, kept, ptr, name, tolua_detail::BoxHold::kById)
                  : tolua_detail::pushBox(L, ptr, name, tolua_detail::BoxHold::kById, false);
    if (!metatable) return -1;
    tolua_detail::checkObjectClass(L, -1, ptr, "an object pushed to a script");
    // The id is given once the box exists, and recorded in this state's table (a state made
    // after the object's first push records it afresh).
    if (*luaId == 0) *luaId = signedId(objectId);
    lua_rawgeti(L, LUA_REGISTRYINDEX, boxes);         // [-1] box table, [-2] box
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -2);
        lua_rawseti(L, -2, *luaId);
    }
    lua_pop(L, 1);
    // Only a registered type names its objects whatever the caller passes.
    if (registered) {
        pushed = {&type, luaTypeByTypeid.version(), record->serial, metatable, registered, kept, keptFill};
    }
    return 0;
}

int toluafix_release_object(lua_State* L, int luaId, const void* object) {
    if (!L || luaId == 0 || !object) return TOLUAFIX_RELEASE_FAILED;
    // Every destroyed object that scripts saw comes here: the state's record is read once and the
    // stack cut back to top on every return.
    const tolua_slots::Record* record = tolua_slots::recordOf(L);
    const int boxes = record ? record->refs[tolua_slots::kObjectBoxes] : LUA_NOREF;
    if (boxes == LUA_NOREF) return TOLUAFIX_RELEASE_UNKNOWN_ID;
    const int top = lua_gettop(L);
    const int box = top + 2;
    lua_rawgeti(L, LUA_REGISTRYINDEX, boxes);         // [top + 1] box table
    if (!lua_istable(L, top + 1)) {
        lua_settop(L, top);
        return TOLUAFIX_RELEASE_UNKNOWN_ID;
    }
    lua_rawgeti(L, top + 1, luaId);                   // [top + 2] the object's box or nil
    if (lua_isnil(L, box)) {
        lua_settop(L, top);
        return TOLUAFIX_RELEASE_UNKNOWN_ID;
    }
    lua_pushnil(L);
    lua_rawseti(L, top + 1, luaId);
    // Only what a push put there is the object's box (scripts reach the table through the debug
    // library): a value in its place is forgotten and left as it is.
    void* ptr = tolua_detail::boxPointer(L, box);
    if (ptr != object) {
        lua_settop(L, top);
        return TOLUAFIX_RELEASE_UNKNOWN_ID;
    }
    // A rooted push of the object, or a plain one before its first push through the ids, may
    // have left the box in the root table or its hierarchy's cache too.
    if (record->refs[tolua_slots::kValueRoot] != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, record->refs[tolua_slots::kValueRoot]);
        if (lua_istable(L, -1)) dropEntryOf(L, ptr, box);
        lua_pop(L, 1);
    }
    if (lua_getmetatable(L, box)) {
        tolua_detail::pushClassBoxCache(L);           // [-1] the hierarchy's cache
    } else {
        tolua_slots::push(L, tolua_slots::kUbox);
    }
    if (lua_istable(L, -1)) dropEntryOf(L, ptr, box);
    // From here on only scripts keep the box: it refuses the object's methods.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, box);                              // the registry as environment: no peer
    *static_cast<void**>(lua_touserdata(L, box)) = nullptr;
    lua_settop(L, top);
    return TOLUAFIX_RELEASED;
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
