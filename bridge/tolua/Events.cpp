// The metatable events of tolua classes and modules: member lookup along the class chain, peer
// tables, method overrides with backups, operators, class calls and collection of owned objects.
#include "bridge/tolua/ToluaInternal.h"

#include "engine/base/Log.h"

#include <initializer_list>

using namespace tolua_detail;

bool tolua_detail::hasPeer(lua_State* L, int i) {
    lua_getfenv(L, i);                                // [-1] environment
    bool peer = !lua_rawequal(L, -1, LUA_REGISTRYINDEX) && lua_istable(L, -1);
    lua_pop(L, 1);
    return peer;
}

void tolua_detail::pushPeerCreating(lua_State* L, int i) {
    i = absIndex(L, i);
    lua_getfenv(L, i);                                // [-1] environment
    if (lua_rawequal(L, -1, LUA_REGISTRYINDEX) || !lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);                              // [-1] new peer
        lua_pushvalue(L, -1);
        lua_setfenv(L, i);
    }
}

void tolua_detail::pushMemberOf(lua_State* L, const char* sub, int key) {
    key = absIndex(L, key);
    lua_pushstring(L, sub);
    lua_rawget(L, -2);                                // [-1] t[sub]
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, key);
        lua_rawget(L, -2);
        lua_remove(L, -2);
    } else {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

namespace {

// [-1] level: replaces it by its metatable; false (and the level popped) at the end of the chain.
bool nextLevel(lua_State* L) {
    if (!lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_remove(L, -2);
    return true;
}

// [-1] level: pushes level[key] raw.
void rawField(lua_State* L, const char* key) {
    lua_pushstring(L, key);
    lua_rawget(L, -2);
}

// [-1] function: calls it with copies of the values at the given stack indices.
void callWith(lua_State* L, std::initializer_list<int> args, int results) {
    for (int i : args) lua_pushvalue(L, i);
    lua_call(L, static_cast<int>(args.size()), results);
}

// [-1] array table of a member, [-2] level: an accessor table bound to the object at 1, cached
// in its peer under the key at 2. Returns one result: the accessor.
int pushArrayAccessor(lua_State* L) {
    lua_newtable(L);                                  // [-1] accessor, [-2] array table
    lua_pushliteral(L, ".self");
    lua_pushlightuserdata(L, boxPointer(L, 1));
    lua_rawset(L, -3);
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    pushPeerCreating(L, 1);                           // [-1] peer, [-2] accessor
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -3);
    lua_settable(L, -3);                              // peer[key] = accessor
    lua_pop(L, 1);
    return 1;
}

// Lua's own number test on a key, without the string-to-number attempt for the usual method
// names: only a string whose first non-blank character can start a number (a digit, a sign, a
// point, or the "inf"/"nan" that the C library reads) is handed to it.
bool isNumericKey(lua_State* L, int i) {
    int type = lua_type(L, i);
    if (type == LUA_TNUMBER) return true;
    if (type != LUA_TSTRING) return false;
    const char* text = lua_tostring(L, i);
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    switch (*text) {
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8':
    case '9': case '+': case '-': case '.': case 'i': case 'I': case 'n': case 'N':
        return lua_isnumber(L, i) != 0;
    default:
        return false;
    }
}

// The class chain of the value at 1, an object or a class table, for the key at 2. Objects also
// have integer-key getters and array members; class-level getters take no arguments.
int indexChain(lua_State* L, bool object) {
    bool numeric = object && isNumericKey(L, 2);
    lua_pushvalue(L, 1);
    while (nextLevel(L)) {                            // [-1] level
        if (numeric) {
            rawField(L, ".geti");
            if (lua_isfunction(L, -1)) {
                callWith(L, {1, 2}, 1);
                return 1;
            }
            lua_pop(L, 1);
            continue;
        }
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);                            // [-1] level[key]
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 1);
        pushMemberOf(L, ".get", 2);                   // [-1] accessor
        if (lua_iscfunction(L, -1)) {
            if (object) {
                callWith(L, {1, 2}, 1);
            } else {
                lua_call(L, 0, 1);
            }
            return 1;
        }
        if (lua_istable(L, -1)) return object ? pushArrayAccessor(L) : 1;
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    return 1;
}

// Object read (object at 1, key at 2): its peer first, then the class chain.
int indexObject(lua_State* L) {
    if (hasPeer(L, 1)) {
        lua_getfenv(L, 1);
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);                          // [-1] peer[key], normal indexing
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 2);
    }
    return indexChain(L, true);
}

