// The draw node: every draw call reduced to the primitive it buffers.
#include "engine/2d/DrawNode.h"

#include "engine/2d/RenderTexture.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/PointArray.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

namespace tavik2d {

namespace {

// Records each draw call as a primitive (shape, points, colour, size) and turns the whole list
// into coloured triangles when the node is drawn. The draw methods only append to the list, which
// lasts from frame to frame until clear is called. Drawing goes through queueShapes, which
// rebuilds the triangle list from the primitives with the node's current line width, colour and
// opacity, then hands it to the renderer in runs that fit 16-bit indices. Lines and points become
// triangles too, so one kind of command serves every shape.
constexpr float kPi = 3.14159265358979323846f;

// Kinds of primitive for counting passes; they do not affect how a shape is drawn.
enum class Pass { Triangles, Lines, Points };

// The default takes in the filled shapes: dot, segment, polygon and the solid ones. A new outline
// shape has to be listed with the lines, or it is counted as triangles.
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

// The width is set before init runs, so init already sees it.
DrawNode* DrawNode::create(int defaultLineWidth) {
    return createWith<DrawNode>([defaultLineWidth](DrawNode* node) {
        node->_lineWidth = defaultLineWidth;
        return node->init();
    });
}

DrawNode::DrawNode(int lineWidth) : _lineWidth(lineWidth) {}

// The reference points into the vector and holds only until the next add or clear, since growth
// may move the elements. Callers finish one primitive before they add another.
DrawNode::Primitive& DrawNode::add(Shape shape, const Color4F& color) {
    Primitive primitive;
    primitive.shape = shape;
    primitive.color = color;
    _primitives.push_back(primitive);
    return _primitives.back();
}

// Gives the points of the outline without repeating the first, so users must close it. The angle,
// in radians, is added before the scales apply: it slides the points along the ellipse and does
// not turn the ellipse. With radius 10, angle 0, 4 segments and scales of 1 the points are (10,
// 0), (0, 10), (-10, 0) and (0, -10).
std::vector<Vec2> DrawNode::ellipse(const Vec2& center, float radius, float angle,
                                    unsigned int segments, float scaleX, float scaleY) {
    std::vector<Vec2> outline;
    segments = DrawPrimitives::cappedSegments("DrawNode", segments);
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
    // Leaves before add, so an empty call puts no primitive in the list; the other array methods
    // do the same.
    if (!position || numberOfPoints == 0) return;
    Primitive& p = add(Shape::Point, color);
    // The points are copied, so the caller's array may go once the call returns.
    p.vertices.assign(position, position + numberOfPoints);
    p.size = pointSize;
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    add(Shape::Line, color).vertices = {origin, destination};
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // Goes round the rectangle by its edges; taking the corners in another order would draw a
    // crossed outline.
    drawRect(origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y), color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4,
                        const Color4F& color) {
    Primitive& p = add(Shape::Rect, color);
    p.vertices = {p1, p2, p3, p4};
    // Makes buildTriangles add the fourth edge, from p4 back to p1.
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
    // Capped here as well as in ellipse, so that a count of 0 returns before a primitive is added.
    segments = DrawPrimitives::cappedSegments("DrawNode", segments);
    if (segments == 0) return;
    Primitive& p = add(Shape::Circle, color);
    p.vertices = ellipse(center, radius, angle, segments, scaleX, scaleY);
    if (drawLineToCenter) {
        p.vertices.push_back(center);
        // For a circle the size is a mark and not a measure: above 0 it tells buildTriangles that
        // the last vertex is the centre and no part of the outline. Both have to be set together.
        p.size = 1;
    }
    p.closed = true;
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                          bool drawLineToCenter, const Color4F& color) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.f, 1.f, color);
}

// Samples the curve at the start of each segment and then adds the destination as given, so the
// end is exact whatever the rounding. With 4 segments t is 0, 0.25, 0.5 and 0.75, which makes 5
// points and 4 pieces.
template <class PointAt>
void DrawNode::addCurve(Shape shape, const Vec2& destination, unsigned int segments,
                        const Color4F& color, PointAt pointAt) {
    segments = DrawPrimitives::cappedSegments("DrawNode", segments);
    if (segments == 0) return;
    Primitive& p = add(shape, color);
    p.vertices.reserve(segments + 1);
    for (unsigned int i = 0; i < segments; ++i)
        p.vertices.push_back(pointAt(static_cast<float>(i) / static_cast<float>(segments)));
    p.vertices.push_back(destination);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                              unsigned int segments, const Color4F& color) {
    // The weights of the three points add up to 1 at every t; halfway they are 0.25, 0.5 and 0.25,
    // so the control point pulls the curve without lying on it.
    addCurve(Shape::QuadBezier, destination, segments, color, [&](float t) {
        float u = 1.f - t;
        return origin * (u * u) + control * (2.f * u * t) + destination * (t * t);
    });
}

