// The draw node: shapes buffered in the node and drawn with it.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/renderer/DrawPrimitives.h"
#include "engine/renderer/RenderCommand.h"

#include <cstdint>
#include <vector>

namespace tavik2d {

class PointArray;

// Each draw call appends one primitive to the node, in node coordinates, until clear() empties
// it; the node draws all of them each frame. A primitive keeps the geometry the call produced:
// curves and circles are already split into their segments.
class DrawNode : public Node {
public:
    static constexpr int DEFAULT_LINE_WIDTH = 2;
    // Circles and curves are split into at most this many segments (more are logged and capped).
    static constexpr unsigned int MAX_SEGMENTS = DrawPrimitives::kMaxSegments;

    enum class Shape {
        Point,        // vertices: the points; size: the point size
        Line,         // vertices: the two ends
        Rect,         // vertices: the four corners, outlined
        Poly,         // vertices: the outline; closed tells whether the last joins the first
        Circle,       // vertices: the outline (and the centre, after it, when drawn to it: size 1)
        QuadBezier,   // vertices: the curve, segments + 1 points
        CubicBezier,  // vertices: the curve, segments + 1 points
        Dot,          // vertices: the centre; size: the radius
        Segment,      // vertices: the two ends; size: the radius of the rounded line
        Polygon,      // vertices: the outline; color fills, borderColor outlines size wide
        SolidRect,    // vertices: the four corners, filled
        SolidPoly,    // vertices: the outline, filled
        SolidCircle,  // vertices: the outline, filled
        Triangle,     // vertices: the three corners, filled
    };

    struct Primitive {
        Shape shape = Shape::Point;
        std::vector<Vec2> vertices;
        Color4F color;
        Color4F borderColor;
        float size = 0;
        bool closed = false;
    };

    static DrawNode* create(int defaultLineWidth = DEFAULT_LINE_WIDTH);
    explicit DrawNode(int lineWidth = DEFAULT_LINE_WIDTH);

    void drawPoint(const Vec2& point, float pointSize, const Color4F& color);
    // Points of size 1; nothing for a null list or no points.
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color);
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, float pointSize, const Color4F& color);
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // The rectangle with these opposite corners, outlined.
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color);
    // angle (radians) turns the first outline point; segments points make the outline (none for
    // 0 segments); scaleX and scaleY stretch the circle into an ellipse.
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                    bool drawLineToCenter, float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                    bool drawLineToCenter, const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                        unsigned int segments, const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                         const Vec2& destination, unsigned int segments, const Color4F& color);
    // An open outline of segments + 1 points along the spline through the control points (a
    // Poly primitive); nothing for a null or empty array or 0 segments. tension 0.5 is
    // drawCatmullRom.
    void drawCardinalSpline(PointArray* config, float tension, unsigned int segments, const Color4F& color);
    void drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color);
    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // Filled with fillColor and outlined borderWidth wide (no outline for a width of 0).
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                         float scaleX, float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                         const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);

    // Forgets every primitive.
    void clear();
    const std::vector<Primitive>& getPrimitives() const { return _primitives; }

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    // The width of the lines of the outline shapes.
    void setLineWidth(int lineWidth) { _lineWidth = lineWidth; }
    float getLineWidth() const { return static_cast<float>(_lineWidth); }

    // The passes as a script calls them: each draws every shape with the transform into the
    // render texture open between begin and end (where a script's visit draws; nothing outside
    // one), counts itself and remembers the transform.
    void onDraw(const Mat4& transform, uint32_t flags);
    void onDrawGLLine(const Mat4& transform, uint32_t flags);
    void onDrawGLPoint(const Mat4& transform, uint32_t flags);
    // How many passes drew, and with which transform the last one did.
    unsigned int getDrawPassCount() const { return _drawPassCount; }
    const Mat4& getLastDrawTransform() const { return _lastDrawTransform; }

    // Queues every primitive as coloured triangles (lines and outlines getLineWidth() wide,
    // points as squares of their size) and counts a pass for each kind of primitive held.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

protected:
    Primitive& add(Shape shape, const Color4F& color);
    // segments points of the curve at t = 0, 1/segments, ..., then the destination.
    template <class PointAt>
    void addCurve(Shape shape, const Vec2& destination, unsigned int segments, const Color4F& color,
                  PointAt pointAt);
    static std::vector<Vec2> ellipse(const Vec2& center, float radius, float angle,
                                     unsigned int segments, float scaleX, float scaleY);

    std::vector<Primitive> _primitives;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    int _lineWidth;
    unsigned int _drawPassCount = 0;
    Mat4 _lastDrawTransform;

private:
    void queueShapes(Renderer* renderer, const Mat4& transform);
    void countPass(const Mat4& transform);
    // The triangles of every primitive, rebuilt each frame (colours follow the node's opacity).
    void buildTriangles();
    std::vector<V3F_C4B_T2F> _triangleVertices;
    TrianglesCommand _trianglesCommand;
};

} // namespace tavik2d
