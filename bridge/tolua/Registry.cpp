// The tolua type registry: shared registry tables, class metatables, inheritance records,
// module and class registration, and the type queries built on them.
#include "bridge/tolua/ToluaInternal.h"

#include <cstring>

using namespace tolua_detail;

std::string tolua_detail::constName(const char* type) {
    std::string name = "const ";
    name.append(type, strnlen(type, kConstNameLimit));
    return name;
}

namespace {

// [+0] registry[key] = a new empty table (weak-valued with `weak`), also kept in `slot`.
void createRegistryTable(lua_State* L, const char* key, tolua_slots::Slot slot, bool weak) {
    lua_newtable(L);                                  // [-1] table
    if (weak) {
        lua_newtable(L);                              // [-1] its metatable
        lua_pushliteral(L, "__mode");
        lua_pushliteral(L, "v");
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
    }
    lua_pushvalue(L, -1);
    tolua_slots::set(L, slot);
    lua_pushstring(L, key);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// [+1] t[key] of the table at `t`, created there (raw) when it is not a table.
void pushSubtableCreating(lua_State* L, int t, const char* key) {
    t = absIndex(L, t);
    lua_pushstring(L, key);
    lua_rawget(L, t);                                 // [-1] t[key]
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);                              // [-1] new sub-table
        lua_pushstring(L, key);
        lua_pushvalue(L, -2);
        lua_rawset(L, t);
    }
}

// The number of entries of the table at `t` (absolute), 0 for anything else.
int countEntries(lua_State* L, int t) {
    int count = 0;
    if (lua_istable(L, t)) {
        for (lua_pushnil(L); lua_next(L, t); lua_pop(L, 1)) ++count;
    }
    return count;
}

// Copies every entry of the table at `from` into the table at `to` (absolute indices); nothing
// when `from` holds no table.
void copyEntries(lua_State* L, int from, int to) {
    if (!lua_istable(L, from)) return;
    lua_pushnil(L);
    while (lua_next(L, from)) {                       // [-1] value, [-2] key
        lua_pushvalue(L, -2);
        lua_insert(L, -2);                            // [-1] value, [-2] key, [-3] key
        lua_rawset(L, to);
    }
}

// Records `base`, and every type recorded for base now, as types that `name` derives from. The
// records are rebuilt in a table of their final size rather than grown entry by entry.
void mapSuper(lua_State* L, const char* name, const char* base) {
    luaL_getmetatable(L, name);                       // [-1] metatable of name
    if (lua_isnil(L, -1)) {                           // nothing to record against
        lua_pop(L, 1);
        return;
    }
    const int mt = lua_gettop(L);
    const int super = mt + 1;
    const int baseRecords = mt + 2;
    const int ownRecords = mt + 3;
    const int records = mt + 4;
    tolua_slots::push(L, tolua_slots::kSuper);        // [super] "tolua_super"
    luaL_getmetatable(L, base);
    lua_rawget(L, super);                             // [baseRecords] super[mt of base] or nil
    lua_pushvalue(L, mt);
    lua_rawget(L, super);                             // [ownRecords] super[mt] or nil
    lua_createtable(L, 0, countEntries(L, ownRecords) + countEntries(L, baseRecords) + 1);
    copyEntries(L, ownRecords, records);
    lua_pushstring(L, base);
    lua_pushboolean(L, 1);
    lua_rawset(L, records);                           // records[base] = true
    copyEntries(L, baseRecords, records);
    lua_pushvalue(L, mt);
    lua_pushvalue(L, records);
    lua_rawset(L, super);                             // super[mt] = records
    lua_settop(L, mt - 1);
}

// [-1] base metatable or nil, [-2] metatable: gives the metatable the base's userdata cache, or a
// cache of its own when the base has none.
void shareUbox(lua_State* L) {
    if (lua_istable(L, -1)) {
        lua_pushstring(L, kUbox);
        lua_rawget(L, -2);                            // [-1] base's cache
        if (lua_istable(L, -1)) {
            lua_pushstring(L, kUbox);
            lua_insert(L, -2);
            lua_rawset(L, -4);                        // mt["tolua_ubox"] = base's cache
            return;
        }
        lua_pop(L, 1);
    }
    lua_pushstring(L, kUbox);
    lua_newtable(L);                                  // [-1] new cache
    lua_newtable(L);
    lua_pushliteral(L, "__mode");
    lua_pushliteral(L, "v");
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
    lua_rawset(L, -4);                                // mt["tolua_ubox"] = new cache
}

