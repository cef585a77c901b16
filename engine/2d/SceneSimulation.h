// What a scene runs with its frames besides its 2D physics: a 3D physics world, a navigation mesh.
#pragma once

#include "engine/base/Ref.h"

namespace tavik2d {

class Renderer;

// The 3D physics and the navigation live in libraries above the engine; a scene reaches them
// only through this face, and retains what it holds of them.
class SceneSimulation : public Ref {
public:
    // One frame of dt seconds of the running scene (not called while the director is paused).
    virtual void stepWithScene(float dt) = 0;
    // Queues the debug picture when debug drawing is on; the scene calls it in the pass of the
    // camera chosen for the picture, after its visit and before the pass is rendered, so the
    // picture takes that camera's view.
    virtual void drawDebugWithScene(Renderer* renderer) = 0;
};

} // namespace tavik2d