// Object write (object 1, key 2, value 3): a setter along the chain, else the peer table.
void newindexObject(lua_State* L) {
    bool numeric = isNumericKey(L, 2);
    lua_pushvalue(L, 1);
    while (nextLevel(L)) {                            // [-1] level
        if (numeric) {
            // Only the object's own class is asked for an integer-key setter.
            rawField(L, ".seti");
            if (lua_isfunction(L, -1)) {
                callWith(L, {1, 2, 3}, 0);
                return;
            }
            break;
        }
        pushMemberOf(L, ".set", 2);                   // [-1] setter
        if (lua_iscfunction(L, -1)) {
            callWith(L, {1, 3}, 0);
            return;
        }
        lua_pop(L, 1);
    }
    lua_settop(L, 3);
    pushPeerCreating(L, 1);                           // [-1] peer
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_settable(L, -3);
}

// Keeps the first value that an assignment to `key` (at index 2) shadows, in ".backup" of the
// level that holds it, so that tolua.getcfunction still finds the native function.
void backupShadowed(lua_State* L, int m) {
    lua_pushvalue(L, m);                              // [-1] level
    do {
        pushMemberOf(L, ".backup", 2);
        bool kept = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (kept) {                                   // the first backup stays
            lua_pop(L, 1);
            return;
        }
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);                            // [-1] level[key]
        if (!lua_isnil(L, -1)) {
            lua_pushliteral(L, ".backup");
            lua_rawget(L, -3);                        // [-1] backup, [-2] shadowed, [-3] level
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                lua_newtable(L);
                lua_pushliteral(L, ".backup");
                lua_pushvalue(L, -2);
                lua_rawset(L, -5);                    // level[".backup"] = new table
            }
            lua_pushvalue(L, 2);
            lua_pushvalue(L, -3);
            lua_rawset(L, -3);                        // backup[key] = shadowed
            lua_pop(L, 3);
            return;
        }
        lua_pop(L, 1);
    } while (nextLevel(L));
}

// Class table write (table 1, key 2, value 3): a static setter, else the class metatable itself.
void newindexClass(lua_State* L) {
    if (!lua_getmetatable(L, 1)) return;
    int m = lua_gettop(L);
    pushMemberOf(L, ".set", 2);                       // [-1] class-level setter
    if (lua_iscfunction(L, -1)) {
        callWith(L, {1, 3}, 0);
        return;
    }
    lua_settop(L, m);
    backupShadowed(L, m);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, m);                                 // serves the class and its derived classes
}

// Operator keys looked up along the class chain, one per event.
enum Operator { kAdd, kSub, kMul, kDiv, kLt, kLe };
constexpr const char* kOperatorKeys[] = {".add", ".sub", ".mul", ".div", ".lt", ".le"};

// [+1] the first function found under `key` along the metatable chain of the full userdata at 1;
// false when there is none.
bool pushChainFunction(lua_State* L, const char* key) {
    if (lua_type(L, 1) != LUA_TUSERDATA) return false;
    lua_pushvalue(L, 1);
    while (nextLevel(L)) {
        rawField(L, key);
        if (lua_isfunction(L, -1)) {
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 1);
    }
    return false;
}

template <Operator op>
int operatorEvent(lua_State* L) {
    if (pushChainFunction(L, kOperatorKeys[op])) {
        callWith(L, {1, 2}, 1);
        return 1;
    }
    tolua_error(L, "Attempt to perform operation on an invalid operand", nullptr);
}

int moduleIndexEvent(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 1);
    pushMemberOf(L, ".get", 2);                       // [-1] module[".get"][key]
    if (lua_iscfunction(L, -1)) {
        lua_call(L, 0, 1);
        return 1;
    }
    if (!lua_istable(L, -1)) lua_pushnil(L);
    return 1;
}