// Makes the metatable of `base` (the common class for an empty base) the parent of the metatable
// of `name`, which shares its base's userdata cache.
void mapInheritance(lua_State* L, const char* name, const char* base) {
    luaL_getmetatable(L, name);                       // [-1] mt
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    if (*base) {
        luaL_getmetatable(L, base);                   // [-1] base mt or nil
    } else {
        if (lua_getmetatable(L, -1)) {                // already has a parent: keep it
            lua_pop(L, 2);
            return;
        }
        luaL_getmetatable(L, kCommonClass);
    }
    shareUbox(L);
    lua_setmetatable(L, -2);                          // setmetatable(mt, base mt or nil)
    lua_pop(L, 1);
}

void setCollector(lua_State* L, const char* type, lua_CFunction collector) {
    if (!collector) return;
    luaL_getmetatable(L, type);                       // [-1] mt
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, ".collector");
        lua_pushcfunction(L, collector);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

int constArraySet(lua_State* L) {
    tolua_error(L, "value of const array cannot be changed", nullptr);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Opening a state
// ---------------------------------------------------------------------------------------------

void tolua_open(lua_State* L) {
    int top = lua_gettop(L);
    pushRegistry(L, kOpened);
    if (lua_isboolean(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_pop(L, 1);
    lua_pushstring(L, kOpened);
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);

    createRegistryTable(L, kValueRoot, tolua_slots::kValueRoot, false);
    createRegistryTable(L, kUbox, tolua_slots::kUbox, true);
    createRegistryTable(L, kSuper, tolua_slots::kSuper, false);
    createRegistryTable(L, kGc, tolua_slots::kGc, false);

    lua_pushstring(L, kGcEvent);
    tolua_slots::push(L, tolua_slots::kGc);
    tolua_slots::push(L, tolua_slots::kSuper);
    lua_pushcclosure(L, classGcEvent, 2);             // upvalues: "tolua_gc", "tolua_super"
    lua_pushvalue(L, -1);
    tolua_slots::set(L, tolua_slots::kGcEvent);
    lua_rawset(L, LUA_REGISTRYINDEX);

    tolua_new_metatable(L, kCommonClass);
    installScriptWrites(L);

    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);                    // [-1] globals
    tolua_module(L, "tolua", 0);
    tolua_beginmodule(L, "tolua");                    // [-1] tolua, [-2] globals
    tolua_function(L, "type", tolua_table_type);
    tolua_function(L, "takeownership", tolua_table_takeownership);
    tolua_function(L, "releaseownership", tolua_table_releaseownership);
    tolua_function(L, "cast", tolua_table_cast);
    tolua_function(L, "isnull", tolua_table_isnull);
    tolua_function(L, "inherit", tolua_table_inherit);
    tolua_function(L, "setpeer", tolua_table_setpeer);
    tolua_function(L, "getpeer", tolua_table_getpeer);
    tolua_function(L, "getcfunction", tolua_table_getcfunction);
    tolua_function(L, "iskindof", tolua_table_iskindof);
    tolua_endmodule(L);
    tolua_endmodule(L);
    lua_settop(L, top);
}

// ---------------------------------------------------------------------------------------------
// Types and classes
// ---------------------------------------------------------------------------------------------

namespace {

// The entries of a class metatable besides its members: the eleven events and the cache.
constexpr int kClassEntries = 12;

// Creates the named metatable with the class events, made large enough at once for `members`
// entries more; 0 when the name was taken. The registry's named-metatable call, but the name is
// hashed once rather than three times, and the table is not grown step by step.
int newMetatable(lua_State* L, const char* name, int members) {
    lua_pushstring(L, name);                          // [-1] name
    lua_pushvalue(L, -1);
    lua_rawget(L, LUA_REGISTRYINDEX);                 // [-1] what the name holds
    if (!lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return 0;
    }
    lua_pop(L, 1);
    lua_createtable(L, 0, kClassEntries + members);   // [-1] metatable, [-2] name
    lua_pushvalue(L, -2);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);                 // registry[name] = metatable
    lua_pushvalue(L, -1);
    lua_pushvalue(L, -3);
    lua_rawset(L, LUA_REGISTRYINDEX);                 // registry[metatable] = name
    tolua_classevents(L);
    lua_pop(L, 2);
    return 1;
}

} // namespace

int tolua_new_metatable(lua_State* L, const char* name) { return newMetatable(L, name, 0); }

void tolua_usertype(lua_State* L, const char* type) { tolua_usertype_sized(L, type, 0); }

