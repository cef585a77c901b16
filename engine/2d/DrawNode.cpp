// The draw node: every draw call reduced to the primitive it buffers.
#include "engine/2d/DrawNode.h"

#include "engine/base/Log.h"
#include "engine/renderer/PointArray.h"

#include <cmath>

namespace tavik2d {

namespace {

constexpr float kPi = 3.14159265358979323846f;

enum class Pass { Triangles, Lines, Points };

Pass passOf(DrawNode::Shape shape) {
    switch (shape) {
    case DrawNode::Shape::Point:
        return Pass::Points;
    case DrawNode::Shape::Line:
    case DrawNode::Shape::Rect:
    case DrawNode::Shape::Poly:
    case DrawNode::Shape::Circle:
    case DrawNode::Shape::QuadBezier:
    case DrawNode::Shape::CubicBezier:
        return Pass::Lines;
    default:
        return Pass::Triangles;
    }
}

} // namespace

DrawNode* DrawNode::create(int defaultLineWidth) {
    return createWith<DrawNode>([defaultLineWidth](DrawNode* node) {
        node->_lineWidth = defaultLineWidth;
        return node->init();
    });
}

DrawNode::DrawNode(int lineWidth) : _lineWidth(lineWidth) {}

DrawNode::Primitive& DrawNode::add(Shape shape, const Color4F& color) {
    Primitive primitive;
    primitive.shape = shape;
    primitive.color = color;
    _primitives.push_back(primitive);
    return _primitives.back();
}

unsigned int DrawNode::cappedSegments(unsigned int segments) {
    if (segments <= MAX_SEGMENTS) return segments;
    log("DrawNode: %u segments are too many; drawing %u", segments, MAX_SEGMENTS);
    return MAX_SEGMENTS;
}

std::vector<Vec2> DrawNode::ellipse(const Vec2& center, float radius, float angle,
                                    unsigned int segments, float scaleX, float scaleY) {
    std::vector<Vec2> outline;
    segments = cappedSegments(segments);
    if (segments == 0) return outline;
    const float step = 2.f * kPi / static_cast<float>(segments);
    outline.reserve(segments);
    for (unsigned int i = 0; i < segments; ++i) {
        float radians = static_cast<float>(i) * step + angle;
        outline.emplace_back(center.x + radius * std::cos(radians) * scaleX,
                             center.y + radius * std::sin(radians) * scaleY);
    }
    return outline;
}

// ---------------------------------------------------------------------------------------------
// Points and lines

void DrawNode::drawPoint(const Vec2& point, float pointSize, const Color4F& color) {
    Primitive& p = add(Shape::Point, color);
    p.vertices.push_back(point);
    p.size = pointSize;
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color) {
    drawPoints(position, numberOfPoints, 1.f, color);
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, float pointSize,
                          const Color4F& color) {
    if (!position || numberOfPoints == 0) return;
    Primitive& p = add(Shape::Point, color);
    p.vertices.assign(position, position + numberOfPoints);
    p.size = pointSize;
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    add(Shape::Line, color).vertices = {origin, destination};
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    drawRect(origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y), color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4,
                        const Color4F& color) {
    Primitive& p = add(Shape::Rect, color);
    p.vertices = {p1, p2, p3, p4};
    p.closed = true;
}

void DrawNode::drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon,
                        const Color4F& color) {
    if (!poli || numberOfPoints == 0) return;
    Primitive& p = add(Shape::Poly, color);
    p.vertices.assign(poli, poli + numberOfPoints);
    p.closed = closePolygon;
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                          bool drawLineToCenter, float scaleX, float scaleY, const Color4F& color) {
    if (segments == 0) return;
    Primitive& p = add(Shape::Circle, color);
    p.vertices = ellipse(center, radius, angle, segments, scaleX, scaleY);
    if (drawLineToCenter) p.vertices.push_back(center);
    p.closed = true;
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                          bool drawLineToCenter, const Color4F& color) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.f, 1.f, color);
}

