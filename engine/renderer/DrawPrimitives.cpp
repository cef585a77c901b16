// Immediate-mode drawing.
#include <GL/glew.h>

#include "engine/renderer/DrawPrimitives.h"

#include "engine/base/Log.h"
#include "engine/base/Stage.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/PointArray.h"

#include <cmath>
#include <memory>
#include <new>

namespace tavik2d {
namespace DrawPrimitives {

namespace {

// Turns shapes into lists of 2D points and draws each list at once with a small shader of one flat
// colour. The public draw functions work out the vertices and end in drawVertices, which has begin
// select the program and load its matrix, colour and point size, then draws from client memory.
// The program handle, the draw colour and the point size are shared state that lasts between
// calls. The first drawing builds the program if init has not, so a GL context must be current
// either way.
static_assert(sizeof(Vec2) == 2 * sizeof(GLfloat), "points are handed to GL as float pairs");

// The points arrive as two floats; GL fills the rest of the vec4 with z 0 and w 1, so the matrix
// can apply its translation.
const char* const kVertexShader =
    "attribute vec4 a_position;\n"
    "uniform mat4 u_MVPMatrix;\n"
    "uniform float u_pointSize;\n"
    "void main() {\n"
    "    gl_Position = u_MVPMatrix * a_position;\n"
    "    gl_PointSize = u_pointSize;\n"
    "}\n";

const char* const kFragmentShader =
    "uniform vec4 u_color;\n"
    "void main() {\n"
    "    gl_FragColor = u_color;\n"
    "}\n";

// A name of 0 means no program is built. The -1 defaults are GL's location for a uniform that does
// not exist, which glUniform calls ignore.
struct Program {
    GLuint name = 0;
    GLint mvp = -1;
    GLint color = -1;
    GLint pointSize = -1;
};

// Filled by build after a successful link and not before, so a half-made program does not end up
// here.
Program program;
Color4F drawColor(1, 1, 1, 1);
float pointSize = 1;

// Returns 0 on failure with nothing left to delete, so build can test the result like a flag.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    if (!shader) return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        tavik2d::log("DrawPrimitives: shader does not compile: %s", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Both shaders are compiled even when the first fails, so one attempt logs the errors of both.
// After a failure the name stays 0 and the next drawing tries again.
bool build() {
    GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    GLuint name = vertex && fragment ? glCreateProgram() : 0;
    if (name) {
        glAttachShader(name, vertex);
        glAttachShader(name, fragment);
        // A binding takes effect at the next link, so it has to come before glLinkProgram.
        // drawVertices feeds the points to this same slot.
        glBindAttribLocation(name, VERTEX_ATTRIB_POSITION, "a_position");
        glLinkProgram(name);
    }
    // The program keeps what it needs once linked.
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    if (!name) return false;
    GLint ok = GL_FALSE;
    glGetProgramiv(name, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        tavik2d::log("DrawPrimitives: program does not link");
        glDeleteProgram(name);
        return false;
    }
    program.name = name;
    program.mvp = glGetUniformLocation(name, "u_MVPMatrix");
    program.color = glGetUniformLocation(name, "u_color");
    program.pointSize = glGetUniformLocation(name, "u_pointSize");
    return true;
}

// Uses the program with the current matrices, colour and point size.
bool begin(const Color4F& color) {
    // A name the current context does not know (another context, or deleted by a script).
    if (program.name && !glIsProgram(program.name)) program = Program();
    if (!program.name && !build()) return false;
    glUseProgram(program.name);
    Stage* stage = Stage::get();
    // Projection stands on the left, so a point goes through the modelview matrix first. Both are
    // read on each call, so a change to the stacks shows in the next drawing.
    const Mat4 mvp = stage->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) *
                     stage->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    glUniformMatrix4fv(program.mvp, 1, GL_FALSE, mvp.m);
    glUniform4f(program.color, color.r, color.g, color.b, color.a);
    glUniform1f(program.pointSize, pointSize);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION);
    return true;
}

// Draws count vertices from client memory; the array buffer binding is restored afterwards.
void drawVertices(GLenum mode, const Vec2* vertices, GLsizei count, const Color4F& color) {
    // begin is tested last, so an empty list neither builds the program nor changes GL state.
    if (!vertices || count <= 0 || !begin(color)) return;
    GLint arrayBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    // With a buffer bound, GL would take the pointer given below as an offset into that buffer
    // instead of a memory address.
    if (arrayBuffer) glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Desktop GL sizes points from the shader only while this is on.
    const bool programPointSize = mode == GL_POINTS && !glIsEnabled(GL_VERTEX_PROGRAM_POINT_SIZE);
    if (programPointSize) glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    // The slot keeps this pointer after the return, when the points may be gone, so later users of
    // the slot have to set their own.
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    // Client memory has been read by the time this returns, which lets callers pass local arrays
    // and free their buffers right after.
    glDrawArrays(mode, 0, count);
    if (programPointSize) glDisable(GL_VERTEX_PROGRAM_POINT_SIZE);
    if (arrayBuffer) glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
}

// Room for count vertices, or null (nothing to draw) when count is 0 or too large to allocate.
std::unique_ptr<Vec2[]> allocate(size_t count) {
    // Counts end up as a GLsizei, a signed 32-bit number, so a larger one could not be passed on.
    if (count == 0 || count > static_cast<size_t>(INT32_MAX)) return nullptr;
    return std::unique_ptr<Vec2[]>(new (std::nothrow) Vec2[count]);
}

// The number of curve vertices for a segment count, 0 when it cannot be drawn.
size_t curveVertices(unsigned int segments) {
    // Four segments have five ends. Widening before the addition keeps the largest unsigned count
    // from wrapping to 0.
    return segments == 0 ? 0 : static_cast<size_t>(segments) + 1;
}

// count points on the ellipse, one per 1/segments of a turn from angle on.
void circlePoints(Vec2* out, size_t count, const Vec2& center, float radius, float angle,
                  unsigned int segments, float scaleX, float scaleY) {
    // With 4 segments, radius 10, angle 0 and centre (0, 0) the points are (10, 0), (0, 10), (-10,
    // 0) and (0, -10), and a fifth lands on the first again, up to rounding.
    const float step = 2.0f * static_cast<float>(M_PI) / static_cast<float>(segments);
    for (size_t i = 0; i < count; ++i) {
        const float rads = static_cast<float>(i) * step + angle;
        // The scales act along x and y after the angle is applied, so the angle moves the starting
        // point and does not tilt the ellipse.
        out[i] = Vec2(center.x + radius * std::cos(rads) * scaleX,
                      center.y + radius * std::sin(rads) * scaleY);
    }
}

} // namespace

