// Debug lines: one line draw of coloured segments through the camera drawing.
#include "engine/3d/DebugLines.h"

#include "engine/2d/Draw3D.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"

#include <cmath>
#include <limits>

namespace tavik2d {

void DebugLines::add(const Vec3& from, const Vec3& to, const Color4F& color) {
    // One segment is 14 floats: two ends of 7, each with its own copy of the colour. transform and
    // queue rely on this layout.
    _lines.insert(_lines.end(), {from.x, from.y, from.z, color.r, color.g, color.b, color.a, to.x, to.y, to.z,
                                 color.r, color.g, color.b, color.a});
}

void DebugLines::addCircle(const Vec3& center, float radius, const Vec3& axisU, const Vec3& axisV,
                           const Color4F& color, int segments) {
    const auto at = [&](int i) {
        // Point number segments lands on the full turn, so the last segment closes the ring. With
        // 24 segments each step is 15 degrees. A count of 0 or less adds nothing, and the division
        // is not reached.
        const float angle = 2 * static_cast<float>(M_PI) * static_cast<float>(i) / static_cast<float>(segments);
        return center + axisU * (radius * std::cos(angle)) + axisV * (radius * std::sin(angle));
    };
    for (int i = 0; i < segments; ++i) add(at(i), at(i + 1), color);
}

void DebugLines::transform(const Mat4& m) {
    // Steps from one line end to the next and rewrites only the first three floats, leaving the
    // colour alone.
    for (size_t at = 0; at + 7 <= _lines.size(); at += 7) {
        Vec3 p(_lines[at], _lines[at + 1], _lines[at + 2]);
        m.transformPoint(&p);
        _lines[at] = p.x;
        _lines[at + 1] = p.y;
        _lines[at + 2] = p.z;
    }
}

void DebugLines::queue(Renderer* renderer, bool overlay) {
    if (!renderer || _lines.empty()) return;
    GLProgram* program = draw3d::program(draw3d::Program::LINES);
    if (!program) return;
    _buffer.set(_lines);
    MeshCommand::State state;
    state.depthTest = !overlay;
    state.depthWrite = false;
    // Overlay lines take the largest order value so they sort last. A vertex is 28 bytes, with the
    // colour at byte 12.
    _command.init(overlay ? std::numeric_limits<float>::max() : 0, program, state, &_buffer, 7 * sizeof(float),
                  {{VERTEX_ATTRIB_POSITION, 3, 0}, {VERTEX_ATTRIB_COLOR, 4, 3 * sizeof(float)}},
                  MeshCommand::Primitive::LINES);
    // Seen by the camera whose pass draws them: lines a script asks for between frames show in
    // the next pass.
    _command.setPassViewProjection("u_viewProjection");
    // The command is passed by address, and being a member it outlives this call.
    renderer->addCommand(&_command);
}

} // namespace tavik2d
