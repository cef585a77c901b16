// What a scene runs with its frames besides its 2D physics: a 3D physics world, a navigation mesh.
#pragma once

#include "engine/base/Ref.h"

namespace tavik2d {

class Camera;
class Renderer;

// The 3D physics and the navigation live in libraries above the engine; a scene reaches them
// only through this face, and retains what it holds of them.
class SceneSimulation : public Ref {
public:
    // One frame of dt seconds of the running scene (not called while the director is paused).
    virtual void stepWithScene(float dt) = 0;
    // Queues the debug picture as seen by the camera when debug drawing is on; the scene calls it
    // in that camera's pass, after its visit and before the pass is rendered.
    virtual void drawDebugWithScene(Renderer* renderer, Camera* camera) {
        (void)renderer;
        (void)camera;
    }
};

} // namespace tavik2d
