// Immediate-mode drawing of points, lines, polygons, circles and curves in the current GL context.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Vec.h"

namespace tavik2d {

class PointArray;

// Each function draws at once, with the director's projection times modelview matrix, in the
// current draw colour (the solid shapes that take a colour use theirs instead, leaving the
// current one alone). The shader program is made in the current context on first use. Drawing
// changes the current program, the enabled vertex attribute arrays (through the state cache)
// and the vertex attribute pointer of the position slot; the array buffer binding is kept.
// Nothing is drawn for a null or empty point list, no segments, or when the program cannot be
// built or the vertices cannot be allocated.
namespace DrawPrimitives {

// Circles and curves are split into at most this many segments, here and in DrawNode.
constexpr unsigned int kMaxSegments = 1u << 16;
// The segments to draw for a count: as it is up to kMaxSegments, else kMaxSegments; a count in
// the upper half of the range is one that was negative before it was read, and gives 0. Both
// are logged, naming `who`, once for each count in a row of the same.
unsigned int cappedSegments(const char* who, unsigned int segments);

// Makes the program now (drawing does it when needed); false when it cannot be built.
bool init();
// Deletes the program; the next drawing makes it again (after a context change, say).
void free();

void drawPoint(const Vec2& point);
void drawPoints(const Vec2* points, unsigned int numberOfPoints);
void drawLine(const Vec2& origin, const Vec2& destination);
// The outline of the axis-aligned rectangle with corners origin and destination.
void drawRect(const Vec2& origin, const Vec2& destination);
void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
// The outline through the points, closed back to the first when closePolygon is set.
void drawPoly(const Vec2* vertices, unsigned int numberOfPoints, bool closePolygon);
// A filled convex polygon.
void drawSolidPoly(const Vec2* vertices, unsigned int numberOfPoints, const Color4F& color);
// Angles in radians; the circle starts at angle and is scaled per axis around its centre.
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                bool drawLineToCenter, float scaleX, float scaleY);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                bool drawLineToCenter);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                     float scaleX, float scaleY);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments);
void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                    unsigned int segments);
void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                     const Vec2& destination, unsigned int segments);
// A cardinal spline of tension 0.5 through the points.
void drawCatmullRom(PointArray* points, unsigned int segments);
// Through every control point; tension 0 is the rounder curve, 1 gives straight lines.
void drawCardinalSpline(PointArray* config, float tension, unsigned int segments);

void setDrawColor4B(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
void setDrawColor4F(float r, float g, float b, float a);
Color4F getDrawColor();
// The diameter of drawn points in pixels.
void setPointSize(float pointSize);
float getPointSize();

} // namespace DrawPrimitives

} // namespace tavik2d
