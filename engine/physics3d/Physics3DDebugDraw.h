// The debug view of a 3D physics world: the library's outline of every body's shape, as lines.
#pragma once

#include "engine/3d/DebugLines.h"

#include <vector>

class btDiscreteDynamicsWorld;

namespace tavik2d {

class Renderer;

// Collects the world's lines when asked and queues one command that draws them, depth tested,
// through the camera drawing when it runs.
class Physics3DDebugDrawer {
public:
    Physics3DDebugDrawer();
    ~Physics3DDebugDrawer();

    // Gathers the lines of the world's bodies now and queues them, moved by place; nothing for
    // a null world.
    void draw(btDiscreteDynamicsWorld* world, Renderer* renderer, const Mat4& place);
    // Floats per line corner: x, y, z, r, g, b, a.
    const std::vector<float>& getLines() const { return _lines.getLines(); }

private:
    class Collector;

    DebugLines _lines;
};

} // namespace tavik2d
