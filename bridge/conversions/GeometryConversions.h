// Conversions of the geometry and colour value types: vectors, quaternions, sizes, rectangles,
// colours, blend functions, affine transforms, matrices and point lists.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Vec.h"

#include <lua.hpp>

#include <vector>

// Readers follow the family contract of bridge/conversions/ScalarConversions.h: (state, index,
// output, the caller's Lua name) -> whether the value was accepted; the stack is left as found.
//
// The value types cross as tables with named fields (a point is {x = 1, y = 2}; positional
// elements are not looked at):
//   Vec2 x y; Vec3 x y z; Vec4 and Quaternion x y z w; Size width height; Rect x y width height;
//   Color3B r g b; Color4B and Color4F r g b a; BlendFunc src dst; AffineTransform a b c d tx ty.
// A field that is absent reads as 0 (the alpha of a Color4B as 255), one that is present as
// lua_tonumber gives it (0 for a value that is not numeric). 8-bit colour members take the
// number truncated to 32 bits (0 outside that range) modulo 256; blend factors the number
// truncated modulo 2^32. Any value that is not a table is refused.

bool lua_read_vec2(lua_State* L, int index, tavik2d::Vec2* out, const char* functionName);
bool lua_read_vec3(lua_State* L, int index, tavik2d::Vec3* out, const char* functionName);
bool lua_read_vec4(lua_State* L, int index, tavik2d::Vec4* out, const char* functionName);
bool lua_read_quaternion(lua_State* L, int index, tavik2d::Quaternion* out,
                         const char* functionName);
bool lua_read_size(lua_State* L, int index, tavik2d::Size* out, const char* functionName);
bool lua_read_rect(lua_State* L, int index, tavik2d::Rect* out, const char* functionName);
bool lua_read_color3b(lua_State* L, int index, tavik2d::Color3B* out, const char* functionName);
bool lua_read_color4b(lua_State* L, int index, tavik2d::Color4B* out, const char* functionName);
bool lua_read_color4f(lua_State* L, int index, tavik2d::Color4F* out, const char* functionName);
bool lua_read_blend_func(lua_State* L, int index, tavik2d::BlendFunc* out,
                         const char* functionName);
// All six fields are required: the first absent one refuses the table (the members before it
// are already written).
bool lua_read_affine_transform(lua_State* L, int index, tavik2d::AffineTransform* out,
                               const char* functionName);
// An array of exactly 16 elements in the matrix's storage order; an element that is not a number
// or numeric string stores 0.
bool lua_read_mat4(lua_State* L, int index, tavik2d::Mat4* out, const char* functionName);

// An array of point tables. On true with at least one point, *points is a new array (release it
// with delete[]) and *count its length; an empty array gives true and writes neither output. An
// element that is not a table refuses the whole array, and nothing stays allocated.
bool lua_read_vec2_array(lua_State* L, int index, tavik2d::Vec2** points, int* count,
                         const char* functionName);
// The point tables of an array, appended (the vector is not cleared); other elements skipped.
bool lua_read_std_vector_vec2(lua_State* L, int index, std::vector<tavik2d::Vec2>* out,
                              const char* functionName);
bool lua_read_std_vector_vec3(lua_State* L, int index, std::vector<tavik2d::Vec3>* out,
                              const char* functionName);

// Pushers: one new table each, with the field names above; a null state pushes nothing.
void lua_push_vec2(lua_State* L, const tavik2d::Vec2& value);
void lua_push_vec3(lua_State* L, const tavik2d::Vec3& value);
void lua_push_vec4(lua_State* L, const tavik2d::Vec4& value);
void lua_push_quaternion(lua_State* L, const tavik2d::Quaternion& value);
void lua_push_size(lua_State* L, const tavik2d::Size& value);
void lua_push_rect(lua_State* L, const tavik2d::Rect& value);
void lua_push_color3b(lua_State* L, const tavik2d::Color3B& value);
void lua_push_color4b(lua_State* L, const tavik2d::Color4B& value);
void lua_push_color4f(lua_State* L, const tavik2d::Color4F& value);
void lua_push_blend_func(lua_State* L, const tavik2d::BlendFunc& value);
void lua_push_affine_transform(lua_State* L, const tavik2d::AffineTransform& value);
// The 16 elements in storage order at positions 1 to 16.
void lua_push_mat4(lua_State* L, const tavik2d::Mat4& value);
// An array of point tables; a count of 0 or less (or no points) gives an empty table.
void lua_push_vec2_array(lua_State* L, const tavik2d::Vec2* points, int count);
void lua_push_std_vector_vec3(lua_State* L, const std::vector<tavik2d::Vec3>& values);
