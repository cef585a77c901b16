// Geometry and colour conversions: a table of reader cases, the point-list readers and the pushers.
#include "RecordTestSupport.h"

#include "bridge/conversions/GeometryConversions.h"

#include <memory>
#include <vector>

using namespace tavik2d;
using rectest::joined;
using rectest::kAbsent;
using rectest::reader;
using rectest::refused;

namespace {

// Feeds Lua expressions to the geometry and colour readers and compares what they wrote, turned
// into text, with a table of expected strings. The table returned by readers() links a name to a
// reader and its text form, and the rows of kReadCases pick a reader by that name. The pushers are
// tested the other way round, by a Lua expression over the pushed value v. A last test sends a
// matrix through both directions.
std::string matrixText(const Mat4& m) {
    std::string text;
    for (float element : m.m) text += (text.empty() ? "" : ",") + joined(element);
    return text;
}

// "count:(x,y)(x,y)", or "untouched" when the reader wrote neither output.
rectest::ReadResult readPoints(lua_State* L, int index) {
    // Null and -1 are values a successful read of points would replace, so finding both unchanged
    // means the reader wrote nothing.
    Vec2* points = nullptr;
    int count = -1;
    if (!lua_read_vec2_array(L, index, &points, &count, "tv.Test:read")) return std::nullopt;
    if (!points && count == -1) return "untouched";
    // The caller owns the array and frees it with delete[]. A refused read has returned earlier,
    // so the reader must free whatever it had allocated by then.
    std::unique_ptr<Vec2[]> owned(points);
    std::string text = std::to_string(count) + ":";
    for (int i = 0; i < count; ++i) text += "(" + joined(points[i].x, points[i].y) + ")";
    return text;
}

template <class V>
std::string pointsText(const std::vector<V>& points) {
    std::string text;
    for (const V& p : points) {
        // The branch has to be chosen at compile time: Vec2 has no z, so the second form would not
        // compile for it.
        if constexpr (std::is_same_v<V, Vec2>) text += "(" + joined(p.x, p.y) + ")";
        else text += "(" + joined(p.x, p.y, p.z) + ")";
    }
    return text;
}

const rectest::Readers& readers() {
    // The last argument of reader, where given, is what the output holds beforehand. Starting from
    // (7, 7), {x = 1} must give "1,0" and not "1,7", which proves that absent fields are written
    // as 0. For the vector reader, the starting point (9, 9) shows that reading appends.
    static const rectest::Readers table = {
        {"vec2", reader<Vec2>(lua_read_vec2, [](const Vec2& v) { return joined(v.x, v.y); }, Vec2(7, 7))},
        {"vec3", reader<Vec3>(lua_read_vec3, [](const Vec3& v) { return joined(v.x, v.y, v.z); })},
        {"vec4", reader<Vec4>(lua_read_vec4, [](const Vec4& v) { return joined(v.x, v.y, v.z, v.w); })},
        {"quaternion", reader<Quaternion>(lua_read_quaternion,
                                          [](const Quaternion& q) { return joined(q.x, q.y, q.z, q.w); })},
        {"size", reader<Size>(lua_read_size, [](const Size& s) { return joined(s.width, s.height); })},
        {"rect", reader<Rect>(lua_read_rect, [](const Rect& r) {
             // Engine rectangles nest an origin and a size, while the Lua table is flat; the text
             // follows the flat order x, y, width, height.
             return joined(r.origin.x, r.origin.y, r.size.width, r.size.height);
         }, Rect(7, 7, 7, 7))},
        {"color3b", reader<Color3B>(lua_read_color3b, [](const Color3B& c) { return joined(c.r, c.g, c.b); })},
        {"color4b", reader<Color4B>(lua_read_color4b, [](const Color4B& c) { return joined(c.r, c.g, c.b, c.a); })},
        {"color4f", reader<Color4F>(lua_read_color4f, [](const Color4F& c) { return joined(c.r, c.g, c.b, c.a); })},
        {"blend", reader<BlendFunc>(lua_read_blend_func, [](const BlendFunc& f) { return joined(f.src, f.dst); })},
        {"affine", reader<AffineTransform>(lua_read_affine_transform, [](const AffineTransform& t) {
             return joined(t.a, t.b, t.c, t.d, t.tx, t.ty);
         }, AffineTransform(7, 7, 7, 7, 7, 7))},
        {"mat4", reader<Mat4>(lua_read_mat4, matrixText)},
        {"vec2_array", readPoints},
        {"vec2_vector", reader<std::vector<Vec2>>(lua_read_std_vector_vec2, pointsText<Vec2>, {Vec2(9, 9)})},
        {"vec3_vector", reader<std::vector<Vec3>>(lua_read_std_vector_vec3, pointsText<Vec3>)},
    };
    return table;
}

// Every value equals its position, so a swapped or transposed element would show in the text.
const char* const k16 = "{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}";

// Colour bytes drop the fraction and keep the low 8 bits: 256 gives 0, -1 gives 255 and 12.7 gives
// 12. Blend values wrap at 32 bits, so 4294967297 gives 1. An absent alpha is 255 for color4b but
// 0 for color4f. The affine reader needs its six fields present, yet takes one of the wrong type
// as 0; mat4 likewise insists on sixteen elements but not on their types. vec2_array refuses the
// whole list for one bad element, whereas the vector readers skip it.
const rectest::ReadCase kReadCases[] = {
    {"vec2", "{x = 1}", "1,0"},
    {"vec2", "{1, 2}", "0,0"},  // only named fields count
    {"vec2", "{x = '3', y = true}", "3,0"},
    {"vec2", "{x = 1.5, y = -2}", "1.5,-2"},
    {"vec2", "5", refused},
    {"vec2", "nil", refused},
    {"vec2", kAbsent, refused},
    {"vec2", "setmetatable({}, {__index = function(_, k) return k == 'y' and 4 or nil end})", "0,4"},
    {"vec3", "{z = 2}", "0,0,2"},
    {"vec4", "{x = 1, w = 4}", "1,0,0,4"},
    {"quaternion", "{}", "0,0,0,0"},  // an absent w is 0, not the identity's 1
    {"size", "{width = 10}", "10,0"},
    {"rect", "{width = 10, height = 20}", "0,0,10,20"},
    {"rect", "{x = 1, y = 2, width = 3, height = 4}", "1,2,3,4"},
    {"color3b", "{r = 256, g = -1, b = 12.7}", "0,255,12"},
    {"color3b", "{r = 1e10, g = -2147483648, b = '200'}", "0,0,200"},
    {"color4b", "{r = 255}", "255,0,0,255"},
    {"color4b", "{a = 0}", "0,0,0,0"},
    {"color4f", "{r = 1}", "1,0,0,0"},
    {"color4f", "{g = 0.5, a = 'x'}", "0,0.5,0,0"},
    {"blend", "{src = 1, dst = 771}", "1,771"},
    {"blend", "{src = -1, dst = 4294967297}", "4294967295,1"},
    {"affine", "{a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0}", "1,0,0,1,0,0"},
    {"affine", "{a = 2, b = '3', c = 'x', d = 5, tx = 6, ty = 7}", "2,3,0,5,6,7"},
    {"affine", "{a = 1, b = 0, c = 0, d = 1, tx = 0}", refused},
    {"affine", "{}", refused},
    {"affine", "'abcdef'", refused},
    {"mat4", k16, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"},
    {"mat4", "{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}", refused},
    {"mat4", "{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}", refused},
    {"mat4", "{1, 'x', '3', 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, {}}", "1,0,3,4,5,6,7,8,9,10,11,12,13,14,15,0"},
    {"mat4", "'abcdefghijklmnop'", refused},
    {"mat4", "{}", refused},
    {"vec2_array", "{}", "untouched"},
    {"vec2_array", "{{x = 1}, {y = 2}}", "2:(1,0)(0,2)"},
    {"vec2_array", "{{x = 1, y = 2}, 5}", refused},  // and nothing left allocated
    {"vec2_array", "{{x = 1}, 'p', {y = 2}}", refused},
    {"vec2_array", "'points'", refused},
    {"vec2_vector", "{{x = 1}, 5, {y = 2}}", "(9,9)(1,0)(0,2)"},
    {"vec2_vector", "5", refused},
    {"vec3_vector", "{{z = 3}, 'p'}", "(0,0,3)"},
    {"vec3_vector", kAbsent, refused},
};

class GeometryConversions : public rectest::RecordFixture {};

// Each row runs on its own reader, so a new case needs just a row, and a new type an entry in
// readers() as well.
TEST_F(GeometryConversions, ReadersTakeNamedFieldsWithDefaultsAndLeaveTheStackAlone) {
    runReadCases(readers(), kReadCases);
}

TEST_F(GeometryConversions, ReadersRefuseANullStateOrOutput) {
    // The table is valid input, so a refusal below can come only from the null state or the null
    // output.
    pushExpression("{x = 1}");
    Vec2 point(7, 7);
    Vec2* points = nullptr;
    int count = 0;
    EXPECT_FALSE(lua_read_vec2(nullptr, 1, &point, "f"));
    EXPECT_FALSE(lua_read_vec2(L, 1, nullptr, "f"));
    EXPECT_FALSE(lua_read_mat4(L, 1, nullptr, "f"));
    EXPECT_FALSE(lua_read_vec2_array(nullptr, 1, &points, &count, "f"));
    EXPECT_FALSE(lua_read_std_vector_vec3(L, 1, nullptr, "f"));
    // A refused read must leave the caller's value as it was.
    EXPECT_EQ(point, Vec2(7, 7));
    // The pushed table is still the sole value on the stack.
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(GeometryConversions, PushersBuildNamedFields) {
    Mat4 identity;
    const Vec2 points[] = {Vec2(1, 2), Vec2(3, 4)};
    // Each row pushes a value, which its expression then reads as v. "214" is the length 2, then
    // the x of the first point, 1, and the y of the second, 4. A count of 0 or below gives an
    // empty table and not nil. The fractions used, such as 0.25 and 1.5, are exact in a float, so
    // they print without rounding noise.
    const rectest::PushCase cases[] = {
        {"vec2", [](lua_State* S) { lua_push_vec2(S, Vec2(1.5f, -2)); }, "v.x .. ',' .. v.y", "1.5,-2"},
        {"vec3", [](lua_State* S) { lua_push_vec3(S, Vec3(1, 2, 3)); }, "v.x .. v.y .. v.z", "123"},
        {"vec4", [](lua_State* S) { lua_push_vec4(S, Vec4(1, 2, 3, 4)); }, "v.x .. v.y .. v.z .. v.w", "1234"},
        {"quaternion", [](lua_State* S) { lua_push_quaternion(S, Quaternion()); }, "v.x .. v.y .. v.z .. v.w", "0001"},
        {"size", [](lua_State* S) { lua_push_size(S, Size(10, 20)); }, "v.width .. ',' .. v.height", "10,20"},
        {"rect", [](lua_State* S) { lua_push_rect(S, Rect(1, 2, 3, 4)); }, "v.x .. v.y .. v.width .. v.height", "1234"},
        {"color3b", [](lua_State* S) { lua_push_color3b(S, Color3B(1, 2, 3)); }, "v.r .. v.g .. v.b .. tostring(v.a)", "123nil"},
        {"color4b", [](lua_State* S) { lua_push_color4b(S, Color4B(255, 0, 128, 7)); },
         "v.r .. ',' .. v.g .. ',' .. v.b .. ',' .. v.a", "255,0,128,7"},
        {"color4f", [](lua_State* S) { lua_push_color4f(S, Color4F(0.5f, 0, 1, 0.25f)); }, "v.r + v.b + v.a", "1.75"},
        {"blend func", [](lua_State* S) { lua_push_blend_func(S, BlendFunc(4294967295u, 771)); },
         "string.format('%.0f,%d', v.src, v.dst)", "4294967295,771"},
        {"affine", [](lua_State* S) { lua_push_affine_transform(S, AffineTransform(1, 2, 3, 4, 5, 6)); },
         "v.a .. v.b .. v.c .. v.d .. v.tx .. v.ty", "123456"},
        {"mat4 identity", [&](lua_State* S) { lua_push_mat4(S, identity); }, "table.concat(v, ',')",
         "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"},
        {"points", [&](lua_State* S) { lua_push_vec2_array(S, points, 2); }, "#v .. v[1].x .. v[2].y", "214"},
        {"no points", [&](lua_State* S) { lua_push_vec2_array(S, points, 0); }, "next(v) == nil", "true"},
        {"negative count", [&](lua_State* S) { lua_push_vec2_array(S, points, -3); }, "next(v) == nil", "true"},
        {"vec3 vector", [](lua_State* S) { lua_push_std_vector_vec3(S, {Vec3(1, 0, 0), Vec3(0, 0, 2)}); },
         "#v .. v[1].x .. v[2].z", "212"},
    };
    runPushCases(cases);
    // A null state is accepted and nothing is pushed; the calls just have to return.
    lua_push_vec2(nullptr, Vec2());
    lua_push_mat4(nullptr, identity);
}

TEST_F(GeometryConversions, AMatrixComesBackInStorageOrder) {
    Mat4 matrix;
    Mat4::createTranslation(1, 2, 3, &matrix);
    lua_push_mat4(L, matrix);
    // Starts as zeros, so a reader that left elements out could not match the translation matrix,
    // whose diagonal is 1.
    Mat4 back = Mat4::ZERO;
    ASSERT_TRUE(lua_read_mat4(L, 1, &back, "f"));
    EXPECT_EQ(matrixText(back), matrixText(matrix));
    // Offset 12 is position 13 in the Lua table. The x translation lies there because the matrix
    // is stored column by column, four elements each, and the fourth column holds the translation.
    EXPECT_EQ(back.m[12], 1);
}

} // namespace
