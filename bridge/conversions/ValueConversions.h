// Conversions of the engine's tagged Value and its containers ValueVector, ValueMap and IntKeyMap.
#pragma once

#include "engine/base/Value.h"

#include <lua.hpp>

// One Lua value becomes one Value: a table whose element 1 is nil becomes a ValueMap, any other
// table a ValueVector, a string a string (numeric strings included), a boolean a boolean and a
// number a double (integral numbers too). nil, functions, userdata and threads have no Value form.
// A table that contains itself, directly or further down, has no Value form where it recurs.
//
// Readers follow the family contract of bridge/conversions/ScalarConversions.h.

// Assigns the value's Value form to *out; leaves *out alone when it has none. True whenever the
// state and output are given.
bool lua_read_value(lua_State* L, int index, tavik2d::Value* out, const char* functionName);
// Every pair with a string or number key whose value has a Value form, under the key's text. Not
// cleared first. False for a value that is not a table.
bool lua_read_value_map(lua_State* L, int index, tavik2d::ValueMap* out, const char* functionName);
// As lua_read_value_map, keyed by the leading decimal integer of the key's text ('12abc' gives 12,
// 'x' gives 0, 1.5 gives 1; saturated to the int range).
bool lua_read_int_key_map(lua_State* L, int index, tavik2d::IntKeyMap* out,
                          const char* functionName);
// Elements 1..#t in order; nil elements and elements without a Value form are skipped, so the
// vector has no holes. Not cleared first. False for a value that is not a table.
bool lua_read_value_vector(lua_State* L, int index, tavik2d::ValueVector* out,
                           const char* functionName);
// As lua_read_value_map and lua_read_value_vector, and *whole tells whether nothing was cut: false
// when a table within is nested deeper than luaconv::kMaxNesting levels (the root is the first)
// or holds itself, so that what was read is not all the table holds. A script's tables are read
// and pushed to that depth, so what is read whole is given back whole.
bool lua_read_whole_value_map(lua_State* L, int index, tavik2d::ValueMap* out, bool* whole);
bool lua_read_whole_value_vector(lua_State* L, int index, tavik2d::ValueVector* out, bool* whole);
// The call's arguments at slots 2 .. count + 1 (slot 1 is the object called on), each with a
// Value form appended. False for a count of 0; a negative count reads nothing and gives true.
bool lua_read_value_vector_args(lua_State* L, int count, tavik2d::ValueVector* out);

// Pushes exactly one value: an integer or unsigned value as a number, float and double as numbers,
// a boolean, a string up to its first zero byte, containers as new tables; NONE and BYTE push nil.
void lua_push_value(lua_State* L, const tavik2d::Value& value);
// New tables; entries of type NONE or BYTE are left out (arrays close up, leaving no hole).
void lua_push_value_map(lua_State* L, const tavik2d::ValueMap& values);
// Each int key is stored as its decimal text (7 under the string "7").
void lua_push_int_key_map(lua_State* L, const tavik2d::IntKeyMap& values);
void lua_push_value_vector(lua_State* L, const tavik2d::ValueVector& values);
