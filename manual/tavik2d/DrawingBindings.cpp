// Hand-written drawing and blend-function bindings: the two-number setBlendFunc of the classes
// that carry a blend function, and tv.DrawNode's polygon, point and spline drawings.
#include "manual/tavik2d/DrawingBindings.h"

#include "bindings/core/GeneratedBindings.h"
#include "bridge/conversions/GeometryConversions.h"
#include "bridge/conversions/ScalarConversions.h"
#include "engine/2d/DrawNode.h"
#include "engine/2d/Layer.h"
#include "engine/2d/MotionStreak.h"
#include "engine/2d/ParticleBatchNode.h"
#include "engine/2d/Particles.h"
#include "engine/renderer/PointArray.h"
#include "manual/tavik2d/CallbackBindings.h"
#include "manual/tavik2d/ManualSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace tavik2d::manual {

// The count error that begins with its name and ends with a blank before the line end.
constexpr const char* kMemberCountError = "%s has wrong number of arguments: %d, was expecting %d \n";

// Binds the two-number setBlendFunc for five classes and the list-based drawings of tv.DrawNode.
// The blend entries only fill in class, Lua type name and fallback for the shared dispatch
// template. The drawings follow one path: fetch the object, check the argument count, read the
// points, read the remaining values, then make a single engine call. An argument that fails to
// read ends the call before anything is drawn. Stack position 1 holds the object, so script
// argument n is read at position n + 1.
int lua_tavik_DrawNode_setBlendFunc_manual(lua_State* L) {
    return dispatchBlendFunc<DrawNode>(L, "tv.DrawNode", "lua_tavik_DrawNode_setBlendFunc", lua_tavik_DrawNode_setBlendFunc);
}

int lua_tavik_LayerColor_setBlendFunc_manual(lua_State* L) {
    // The template type, the Lua type name and the generated fallback must all belong to the same
    // class. The names are plain strings, so the compiler does not notice a mismatch between them.
    return dispatchBlendFunc<LayerColor>(L, "tv.LayerColor", "lua_tavik_LayerColor_setBlendFunc",
                                         lua_tavik_LayerColor_setBlendFunc);
}

int lua_tavik_MotionStreak_setBlendFunc_manual(lua_State* L) {
    return dispatchBlendFunc<MotionStreak>(L, "tv.MotionStreak", "lua_tavik_MotionStreak_setBlendFunc",
                                           lua_tavik_MotionStreak_setBlendFunc);
}

int lua_tavik_ParticleSystem_setBlendFunc_manual(lua_State* L) {
    return dispatchBlendFunc<ParticleSystem>(L, "tv.ParticleSystem", "lua_tavik_ParticleSystem_setBlendFunc",
                                             lua_tavik_ParticleSystem_setBlendFunc);
}

int lua_tavik_ParticleBatchNode_setBlendFunc_manual(lua_State* L) {
    return dispatchBlendFunc<ParticleBatchNode>(L, "tv.ParticleBatchNode", "lua_tavik_ParticleBatchNode_setBlendFunc",
                                                lua_tavik_ParticleBatchNode_setBlendFunc);
}

// ---------------------------------------------------------------------------------------------
// tv.DrawNode drawings. Each returns nothing, not self.

