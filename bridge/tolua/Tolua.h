// The tolua runtime: engine classes as Lua types, argument checks and reads, object pushes, errors.
//
// How a binding uses it
//   Registration (once per state, inside a module registration):
//       tolua_open(L);                                   // idempotent
//       tolua_usertype(L, "tv.Node");                    // metatables of the type and its const type
//       tolua_module(L, "tv", 0);  tolua_beginmodule(L, "tv");
//         tolua_cclass(L, "Node", "tv.Node", "tv.Ref", nullptr);   // base registered before!
//         tolua_beginmodule(L, "Node");                  // now the class metatable is on top
//           tolua_function(L, "new", lua_tavik_Node_constructor);
//           tolua_function(L, "addChild", lua_tavik_Node_addChild);
//         tolua_endmodule(L);
//       tolua_endmodule(L);
//   A binding:
//       tolua_Error err;
//       if (!tolua_isusertype(L, 1, "tv.Node", 0, &err)) tolua_error(L, "#ferror in function 'x'.", &err);
//       auto* node = static_cast<Node*>(tolua_tousertype(L, 1, nullptr));   // null once destroyed
//       tolua_pushusertype(L, child, "tv.Node");          // cached box, same userdata every time
//   Ownership: an object that Lua owns (tolua_pushusertype_and_takeownership, tolua.takeownership)
//   is freed at collection by the ".collector" of the class it was owned under. Give every class
//   whose objects Lua may own a collector that runs the destructor, e.g.
//       tolua_cclass(L, "Rect", "tv.Rect", "", tolua_delete_collector<tavik2d::Rect>);
//   Without one, the object is not freed at all (see tolua_default_collect).
//
// Stack indices: every function taking an index accepts relative (negative) and absolute ones.
// An argument is absent when the index's absolute value exceeds the number of values on the stack.
// All functions are for the main thread only.
#pragma once

#include <lua.hpp>

#include <cstddef>

// What a failed check reports; tolua_error reads it. A successful check leaves it untouched.
struct tolua_Error {
    int index;          // stack index that failed
    int array;          // 1 when an element of an array argument failed
    const char* type;   // the expected type name
};

// ---------------------------------------------------------------------------------------------
// Type registry and class registration
// ---------------------------------------------------------------------------------------------

// Creates the shared registry tables and the global `tolua` table; later calls do nothing.
void tolua_open(lua_State* L);

// Creates the class metatables of `type` and of "const " + `type` (the first 120 characters).
void tolua_usertype(lua_State* L, const char* type);
// The same for a class about to enter `members` methods and constants: its metatable is made that
// large at once instead of growing while they go in.
void tolua_usertype_sized(lua_State* L, const char* type, int members);

// Registers `type` with its base (empty: none) and stores its class table under `lname` in the
// table on top. `collector` (may be null) frees objects that Lua owns; it is called with the
// object's userdata as argument 1. Bases must be registered before their derived classes.
void tolua_cclass(lua_State* L, const char* lname, const char* type, const char* base,
                  lua_CFunction collector);

// tolua_usertype_sized, tolua_cclass and tolua_beginmodule(lname) in one: registers the class
// into the module on top and leaves its class metatable on top, to be filled and then left with
// tolua_endmodule.
void tolua_beginclass(lua_State* L, const char* lname, const char* type, const char* base,
                      lua_CFunction collector, int members);

// Ensures table-on-top[name] is a table (null: the globals); `hasvar` gives it module events so
// that ".get"/".set" variables of the module work.
void tolua_module(lua_State* L, const char* name, int hasvar);
// The same for a module about to get `entries` entries: a new module table has room for them.
void tolua_module_sized(lua_State* L, const char* name, int hasvar, int entries);
// Pushes table-on-top[name] for filling (null: the globals); a class table pushes its metatable.
void tolua_beginmodule(lua_State* L, const char* name);
// Pops what tolua_beginmodule pushed.
void tolua_endmodule(lua_State* L);

