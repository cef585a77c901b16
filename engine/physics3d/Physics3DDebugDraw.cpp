// The debug view of a 3D physics world: the library's debug drawer, gathered into lines.
#include <GL/glew.h>

#include "engine/physics3d/Physics3DDebugDraw.h"

#include "engine/3d/Draw3D.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"

#include <btBulletDynamicsCommon.h>

namespace tavik2d {

// The library calls drawLine for every edge of every shape's outline.
class Physics3DDebugDrawer::Collector : public btIDebugDraw {
public:
    explicit Collector(std::vector<float>* lines) : _lines(lines) {}
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override {
        _lines->insert(_lines->end(), {float(from.x()), float(from.y()), float(from.z()), float(color.x()),
                                       float(color.y()), float(color.z()), 1.f, float(to.x()), float(to.y()),
                                       float(to.z()), float(color.x()), float(color.y()), float(color.z()), 1.f});
    }
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char* warningString) override { log("Physics3DWorld: %s", warningString); }
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int debugMode) override { _mode = debugMode; }
    int getDebugMode() const override { return _mode; }

private:
    std::vector<float>* _lines;
    int _mode = DBG_DrawWireframe;
};

Physics3DDebugDrawer::Physics3DDebugDrawer() = default;
Physics3DDebugDrawer::~Physics3DDebugDrawer() = default;

void Physics3DDebugDrawer::draw(btDiscreteDynamicsWorld* world, Renderer* renderer) {
    if (!world || !renderer) return;
    _lines.clear();
    Collector collector(&_lines);
    world->setDebugDrawer(&collector);
    world->debugDrawWorld();
    world->setDebugDrawer(nullptr);
    if (_lines.empty()) return;
    _command.init(0);
    _command.func = [this] { execute(); };
    renderer->addCommand(&_command);
}

void Physics3DDebugDrawer::execute() {
    GLProgram* program = draw3d::program(draw3d::Program::LINES);
    if (!program || _lines.empty()) return;
    // The camera whose pass runs the command: its view-projection is the director's projection.
    const Mat4& viewProjection =
        Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    glUniformMatrix4fv(draw3d::uniform(program, "u_viewProjection"), 1, GL_FALSE, viewProjection.m);
    draw3d::State state;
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
