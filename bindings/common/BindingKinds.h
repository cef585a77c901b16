// The argument and result kinds of the binding tables, each mapped to its bridge conversion.
//
// Every kind that a table may name is a struct below, introduced by a "// kind: <name> | <uses>"
// line that the binding generator reads (tools/bindgen): <uses> is "arg", "result" or both. An
// argument kind has
//     using Storage = ...;                                        the converted value
//     static bool read(lua_State*, int index, Storage*, const char* luaName);
//     static <passed> pass(Storage&);                              what the engine receives
// and a result kind has
//     template <class R> static void push(lua_State*, R&& value); exactly one value
// Object kinds (a class name in a table) and their vectors are the two templates at the end; the
// generator instantiates them with a descriptor { using type = <engine class>; lua = "<type>" }.
// Kinds the generator handles itself: "self" and "nopush" (results), "nocv" (arguments).
//
// Readers never raise: the generated binding decides which error a failed read gives.
#pragma once

#include <lua.hpp>

#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/ObjectConversions.h"
#include "bridge/conversions/RenderRecordConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "bridge/conversions/SceneRecordConversions.h"
#include "bridge/conversions/ValueConversions.h"
#include "bridge/tolua/Tolua.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Log.h"
#include "engine/base/Map.h"
#include "engine/base/Mat4.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Value.h"
#include "engine/base/Vec.h"
#include "engine/base/Vector.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace bindkind {

// An integer argument that also converts to any enumeration the engine declares, so one kind
// serves "int" and enum parameters alike without the table naming the enum.
template <class I>
struct Integral {
    I value;
    operator I() const { return value; }
    template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    operator E() const { return static_cast<E>(value); }
};

// A string argument for either a std::string or a const char* parameter.
struct Text {
    const std::string& value;
    operator const std::string&() const { return value; }
    operator const char*() const { return value.c_str(); }
};

// An empty callback of whatever function type the engine parameter has.
struct NoCallback {
    template <class F>
    operator std::function<F>() const { return {}; }
};

// Numbers of any arithmetic or enumeration type, pushed as one Lua number.
template <class N>
inline void pushNumber(lua_State* L, N value) {
    if constexpr (std::is_enum_v<N>) {
        tolua_pushnumber(L, static_cast<lua_Number>(static_cast<std::underlying_type_t<N>>(value)));
    } else {
        tolua_pushnumber(L, static_cast<lua_Number>(value));
    }
}

template <class I, bool (*Read)(lua_State*, int, I*, const char*)>
struct IntegerKind {
    using Storage = I;
    static bool read(lua_State* L, int index, Storage* out, const char* luaName) {
        return Read(L, index, out, luaName);
    }
    static Integral<I> pass(Storage value) { return {value}; }
    template <class R>
    static void push(lua_State* L, R value) { pushNumber(L, value); }
};

// A value type read from and pushed as a table by its bridge conversions.
template <class T, bool (*Read)(lua_State*, int, T*, const char*), void (*Push)(lua_State*, const T&)>
struct ValueKind {
    using Storage = T;
    static bool read(lua_State* L, int index, Storage* out, const char* luaName) {
        return Read(L, index, out, luaName);
    }
    static const T& pass(const Storage& value) { return value; }
    static void push(lua_State* L, const T& value) { Push(L, value); }
};

// ---------------------------------------------------------------------------------------------
// Scalars

// kind: num | arg result
struct Num {
    using Storage = double;
    static bool read(lua_State* L, int index, Storage* out, const char* luaName) {
        return lua_read_number(L, index, out, luaName);
    }
    static double pass(Storage value) { return value; }
    template <class R>
    static void push(lua_State* L, R value) { pushNumber(L, value); }
};

