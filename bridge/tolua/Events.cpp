// The metatable events of tolua classes and modules: member lookup along the class chain, peer
// tables, method overrides with backups, operators, class calls and collection of owned objects.
#include "bridge/tolua/ToluaInternal.h"

#include "engine/base/Log.h"

#include <initializer_list>

using namespace tolua_detail;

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

// The member cache of a class: its index event is a closure over a record of the cache
// (upvalue 1), a table of what lookups along the class chain found (upvalue 2, made at first use)
// and the class metatable (upvalue 3). A key the chain answers with a plain value, or with
// nothing at all, is kept in the table, so that the next lookup of it on an object or class of
// exactly that class costs one table read, whatever the depth of the class. Accessors (".get",
// ".geti") and numeric keys are never kept: they run or depend on the object.
constexpr int kCacheRecord = lua_upvalueindex(1);
constexpr int kCache = lua_upvalueindex(2);

struct MemberCache {
    unsigned generation;   // of the classes when the table was made; 0: no table yet
    const void* cls;       // the class metatable: the cache serves receivers of exactly that one
    const void* registry;  // the environment of a box without a peer
};

// Bumped by everything that can change what a lookup along a class chain finds; a cache made
// under an older value is replaced by an empty one at its next use.
unsigned s_classGeneration = 1;

// The cache's answer for a key that no level of the chain has.
char kMissingMember;

// Whether the cache serves the receiver at 1, emptying an outdated one first. It serves the
// class it was made for: every object whose metatable holds this event, and a table whose
// metatable is the class itself rather than a table that merely borrowed the event.
bool cacheServes(lua_State* L, MemberCache* cache, bool object) {
    if (!cache) return false;
    if (!object) {
        if (!lua_getmetatable(L, 1)) return false;
        const bool own = lua_topointer(L, -1) == cache->cls;
        lua_pop(L, 1);
        if (!own) return false;
    }
    if (cache->generation != s_classGeneration) {
        lua_newtable(L);
        lua_replace(L, kCache);
        cache->generation = s_classGeneration;
    }
    return true;
}

// [+1 when found] the cached answer for the key at 2.
bool pushCached(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, kCache);                            // [-1] value, the marker, or nil
    switch (lua_type(L, -1)) {
    case LUA_TNIL:
        lua_pop(L, 1);
        return false;
    case LUA_TLIGHTUSERDATA:
        if (lua_touserdata(L, -1) == &kMissingMember) {
            lua_pop(L, 1);
            lua_pushnil(L);
        }
        return true;
    default:
        return true;
    }
}

// [-1] what the chain found for the key at 2 (nil: nothing): kept in the cache.
void keepInCache(lua_State* L) {
    lua_pushvalue(L, 2);
    if (lua_isnil(L, -2)) {
        lua_pushlightuserdata(L, &kMissingMember);
    } else {
        lua_pushvalue(L, -2);
    }
    lua_rawset(L, kCache);
}

// The class chain of the value at 1, an object or a class table, for the key at 2. Objects also
// have integer-key getters and array members; class-level getters take no arguments. With
// `cache`, a plain value found (or nothing found) for a string key is kept in the cache.
int indexChain(lua_State* L, bool object, bool cache) {
    bool numeric = isNumericKey(L, 2);
    cache = cache && !numeric && lua_type(L, 2) == LUA_TSTRING;
    numeric = numeric && object;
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
        if (!lua_isnil(L, -1)) {
            if (cache) keepInCache(L);
            return 1;
        }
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
    if (cache) keepInCache(L);
    return 1;
}

// Object read (object at 1, key at 2): its peer first, then the class chain.
int indexObject(lua_State* L, MemberCache* cache) {
    lua_getfenv(L, 1);                                // [-1] environment: the registry or a peer
    const bool peer = cache ? lua_topointer(L, -1) != cache->registry
                            : !lua_rawequal(L, -1, LUA_REGISTRYINDEX);
    if (peer && lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);                          // [-1] peer[key], normal indexing
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 1);
    }
    // The environment stays below: the answer is returned from the top.
    const bool cached = cacheServes(L, cache, true);
    if (cached && pushCached(L)) return 1;
    lua_settop(L, 2);
    return indexChain(L, true, cached);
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
    classesChanged();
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

// [+1] the class cache's entry for the key at 2; true when it is a member (not a marker of a
// miss, not nil).
static inline bool pushCachedMember(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, kCache);                            // [-1] cached member, marker or nil
    const int found = lua_type(L, -1);
    return found != LUA_TNIL && found != LUA_TLIGHTUSERDATA;
}