int moduleNewindexEvent(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 1);
    pushMemberOf(L, ".set", 2);                       // [-1] module[".set"][key]
    if (lua_iscfunction(L, -1)) {
        callWith(L, {1, 3}, 0);
        return 0;
    }
    lua_settop(L, 3);
    // The module's earlier metatable (kept as the parent of the module events) still hears writes.
    if (lua_getmetatable(L, 1) && lua_getmetatable(L, -1)) {
        rawField(L, "__newindex");
        if (lua_isfunction(L, -1)) callWith(L, {1, 2, 3}, 0);
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Class events
// ---------------------------------------------------------------------------------------------

int tolua_detail::classIndexEvent(lua_State* L) {
    lua_settop(L, 2);
    switch (lua_type(L, 1)) {
    case LUA_TUSERDATA: return indexObject(L);
    case LUA_TTABLE: return indexChain(L, false);
    default: lua_pushnil(L); return 1;
    }
}

int tolua_detail::classNewindexEvent(lua_State* L) {
    lua_settop(L, 3);
    switch (lua_type(L, 1)) {
    case LUA_TUSERDATA: newindexObject(L); break;
    case LUA_TTABLE: newindexClass(L); break;
    default: break;
    }
    return 0;
}

int tolua_detail::classCallEvent(lua_State* L) {
    if (lua_istable(L, 1) && lua_getmetatable(L, 1)) {
        lua_replace(L, 1);                            // the metatable stands in for the class
        lua_pushliteral(L, ".call");
        lua_rawget(L, 1);
        if (lua_isfunction(L, -1)) {
            lua_insert(L, 1);
            lua_call(L, lua_gettop(L) - 1, 1);
            return 1;
        }
    }
    tolua_error(L, "Attempt to call a non-callable object.", nullptr);
}

int tolua_detail::classEqEvent(lua_State* L) {
    lua_settop(L, 2);
    if (pushChainFunction(L, ".eq")) {
        callWith(L, {1, 2}, 1);
        return 1;
    }
    lua_pushboolean(L, 0);
    return 1;
}

int tolua_detail::classGcEvent(lua_State* L) {
    void* p = boxPointer(L, 1);
    if (!p) return 0;                                 // destroyed by the engine, or no box
    lua_pushlightuserdata(L, p);
    lua_rawget(L, lua_upvalueindex(1));               // [-1] O, the metatable it was owned under
    if (lua_isnil(L, -1) || !lua_getmetatable(L, 1)) return 0;
    int o = lua_gettop(L) - 1;
    int m = o + 1;                                    // [-1] M, the box's metatable
    if (!tolua_fast_isa(L, m, o, lua_upvalueindex(2))) return 0;
    lua_pushliteral(L, ".collector");
    lua_rawget(L, m);                                 // only the class's own collector
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, tolua_default_collect);
    }
    lua_pushvalue(L, 1);
    lua_call(L, 1, 0);
    lua_pushlightuserdata(L, p);
    lua_pushnil(L);
    lua_rawset(L, lua_upvalueindex(1));               // no longer owned
    return 0;
}

int tolua_default_collect(lua_State* L) {
    // The object's type is unknown here: calling free() on memory that `new` allocated, without
    // its destructor, corrupts the heap. Leave the object to the engine and name the class that
    // lacks a collector, so that its registration can be given one.
    void* p = tolua_tousertype(L, 1, nullptr);
    const char* type = tolua_typename(L, 1);
    tavik2d::log("tolua: owned object %p of type '%s' has no collector; it is not freed", p, type);
    return 0;
}

void tolua_classevents(lua_State* L) {
    // [-1] class metatable
    tolua_function(L, "__index", classIndexEvent);
    tolua_function(L, "__newindex", classNewindexEvent);
    tolua_function(L, "__add", operatorEvent<kAdd>);
    tolua_function(L, "__sub", operatorEvent<kSub>);
    tolua_function(L, "__mul", operatorEvent<kMul>);
    tolua_function(L, "__div", operatorEvent<kDiv>);
    tolua_function(L, "__lt", operatorEvent<kLt>);
    tolua_function(L, "__le", operatorEvent<kLe>);
    tolua_function(L, "__eq", classEqEvent);
    tolua_function(L, "__call", classCallEvent);
    lua_pushliteral(L, "__gc");
    pushRegistry(L, kGcEvent);
    lua_rawset(L, -3);
}

// ---------------------------------------------------------------------------------------------
// Module events
// ---------------------------------------------------------------------------------------------

void tolua_moduleevents(lua_State* L) {
    // [-1] module metatable
    tolua_function(L, "__index", moduleIndexEvent);
    tolua_function(L, "__newindex", moduleNewindexEvent);
}

int tolua_ismodulemetatable(lua_State* L) {
    int result = 0;
    if (lua_getmetatable(L, -1)) {                    // [-1] metatable of the table on top
        rawField(L, "__index");
        result = lua_tocfunction(L, -1) == moduleIndexEvent;
        lua_pop(L, 2);
    }
    return result;
}