// The entries below all go into the table on top (module table or class metatable), raw.
void tolua_function(lua_State* L, const char* name, lua_CFunction func);
void tolua_constant(lua_State* L, const char* name, lua_Number value);
// ".get"[name] = get and, with a setter, ".set"[name] = set. A getter of an object is called with
// (object, name) and returns one value; a setter with (object, value).
void tolua_variable(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set);
// ".get"[name] = an array table whose "__index" is `get` and "__newindex" is `set` (null: the
// array is read-only and assignment raises "value of const array cannot be changed").
void tolua_array(lua_State* L, const char* name, lua_CFunction get, lua_CFunction set);
// Records `base` (and its const type for the const type) as a base, without a metatable link.
void tolua_addbase(lua_State* L, const char* type, const char* base);

// Makes Lua the owner of the object whose userdata is at `lo`. Returns 1 when it recorded the
// ownership, 0 when the object was already owned or the value is no live object box.
int tolua_register_gc(lua_State* L, int lo);

// ---------------------------------------------------------------------------------------------
// Type queries
// ---------------------------------------------------------------------------------------------

// 1 when metatable A is metatable B or derives from it; `super_index` 0 looks up "tolua_super".
int tolua_fast_isa(lua_State* L, int mt_indexa, int mt_indexb, int super_index);
// Pushes and returns the type name of the value at `lo` ("[no object]" when absent, a class
// metatable gives "class <type>", an object its type, anything else its Lua type name).
const char* tolua_typename(lua_State* L, int lo);
// 1 when the value is the class table or class metatable of `type` (or of the type whose const
// name `type` is).
int tolua_matches_usertable(lua_State* L, int lo, const char* type);
// 1 when the value is an object of `type` or of a type derived from it. A table standing for an
// object (".c_instance") is replaced in its slot by the object's userdata.
int tolua_matches_usertype(lua_State* L, int lo, const char* type);
// Replaces a table whose ".c_instance" is a userdata by that userdata; 1 when it did.
int tolua_unwrap_instance_table(lua_State* L, int lo);

// The receivers of member bindings. tolua_accept_receiver notes that the box at 1, which passed
// the full check for `type` (an object of it or of a derived type, alive), carries a metatable
// that passes that check for good; `type` is compared by address. tolua_accepted_receiver gives
// the live object of the value at 1 when it is a box of a metatable noted for `type` in this
// state, else null: then the full check decides. Neither changes the stack.
void* tolua_accepted_receiver(lua_State* L, const char* type);
void tolua_accept_receiver(lua_State* L, const char* type);

// Creates the registry metatable `name` with the class events; 1 when new, 0 when it existed.
int tolua_new_metatable(lua_State* L, const char* name);
// Installs the class events into the metatable on top.
void tolua_classevents(lua_State* L);
// Installs the module events into the table on top.
void tolua_moduleevents(lua_State* L);
// 1 when the table on top already carries the module events.
int tolua_ismodulemetatable(lua_State* L);

// The fallback collector for a Lua-owned object whose class has no ".collector". It knows nothing
// of the object's type, so it can neither run a destructor nor free the memory soundly: it frees
// nothing, leaves the object to the engine, and logs the class that lacks a collector.
int tolua_default_collect(lua_State* L);

// For the collector running: the object of the box at 1 when Lua owns it and the box's class
// carries the running function as its own ".collector". Scripts reach ".collector" and call it on
// anything (an object the engine owns, an object of another class): such calls destroy nothing.
// Ends the ownership and empties the box before returning the object; null when nothing is to be
// destroyed.
void* tolua_collectable(lua_State* L);

// A collector that runs the destructor of T (delete) on what tolua_collectable hands it.
template <typename T>
int tolua_delete_collector(lua_State* L) {
    delete static_cast<T*>(tolua_collectable(L));
    return 0;
}

// The same for a class with an engine-wide instance, T::Shared(): that one is never destroyed
// (a script may take ownership of it); its ownership just ends.
template <typename T, T* (*Shared)()>
int tolua_delete_collector_sparing(lua_State* L) {
    T* object = static_cast<T*>(tolua_collectable(L));
    if (object && object != Shared()) delete object;
    return 0;
}

void* tolua_tousertype(lua_State* L, int lo, void* def);