void DrawNode::drawCardinalSpline(PointArray* config, float tension, unsigned int segments,
                                  const Color4F& color) {
    // The count is tested first because the last index below would be -1 for an empty array.
    if (!config || config->count() == 0) return;
    segments = DrawPrimitives::cappedSegments("DrawNode", segments);
    if (segments == 0) return;
    const ssize_t last = config->count() - 1;
    std::vector<Vec2> vertices;
    vertices.reserve(segments + 1);
    for (unsigned int i = 0; i <= segments; ++i) {
        // Which stretch between two control points, and where on it.
        const float along = static_cast<float>(i) / static_cast<float>(segments) * static_cast<float>(last);
        // With 5 control points and 8 segments, step 3 gives along = 1.5: the stretch from point 1
        // to point 2, at t = 0.5.
        ssize_t p = static_cast<ssize_t>(std::floor(along));
        // The final step lands on the last control point, where no stretch begins. It is taken as
        // the end of the stretch before: with last = 4, along = 4 becomes p = 3 and t = 1. A
        // single control point has no stretch, so p and t stay 0.
        if (p >= last) p = last > 0 ? last - 1 : 0;
        const float t = last > 0 ? along - static_cast<float>(p) : 0.0f;
        // The stretch runs from p to p + 1 and its two neighbours shape the tangents. At the ends
        // those neighbours lie outside the array, from index -1 up to one past the last, so this
        // relies on getControlPointAtIndex taking such indices.
        vertices.push_back(cardinalSplineAt(config->getControlPointAtIndex(p - 1), config->getControlPointAtIndex(p),
                                            config->getControlPointAtIndex(p + 1),
                                            config->getControlPointAtIndex(p + 2), tension, t));
    }
    // Stored as an open polygon of points already worked out; later changes to the control points
    // do not reach it.
    drawPoly(vertices.data(), static_cast<unsigned int>(vertices.size()), false, color);
}

void DrawNode::drawCatmullRom(PointArray* points, unsigned int segments, const Color4F& color) {
    // A Catmull-Rom spline is the cardinal spline with tension 0.5.
    drawCardinalSpline(points, 0.5f, segments, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, unsigned int segments, const Color4F& color) {
    // The four weights again add up to 1: at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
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
    // What size means depends on the shape: here and for a segment it is a radius, for a point the
    // side of its square, for a polygon the border.
    p.size = radius;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    Primitive& p = add(Shape::Segment, color);
    p.vertices = {from, to};
    p.size = radius;
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    // The count is signed here, so negative values are turned away too; they would make an invalid
    // range for the copy below.
    if (!verts || count <= 0) return;
    Primitive& p = add(Shape::Polygon, fillColor);
    p.vertices.assign(verts, verts + count);
    p.borderColor = borderColor;
    p.size = borderWidth;
    p.closed = true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    Primitive& p = add(Shape::SolidRect, color);
    // The corners run round the edge, as the fan in buildTriangles needs to fill the rectangle.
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
    segments = DrawPrimitives::cappedSegments("DrawNode", segments);
    if (segments == 0) return;
    Primitive& p = add(Shape::SolidCircle, color);
    // The outline is convex, so a fan from its first point fills it and no centre vertex is
    // needed.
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
    // The triangles of the last build stay in their own list, but queueShapes returns on an empty
    // primitive list before it would use them.
    _primitives.clear();
}

// ---------------------------------------------------------------------------------------------
// Drawing

void DrawNode::onDraw(const Mat4& transform, uint32_t flags) {
    (void)flags;
    // Called by a script, it draws the shapes with its transform where a script's visit draws:
    // into the render texture open between begin and end.
    queueShapes(RenderTexture::getVisitTarget(), transform);
    // Counted whether or not there was a target to draw into, and as one pass whatever shapes are
    // held, unlike draw.
    countPass(transform);
}

// With lines turned into triangles there is no separate line drawing to do; this queues the node's
// whole list, as onDraw does.
void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t flags) {
    onDraw(transform, flags);
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t flags) {
    onDraw(transform, flags);
}

void DrawNode::countPass(const Mat4& transform) {
    // Bookkeeping only: neither the counter nor the transform kept here is read by the drawing
    // code in this file.
    ++_drawPassCount;
    _lastDrawTransform = transform;
}

namespace {

// Appends triangles of one colour to a vertex list (three vertices each, drawn unindexed).
struct TriangleSink {
    // A reference to the caller's list, so two sinks of different colours can append to the same
    // one, as a polygon's fill and border do.
    std::vector<V3F_C4B_T2F>& out;
    Color4B color;

