// The scene: the root node the director runs.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class Camera;
class EventCustom;
class PhysicsWorld;

// A scene fills the view: its content size is the director's win size, and its position is
// its origin (the anchor point is ignored for positioning).
class Scene : public Node {
public:
    TV_CREATE_FUNC(Scene)
    static Scene* createWithSize(const Size& size);
    Scene();

    bool init() override;
    bool initWithSize(const Size& size);

    // A scene with a physics world, which it owns and steps with the director's frames.
    static Scene* createWithPhysics();
    bool initWithPhysics();
    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld; }
    ~Scene() override;

    std::string getDescription() const override;
    Scene* getScene() const override { return const_cast<Scene*>(this); }

    // The stand-in has no cameras of its own: null unless one was set.
    Camera* getDefaultCamera() const { return _defaultCamera; }
    void setCameraOrderDirty() { _cameraOrderDirty = true; }
    bool isCameraOrderDirty() const { return _cameraOrderDirty; }
    // Visits the scene once per visible camera in its tree, in the cameras' render order, with
    // that camera as the visiting one (none after the frame); a scene without cameras is visited
    // once with none. The renderer is not used.
    virtual void render(Renderer* renderer);
    virtual void onProjectionChanged(EventCustom* event) { (void)event; }

protected:
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
    PhysicsWorld* _physicsWorld = nullptr;
    // The frame's physics step, unless the director is paused.
    void stepPhysics();
};

} // namespace tavik2d