// A class some of whose objects the engine keeps (made by an engine factory, not by "new") carries
// a ".kept" function in its metatable: given a box, true when the engine keeps its object.
// tolua.takeownership refuses such an object, so no collector of a script frees what the engine
// holds and frees again or writes into.
template <typename T, bool (*Keeps)(const T*)>
int tolua_kept_by_engine(lua_State* L) {
    lua_pushboolean(L, Keeps(static_cast<const T*>(tolua_tousertype(L, 1, nullptr))));
    return 1;
}

// Sets the ".kept" function of the class `type` (skipped for a type that is not registered).
void tolua_set_kept(lua_State* L, const char* type, lua_CFunction kept);

// ---------------------------------------------------------------------------------------------
// Checks: 1 passes; 0 fails and fills `err` (index, array 0, expected type). `def` set: an
// absent argument passes.
// ---------------------------------------------------------------------------------------------

int tolua_isnoobj(lua_State* L, int lo, tolua_Error* err);                   // absent
int tolua_isvalue(lua_State* L, int lo, int def, tolua_Error* err);          // present
int tolua_isvaluenil(lua_State* L, int lo, tolua_Error* err);                // present and nil: 1
int tolua_isboolean(lua_State* L, int lo, int def, tolua_Error* err);        // nil or boolean
int tolua_isnumber(lua_State* L, int lo, int def, tolua_Error* err);         // number, numeric text
int tolua_isstring(lua_State* L, int lo, int def, tolua_Error* err);         // nil, string, number
int tolua_istable(lua_State* L, int lo, int def, tolua_Error* err);          // table
int tolua_isuserdata(lua_State* L, int lo, int def, tolua_Error* err);       // nil or userdata
int tolua_isusertable(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
int tolua_isusertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

// Array checks: a table (absent passes with `def`) whose elements 1..dim pass; a failing element
// reports the table's index with array 1. The stack is left as it was.
int tolua_isvaluearray(lua_State* L, int lo, int dim, int def, tolua_Error* err);
int tolua_isbooleanarray(lua_State* L, int lo, int dim, int def, tolua_Error* err);
int tolua_isnumberarray(lua_State* L, int lo, int dim, int def, tolua_Error* err);
int tolua_isstringarray(lua_State* L, int lo, int dim, int def, tolua_Error* err);
int tolua_istablearray(lua_State* L, int lo, int dim, int def, tolua_Error* err);
int tolua_isuserdataarray(lua_State* L, int lo, int dim, int def, tolua_Error* err);
// Elements must be nil or objects of `type` (or derived).
int tolua_isusertypearray(lua_State* L, int lo, const char* type, int dim, int def,
                          tolua_Error* err);

// ---------------------------------------------------------------------------------------------
// Reads: an absent argument gives the default; they never raise.
// ---------------------------------------------------------------------------------------------

lua_Number tolua_tonumber(lua_State* L, int narg, lua_Number def);         // 0 when not numeric
const char* tolua_tostring(lua_State* L, int narg, const char* def);       // null when no text
int tolua_toboolean(lua_State* L, int narg, int def);                      // Lua truth
void* tolua_touserdata(lua_State* L, int narg, void* def);                 // light: own pointer
// The object pointer of a box (or of a table standing for an object, whose slot then holds the
// box); null for a destroyed object and for anything that is not an object box.
void* tolua_tousertype(lua_State* L, int narg, void* def);
int tolua_tovalue(lua_State* L, int narg, int def);                        // the index itself

// Field reads: t[index] of the table at `lo`; nil gives the default.
lua_Number tolua_tofieldnumber(lua_State* L, int lo, int index, lua_Number def);
// The text stays valid while the element does (a number's text: until the next such call).
const char* tolua_tofieldstring(lua_State* L, int lo, int index, const char* def);
void* tolua_tofielduserdata(lua_State* L, int lo, int index, void* def);
void* tolua_tofieldusertype(lua_State* L, int lo, int index, void* def);
int tolua_tofieldvalue(lua_State* L, int lo, int index, int def);
int tolua_getfieldboolean(lua_State* L, int lo, int index, int def);       // nil gives false

// ---------------------------------------------------------------------------------------------
// Pushes: exactly one value each. A null pointer or text pushes nil, and so does a user-type
// push under a type name that was never registered.
// ---------------------------------------------------------------------------------------------

void tolua_pushvalue(lua_State* L, int lo);
void tolua_pushboolean(lua_State* L, int value);
void tolua_pushnumber(lua_State* L, lua_Number value);
void tolua_pushstring(lua_State* L, const char* value);
void tolua_pushuserdata(lua_State* L, void* value);
// The object's box from its hierarchy's cache (one userdata per pointer); a box cached under a
// derived type keeps that type, any other cached box takes `type`. `addToRoot` also keeps the
// box alive in "tolua_value_root" until tolua_root_remove.
void tolua_pushusertype_core(lua_State* L, void* value, const char* type, int addToRoot);
void tolua_pushusertype(lua_State* L, void* value, const char* type);
void tolua_pushusertype_rooted(lua_State* L, void* value, const char* type);
// tolua.cast: pushes the object at `lo` (a box, a table standing for an object, or a light
// userdata of an object Lua knows) as `type` when it is of that type: its run-time class (for an
// engine object, through luaTypeByTypeid) or a base of it. Anything else pushes nil: a member of
// another class must never run on the object.
void tolua_pushcast(lua_State* L, int lo, const char* type);
// Pushes the box and makes Lua its owner (only when a box was pushed).
void tolua_pushusertype_and_takeownership(lua_State* L, void* value, const char* type);

// Field pushes: t[index] = value, with normal assignment, for the table at `lo`. A user-type
// value under an unregistered type name assigns nothing.
void tolua_pushfieldvalue(lua_State* L, int lo, int index, int v);
void tolua_pushfieldboolean(lua_State* L, int lo, int index, int v);
void tolua_pushfieldnumber(lua_State* L, int lo, int index, lua_Number v);
void tolua_pushfieldstring(lua_State* L, int lo, int index, const char* v);
void tolua_pushfielduserdata(lua_State* L, int lo, int index, void* v);
void tolua_pushfieldusertype(lua_State* L, int lo, int index, void* v, const char* type);
void tolua_pushfieldusertype_and_takeownership(lua_State* L, int lo, int index, void* v,
                                               const char* type);

// The root table "tolua_value_root": add pops the value on top and keeps it under the pointer.
void tolua_root_add(lua_State* L, void* ptr);
void tolua_root_remove(lua_State* L, void* ptr);
// For an object that dies without Lua's knowing (say, with the record that holds it): nulls its
// box in the cache of `type`'s hierarchy, drops the box's peer and ends any ownership of it.
void tolua_empty_box(lua_State* L, void* ptr, const char* type);

// ---------------------------------------------------------------------------------------------
// Errors and others
// ---------------------------------------------------------------------------------------------

// Raises a Lua error (with the caller's "chunk:line: " position) and does not return. A message
// starting "#f" becomes "<rest>\n     argument #<index> is '<found>'; '<expected>' expected.\n"
// (the "array of" form when err->array); "#v" the "value is ..." form; others stand as they are
// and `err` may be null.
[[noreturn]] void tolua_error(lua_State* L, const char* msg, tolua_Error* err);

// A malloc'ed copy of `size` bytes; raises "insuficient memory" when allocation fails.
void* tolua_copy(lua_State* L, void* value, unsigned int size);
// Loads and runs the buffer as a chunk; 0, or the failing step's status with its message on top.
int tolua_dobuffer(lua_State* L, const char* buffer, size_t size, const char* name);

// ---------------------------------------------------------------------------------------------
// The script-facing `tolua` table (installed by tolua_open; a module may replace entries)
// ---------------------------------------------------------------------------------------------

int tolua_table_type(lua_State* L);
int tolua_table_takeownership(lua_State* L);
int tolua_table_releaseownership(lua_State* L);
int tolua_table_cast(lua_State* L);
int tolua_table_isnull(lua_State* L);
int tolua_table_inherit(lua_State* L);
int tolua_table_setpeer(lua_State* L);
int tolua_table_getpeer(lua_State* L);
int tolua_table_getcfunction(lua_State* L);
int tolua_table_iskindof(lua_State* L);
