// The global `tolua` table of scripts: type queries, casts, ownership, peers and shadowed methods.
#include "bridge/tolua/ToluaInternal.h"

#include "bridge/conversions/RunTimeTypes.h"
#include "bridge/conversions/TypeNames.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"

#include <cstring>

using namespace tolua_detail;

namespace {

// [-1] the Lua type of the object whose box is at `box`: for an engine object the type registered
// for its run-time class (its box may carry a base type), else the box's own type. Nil when the
// box has no registered type.
void pushRunTimeType(lua_State* L, int box, void* p) {
    if (!lua_getmetatable(L, box)) {
        lua_pushnil(L);
        return;
    }
    lua_rawget(L, LUA_REGISTRYINDEX);                 // [-1] the box's type name
    const char* boxType = lua_tostring(L, -1);
    const char* refType = luaTypeNameOfClass<tavik2d::Ref>();
    tolua_Error err;
    if (boxType && refType && tolua_isusertype(L, box, refType, 0, &err)) {
        // Ref comes first in every engine hierarchy: the box's pointer is the Ref's.
        const char* runTime = luaTypeNameToPush(typeid(*static_cast<tavik2d::Ref*>(p)), boxType);
        lua_pop(L, 1);
        lua_pushstring(L, runTime);
    }
}

// Whether the object at `box` is of `type`: its run-time type or one of that type's bases.
bool isOfType(lua_State* L, int box, void* p, const char* type) {
    pushRunTimeType(L, box, p);                       // [-1] run-time type
    bool is = false;
    if (lua_isstring(L, -1)) {
        is = std::strcmp(lua_tostring(L, -1), type) == 0;
        if (!is) {
            lua_rawget(L, LUA_REGISTRYINDEX);         // [-1] its class metatable
            pushRegistry(L, kSuper);
            lua_pushvalue(L, -2);
            lua_rawget(L, -2);                        // [-1] super[run-time metatable]
            if (lua_istable(L, -1)) {
                lua_getfield(L, -1, type);
                is = lua_toboolean(L, -1);
                lua_pop(L, 1);
            }
            lua_pop(L, 2);
        }
    }
    lua_pop(L, 1);
    return is;
}

} // namespace

void tolua_pushcast(lua_State* L, int lo, const char* type) {
    lo = absIndex(L, lo);
    const int top = lua_gettop(L);
    if (lua_islightuserdata(L, lo)) {
        // A bare pointer is an object only when Lua knows it: the box rooted for it.
        pushRegistry(L, kValueRoot);
        lua_pushvalue(L, lo);
        lua_rawget(L, -2);                            // [-1] its box or nil
    } else {
        lua_pushvalue(L, lo);
    }
    const int box = lua_gettop(L);
    void* p = tolua_tousertype(L, box, nullptr);      // a table standing for an object unwraps
    const bool is = p && type && isOfType(L, box, p, type);
    lua_settop(L, top);
    if (is) {
        tolua_pushusertype(L, p, type);               // nil for a type that was never registered
    } else {
        lua_pushnil(L);
    }
}

int tolua_table_type(lua_State* L) {
    int last = lua_gettop(L);
    tolua_typename(L, last > 0 ? last : 1);           // no argument: "[no object]"
    return 1;
}

namespace {

// Whether the class of the box at `box` says the engine keeps its object (its ".kept").
bool keptByEngine(lua_State* L, int box) {
    if (!lua_getmetatable(L, box)) return false;
    lua_pushliteral(L, ".kept");
    lua_rawget(L, -2);                                // [-1] the class's ".kept" or nil
    bool kept = false;
    if (lua_iscfunction(L, -1)) {
        lua_pushvalue(L, box);
        lua_call(L, 1, 1);
        kept = lua_toboolean(L, -1);
    }
    lua_pop(L, 2);
    return kept;
}

} // namespace

namespace {

// [-1] The boxes whose objects a script gave back to the engine with releaseownership (weak
// keys): the only objects not owned by Lua that it may own again. Every other object a script
// holds came from the engine, which keeps it (a sprite's box, a tree's namespace, a shared
// instance, a reference-counted object), and a collector of Lua's would free it under the engine.
void pushGivenBack(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_given_back");
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, "tolua_given_back");
}

// Whether the box at 1 is one a script gave back while it carried the metatable it carries now
// (a box given back under a base type and cast since is not the same ownership).
bool givenBack(lua_State* L) {
    pushGivenBack(L);                                 // [-1] given back
    lua_pushvalue(L, 1);
    lua_rawget(L, -2);                                // [-1] the metatable it was given back under
    bool given = false;
    if (lua_getmetatable(L, 1)) {
        given = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return given;
}

void setGivenBack(lua_State* L, bool given) {
    pushGivenBack(L);                                 // [-1] given back
    lua_pushvalue(L, 1);
    if (!given || !lua_getmetatable(L, 1)) lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

bool ownedByLua(lua_State* L, void* p) {
    tolua_slots::push(L, tolua_slots::kGc);           // [-1] tolua_gc
    lua_pushlightuserdata(L, p);
    lua_rawget(L, -2);
    const bool owned = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return owned;
}

} // namespace

int tolua_table_takeownership(lua_State* L) {
    int registered = 0;
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1)) {
        lua_pop(L, 1);
        // Collect first, so that a dead box of the same pointer has run its collection event.
        lua_gc(L, LUA_GCCOLLECT, 0);
        void* p = boxPointer(L, 1);
        if (!p || ownedByLua(L, p)) {
            // Ended, or owned already: nothing to take.
        } else if (keptByEngine(L, 1) || !givenBack(L)) {
            tavik2d::log("tolua.takeownership: the engine keeps this %s; it stays the engine's", tolua_typename(L, 1));
            lua_pop(L, 1);                            // the type name
        } else {
            registered = tolua_register_gc(L, 1);
            if (registered) setGivenBack(L, false);
        }
    }
    lua_pushboolean(L, registered);
    return 1;
}