namespace {

// Elements 1 .. count of the table at index, each a table {x, y}; false as soon as one is not a
// table. The points are gathered one by one, so a count far beyond the table's elements stops at
// the first missing one instead of reserving room for all of them.
bool readPointList(lua_State* L, int index, unsigned int count, std::vector<Vec2>* points) {
    // Must come first: lua_rawgeti does not check its target, and using it on a value that is not
    // a table is undefined.
    if (!lua_istable(L, index)) return false;
    for (unsigned int i = 1; i <= count; ++i) {
        // A raw read ignores metamethods, so only elements really stored in the table count. A
        // missing one comes back as nil and fails the table test below.
        lua_rawgeti(L, index, static_cast<int>(i));  // [-1] element i
        Vec2 point;
        // lua_gettop turns the element's place into an absolute index, which stays right even if
        // the reader pushes values of its own. The && keeps the reader away from elements that are
        // not tables.
        const bool ok = lua_istable(L, -1) && lua_read_vec2(L, lua_gettop(L), &point, "");
        // Popped before the result is tested, so that both the failing and the normal way out
        // leave the stack balanced.
        lua_pop(L, 1);
        // Points read so far stay in the vector, so callers must not use it after false. Example:
        // a count of 5 on a list of 2 stores two points and fails at i = 3.
        if (!ok) return false;
        points->push_back(point);
    }
    return true;
}

// The point count of argument 3: 0 (and so the count error) when it does not read.
unsigned int pointCountOf(lua_State* L, const char* name) {
    unsigned int count = 0;
    // A count given as 0 and one that cannot be read look the same to the callers, which treat
    // both as a count error.
    if (!lua_read_uint32(L, 3, &count, name)) return 0;
    return count;
}

// A PointArray of the table's points; null when the table does not read.
PointArray* pointArrayOf(lua_State* L, int index, const char* name) {
    Vec2* raw = nullptr;
    int count = 0;
    if (!lua_read_vec2_array(L, index, &raw, &count, name)) return nullptr;
    // Takes ownership of the reader's array, so it is freed on return whether or not the
    // PointArray could be created.
    const std::unique_ptr<Vec2[]> points(raw);
    PointArray* array = PointArray::create(count);
    if (!array) return nullptr;
    for (int i = 0; i < count; ++i) array->addControlPoint(points[i]);
    return array;
}

} // namespace

int lua_tavik_DrawNode_drawPolygon(lua_State* L) {
    constexpr const char* name = "tv.DrawNode:drawPolygon";
    DrawNode* node = self<DrawNode>(L, "tv.DrawNode", "lua_tavik_DrawNode_drawPolygon");
    const int argc = argumentCount(L);
    if (argc != 5) return countError(L, name, argc, 5);
    // Unlike the other drawings, this goes through tolua_tonumber, where a value that is not a
    // number gives 0 and so ends in the count error below. A numeric string such as "3" is
    // accepted as 3.
    const unsigned int count = toUint32(tolua_tonumber(L, 3, 0));
    if (count == 0) return countError(L, name, argc, 5);
    std::vector<Vec2> points;
    if (!readPointList(L, 2, count, &points)) return 0;
    Color4F fill, border;
    if (!lua_read_color4f(L, 4, &fill, name)) return 0;
    // A width that is not a number becomes 0 and the polygon is still drawn, whereas an unreadable
    // colour on either side of it stops the call.
    const float width = static_cast<float>(tolua_tonumber(L, 5, 0));
    if (!lua_read_color4f(L, 6, &border, name)) return 0;
    // On reaching this line the vector holds exactly count points, because readPointList succeeds
    // only when it has read them all. The engine can therefore rely on pointer and count agreeing.
    node->drawPolygon(points.data(), static_cast<int>(count), fill, width, border);
    return 0;
}

int lua_tavik_DrawNode_drawSolidPoly(lua_State* L) {
    constexpr const char* name = "tv.DrawNode:drawSolidPoly";
    DrawNode* node = self<DrawNode>(L, "tv.DrawNode", "lua_tavik_DrawNode_drawSolidPoly");
    const int argc = argumentCount(L);
    // This and the drawings below pass their own message format, while drawPolygon leaves
    // countError to its default.
    if (argc != 3) return countError(L, name, argc, 3, kMemberCountError);
    const unsigned int count = pointCountOf(L, name);
    if (count == 0) return countError(L, name, argc, 3, kMemberCountError);
    std::vector<Vec2> points;
    if (!readPointList(L, 2, count, &points)) return 0;
    Color4F color;
    if (!lua_read_color4f(L, 4, &color, name)) return 0;
    node->drawSolidPoly(points.data(), count, color);
    return 0;
}

