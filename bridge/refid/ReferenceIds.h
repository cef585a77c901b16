// Reference ids: the registry tables that tie engine objects and Lua functions to integer ids.
#pragma once

#include <lua.hpp>

struct tolua_Error;

// Registry tables, keyed by integer id.
#define TOLUAFIX_REFID_BOX_MAPPING "toluafix_refid_box_mapping"            // Lua id -> object's box
#define TOLUAFIX_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"  // handler id -> function

// Results of toluafix_release_object.
enum ToluafixReleaseResult : int {
    TOLUAFIX_RELEASED = 0,
    TOLUAFIX_RELEASE_FAILED = -1,      // id 0 or no object
    TOLUAFIX_RELEASE_UNKNOWN_ID = -2,  // no box of the object under the id (for example released twice)
};

// Makes the two registry tables. On a state that has them already the box table keeps what it
// holds (the boxes stay the ones their objects' releases empty) and the function table is new.
void toluafix_create_tables(lua_State* L);

// Pushes an engine object's userdata under the Lua type registered for its dynamic class (else
// typeName). The box table holds the box, under the object's Lua id, until the object is
// released: one array slot per object, the box being in no cache and not in the root table. On
// the first push (*luaId == 0) the object id becomes the Lua id. Pushes of the object's address
// under any type of its hierarchy (tolua_pushusertype, tolua.cast) find that box by the id.
// ptr is the object's address; it must point at a tavik2d::Ref, which comes first in every engine
// hierarchy. Pushes exactly one value: returns 0 after pushing the box, -1 after pushing nil (a
// null ptr or luaId, or a resolved type name without a class metatable).
int toluafix_push_object(lua_State* L, unsigned int objectId, int* luaId, void* ptr,
                         const char* typeName);

// Releases the Lua side of a destroyed object, `object` at its address with the Lua id luaId:
// forgets the id, and when the box held under it is the object's, drops the box from the root
// table or its hierarchy's cache (where another push put it too), drops its peer and nulls its
// object pointer. Prints nothing. Returns a ToluafixReleaseResult.
int toluafix_release_object(lua_State* L, int luaId, const void* object);

// Stores the function at index under a new handler id (1, 2, 3 ... process-wide, never reused)
// and returns the id; returns 0 and stores nothing when the value is not a function.
int toluafix_store_function(lua_State* L, int index);
// Pushes the function stored under the id, or nil.
void toluafix_push_function(lua_State* L, int handlerId);
// Forgets the function stored under the id; nothing for an id without one.
void toluafix_drop_function(lua_State* L, int handlerId);

// 1 when the argument is present and a function; otherwise fills err with the index and
// "[not function]" and returns 0. typeName (callers pass "LUA_FUNCTION") and def are not used:
// an absent argument always fails.
int toluafix_check_function(lua_State* L, int index, const char* typeName, int def,
                            tolua_Error* err);
// tolua_istable with the same index, flag and record.
int toluafix_check_table(lua_State* L, int index, const char* typeName, int def, tolua_Error* err);

// Debugging aid: prints the stack to standard output, top first. label may be null.
void toluafix_print_stack(lua_State* L, const char* label);