int tolua_detail::classIndexEvent(lua_State* L) {
    auto* cache = static_cast<MemberCache*>(lua_touserdata(L, kCacheRecord));
    const int receiver = lua_type(L, 1);
    // The usual case first, in line: an object without a peer, a current cache, a plain member.
    if (receiver == LUA_TUSERDATA && cache && cache->generation == s_classGeneration) {
        lua_getfenv(L, 1);                            // [-1] environment
        if (lua_topointer(L, -1) == cache->registry && pushCachedMember(L)) return 1;
        lua_settop(L, 2);
    } else if (receiver == LUA_TTABLE && cache && cache->generation == s_classGeneration &&
               lua_getmetatable(L, 1)) {
        // A class table of exactly this class (a static member such as create).
        if (lua_topointer(L, -1) == cache->cls && pushCachedMember(L)) return 1;
        lua_settop(L, 2);
    }
    switch (receiver) {
    case LUA_TUSERDATA: return indexObject(L, cache);
    case LUA_TTABLE: {
        const bool cached = cacheServes(L, cache, false);
        if (cached && pushCached(L)) return 1;
        lua_settop(L, 2);
        return indexChain(L, false, cached);
    }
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

void* tolua_collectable(lua_State* L) {
    void* p = boxPointer(L, 1);
    lua_Debug running;
    if (!p || !lua_getstack(L, 0, &running) || !lua_getmetatable(L, 1)) return nullptr;
    const int top = lua_gettop(L) - 1;
    const int m = top + 1;                            // [-1] M, the box's metatable
    lua_pushliteral(L, ".collector");
    lua_rawget(L, m);                                 // [-1] the class's own collector
    lua_getinfo(L, "f", &running);                    // [-1] the function running
    const bool ofThisClass = lua_iscfunction(L, -1) && lua_tocfunction(L, -1) == lua_tocfunction(L, -2);
    pushRegistry(L, kGc);
    lua_pushlightuserdata(L, p);
    lua_rawget(L, -2);                                // [-1] O, the metatable it is owned under
    const bool owned = ofThisClass && !lua_isnil(L, -1) && tolua_fast_isa(L, m, -1, 0);
    if (owned) {
        lua_pushvalue(L, m);
        lua_rawget(L, LUA_REGISTRYINDEX);             // [-1] the box's type name
        if (const char* type = lua_tostring(L, -1)) tolua_empty_box(L, p, type);
        // A box being collected has already left the weak cache: empty it here.
        *static_cast<void**>(lua_touserdata(L, 1)) = nullptr;
    }
    lua_settop(L, top);
    return owned ? p : nullptr;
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

void tolua_detail::classesChanged() { ++s_classGeneration; }

unsigned tolua_detail::classGeneration() { return s_classGeneration; }

namespace {

// The index event every class starts with: at the first lookup through it, the receiver's class
// gets an index event of its own, with a member cache. Classes that are never looked up in cost
// nothing at start-up.
int firstIndexEvent(lua_State* L) {
    if (lua_getmetatable(L, 1)) {                     // [-1] the receiver's class
        const int cls = lua_gettop(L);
        lua_pushliteral(L, "__index");
        lua_rawget(L, cls);
        const bool shared = lua_tocfunction(L, -1) == firstIndexEvent;
        lua_pop(L, 1);
        if (shared) {
            lua_pushliteral(L, "__index");
            auto* cache = static_cast<MemberCache*>(lua_newuserdata(L, sizeof(MemberCache)));
            *cache = {0, lua_topointer(L, cls), lua_topointer(L, LUA_REGISTRYINDEX)};
            lua_pushnil(L);                           // the cache table, made at first use
            lua_pushvalue(L, cls);                    // the class, kept alive with its address
            lua_pushcclosure(L, classIndexEvent, 3);
            lua_rawset(L, cls);
        }
        lua_settop(L, cls - 1);
    }
    return classIndexEvent(L);                        // without upvalues: this once uncached
}

// The events every class metatable gets besides "__gc", in the order the kit keeps them.
struct ClassEvent {
    const char* name;
    lua_CFunction handler;
};
constexpr ClassEvent kClassEvents[] = {
    {"__index", firstIndexEvent},
    {"__newindex", classNewindexEvent},
    {"__add", operatorEvent<kAdd>},
    {"__sub", operatorEvent<kSub>},
    {"__mul", operatorEvent<kMul>},
    {"__div", operatorEvent<kDiv>},
    {"__lt", operatorEvent<kLt>},
    {"__le", operatorEvent<kLe>},
    {"__eq", classEqEvent},
    {"__call", classCallEvent},
};
static_assert(sizeof(kClassEvents) / sizeof(kClassEvents[0]) == kit::kEvents);

// The fixed keys of the kit, by their index in it.
struct KitKey {
    int index;
    const char* text;
};
constexpr KitKey kKitKeys[] = {
    {kit::kGcName, "__gc"},
    {kit::kUbox, kUbox},
    {kit::kIsClass, ".isclass"},
    {kit::kCollector, ".collector"},
    {kit::kMode, "__mode"},
    {kit::kWeakValues, "v"},
    {kit::kCommonClass, kCommonClass},
};

// Scripts' rawset and setmetatable: the base library's two, except that a raw write into a class
// metatable, or a new parent for one, also empties the member caches, which a raw write would
// otherwise leave behind. (Assigning to an existing member of a class metatable directly is a
// raw write that no function sees; scripts replace members through the class table.)
void noteClassWrite(lua_State* L) {
    lua_pushvalue(L, 1);
    lua_rawget(L, LUA_REGISTRYINDEX);                 // [-1] its type name when it is a class
    if (lua_type(L, -1) == LUA_TSTRING) classesChanged();
    lua_pop(L, 1);
}

int scriptRawset(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    luaL_checkany(L, 3);
    lua_settop(L, 3);
    noteClassWrite(L);
    lua_rawset(L, 1);
    return 1;
}

int scriptSetmetatable(lua_State* L) {
    const int type = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table expected");
    if (luaL_getmetafield(L, 1, "__metatable")) luaL_error(L, "cannot change a protected metatable");
    lua_settop(L, 2);
    noteClassWrite(L);
    lua_setmetatable(L, 1);
    return 1;
}

} // namespace

void tolua_detail::installScriptWrites(lua_State* L) {
    const luaL_Reg functions[] = {{"rawset", scriptRawset}, {"setmetatable", scriptSetmetatable}};
    for (const luaL_Reg& f : functions) {
        lua_getfield(L, LUA_GLOBALSINDEX, f.name);    // [-1] the base library's, if opened
        const bool opened = lua_iscfunction(L, -1);
        lua_pop(L, 1);
        if (!opened) continue;
        lua_pushcfunction(L, f.func);
        lua_setfield(L, LUA_GLOBALSINDEX, f.name);
    }
}

void tolua_detail::pushClassKit(lua_State* L) {
    tolua_slots::push(L, tolua_slots::kClassEvents);  // [-1] the kit or nil
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_createtable(L, kit::kSize + kit::kNameRoom, 0);  // [-1] kit
    for (int i = 0; i < kit::kEvents; ++i) {
        lua_pushstring(L, kClassEvents[i].name);
        lua_rawseti(L, -2, i + 1);
        lua_pushcfunction(L, kClassEvents[i].handler);
        lua_rawseti(L, -2, kit::kEvents + i + 1);
    }
    for (const KitKey& key : kKitKeys) {
        lua_pushstring(L, key.text);
        lua_rawseti(L, -2, key.index);
    }
    lua_pushvalue(L, -1);
    tolua_slots::set(L, tolua_slots::kClassEvents);
}

void tolua_detail::installClassEvents(lua_State* L, int mt, int kit) {
    for (int i = 1; i <= kit::kEvents; ++i) {
        lua_rawgeti(L, kit, i);                       // name
        lua_rawgeti(L, kit, kit::kEvents + i);        // handler
        lua_rawset(L, mt);                            // mt[name] = handler
    }
    lua_rawgeti(L, kit, kit::kGcName);
    tolua_slots::push(L, tolua_slots::kGcEvent);      // registry "tolua_gc_event"
    lua_rawset(L, mt);
}

void tolua_detail::ensureClassEvents(lua_State* L, int mt) {
    mt = absIndex(L, mt);
    lua_checkstack(L, 3);
    pushClassKit(L);                                  // [-1] kit
    const int kit = lua_gettop(L);
    for (int i = 1; i <= kit::kEvents + 1; ++i) {
        const bool gc = i > kit::kEvents;
        lua_rawgeti(L, kit, gc ? kit::kGcName : i);   // [-1] event name
        lua_pushvalue(L, -1);
        lua_rawget(L, mt);
        const bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (present) {                                // written since: it stays
            lua_pop(L, 1);
            continue;
        }
        if (gc) {
            tolua_slots::push(L, tolua_slots::kGcEvent);
        } else {
            lua_rawgeti(L, kit, kit::kEvents + i);
        }
        lua_rawset(L, mt);
    }
    lua_settop(L, kit - 1);
}

void tolua_classevents(lua_State* L) {
    // [-1] class metatable
    const int mt = lua_gettop(L);
    lua_checkstack(L, 4);
    pushClassKit(L);
    installClassEvents(L, mt, mt + 1);
    lua_settop(L, mt);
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