int tolua_table_releaseownership(lua_State* L) {
    int released = 0;
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        lua_gc(L, LUA_GCCOLLECT, 0);
        void* p = boxPointer(L, 1);
        tolua_slots::push(L, tolua_slots::kGc);                    // [-1] tolua_gc
        lua_pushlightuserdata(L, p);
        lua_rawget(L, -2);                            // [-1] the metatable it is owned under
        if (lua_getmetatable(L, 1)) {
            if (lua_rawequal(L, -1, -2)) {
                lua_pushlightuserdata(L, p);
                lua_pushnil(L);
                lua_rawset(L, -5);
                released = 1;
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
        if (released) setGivenBack(L, true);
    }
    lua_pushboolean(L, released);
    return 1;
}

int tolua_table_cast(lua_State* L) {
    tolua_pushcast(L, 1, tolua_tostring(L, 2, nullptr));
    return 1;
}

int tolua_table_isnull(lua_State* L) {
    int last = lua_gettop(L);
    bool null = true;
    if (last > 0) {
        // A light userdata is a bare pointer, not a box: it is null when the pointer is.
        null = lua_islightuserdata(L, last) ? lua_touserdata(L, last) == nullptr
                                            : boxPointer(L, last) == nullptr;
    }
    lua_pushboolean(L, null);
    return 1;
}

int tolua_table_inherit(lua_State* L) {
    if (!lua_istable(L, 1)) tolua_error(L, "Invalid argument #1 to inherit: table expected.", nullptr);
    lua_settop(L, 2);
    lua_pushliteral(L, ".c_instance");
    lua_pushvalue(L, 2);
    lua_rawset(L, 1);
    return 0;
}

namespace {

// Whether the value at `box` is an object's box: a userdata of a class this state registered. A
// userdata of another library (a Lua file) keeps what that library put in its environment, such
// as the function that closes the file; a peer in its place leaves the library calling nothing.
// Such a userdata is refused with the same words as any other value.
bool isObjectBox(lua_State* L, int box) {
    if (lua_type(L, box) != LUA_TUSERDATA || !lua_getmetatable(L, box)) return false;
    lua_rawget(L, LUA_REGISTRYINDEX);                 // [-1] the class's name, for a class of ours
    const bool is = lua_type(L, -1) == LUA_TSTRING;
    lua_pop(L, 1);
    return is;
}

} // namespace

int tolua_table_setpeer(lua_State* L) {
    if (!isObjectBox(L, 1))
        tolua_error(L, "Invalid argument #1 to setpeer: userdata expected.", nullptr);
    lua_settop(L, 2);
    if (lua_isnil(L, 2)) {
        lua_pop(L, 1);
        lua_pushvalue(L, LUA_REGISTRYINDEX);          // no peer
    } else if (!lua_istable(L, 2)) {
        tolua_error(L, "Invalid argument #2 to setpeer: table or nil expected.", nullptr);
    }
    lua_setfenv(L, 1);
    return 0;
}

int tolua_table_getpeer(lua_State* L) {
    if (!isObjectBox(L, 1))
        tolua_error(L, "Invalid argument #1 to getpeer: userdata expected.", nullptr);
    lua_getfenv(L, 1);
    if (lua_rawequal(L, -1, LUA_REGISTRYINDEX)) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    return 1;
}

int tolua_table_getcfunction(lua_State* L) {
    if (!lua_isstring(L, 2))
        tolua_error(L, "Invalid argument #2 to getcfunction: string expected.", nullptr);
    lua_tostring(L, 2);                               // a number names the member by its text
    if (!lua_getmetatable(L, 1))
        tolua_error(L, "Invalid argument #1 to getcfunction: class or object expected.", nullptr);
    do {                                              // [-1] level
        pushMemberOf(L, ".backup", 2);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 1);
        if (!lua_getmetatable(L, -1)) break;
        lua_remove(L, -2);
    } while (true);
    return 0;
}

int tolua_table_iskindof(lua_State* L) {
    const char* type = luaL_checkstring(L, 2);
    if (!lua_getmetatable(L, 1))
        tolua_error(L, "Invalid argument #1 to iskindof: class or object expected.", nullptr);
    lua_pop(L, 1);
    tolua_Error err;
    lua_pushboolean(L, tolua_isusertype(L, 1, type, 0, &err));
    return 1;
}