void tolua_usertype_sized(lua_State* L, const char* type, int members) {
    std::string ctype = constName(type);
    if (newMetatable(L, ctype.c_str(), 0) && newMetatable(L, type, members))
        mapSuper(L, type, ctype.c_str());
}

void tolua_cclass(lua_State* L, const char* lname, const char* type, const char* base,
                  lua_CFunction collector) {
    // A class needs its metatables; for a type declared before this is a no-op.
    tolua_usertype(L, type);
    std::string ctype = constName(type);
    std::string cbase = constName(base);
    mapInheritance(L, type, base);
    mapInheritance(L, ctype.c_str(), type);
    mapSuper(L, ctype.c_str(), cbase.c_str());
    mapSuper(L, type, base);

    lua_pushstring(L, lname);                         // [-1] short name, [-2] module
    setCollector(L, type, collector);
    lua_newtable(L);                                  // [-1] class table
    luaL_getmetatable(L, type);
    lua_setmetatable(L, -2);
    lua_pushliteral(L, ".isclass");
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_rawset(L, -3);                                // module[short name] = class table
    setCollector(L, ctype.c_str(), collector);
    classesChanged();
}

void tolua_addbase(lua_State* L, const char* type, const char* base) {
    std::string ctype = constName(type);
    std::string cbase = constName(base);
    mapSuper(L, ctype.c_str(), cbase.c_str());
    mapSuper(L, type, base);
}

// ---------------------------------------------------------------------------------------------
// Modules and their entries
// ---------------------------------------------------------------------------------------------

void tolua_module(lua_State* L, const char* name, int hasvar) {
    if (name) {
        pushSubtableCreating(L, -1, name);            // [-1] module
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    if (hasvar && !tolua_ismodulemetatable(L)) {
        lua_newtable(L);                              // [-1] new module metatable
        tolua_moduleevents(L);
        if (lua_getmetatable(L, -2)) lua_setmetatable(L, -2);  // keep the old one as parent
        lua_setmetatable(L, -2);
    }
    lua_pop(L, 1);
}

void tolua_beginmodule(lua_State* L, const char* name) {
    if (!name) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        return;
    }
    lua_pushstring(L, name);
    lua_rawget(L, -2);                                // [-1] module or class table
    if (!lua_istable(L, -1)) return;
    lua_pushliteral(L, ".isclass");
    lua_rawget(L, -2);
    bool isClass = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (isClass && lua_getmetatable(L, -1)) lua_remove(L, -2);  // [-1] class metatable
}

void tolua_endmodule(lua_State* L) {
    lua_pop(L, 1);
    classesChanged();                                 // whatever was written into it meanwhile
}

void tolua_function(lua_State* L, const char* name, lua_CFunction func) {
    lua_pushstring(L, name);
    lua_pushcfunction(L, func);
    lua_rawset(L, -3);
    classesChanged();
}

void tolua_constant(lua_State* L, const char* name, lua_Number value) {
    lua_pushstring(L, name);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
    classesChanged();
}

void tolua_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set) {
    if (get) {
        pushSubtableCreating(L, -1, ".get");          // [-1] .get
        tolua_function(L, name, get);
        lua_pop(L, 1);
    }
    if (set) {
        pushSubtableCreating(L, -1, ".set");          // [-1] .set
        tolua_function(L, name, set);
        lua_pop(L, 1);
    }
}

void tolua_array(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set) {
    pushSubtableCreating(L, -1, ".get");              // [-1] .get
    lua_pushstring(L, name);
    lua_newtable(L);                                  // [-1] array table A
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -2);                          // A is its own metatable
    if (get) tolua_function(L, "__index", get);
    tolua_function(L, "__newindex", set ? set : constArraySet);
    lua_rawset(L, -3);                                // .get[name] = A
    lua_pop(L, 1);
}

// ---------------------------------------------------------------------------------------------
// Ownership
// ---------------------------------------------------------------------------------------------