// kind: int | arg result
struct Int : IntegerKind<int, lua_read_int32> {};
// kind: uint | arg result
struct Uint : IntegerKind<unsigned int, lua_read_uint32> {};
// kind: ushort | arg result
struct Ushort : IntegerKind<unsigned short, lua_read_ushort> {};
// Opacities and colour components: the integer part modulo 256.
// kind: byte | arg result
struct Byte : IntegerKind<uint16_t, lua_read_uint16> {};
// kind: ssize | arg result
struct Ssize : IntegerKind<ssize_t, lua_read_ssize> {};
// kind: long | arg result
struct Long : IntegerKind<long, lua_read_long> {};
// kind: ulong | arg result
struct Ulong : IntegerKind<unsigned long, lua_read_ulong> {};

// nil reads as false; a number is refused.
// kind: bool | arg result
struct Bool {
    using Storage = bool;
    static bool read(lua_State* L, int index, Storage* out, const char* luaName) {
        return lua_read_boolean(L, index, out, luaName);
    }
    static bool pass(Storage value) { return value; }
    static void push(lua_State* L, bool value) { tolua_pushboolean(L, value ? 1 : 0); }
};

// nil reads as "", a number as its text. A std::string result is cut at its first zero byte, a
// null const char* result is nil.
// kind: str | arg result
struct Str {
    using Storage = std::string;
    static bool read(lua_State* L, int index, Storage* out, const char* luaName) {
        return lua_read_std_string(L, index, out, luaName);
    }
    static Text pass(const Storage& value) { return {value}; }
    static void push(lua_State* L, const std::string& value) { tolua_pushstring(L, value.c_str()); }
    static void push(lua_State* L, const char* value) { tolua_pushstring(L, value); }
};

