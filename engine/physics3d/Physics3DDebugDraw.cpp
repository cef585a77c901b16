// The debug view of a 3D physics world: the library's debug drawer, gathered into lines.
#include "engine/physics3d/Physics3DDebugDraw.h"

#include "engine/base/Log.h"
#include "engine/physics3d/Physics3DSupport.h"

#include <btBulletDynamicsCommon.h>

namespace tavik2d {

// The library calls drawLine for every edge of every shape's outline.
class Physics3DDebugDrawer::Collector : public btIDebugDraw {
public:
    explicit Collector(DebugLines* lines) : _lines(lines) {}
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override {
        _lines->add(physics3d::fromBt(from), physics3d::fromBt(to),
                    Color4F(float(color.x()), float(color.y()), float(color.z()), 1.f));
    }
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    // The text goes in as an argument, not as the format, so a percent sign in it is printed as it
    // is.
    void reportErrorWarning(const char* warningString) override { log("Physics3DWorld: %s", warningString); }
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int debugMode) override { _mode = debugMode; }
    int getDebugMode() const override { return _mode; }

private:
    DebugLines* _lines;
    // Bullet asks for this mode before it draws shapes; with no mode bits set it would send no
    // outlines.
    int _mode = DBG_DrawWireframe;
};

Physics3DDebugDrawer::Physics3DDebugDrawer() = default;
Physics3DDebugDrawer::~Physics3DDebugDrawer() = default;

void Physics3DDebugDrawer::draw(btDiscreteDynamicsWorld* world, Renderer* renderer, const Mat4& place) {
    // This returns before the clear, so getLines still gives the lines of the last draw.
    if (!world || !renderer) return;
    _lines.clear();
    Collector collector(&_lines);
    // The collector lives on the stack, so the world has to let go of it before draw returns or it
    // would keep a dangling pointer.
    world->setDebugDrawer(&collector);
    world->debugDrawWorld();
    world->setDebugDrawer(nullptr);
    // Lines are gathered in the physics world's own space and moved once at the end.
    if (!place.isIdentity()) _lines.transform(place);
    _lines.queue(renderer, false);
}

} // namespace tavik2d
