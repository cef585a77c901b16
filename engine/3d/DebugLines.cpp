// Debug lines: one GL_LINES draw of coloured segments through the camera drawing.
#include <GL/glew.h>

#include "engine/3d/DebugLines.h"

#include "engine/3d/Draw3D.h"
#include "engine/base/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"

#include <cmath>
#include <limits>

namespace tavik2d {

void DebugLines::add(const Vec3& from, const Vec3& to, const Color4F& color) {
    _lines.insert(_lines.end(), {from.x, from.y, from.z, color.r, color.g, color.b, color.a, to.x, to.y, to.z,
                                 color.r, color.g, color.b, color.a});
}

void DebugLines::addCircle(const Vec3& center, float radius, const Vec3& axisU, const Vec3& axisV,
                           const Color4F& color, int segments) {
    const auto at = [&](int i) {
        const float angle = 2 * static_cast<float>(M_PI) * static_cast<float>(i) / static_cast<float>(segments);
        return center + axisU * (radius * std::cos(angle)) + axisV * (radius * std::sin(angle));
    };
    for (int i = 0; i < segments; ++i) add(at(i), at(i + 1), color);
}

void DebugLines::queue(Renderer* renderer, bool overlay) {
    if (!renderer || _lines.empty()) return;
    _overlay = overlay;
    _command.init(overlay ? std::numeric_limits<float>::max() : 0);
    _command.func = [this] { execute(); };
    renderer->addCommand(&_command);
}

void DebugLines::execute() {
    GLProgram* program = draw3d::program(draw3d::Program::LINES);
    if (!program || _lines.empty()) return;
    // The camera whose pass runs the command: its view-projection is the director's projection.
    const Mat4& viewProjection = Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    glUniformMatrix4fv(draw3d::uniform(program, "u_viewProjection"), 1, GL_FALSE, viewProjection.m);
    draw3d::State state;
    state.depthTest = !_overlay;
    state.depthWrite = false;
    draw3d::applyState(state);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLsizei stride = 7 * sizeof(float);
    glVertexAttribPointer(VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride, _lines.data());
    glVertexAttribPointer(VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, stride, _lines.data() + 3);
    glDrawArrays(GL_LINES, 0, GLsizei(_lines.size() / 7));
    draw3d::endDraw();
}

} // namespace tavik2d