unsigned int cappedSegments(const char* who, unsigned int segments) {
    if (segments <= kMaxSegments) return segments;
    // A draw handler asks again every frame: one line says it.
    static unsigned int lastLogged = 0;
    // One remembered count serves all callers, so two different oversized counts that alternate
    // are logged each time.
    const bool logs = segments != lastLogged;
    lastLogged = segments;
    // Counts are unsigned: -1 from a script is 4294967295, capped like any other large count.
    if (logs) log("%s: %u segments are too many; drawing %u", who, segments, kMaxSegments);
    return kMaxSegments;
}

bool init() {
    if (program.name && glIsProgram(program.name)) return true;
    program = Program();
    return build();
}

// Forgets the name even when the current context does not know it, so a second call does nothing.
// The draw colour and point size are kept.
void free() {
    if (program.name && glIsProgram(program.name)) glDeleteProgram(program.name);
    program = Program();
}

void drawPoint(const Vec2& point) {
    drawVertices(GL_POINTS, &point, 1, drawColor);
}

void drawPoints(const Vec2* points, unsigned int numberOfPoints) {
    if (numberOfPoints > static_cast<unsigned int>(INT32_MAX)) return;
    drawVertices(GL_POINTS, points, static_cast<GLsizei>(numberOfPoints), drawColor);
}

void drawLine(const Vec2& origin, const Vec2& destination) {
    const Vec2 vertices[2] = {origin, destination};
    drawVertices(GL_LINES, vertices, 2, drawColor);
}

void drawRect(const Vec2& origin, const Vec2& destination) {
    // The corners go round the edge: (0, 0) and (4, 3) give (0, 0), (4, 0), (4, 3), (0, 3), and
    // the loop adds the closing side.
    const Vec2 vertices[4] = {origin, Vec2(destination.x, origin.y), destination,
                              Vec2(origin.x, destination.y)};
    drawVertices(GL_LINE_LOOP, vertices, 4, drawColor);
}

void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    const Vec2 vertices[4] = {origin, Vec2(destination.x, origin.y), destination,
                              Vec2(origin.x, destination.y)};
    // The fan makes the triangles 0-1-2 and 0-2-3, which cover the rectangle because the corners
    // are in order round its edge.
    drawVertices(GL_TRIANGLE_FAN, vertices, 4, color);
}

void drawPoly(const Vec2* vertices, unsigned int numberOfPoints, bool closePolygon) {
    if (numberOfPoints > static_cast<unsigned int>(INT32_MAX)) return;
    drawVertices(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, vertices,
                 static_cast<GLsizei>(numberOfPoints), drawColor);
}

