// Conversions between Lua tables and the engine's older reference-counted containers Array and
// Dictionary with their boxed values.
#pragma once

#include "engine/base/RefContainers.h"

#include <lua.hpp>

// Readers follow the family contract of bridge/conversions/ScalarConversions.h. The containers
// and boxes they make are autoreleased and handed to the caller; the reader keeps no reference.
//
// One Lua value becomes one engine object: a string a String, a boolean a Bool, a number a
// Double, an object box of "tv.Ref" (or a type derived from it) its live object, a table whose
// element 1 is nil a Dictionary (none for a table without string or number keys), any other
// table an Array. Everything else (nil, functions, other userdata, destroyed objects, a table
// met again inside itself) yields nothing and is skipped, never stored as a null entry.

// Elements 1..#t in order. An empty table gives true without writing *out.
bool lua_read_engine_array(lua_State* L, int index, tavik2d::Array** out,
                           const char* functionName);
// Pairs with a string or number key, under the key's text. *out is null when no pair had one.
bool lua_read_engine_dictionary(lua_State* L, int index, tavik2d::Dictionary** out,
                                const char* functionName);
// The call's arguments at slots 2 .. count + 1 (slot 1 is the object called on): a number becomes
// an Integer (truncated as lua_read_int32 does), a string a String, an object box of "tv.Ref"
// its object (none for a destroyed one); nil, booleans, tables and functions are skipped. Any
// other userdata stops the reading with false. *out receives the array read so far in every case
// but a null state or output or a count of 0, which give false; a negative count gives an empty
// array and true.
bool lua_read_engine_array_args(lua_State* L, int count, tavik2d::Array** out);

// A new table of the container's values: an object whose class has a Lua type as its object (the
// scripts do not own a reference to it), a String as its text, a Double, Float or Integer
// as a number, a Bool as a boolean, a nested container as a nested table. Other objects take no
// position or key. An array is walked up to its first null entry; a null container gives an
// empty table. A container met again inside itself is left out where it recurs.
void lua_push_engine_array(lua_State* L, tavik2d::Array* array);
void lua_push_engine_dictionary(lua_State* L, tavik2d::Dictionary* dictionary);