template <class PointAt>
void DrawNode::addCurve(Shape shape, const Vec2& destination, unsigned int segments,
                        const Color4F& color, PointAt pointAt) {
    segments = cappedSegments(segments);
    if (segments == 0) return;
    Primitive& p = add(shape, color);
    p.vertices.reserve(segments + 1);
    for (unsigned int i = 0; i < segments; ++i)
        p.vertices.push_back(pointAt(static_cast<float>(i) / static_cast<float>(segments)));
    p.vertices.push_back(destination);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                              unsigned int segments, const Color4F& color) {
    addCurve(Shape::QuadBezier, destination, segments, color, [&](float t) {
        float u = 1.f - t;
        return origin * (u * u) + control * (2.f * u * t) + destination * (t * t);
    });
}

void DrawNode::drawCardinalSpline(PointArray* config, float tension, unsigned int segments,
                                  const Color4F& color) {
    if (!config || config->count() == 0) return;
    segments = cappedSegments(segments);
    if (segments == 0) return;
    const ssize_t last = config->count() - 1;
    std::vector<Vec2> vertices;
    vertices.reserve(segments + 1);
    for (unsigned int i = 0; i <= segments; ++i) {
        // Which stretch between two control points, and where on it.
        const float along = static_cast<float>(i) / static_cast<float>(segments) * static_cast<float>(last);
        ssize_t p = static_cast<ssize_t>(std::floor(along));
        if (p >= last) p = last > 0 ? last - 1 : 0;
        const float t = last > 0 ? along - static_cast<float>(p) : 0.0f;
        vertices.push_back(cardinalSplineAt(config->getControlPointAtIndex(p - 1), config->getControlPointAtIndex(p),
                                            config->getControlPointAtIndex(p + 1),
                                            config->getControlPointAtIndex(p + 2), tension, t));
    }
    drawPoly(vertices.data(), static_cast<unsigned int>(vertices.size()), false, color);
}

void DrawNode::drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color) {
    drawCardinalSpline(points, 0.5f, segments, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, unsigned int segments, const Color4F& color) {
    addCurve(Shape::CubicBezier, destination, segments, color, [&](float t) {
        float u = 1.f - t;
        return origin * (u * u * u) + control1 * (3.f * u * u * t) + control2 * (3.f * u * t * t) +
               destination * (t * t * t);
    });
}

// ---------------------------------------------------------------------------------------------
// Filled shapes

void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color) {
    Primitive& p = add(Shape::Dot, color);
    p.vertices.push_back(pos);
    p.size = radius;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    Primitive& p = add(Shape::Segment, color);
    p.vertices = {from, to};
    p.size = radius;
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    if (!verts || count <= 0) return;
    Primitive& p = add(Shape::Polygon, fillColor);
    p.vertices.assign(verts, verts + count);
    p.borderColor = borderColor;
    p.size = borderWidth;
    p.closed = true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    Primitive& p = add(Shape::SolidRect, color);
    p.vertices = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    p.closed = true;
}

void DrawNode::drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color) {
    if (!poli || numberOfPoints == 0) return;
    Primitive& p = add(Shape::SolidPoly, color);
    p.vertices.assign(poli, poli + numberOfPoints);
    p.closed = true;
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               float scaleX, float scaleY, const Color4F& color) {
    if (segments == 0) return;
    Primitive& p = add(Shape::SolidCircle, color);
    p.vertices = ellipse(center, radius, angle, segments, scaleX, scaleY);
    p.closed = true;
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               const Color4F& color) {
    drawSolidCircle(center, radius, angle, segments, 1.f, 1.f, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    Primitive& p = add(Shape::Triangle, color);
    p.vertices = {p1, p2, p3};
    p.closed = true;
}

void DrawNode::clear() {
    _primitives.clear();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void DrawNode::onDraw(const Mat4& transform, uint32_t flags) {
    (void)flags;
    ++_drawPassCount;
    _lastDrawTransform = transform;
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t flags) {
    onDraw(transform, flags);
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t flags) {
    onDraw(transform, flags);
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)renderer;
    bool triangles = false, lines = false, points = false;
    for (const Primitive& primitive : _primitives) {
        switch (passOf(primitive.shape)) {
        case Pass::Triangles: triangles = true; break;
        case Pass::Lines: lines = true; break;
        case Pass::Points: points = true; break;
        }
    }
    if (triangles) onDraw(transform, flags);
    if (lines) onDrawGLLine(transform, flags);
    if (points) onDrawGLPoint(transform, flags);
}

} // namespace tavik2d