void drawSolidPoly(const Vec2* vertices, unsigned int numberOfPoints, const Color4F& color) {
    if (numberOfPoints > static_cast<unsigned int>(INT32_MAX)) return;
    // The triangles all share the first point, so a concave outline could be filled beyond its
    // edges.
    drawVertices(GL_TRIANGLE_FAN, vertices, static_cast<GLsizei>(numberOfPoints), color);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                bool drawLineToCenter, float scaleX, float scaleY) {
    segments = cappedSegments("DrawPrimitives", segments);
    // A line strip does not close itself, so the rim repeats its first point: 32 segments give 33
    // points, or 34 with the centre.
    const size_t rim = curveVertices(segments);
    auto vertices = allocate(rim + (drawLineToCenter ? 1 : 0));
    if (!vertices) return;
    circlePoints(vertices.get(), rim, center, radius, angle, segments, scaleX, scaleY);
    if (drawLineToCenter) vertices[rim] = center;
    drawVertices(GL_LINE_STRIP, vertices.get(), static_cast<GLsizei>(rim + (drawLineToCenter ? 1 : 0)),
                 drawColor);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                bool drawLineToCenter) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                     float scaleX, float scaleY) {
    segments = cappedSegments("DrawPrimitives", segments);
    // A filled fan needs no repeated closing point, so there is one vertex per segment. Fewer than
    // 3 enclose no area.
    auto vertices = allocate(segments);
    if (!vertices) return;
    circlePoints(vertices.get(), segments, center, radius, angle, segments, scaleX, scaleY);
    drawVertices(GL_TRIANGLE_FAN, vertices.get(), static_cast<GLsizei>(segments), drawColor);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments) {
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f);
}

void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                    unsigned int segments) {
    segments = cappedSegments("DrawPrimitives", segments);
    const size_t count = curveVertices(segments);
    auto vertices = allocate(count);
    if (!vertices) return;
    for (size_t i = 0; i < count; ++i) {
        // t is exactly 0 at the first vertex and 1 at the last, so the curve meets both ends. For
        // (0, 0), (10, 20), (20, 0) and 2 segments, the middle vertex has t 0.5 and lies at (10,
        // 10).
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        const float u = 1 - t;
        vertices[i] = Vec2(u * u * origin.x + 2 * u * t * control.x + t * t * destination.x,
                           u * u * origin.y + 2 * u * t * control.y + t * t * destination.y);
    }
    drawVertices(GL_LINE_STRIP, vertices.get(), static_cast<GLsizei>(count), drawColor);
}

void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                     const Vec2& destination, unsigned int segments) {
    segments = cappedSegments("DrawPrimitives", segments);
    const size_t count = curveVertices(segments);
    auto vertices = allocate(count);
    if (!vertices) return;
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        const float u = 1 - t;
        // The weights of the four points add up to 1; at t 0.5 they are 1/8, 3/8, 3/8 and 1/8.
        const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        vertices[i] = Vec2(a * origin.x + b * control1.x + c * control2.x + d * destination.x,
                           a * origin.y + b * control1.y + c * control2.y + d * destination.y);
    }
    drawVertices(GL_LINE_STRIP, vertices.get(), static_cast<GLsizei>(count), drawColor);
}

void drawCatmullRom(PointArray* points, unsigned int segments) {
    drawCardinalSpline(points, 0.5f, segments);
}

void drawCardinalSpline(PointArray* config, float tension, unsigned int segments) {
    if (!config || config->count() == 0) return;
    segments = cappedSegments("DrawPrimitives", segments);
    const size_t count = curveVertices(segments);
    auto vertices = allocate(count);
    if (!vertices) return;
    const ssize_t last = config->count() - 1;
    for (size_t i = 0; i < count; ++i) {
        // Which stretch between two control points, and where on it.
        const float along = static_cast<float>(i) / static_cast<float>(segments) * static_cast<float>(last);
        // Stretches get equal shares of the segments whatever their length: with 4 points and 6
        // segments, i = 3 gives along 1.5, so p is 1 and t is 0.5.
        ssize_t p = static_cast<ssize_t>(std::floor(along));
        // The final vertex falls on the last point, where no stretch begins, so it becomes the end
        // of the one before: along 3 gives p 2 and t 1. A single point stays at p 0.
        if (p >= last) p = last > 0 ? last - 1 : 0;
        const float t = last > 0 ? along - static_cast<float>(p) : 0.0f;
        // The first stretch asks for index -1 and the last for one past the end, so
        // getControlPointAtIndex has to accept indexes outside the list.
        vertices[i] = cardinalSplineAt(config->getControlPointAtIndex(p - 1),
                                       config->getControlPointAtIndex(p),
                                       config->getControlPointAtIndex(p + 1),
                                       config->getControlPointAtIndex(p + 2), tension, t);
    }
    drawVertices(GL_LINE_STRIP, vertices.get(), static_cast<GLsizei>(count), drawColor);
}

void setDrawColor4B(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    drawColor = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void setDrawColor4F(float r, float g, float b, float a) {
    drawColor = Color4F(r, g, b, a);
}

Color4F getDrawColor() {
    return drawColor;
}

void setPointSize(float size) {
    // Stored as given; begin sends it to the shader at the next drawing.
    pointSize = size;
}

float getPointSize() {
    return pointSize;
}

} // namespace DrawPrimitives
} // namespace tavik2d