    void triangle(const Vec2& a, const Vec2& b, const Vec2& c) {
        for (const Vec2* p : {&a, &b, &c}) {
            V3F_C4B_T2F v;
            v.vertices = Vec3(p->x, p->y, 0);
            v.colors = color;
            out.push_back(v);
        }
    }
    // The outline as a fan from its first point (convex shapes fill exactly).
    void fan(const std::vector<Vec2>& outline) {
        // An outline of n points gives n - 2 triangles, all sharing the first point. The test is
        // written as i + 1 < size so that an empty outline does not wrap the unsigned size; fewer
        // than 3 points give nothing.
        for (size_t i = 1; i + 1 < outline.size(); ++i) triangle(outline[0], outline[i], outline[i + 1]);
    }
    // A band halfWidth to each side of the segment; nothing for a segment without length.
    void band(const Vec2& from, const Vec2& to, float halfWidth) {
        const float dx = to.x - from.x, dy = to.y - from.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Guards the division by length below. Written as a negated comparison, it also turns away
        // values that are not a number.
        if (!(length > 0) || !(halfWidth > 0)) return;
        // The segment's direction turned a quarter and scaled to half the width. From (0, 0) to
        // (10, 0) with halfWidth 1 it is (0, 1), so the corners are (0, 1), (0, -1), (10, 1) and
        // (10, -1).
        const Vec2 n(-dy / length * halfWidth, dx / length * halfWidth);
        triangle(from + n, from - n, to + n);
        triangle(to + n, from - n, to - n);
    }
    void polyline(const std::vector<Vec2>& points, bool closed, float halfWidth) {
        for (size_t i = 0; i + 1 < points.size(); ++i) band(points[i], points[i + 1], halfWidth);
        // Two points are already joined by the one band; closing them would lay a second band over
        // it, which shows when the colour is translucent.
        if (closed && points.size() > 2) band(points.back(), points.front(), halfWidth);
    }
    void square(const Vec2& centre, float half) {
        const Vec2 a(centre.x - half, centre.y - half), b(centre.x + half, centre.y - half);
        const Vec2 c(centre.x + half, centre.y + half), d(centre.x - half, centre.y + half);
        // The two triangles share the diagonal from a to c and together cover the square once.
        triangle(a, b, c);
        triangle(a, c, d);
    }
    void disc(const Vec2& centre, float radius) {
        if (!(radius > 0)) return;
        // Enough segments that the edge stays within about a quarter point of the circle.
        // A radius so large that the step's cosine rounds to 1 asks for infinitely many: the most.
        const float wanted = kPi / std::acos(std::max(0.f, 1.f - 0.25f / std::max(radius, 0.25f)));
        // A step's edge lies r(1 - cos(pi / n)) inside the circle, and setting that to 0.25 gives
        // n. Radius 10 wants about 14.02 and gets 15 segments; radius 1000 wants about 140 and
        // gets the cap of 128. Tiny radii want 2 and get the minimum of 8. The comparison comes
        // before the conversion, so an infinite value is never turned into an int.
        const int segments = wanted < 128 ? std::max(8, static_cast<int>(std::ceil(wanted))) : 128;
        Vec2 previous(centre.x + radius, centre.y);
        // Runs up to and including segments, whose angle is a full turn, so the last triangle
        // closes the disc.
        for (int i = 1; i <= segments; ++i) {
            const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(segments);
            const Vec2 next(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
            triangle(centre, previous, next);
            previous = next;
        }
    }
};

// Premultiplied, as the node's blend function expects, and faded and tinted by the node's
// displayed opacity and colour.
Color4B vertexColor(const Color4F& color, uint8_t opacity, const Color3B& tint) {
    // Only alpha is brought into 0 to 1 here; the colour channels go on to shownColor as they were
    // given.
    const Color4F own(color.r, color.g, color.b, std::min(1.f, std::max(0.f, color.a)));
    return shownColor(own, tint, static_cast<float>(opacity) / 255.f, true);
}

} // namespace

// Run again each time shapes are queued, since the tint, the opacity and the line width may have
// changed while the primitives did not. Primitives are taken in the order they were added, so
// later shapes lie over earlier ones.
void DrawNode::buildTriangles() {
    _triangleVertices.clear();
    // The width belongs to the node and not to the primitive, so changing it alters lines recorded
    // earlier. Widths below 1 count as 1: 0 gives a half width of 0.5, and 4 gives 2.
    const float halfLine = std::max(1.f, static_cast<float>(_lineWidth)) / 2.f;
    for (const Primitive& p : _primitives) {
        TriangleSink sink{_triangleVertices, vertexColor(p.color, _displayedOpacity, _displayedColor)};
        const std::vector<Vec2>& v = p.vertices;
        switch (p.shape) {
        case Shape::Point:
            // A point's size is the full side of its square, hence the half; sizes below 1 are
            // drawn as 1.
            for (const Vec2& point : v) sink.square(point, std::max(1.f, p.size) / 2.f);
            break;
        case Shape::Line:
        case Shape::QuadBezier:
        case Shape::CubicBezier:
        case Shape::Rect:
        case Shape::Poly:
            sink.polyline(v, p.closed, halfLine);
            break;
        case Shape::Circle:
            // The second test makes sure that an outline is left once the centre is taken off the
            // end.
            if (p.size > 0 && v.size() > 1) {
                // The closed outline, then a line from its first point to the centre.
                const std::vector<Vec2> outline(v.begin(), v.end() - 1);
                sink.polyline(outline, true, halfLine);
                sink.band(outline.front(), v.back(), halfLine);
            } else {
                // Without the mark every vertex belongs to the outline, so the list is used as it
                // is.
                sink.polyline(v, true, halfLine);
            }
            break;
        case Shape::Dot:
            if (!v.empty()) sink.disc(v[0], p.size);
            break;
        case Shape::Segment:
            if (v.size() == 2) {
                sink.band(v[0], v[1], p.size);
                // The band ends square at both points; a disc of the same radius at each end
                // rounds it off.
                sink.disc(v[0], p.size);
                sink.disc(v[1], p.size);
            }
            break;
        case Shape::Polygon:
            // Since the fill is a fan from the first point, it matches the outline for convex
            // polygons.
            sink.fan(v);
            if (p.size > 0) {
                TriangleSink border{_triangleVertices, vertexColor(p.borderColor, _displayedOpacity, _displayedColor)};
                // Comes after the fill, so the border lies on top of it. The size is passed as the
                // half width: a border of 2 reaches 2 to each side of the polygon's edge.
                border.polyline(v, true, p.size);
            }
            break;
        case Shape::SolidRect:
        case Shape::SolidPoly:
        case Shape::SolidCircle:
        case Shape::Triangle:
            sink.fan(v);
            break;
        }
    }
}

void DrawNode::queueShapes(Renderer* renderer, const Mat4& transform) {
    // A null renderer is accepted because onDraw passes on whatever target getVisitTarget gives.
    if (!renderer || _primitives.empty()) return;
    buildTriangles();
    // Indices are 16 bits: the triangles go in runs of at most 65535 vertices.
    static const std::vector<unsigned short> sequence = [] {
        // Holds 0 to 65534, made once and shared by all draw nodes. The length of 65535 is 3 times
        // 21845, so a run ends on a whole triangle; a length not divisible by 3 would split one
        // between two runs.
        std::vector<unsigned short> indices(65535);
        std::iota(indices.begin(), indices.end(), static_cast<unsigned short>(0));
        return indices;
    }();
    // A program state set on the node takes the place of the shared position and colour one.
    GLProgramState* state = _glProgramState ? _glProgramState
                                            : GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
    // With 90000 vertices there are two runs, one of 65535 and one of 24465.
    for (size_t first = 0; first < _triangleVertices.size(); first += sequence.size()) {
        TrianglesCommand::Triangles triangles;
        // Points into _triangleVertices, which therefore must not change until the command is
        // queued. Each run starts at its own first vertex, so the same indices from 0 fit them
        // all.
        triangles.verts = _triangleVertices.data() + first;
        triangles.vertCount = static_cast<ssize_t>(std::min(sequence.size(), _triangleVertices.size() - first));
        triangles.indices = sequence.data();
        triangles.indexCount = triangles.vertCount;
        // The renderer copies the vertices as the command is queued: one command serves every run.
        if (_trianglesCommand.init(_globalZOrder, nullptr, state, _blendFunc, triangles, transform))
            renderer->addCommand(&_trianglesCommand);
    }
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    // Everything is queued here in one go; what follows only keeps the count of passes.
    queueShapes(renderer, transform);
    // One pass counted per kind of primitive held, as the node's three passes would draw them.
    bool triangles = false, lines = false, points = false;
    // Several primitives of one kind count once: two dots and a line make two passes, and a node
    // without shapes makes none.
    for (const Primitive& primitive : _primitives) {
        switch (passOf(primitive.shape)) {
        case Pass::Triangles: triangles = true; break;
        case Pass::Lines: lines = true; break;
        case Pass::Points: points = true; break;
        }
    }
    for (bool pass : {triangles, lines, points}) {
        if (pass) countPass(transform);
    }
}

} // namespace tavik2d
