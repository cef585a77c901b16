// tv.DrawPrimitives: the engine's immediate-mode drawing functions for scripts.
#include "manual/tavik2d/GLBindingSupport.h"
#include "bridge/StackCheck.h"
#include "manual/tavik2d/OpenGLRegistration.h"

#include "bridge/conversions/GeometryConversions.h"
#include "engine/renderer/DrawPrimitives.h"
#include "engine/renderer/PointArray.h"

#include <algorithm>
#include <vector>

using glbinding::checkArguments;
using glbinding::toB;
using glbinding::toF;
using glbinding::toK;
using glbinding::toU;
using tavik2d::Color4F;
using tavik2d::Vec2;
namespace DrawPrimitives = tavik2d::DrawPrimitives;

namespace {

// Exposes the engine's immediate-mode drawing functions to Lua as plain functions without a self
// object. Each binding passes checkArguments a string with one letter per argument, converts the
// stack values, makes at most one engine call and returns no results to the script. Point lists
// take one of two paths: toPointList raises a Lua error on a bad element, while toPointArray gives
// null and the spline is skipped. The table near the end pairs script names with these functions,
// and the register function at the bottom walks it.
Vec2 toPoint(lua_State* L, int index) {
    Vec2 point;
    lua_read_vec2(L, index, &point, nullptr);
    return point;
}

Color4F toColor(lua_State* L, int index) {
    Color4F color;
    lua_read_color4f(L, index, &color, nullptr);
    return color;
}

// Reads elements 1 to n of the point list at argument 1. An element that is not a table raises
// the function's message, naming the element's stack position (-1).
std::vector<Vec2> toPointList(lua_State* L, unsigned int n, const char* message) {
    // Example: a count of 1000000 with a list of 3 points reserves room for 3, and the loop then
    // raises at element 4, the first one missing.
    std::vector<Vec2> points;
    // Grows with the elements actually there, so a count far beyond the list costs nothing.
    points.reserve(std::min<size_t>(n, lua_objlen(L, 1)));
    // Lua lists start at 1, so k runs from 1 to n inclusive. Elements past n are ignored.
    for (unsigned int k = 1; k <= n; ++k) {
        lua_pushnumber(L, k);
        // lua_gettable replaces the pushed key with the value and honours an __index metamethod,
        // so a proxy table works as a list here.
        lua_gettable(L, 1);  // [-1] list[k]
        tolua_Error err;
        // The 0 means that a missing value is not accepted, so a nil element counts as an error
        // just like a number or a string. tolua_error does not return.
        if (!tolua_istable(L, -1, 0, &err)) tolua_error(L, message, &err);
        points.push_back(toPoint(L, -1));
        // Drops the element so that each round starts at the same stack height. Without it a long
        // list would use up the Lua stack.
        lua_pop(L, 1);
    }
    return points;
}

// The spline functions' point list: every element a point table, else nothing is drawn.
tavik2d::PointArray* toPointArray(lua_State* L) {
    Vec2* points = nullptr;
    int count = 0;
    if (!lua_read_vec2_array(L, 1, &points, &count, nullptr)) return nullptr;
    // The reader hands over a heap array. Owning it from here on frees it with delete[] on every
    // way out, including the null return when create fails.
    std::unique_ptr<Vec2[]> owned(points);
    tavik2d::PointArray* array = tavik2d::PointArray::create(count);
    if (!array) return nullptr;
    for (int i = 0; i < count; ++i) array->addControlPoint(points[i]);
    return array;
}

// The point-list functions (list, count, ...): a count of 0 draws nothing and reads nothing
// more; otherwise draw gets the points, the rest of the arguments still unread.
template <class Draw>
int drawPointList(lua_State* L, const char* kinds, const char* message, Draw draw) {
    // The kinds cover the trailing arguments too, so they are checked even when the count turns
    // out to be 0 and they are not read.
    checkArguments(L, kinds, message);
    const unsigned int n = toU(L, 2);
    if (n == 0) return 0;
    const std::vector<Vec2> points = toPointList(L, n, message);
    // The pointer belongs to the local vector and is valid only until this function returns, so
    // draw must use the points during the call.
    draw(points.data(), n);
    return 0;
}

int drawPoint(lua_State* L) {
    checkArguments(L, "t", "#ferror in function 'drawPoint'.");
    DrawPrimitives::drawPoint(toPoint(L, 1));
    return 0;
}

int drawPoints(lua_State* L) {
    return drawPointList(L, "tu", "#ferror in function 'drawPoints'.",
                         [](const Vec2* points, unsigned int n) { DrawPrimitives::drawPoints(points, n); });
}

int drawLine(lua_State* L) {
    checkArguments(L, "tt", "#ferror in function 'drawLine'.");
    // C++ does not fix the order in which the two arguments are evaluated. That is harmless here
    // because each conversion reads its own absolute stack position.
    DrawPrimitives::drawLine(toPoint(L, 1), toPoint(L, 2));
    return 0;
}

int drawRect(lua_State* L) {
    checkArguments(L, "tt", "#ferror in function 'drawRect'.");
    DrawPrimitives::drawRect(toPoint(L, 1), toPoint(L, 2));
    return 0;
}

int drawSolidRect(lua_State* L) {
    checkArguments(L, "ttt", "#ferror in function 'drawSolidRect'.");
    DrawPrimitives::drawSolidRect(toPoint(L, 1), toPoint(L, 2), toColor(L, 3));
    return 0;
}

int drawPoly(lua_State* L) {
    return drawPointList(L, "tuB", "#ferror in function 'tvDrawPoly'.", [L](const Vec2* points, unsigned int n) {
        // Runs inside drawPointList, after the points are read, so the third argument is converted
        // only for a count other than 0.
        DrawPrimitives::drawPoly(points, n, toB(L, 3));
    });
}

int drawSolidPoly(lua_State* L) {
    return drawPointList(L, "tut", "#ferror in function 'drawSolidPoly'.", [L](const Vec2* points, unsigned int n) {
        DrawPrimitives::drawSolidPoly(points, n, toColor(L, 3));
    });
}

int drawCircle(lua_State* L) {
    checkArguments(L, "tffuBFF", "#ferror in function 'drawCircle'.");
    // The last two arguments are optional: tolua_tonumber gives 1 when the stack is shorter than
    // the index. A call with five arguments therefore passes 1 and 1, and one with six passes its
    // own sixth value and then 1.
    DrawPrimitives::drawCircle(toPoint(L, 1), toF(L, 2), toF(L, 3), toU(L, 4), toB(L, 5),
                               static_cast<float>(tolua_tonumber(L, 6, 1)),
                               static_cast<float>(tolua_tonumber(L, 7, 1)));
    return 0;
}

int drawSolidCircle(lua_State* L) {
    checkArguments(L, "tffuFF", "#ferror in function 'drawSolidCircle'.");
    // There is no boolean as in drawCircle, so the optional numbers move down by one, to positions
    // 5 and 6.
    DrawPrimitives::drawSolidCircle(toPoint(L, 1), toF(L, 2), toF(L, 3), toU(L, 4),
                                    static_cast<float>(tolua_tonumber(L, 5, 1)),
                                    static_cast<float>(tolua_tonumber(L, 6, 1)));
    return 0;
}

int drawQuadBezier(lua_State* L) {
    checkArguments(L, "tttu", "#ferror in function 'drawQuadBezier'.");
    DrawPrimitives::drawQuadBezier(toPoint(L, 1), toPoint(L, 2), toPoint(L, 3), toU(L, 4));
    return 0;
}

int drawCubicBezier(lua_State* L) {
    checkArguments(L, "ttttu", "#ferror in function 'drawCubicBezier'.");
    DrawPrimitives::drawCubicBezier(toPoint(L, 1), toPoint(L, 2), toPoint(L, 3), toPoint(L, 4),
                                    toU(L, 5));
    return 0;
}

int drawCatmullRom(lua_State* L) {
    checkArguments(L, "tu", "#ferror in function 'drawCatmullRom'.");
    tavik2d::PointArray* array = toPointArray(L);
    // An unreadable list ends the call without an error raised here and without reading the
    // segment count.
    if (!array) return 0;
    DrawPrimitives::drawCatmullRom(array, toU(L, 2));
    return 0;
}

int drawCardinalSpline(lua_State* L) {
    checkArguments(L, "tfu", "#ferror in function 'drawCardinalSpline'.");
    tavik2d::PointArray* array = toPointArray(L);
    if (!array) return 0;
    DrawPrimitives::drawCardinalSpline(array, toF(L, 2), toU(L, 3));
    return 0;
}

int drawColor4B(lua_State* L) {
    checkArguments(L, "kkkk", "#ferror in function 'drawColor4B'.");
    // The colour is handed to the engine on its own. Among the drawing functions here, only
    // drawSolidRect and drawSolidPoly pass a colour with the call itself.
    DrawPrimitives::setDrawColor4B(toK(L, 1), toK(L, 2), toK(L, 3), toK(L, 4));
    return 0;
}

int drawColor4F(lua_State* L) {
    checkArguments(L, "ffff", "#ferror in function 'drawColor4F'.");
    DrawPrimitives::setDrawColor4F(toF(L, 1), toF(L, 2), toF(L, 3), toF(L, 4));
    return 0;
}

int setPointSize(lua_State* L) {
    checkArguments(L, "f", "#ferror in function 'setPointSize'.");
    DrawPrimitives::setPointSize(toF(L, 1));
    return 0;
}

// The row of nulls ends the table, since the registering loop stops at the first null name. New
// functions go above it, or they are not registered.
const luaL_Reg drawPrimitivesFunctions[] = {
    {"drawPoint", LUA_CHECKED(drawPoint)},
    {"drawPoints", LUA_CHECKED(drawPoints)},
    {"drawLine", LUA_CHECKED(drawLine)},
    {"drawRect", LUA_CHECKED(drawRect)},
    {"drawSolidRect", LUA_CHECKED(drawSolidRect)},
    {"drawPoly", LUA_CHECKED(drawPoly)},
    {"drawSolidPoly", LUA_CHECKED(drawSolidPoly)},
    {"drawCircle", LUA_CHECKED(drawCircle)},
    {"drawSolidCircle", LUA_CHECKED(drawSolidCircle)},
    {"drawQuadBezier", LUA_CHECKED(drawQuadBezier)},
    {"drawCubicBezier", LUA_CHECKED(drawCubicBezier)},
    {"drawCatmullRom", LUA_CHECKED(drawCatmullRom)},
    {"drawCardinalSpline", LUA_CHECKED(drawCardinalSpline)},
    {"drawColor4B", LUA_CHECKED(drawColor4B)},
    {"drawColor4F", LUA_CHECKED(drawColor4F)},
    {"setPointSize", LUA_CHECKED(setPointSize)},
    {nullptr, nullptr},
};

} // namespace

// tolua_function stores into the table on top of the Lua stack, so the caller must have the
// module's table there. The stack is left as it was found.
void lua_tavik_DrawPrimitives_register_functions(lua_State* L) {
    for (const luaL_Reg* entry = drawPrimitivesFunctions; entry->name; ++entry)
        tolua_function(L, entry->name, entry->func);
}
