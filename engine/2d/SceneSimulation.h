// What nodes and scenes run with besides their own tree: a node's 2D body; a scene's 2D and 3D
// physics worlds and its navigation mesh.
#pragma once

#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"

namespace tavik2d {

class Node;
class PhysicsBody;
class PhysicsWorld;
class Renderer;
class Scene;

// The physics and the navigation live in libraries above the scene graph; nodes and scenes reach
// them only through these faces, which those libraries' classes implement.

// A 2D physics body as its node holds it (retained).
class NodeBody : public Ref {
public:
    virtual PhysicsBody* asPhysicsBody() = 0;
    virtual Node* getNode() const = 0;
    virtual void setNode(Node* node) = 0;
    // Joins the 2D world of the scene, when the scene has one.
    virtual void joinWorldOf(const Scene* scene) = 0;
    // Leaves its world (the node keeps the body).
    virtual void removeFromWorld() = 0;
};

// A scene's 2D physics world, owned by the scene.
class SceneWorld {
public:
    virtual ~SceneWorld() = default;
    virtual PhysicsWorld* asPhysicsWorld() = 0;
    // One frame of dt seconds of the running scene (not called while the director is paused).
    virtual void update(float dt) = 0;
    // Queues what the visiting camera draws of the debug picture of what debug drawing is on
    // for; place takes the world's space (the scene's) where the scene is drawn.
    virtual void debugDraw(Renderer* renderer, const Mat4& place) = 0;
};

// How the physics worlds (2D and 3D) keep time with the frames: they step in ticks of a
// sixtieth of a second, as many as cover the time, carrying what is left of a tick to the next
// frame. A frame longer than kMostFrameTicks ticks is a stall: only that much of it is stepped
// (and the cut reported once per world), or the frames after it would be longer still.
namespace physicstime {
constexpr double kTick = 1.0 / 60;
constexpr int kMostFrameTicks = 15;
constexpr double kMostFrameTime = kMostFrameTicks * kTick;
} // namespace physicstime

// A 3D physics world or a navigation mesh that a scene steps with its frames (retained).
class SceneSimulation : public Ref {
public:
    // One frame of dt seconds of the running scene (not called while the director is paused).
    virtual void stepWithScene(float dt) = 0;
    // Queues the debug picture when debug drawing is on; the scene calls it in the pass of the
    // camera chosen for the picture, after its visit and wherever the scene is drawn, so the
    // picture takes that camera's view. place takes the scene's space (where the simulation
    // lives, see Scene::nodeToSceneSpace) to where the scene is drawn.
    virtual void drawDebugWithScene(Renderer* renderer, const Mat4& place) = 0;
};

} // namespace tavik2d
