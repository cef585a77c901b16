// Reference ids: the registry tables that tie engine objects and Lua functions to integer ids.
#pragma once

#include <lua.hpp>

struct tolua_Error;

// Registry tables, keyed by integer id.
#define TOLUAFIX_REFID_PTR_MAPPING "toluafix_refid_ptr_mapping"            // Lua id -> object
#define TOLUAFIX_REFID_TYPE_MAPPING "toluafix_refid_type_mapping"          // Lua id -> Lua type
#define TOLUAFIX_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"  // handler id -> function

// Results of toluafix_release_object.
enum ToluafixReleaseResult : int {
    TOLUAFIX_RELEASED = 0,
    TOLUAFIX_RELEASE_FAILED = -1,      // id 0, no type record, or no box
    TOLUAFIX_RELEASE_UNKNOWN_ID = -2,  // no object under the id (for example released twice)
    TOLUAFIX_RELEASE_COLLECTED = -3,   // Lua had already collected the object's userdata
};

// Sets each of the three registry tables to a new empty table.
void toluafix_create_tables(lua_State* L);

// Pushes an engine object's userdata under the Lua type registered for its dynamic class (else
// typeName) and keeps it in "tolua_value_root" until the object is released. On the first push
// (*luaId == 0) the object id becomes the Lua id and both id mappings are recorded; later pushes
// record nothing, unless the state's tables no longer know the id (a new state).
// ptr is the object's address; it must point at a tavik2d::Ref, which comes first in every engine
// hierarchy. Pushes exactly one value: returns 0 after pushing the box, -1 after pushing nil (a
// null ptr or luaId, or a resolved type name without a class metatable, for which the mappings
// are still recorded).
int toluafix_push_object(lua_State* L, unsigned int objectId, int* luaId, void* ptr,
                         const char* typeName);

// Releases the Lua side of a destroyed object: drops both mappings and the root entry, drops the
// userdata's peer, nulls its object pointer and forgets it in the userdata cache. Prints nothing
// except for the two broken-record cases. Returns a ToluafixReleaseResult.
int toluafix_release_object(lua_State* L, int luaId);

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