int lua_tavik_DrawNode_drawPoly(lua_State* L) {
    constexpr const char* name = "tv.DrawNode:drawPoly";
    DrawNode* node = self<DrawNode>(L, "tv.DrawNode", "lua_tavik_DrawNode_drawPoly");
    const int argc = argumentCount(L);
    if (argc != 4) return countError(L, name, argc, 4, kMemberCountError);
    const unsigned int count = pointCountOf(L, name);
    if (count == 0) return countError(L, name, argc, 4, kMemberCountError);
    std::vector<Vec2> points;
    if (!readPointList(L, 2, count, &points)) return 0;
    bool closed = false;
    Color4F color;
    // The || stops at the first failure, so the colour is not read when the boolean fails.
    if (!lua_read_boolean(L, 4, &closed, name) || !lua_read_color4f(L, 5, &color, name)) return 0;
    node->drawPoly(points.data(), count, closed, color);
    return 0;
}

int lua_tavik_DrawNode_drawPoints(lua_State* L) {
    constexpr const char* name = "tv.DrawNode:drawPoints";
    DrawNode* node = self<DrawNode>(L, "tv.DrawNode", "lua_tavik_DrawNode_drawPoints");
    const int argc = argumentCount(L);
    // Two forms are accepted: (points, count, color) and (points, count, size, color). The count
    // error names 3 as the expected number for both.
    if (argc != 3 && argc != 4) return countError(L, name, argc, 3, kMemberCountError);
    const unsigned int count = pointCountOf(L, name);
    if (count == 0) return countError(L, name, argc, 3, kMemberCountError);
    std::vector<Vec2> points;
    if (!readPointList(L, 2, count, &points)) return 0;
    Color4F color;
    // The size sits before the colour, so the colour is at position 4 with three arguments and at
    // position 5 with four.
    if (argc == 3) {
        if (!lua_read_color4f(L, 4, &color, name)) return 0;
        node->drawPoints(points.data(), count, color);
        return 0;
    }
    double size = 0;
    if (!lua_read_number(L, 4, &size, name) || !lua_read_color4f(L, 5, &color, name)) return 0;
    node->drawPoints(points.data(), count, static_cast<float>(size), color);
    return 0;
}

int lua_tavik_DrawNode_drawCardinalSpline(lua_State* L) {
    constexpr const char* name = "tv.DrawNode:drawCardinalSpline";
    DrawNode* node = self<DrawNode>(L, "tv.DrawNode", "lua_tavik_DrawNode_drawCardinalSpline");
    const int argc = argumentCount(L);
    if (argc != 4) return countError(L, name, argc, 4, kMemberCountError);
    // The list is read before the numbers and the colour, so a bad list returns at once and the
    // rest is left unread.
    PointArray* points = pointArrayOf(L, 2, name);
    if (!points) return 0;
    double tension = 0;
    unsigned int segments = 0;
    Color4F color;
    // Tension, segments and colour are read in order from positions 3, 4 and 5, and the first that
    // fails ends the call with nothing drawn. Tension arrives as a double and is narrowed to float
    // for the engine.
    if (!lua_read_number(L, 3, &tension, name) || !lua_read_uint32(L, 4, &segments, name) ||
        !lua_read_color4f(L, 5, &color, name))
        return 0;
    node->drawCardinalSpline(points, static_cast<float>(tension), segments, color);
    return 0;
}

int lua_tavik_DrawNode_drawCatmullRom(lua_State* L) {
    constexpr const char* name = "tv.DrawNode:drawCatmullRom";
    DrawNode* node = self<DrawNode>(L, "tv.DrawNode", "lua_tavik_DrawNode_drawCatmullRom");
    const int argc = argumentCount(L);
    if (argc != 3) return countError(L, name, argc, 3, kMemberCountError);
    PointArray* points = pointArrayOf(L, 2, name);
    if (!points) return 0;
    unsigned int segments = 0;
    Color4F color;
    // This spline takes no tension, so segments and colour sit one position lower than in
    // drawCardinalSpline, at 3 and 4.
    if (!lua_read_uint32(L, 3, &segments, name) || !lua_read_color4f(L, 4, &color, name)) return 0;
    node->drawCatmullRom(points, segments, color);
    return 0;
}

} // namespace tavik2d::manual