int tolua_register_gc(lua_State* L, int lo) {
    if (isAbsent(L, lo)) return 0;
    lo = absIndex(L, lo);
    void* p = boxPointer(L, lo);
    if (!p) return 0;                                 // no box, or its object is gone
    tolua_slots::push(L, tolua_slots::kGc);                        // [-1] tolua_gc
    lua_pushlightuserdata(L, p);
    lua_rawget(L, -2);
    bool owned = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (owned || !lua_getmetatable(L, lo)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_pushlightuserdata(L, p);                      // [-1] p, [-2] mt, [-3] tolua_gc
    lua_insert(L, -2);
    lua_rawset(L, -3);                                // tolua_gc[p] = mt
    lua_pop(L, 1);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Type queries
// ---------------------------------------------------------------------------------------------

int tolua_fast_isa(lua_State* L, int mt_indexa, int mt_indexb, int super_index) {
    if (lua_rawequal(L, mt_indexa, mt_indexb)) return 1;
    int a = absIndex(L, mt_indexa);
    int b = absIndex(L, mt_indexb);
    if (super_index) {
        lua_pushvalue(L, super_index);
    } else {
        tolua_slots::push(L, tolua_slots::kSuper);
    }
    int result = 0;
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, a);
        lua_rawget(L, -2);                            // [-1] super[A]
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, b);
            lua_rawget(L, LUA_REGISTRYINDEX);         // [-1] name of B
            lua_rawget(L, -2);                        // [-1] super[A][name of B]
            result = lua_toboolean(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return result;
}

const char* tolua_typename(lua_State* L, int lo) {
    if (isAbsent(L, lo)) {
        lua_pushliteral(L, "[no object]");
        return lua_tostring(L, -1);
    }
    lo = absIndex(L, lo);
    int tag = lua_type(L, lo);
    if (tag == LUA_TUSERDATA) {
        if (!lua_getmetatable(L, lo)) {
            lua_pushliteral(L, "userdata");
        } else {
            lua_rawget(L, LUA_REGISTRYINDEX);         // [-1] name of its metatable
            if (lua_type(L, -1) != LUA_TSTRING) {
                lua_pop(L, 1);
                lua_pushliteral(L, "[undefined]");
            }
        }
    } else if (tag == LUA_TTABLE) {
        lua_pushvalue(L, lo);
        lua_rawget(L, LUA_REGISTRYINDEX);             // [-1] name when it is a class metatable
        if (lua_type(L, -1) == LUA_TSTRING) {
            lua_pushliteral(L, "class ");
            lua_insert(L, -2);
            lua_concat(L, 2);
        } else {
            lua_pop(L, 1);
            lua_pushliteral(L, "table");
        }
    } else {
        lua_pushstring(L, lua_typename(L, tag));
    }
    return lua_tostring(L, -1);
}

int tolua_matches_usertable(lua_State* L, int lo, const char* type) {
    if (isAbsent(L, lo)) return 0;
    lo = absIndex(L, lo);
    lua_pushvalue(L, lo);                             // [-1] the value
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, ".isclass");
        lua_rawget(L, -2);
        bool isClass = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (isClass && lua_getmetatable(L, -1)) lua_remove(L, -2);  // [-1] class metatable
    }
    lua_rawget(L, LUA_REGISTRYINDEX);                 // [-1] its type name or nil
    int result = 0;
    if (lua_type(L, -1) == LUA_TSTRING) {
        const char* name = lua_tostring(L, -1);
        result = std::strcmp(name, type) == 0 ||
                 (std::strncmp(type, "const ", 6) == 0 && std::strcmp(type + 6, name) == 0);
    }
    lua_pop(L, 1);
    return result;
}

int tolua_unwrap_instance_table(lua_State* L, int lo) {
    if (isAbsent(L, lo)) return 0;
    lo = absIndex(L, lo);
    if (!lua_istable(L, lo)) return 0;
    lua_pushliteral(L, ".c_instance");
    lua_gettable(L, lo);                              // [-1] t[".c_instance"], normal indexing
    if (lua_isuserdata(L, -1)) {
        lua_replace(L, lo);
        return 1;
    }
    lua_pop(L, 1);
    return 0;
}

int tolua_matches_usertype(lua_State* L, int lo, const char* type) {
    if (isAbsent(L, lo)) return 0;
    lo = absIndex(L, lo);
    if (!lua_isuserdata(L, lo) && !tolua_unwrap_instance_table(L, lo)) return 0;
    if (!lua_getmetatable(L, lo)) return 0;           // [-1] mt
    lua_pushvalue(L, -1);
    lua_rawget(L, LUA_REGISTRYINDEX);                 // [-1] its type name
    if (lua_type(L, -1) == LUA_TSTRING && std::strcmp(lua_tostring(L, -1), type) == 0) {
        lua_pop(L, 2);
        return 1;
    }
    lua_pop(L, 1);
    tolua_slots::push(L, tolua_slots::kSuper);                     // [-1] super, [-2] mt
    lua_insert(L, -2);
    lua_rawget(L, -2);                                // [-1] super[mt]
    int result = 0;
    if (lua_istable(L, -1)) {
        lua_pushstring(L, type);
        lua_rawget(L, -2);                            // [-1] super[mt][type]
        result = lua_toboolean(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return result;
}
