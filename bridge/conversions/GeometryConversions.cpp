// Conversions of the geometry and colour value types: vectors, quaternions, sizes, rectangles,
// colours, blend functions, affine transforms, matrices and point lists.
#include "bridge/conversions/GeometryConversions.h"

#include "bridge/conversions/RecordSupport.h"

#include <array>
#include <climits>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>

using namespace luaconv;
using namespace tavik2d;

namespace {

float toFloat(double n) { return static_cast<float>(n); }

// A number as a member of kind M: floats narrowed, 8-bit colour components and GL enumerations
// by the integer rules.
template <class M>
M toMember(double n) {
    // Just the branch for M is compiled, so a member type other than these three stops the build
    // at the static_assert instead of being converted by the wrong rule.
    if constexpr (std::is_same_v<M, float>) {
        return toFloat(n);
    } else if constexpr (std::is_same_v<M, uint8_t>) {
        return toByte(n);
    } else {
        static_assert(std::is_same_v<M, unsigned int>);
        return toUint32(n);
    }
}

// The Lua field names of a value type and the members they fill, in reading order.
template <class T, class M, std::size_t N>
struct Fields {
    // keys[i] names the Lua field that fills members[i], so both lists must have the same order
    // and length. A list shorter than N still compiles and leaves null pointers at its end.
    const char* const keys[N];
    M T::*const members[N];
};

// Readers and pushers share these tables, so a renamed or added field changes both directions
// together. The member type picks the conversion in toMember.
const Fields<Vec2, float, 2> kVec2{{"x", "y"}, {&Vec2::x, &Vec2::y}};
const Fields<Vec3, float, 3> kVec3{{"x", "y", "z"}, {&Vec3::x, &Vec3::y, &Vec3::z}};
const Fields<Vec4, float, 4> kVec4{{"x", "y", "z", "w"}, {&Vec4::x, &Vec4::y, &Vec4::z, &Vec4::w}};
const Fields<Quaternion, float, 4> kQuaternion{
    {"x", "y", "z", "w"}, {&Quaternion::x, &Quaternion::y, &Quaternion::z, &Quaternion::w}};
const Fields<Size, float, 2> kSize{{"width", "height"}, {&Size::width, &Size::height}};
const Fields<Color3B, uint8_t, 3> kColor3B{{"r", "g", "b"}, {&Color3B::r, &Color3B::g, &Color3B::b}};
const Fields<Color4B, uint8_t, 4> kColor4B{
    {"r", "g", "b", "a"}, {&Color4B::r, &Color4B::g, &Color4B::b, &Color4B::a}};
const Fields<Color4F, float, 4> kColor4F{
    {"r", "g", "b", "a"}, {&Color4F::r, &Color4F::g, &Color4F::b, &Color4F::a}};
const Fields<BlendFunc, unsigned int, 2> kBlendFunc{{"src", "dst"}, {&BlendFunc::src, &BlendFunc::dst}};

// Names without members: the numbers of a Rect lie inside its origin and size, which one pointer
// to member of Rect cannot reach. The order must match the arguments of setRect.
const char* const kRect[] = {"x", "y", "width", "height"};
const Fields<AffineTransform, float, 6> kAffine{
    {"a", "b", "c", "d", "tx", "ty"},
    {&AffineTransform::a, &AffineTransform::b, &AffineTransform::c, &AffineTransform::d,
     &AffineTransform::tx, &AffineTransform::ty}};

constexpr int kMatrixElements = 16;

// Reads the named fields of a value type: absent fields take their value from defaults, present
// ones lua_tonumber's. Refuses a null output or a value that is not a table.
template <class T, class M, std::size_t N>
bool readMembers(lua_State* L, int index, T* out, const Fields<T, M, N>& fields,
                 std::array<double, N> values = {}) {
    // Resolved to an absolute position before anything is pushed, because fetching a field moves
    // the top of the stack and a relative index would then point elsewhere. A null state gives 0
    // here too.
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    for (std::size_t i = 0; i < N; ++i) {
        // values[i] holds the default on entry and is overwritten when the field is present. For a
        // Color4B read from {r = 300} the array ends as 300, 0, 0, 255 and the members as 44, 0,
        // 0, 255.
        numberField(L, table, fields.keys[i], &values[i]);
        out->*fields.members[i] = toMember<M>(values[i]);
    }
    return true;
}

// Pushes a new table of the named fields of a value type.
template <class T, class M, std::size_t N>
void pushMembers(lua_State* L, const T& value, const Fields<T, M, N>& fields) {
    if (!L) return;
    lua_createtable(L, 0, 0);  // [-1] record
    for (std::size_t i = 0; i < N; ++i) setNumberField(L, fields.keys[i], value.*fields.members[i]);
}

// Appends each table element of an array read by read; other elements are skipped.
template <class T, class Read>
bool readTableElements(lua_State* L, int index, std::vector<T>* out, Read read) {
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    // Returning true goes on to the next element, so skipped ones close up: {{x = 1}, 5, {y = 2}}
    // appends (1, 0) and (0, 2). Positions in the vector can therefore differ from those in the
    // Lua array.
    forEachElement(L, table, [&](int element) {
        T value;
        if (lua_istable(L, element) && read(L, element, &value, nullptr)) out->push_back(value);
        return true;
    });
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Readers

bool lua_read_vec2(lua_State* L, int index, Vec2* out, const char*) {
    return readMembers(L, index, out, kVec2);
}

bool lua_read_vec3(lua_State* L, int index, Vec3* out, const char*) {
    return readMembers(L, index, out, kVec3);
}

bool lua_read_vec4(lua_State* L, int index, Vec4* out, const char*) {
    return readMembers(L, index, out, kVec4);
}

bool lua_read_quaternion(lua_State* L, int index, Quaternion* out, const char*) {
    return readMembers(L, index, out, kQuaternion);
}

bool lua_read_size(lua_State* L, int index, Size* out, const char*) {
    return readMembers(L, index, out, kSize);
}

bool lua_read_rect(lua_State* L, int index, Rect* out, const char*) {
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    // The zeros are the defaults of absent fields: {x = 1, width = 5} ends in setRect(1, 0, 5, 0).
    double n[4] = {};
    readNumberFields(L, table, kRect, n);
    out->setRect(toFloat(n[0]), toFloat(n[1]), toFloat(n[2]), toFloat(n[3]));
    return true;
}

bool lua_read_color3b(lua_State* L, int index, Color3B* out, const char*) {
    return readMembers(L, index, out, kColor3B);
}

bool lua_read_color4b(lua_State* L, int index, Color4B* out, const char*) {
    return readMembers(L, index, out, kColor4B, {0, 0, 0, 255});  // opaque unless told otherwise
}

bool lua_read_color4f(lua_State* L, int index, Color4F* out, const char*) {
    return readMembers(L, index, out, kColor4F);
}

bool lua_read_blend_func(lua_State* L, int index, BlendFunc* out, const char*) {
    return readMembers(L, index, out, kBlendFunc);
}

// Has its own loop because readMembers would let an absent field pass with its default. Presence
// is what counts: a field holding a non-numeric value is accepted and stored as 0.
bool lua_read_affine_transform(lua_State* L, int index, AffineTransform* out, const char*) {
    const int table = tableArgument(L, index);
    if (!out || !table) return false;
    for (std::size_t i = 0; i < std::size(kAffine.keys); ++i) {
        double n;
        if (!numberField(L, table, kAffine.keys[i], &n)) return false;  // every field is required
        out->*kAffine.members[i] = toFloat(n);
    }
    return true;
}

bool lua_read_mat4(lua_State* L, int index, Mat4* out, const char*) {
    const int table = tableArgument(L, index);
    // The length is checked before the first write, so a refused table leaves *out untouched.
    if (!out || !table || lua_objlen(L, table) != kMatrixElements) return false;
    int i = 0;
    forEachElement(L, table, [&](int element) {
        // i advances for non-numeric elements too, which keeps the later ones in place: with "abc"
        // at t[3], m[2] becomes 0 and t[4] still goes to m[3].
        out->m[i++] = isNumeric(L, element) ? toFloat(lua_tonumber(L, element)) : 0.f;
        return true;
    });
    return true;
}

bool lua_read_vec2_array(lua_State* L, int index, Vec2** points, int* count, const char*) {
    const int table = tableArgument(L, index);
    if (!table || !points || !count) return false;
    const size_t n = lua_objlen(L, table);
    // Neither output is written here, so the caller must set its pointer and count beforehand to
    // recognise an empty array.
    if (n == 0) return true;
    if (n > static_cast<size_t>(INT_MAX)) return false;
    // Owned here until every element has been read, so a refused element or a Lua error raised
    // by a field lookup leaves nothing allocated.
    std::unique_ptr<Vec2[]> array(new (std::nothrow) Vec2[n]);
    if (!array) return false;
    size_t i = 0;
    const bool read = forEachElement(L, table, [&](int element) {
        // The array has room for the n elements measured above; the test on i refuses the input
        // before a further element could be written past the end.
        if (!lua_istable(L, element) || i >= n) return false;
        lua_read_vec2(L, element, &array[i++], nullptr);
        return true;
    });
    // The outputs are written after this point, so a refusal leaves them as they were and the
    // unique_ptr frees the points. On success release() hands the array to the caller.
    if (!read) return false;
    *count = static_cast<int>(n);
    *points = array.release();
    return true;
}

bool lua_read_std_vector_vec2(lua_State* L, int index, std::vector<Vec2>* out, const char*) {
    return readTableElements(L, index, out, lua_read_vec2);
}

bool lua_read_std_vector_vec3(lua_State* L, int index, std::vector<Vec3>* out, const char*) {
    return readTableElements(L, index, out, lua_read_vec3);
}

// ---------------------------------------------------------------------------------------------
// Pushers

void lua_push_vec2(lua_State* L, const Vec2& value) { pushMembers(L, value, kVec2); }

void lua_push_vec3(lua_State* L, const Vec3& value) { pushMembers(L, value, kVec3); }

void lua_push_vec4(lua_State* L, const Vec4& value) { pushMembers(L, value, kVec4); }

void lua_push_quaternion(lua_State* L, const Quaternion& value) {
    pushMembers(L, value, kQuaternion);
}

void lua_push_size(lua_State* L, const Size& value) { pushMembers(L, value, kSize); }

void lua_push_rect(lua_State* L, const Rect& r) {
    // pushNumberTable uses the state without testing it, so the null check has to be made here.
    if (L) {
        pushNumberTable(L, {{"x", r.origin.x}, {"y", r.origin.y}, {"width", r.size.width},
                            {"height", r.size.height}});
    }
}

void lua_push_color3b(lua_State* L, const Color3B& value) { pushMembers(L, value, kColor3B); }

void lua_push_color4b(lua_State* L, const Color4B& value) { pushMembers(L, value, kColor4B); }

void lua_push_color4f(lua_State* L, const Color4F& value) { pushMembers(L, value, kColor4F); }

void lua_push_blend_func(lua_State* L, const BlendFunc& value) {
    pushMembers(L, value, kBlendFunc);
}

// Writes the six fields even when they are 0, so the table passes lua_read_affine_transform, which
// refuses one with a field missing.
void lua_push_affine_transform(lua_State* L, const AffineTransform& value) {
    pushMembers(L, value, kAffine);
}

void lua_push_mat4(lua_State* L, const Mat4& matrix) {
    if (!L) return;
    lua_createtable(L, 0, 0);  // [-1] array
    for (int i = 0; i < kMatrixElements; ++i) {
        lua_pushnumber(L, matrix.m[i]);
        // Lua arrays start at 1, so m[0] goes to t[1] and m[15] to t[16]. The number is on top,
        // which puts the array at -2; the call pops the number.
        lua_rawseti(L, -2, i + 1);
    }
}

void lua_push_vec2_array(lua_State* L, const Vec2* points, int count) {
    if (!L) return;
    lua_createtable(L, 0, 0);  // [-1] array
    // Tested after the table is created, so that a null pointer still yields one value, an empty
    // table.
    if (!points) return;
    for (int i = 0; i < count; ++i) {
        lua_push_vec2(L, points[i]);  // [-1] point
        lua_rawseti(L, -2, i + 1);
    }
}

void lua_push_std_vector_vec3(lua_State* L, const std::vector<Vec3>& values) {
    if (!L) return;
    lua_createtable(L, 0, 0);  // [-1] array
    int position = 1;
    for (const Vec3& v : values) {
        lua_push_vec3(L, v);  // [-1] point
        lua_rawseti(L, -2, position++);
    }
}