// As str, but a string keeps all its bytes, zero bytes included, both ways (texts that are data,
// such as stored values).
// kind: bytes | arg result
struct Bytes {
    using Storage = std::string;
    static bool read(lua_State* L, int index, Storage* out, const char* luaName) {
        if (!out || lua_type(L, index) != LUA_TSTRING) return lua_read_std_string(L, index, out, luaName);
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        out->assign(text, length);
        return true;
    }
    static const std::string& pass(const Storage& value) { return value; }
    static void push(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
};

// kind: [str] | arg result
struct StrVector : ValueKind<std::vector<std::string>, lua_read_std_vector_string,
                             lua_push_std_vector_string> {};

// Arrays of numbers: a table is required, elements of another type are skipped.
// kind: [int] | arg result
struct IntVector : ValueKind<std::vector<int>, lua_read_std_vector_int, lua_push_std_vector_int> {};
// kind: [float] | arg result
struct FloatVector : ValueKind<std::vector<float>, lua_read_std_vector_float,
                               lua_push_std_vector_float> {};
// A table of string keys and string values; other pairs are skipped.
// kind: {str:str} | arg result
struct StrMap : ValueKind<std::map<std::string, std::string>, lua_read_std_map_string_string,
                          lua_push_std_map_string_string> {};

// Nothing is read: the argument only has to be there, and the engine gets an empty callback.
// kind: func | arg
struct Func {
    using Storage = NoCallback;
    static bool read(lua_State*, int, Storage*, const char*) { return true; }
    static NoCallback pass(Storage) { return {}; }
};

// ---------------------------------------------------------------------------------------------
// Engine values, as tables with the field names of their conversions

// kind: Vec2 | arg result
struct Vec2 : ValueKind<tavik2d::Vec2, lua_read_vec2, lua_push_vec2> {};
// kind: Vec3 | arg result
struct Vec3 : ValueKind<tavik2d::Vec3, lua_read_vec3, lua_push_vec3> {};
// kind: Vec4 | arg result
struct Vec4 : ValueKind<tavik2d::Vec4, lua_read_vec4, lua_push_vec4> {};
// kind: Quaternion | arg result
struct Quaternion : ValueKind<tavik2d::Quaternion, lua_read_quaternion, lua_push_quaternion> {};
// kind: Size | arg result
struct Size : ValueKind<tavik2d::Size, lua_read_size, lua_push_size> {};
// kind: Rect | arg result
struct Rect : ValueKind<tavik2d::Rect, lua_read_rect, lua_push_rect> {};
// kind: Color3B | arg result
struct Color3B : ValueKind<tavik2d::Color3B, lua_read_color3b, lua_push_color3b> {};
// kind: Color4B | arg result
struct Color4B : ValueKind<tavik2d::Color4B, lua_read_color4b, lua_push_color4b> {};
// kind: Color4F | arg result
struct Color4F : ValueKind<tavik2d::Color4F, lua_read_color4f, lua_push_color4f> {};
// kind: BlendFunc | arg result
struct BlendFunc : ValueKind<tavik2d::BlendFunc, lua_read_blend_func, lua_push_blend_func> {};
// An array of 16 numbers in memory order; any other length fails.
// kind: Mat4 | arg result
struct Mat4 : ValueKind<tavik2d::Mat4, lua_read_mat4, lua_push_mat4> {};
// kind: AffineTransform | arg result
struct AffineTransform : ValueKind<tavik2d::AffineTransform, lua_read_affine_transform,
                                   lua_push_affine_transform> {};
// kind: Value | arg result
struct Value : ValueKind<tavik2d::Value, lua_read_value, lua_push_value> {};
// kind: ValueMap | arg result
struct ValueMap : ValueKind<tavik2d::ValueMap, lua_read_value_map, lua_push_value_map> {};
// kind: ValueVector | arg result
struct ValueVector : ValueKind<tavik2d::ValueVector, lua_read_value_vector,
                               lua_push_value_vector> {};
// kind: IntKeyMap | arg result
struct IntKeyMap : ValueKind<tavik2d::IntKeyMap, lua_read_int_key_map, lua_push_int_key_map> {};

// A table that is to be kept whole (written to a file): a part nested deeper than a script's
// tables are read, or one that holds itself, cannot be, and would be cut off without a word. Such
// a table is logged and passed as null, for the row's call to refuse.
template <class T, bool (*Read)(lua_State*, int, T*, bool*)>
struct WholeValueKind {
    struct Storage {
        T value;
        bool whole = true;
    };
    static bool read(lua_State* L, int index, Storage* out, const char* luaName) {
        if (!Read(L, index, &out->value, &out->whole)) return false;
        if (!out->whole)
            tavik2d::log("%s: a table nested deeper than %d levels, or that holds itself, cannot be kept whole; "
                         "it is refused", luaName, luaconv::kMaxNesting);
        return true;
    }
    static const T* pass(const Storage& read) { return read.whole ? &read.value : nullptr; }
};
// kind: WholeValueMap | arg
struct WholeValueMap : WholeValueKind<tavik2d::ValueMap, lua_read_whole_value_map> {};
// kind: WholeValueVector | arg
struct WholeValueVector : WholeValueKind<tavik2d::ValueVector, lua_read_whole_value_vector> {};
// Never fails on a value Lua can index: every field left out keeps its default (a string has
// none of the fields). The fields are read by indexing the value, so one that Lua cannot index
// (nil, a number, a boolean) raises Lua's own indexing error.
// kind: FontDefinition | arg result
struct FontDefinition : ValueKind<tavik2d::FontDefinition, lua_read_font_definition,
                                  lua_push_font_definition> {
    static bool read(lua_State* L, int index, Storage* out, const char* luaName) {
        if (!lua_istable(L, index)) {
            lua_getfield(L, index, "fontName");  // [-1] nil, or raises
            lua_pop(L, 1);
        }
        return lua_read_font_definition(L, index, out, luaName);
    }
};
// Fields left out keep the configuration's defaults.
// kind: TTFConfig | arg result
struct TTFConfig : ValueKind<tavik2d::TTFConfig, lua_read_ttf_config, lua_push_ttf_config> {};

// A timeline's named animation {name, startIndex, endIndex}; a non-table fails.
// kind: AnimationInfo | arg result
struct AnimationInfo : ValueKind<tavikstudio::timeline::AnimationInfo, lua_read_animation_info,
                                 lua_push_animation_info> {};

// ---------------------------------------------------------------------------------------------
// Physics records

// {density, restitution, friction}; a missing field gives 0.
// kind: PhysicsMaterial | arg result
struct PhysicsMaterial : ValueKind<tavik2d::PhysicsMaterial, lua_read_physics_material,
                                   lua_push_physics_material> {};

// A contact's data record {points, normal, POINT_MAX}, or nil when the contact holds none.
// kind: PhysicsContactData | result
struct PhysicsContactData {
    static void push(lua_State* L, const tavik2d::PhysicsContactData* value) {
        if (value) {
            lua_push_physics_contact_data(L, value);
        } else {
            lua_pushnil(L);
        }
    }
};

// ---------------------------------------------------------------------------------------------
// 3D and navigation records

// {minFilter, magFilter, wrapS, wrapT}.
// kind: TexParams | arg result
struct TexParams : ValueKind<tavik2d::TexParams, lua_read_tex_params, lua_push_tex_params> {};
// {size, type, vertexAttrib, attribSizeBytes}.
// kind: MeshVertexAttrib | arg result
struct MeshVertexAttrib : ValueKind<tavik2d::MeshVertexAttrib, lua_read_mesh_vertex_attrib,
                                    lua_push_mesh_vertex_attrib> {};
// The ten agent parameters; a field that is no number takes its default.
// kind: NavMeshAgentParam | arg result
struct NavMeshAgentParam : ValueKind<tavik2d::NavMeshAgentParam, lua_read_navmesh_agent_param,
                                     lua_push_navmesh_agent_param> {};
// {startPosition, endPosition}, each {x, y, z}.
// kind: OffMeshLinkData | arg result
struct OffMeshLinkData : ValueKind<tavik2d::OffMeshLinkData, lua_read_off_mesh_link_data,
                                   lua_push_off_mesh_link_data> {};
// An array of numbers from 1; elements that are no numbers are skipped.
// kind: [num] | arg result
struct NumVector : ValueKind<std::vector<float>, lua_read_std_vector_float,
                             lua_push_std_vector_float> {};

// A result with no Lua form (a library handle): the script receives nil.
// kind: nil | result
struct Nil {
    template <class R>
    static void push(lua_State* L, R&&) { lua_pushnil(L); }
};

// ---------------------------------------------------------------------------------------------
// Engine objects. D is a descriptor: { using type = <engine class>; static constexpr lua = "..." }.

// An object of D's Lua type or of one derived from it; nil passes a null object. As a result:
// nil for null, else the object under the Lua type of its dynamic class.
template <class D>
struct Object {
    using T = typename D::type;
    using Storage = T*;
    static bool read(lua_State* L, int index, Storage* out, const char* luaName) {
        return toEngineObject<T>(L, index, D::lua, out, luaName);
    }
    static T* pass(Storage value) { return value; }
    static void push(lua_State* L, T* value) {
        if (!pushEngineObject<T>(L, D::lua, value)) resultBelowForUnregistered(L);
    }
};

// A table of objects: live elements of the type are taken (and retained by the vector), the rest
// skipped. As a result: a new array of the elements whose class is registered.
template <class D>
struct ObjectVector {
    using T = typename D::type;
    using Storage = tavik2d::Vector<T*>;
    static bool read(lua_State* L, int index, Storage* out, const char* luaName) {
        return toObjectVector<T>(L, index, out, luaName);
    }
    static const Storage& pass(const Storage& value) { return value; }
    static void push(lua_State* L, const Storage& value) { pushObjectVector<T>(L, value); }
};

// A map from names to objects, as a table keyed by the names of the values whose class is
// registered (the others are left out). Any object type: the element type comes from the map.
// kind: ObjectMap | result
struct ObjectMap {
    template <class T>
    static void push(lua_State* L, const tavik2d::Map<std::string, T*>& objects) {
        pushObjectMap<T>(L, objects);
    }
};

// A vector of objects of any type, as a new array of the elements whose class is registered (for
// element types that have no Lua class of their own). The element type comes from the vector.
// kind: ObjectList | result
struct ObjectList {
    template <class T>
    static void push(lua_State* L, const tavik2d::Vector<T*>& objects) {
        pushObjectVector<T>(L, objects);
    }
};

} // namespace bindkind
