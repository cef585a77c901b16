// The physics component: what ties a 3D physics object to a node.
#pragma once

#include "engine/2d/Component.h"
#include "engine/base/Mat4.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Vec.h"
#include "engine/physics3d/Physics3DObject.h"

#include <string>

namespace tavik2d {

class Physics3DWorld;

// Keeps (retains) one physics object and moves the owner node and the object together: the
// object sits at the node's transform in its scene's space (Scene::nodeToSceneSpace: the world of
// the scene's physics, which moves with the scene wherever it is drawn) times the offset
// (translation and rotation) given at creation. Scale never reaches the physics.
class Physics3DComponent : public Component {
public:
    enum class PhysicsSyncFlag {
        NONE = 0,
        NODE_TO_PHYSICS = 1,  // the node leads: its transform goes to the object before a step
        PHYSICS_TO_NODE = 2,  // the object leads: its transform comes back to the node after a step
        NODE_AND_NODE = NODE_TO_PHYSICS | PHYSICS_TO_NODE,
    };

    Physics3DComponent();
    ~Physics3DComponent() override;

    static Physics3DComponent* create();
    // rotation: a zero quaternion means none.
    static Physics3DComponent* create(Physics3DObject* physicsObj, const Vec3& translateInPhysics = Vec3::ZERO,
                                      const Quaternion& rotInPhsyics = Quaternion::ZERO);

    // The name under which the component sits on its node.
    static const std::string& getPhysics3DComponentName();

    void setPhysics3DObject(Physics3DObject* physicsObj);
    Physics3DObject* getPhysics3DObject() const { return _physics3DObj; }
    void setTransformInPhysics(const Vec3& translateInPhysics, const Quaternion& rotInPhsyics);
    void setSyncFlag(PhysicsSyncFlag syncFlag) { _syncFlag = syncFlag; }
    PhysicsSyncFlag getSyncFlag() const { return _syncFlag; }

    // Adds the object to the world, and this component to the world's steps; an object the node
    // leads is put where the node stands.
    void addToPhysicsWorld(Physics3DWorld* world);
    // The node's transform in its scene (without scale) times the offset, onto a rigid body.
    void syncNodeToPhysics();
    // The object's transform, less the offset, onto the node in its parent's space.
    void syncPhysicsToNode();

    // Called by the world it stepped with when that world goes.
    void worldGone() { _world = nullptr; }

    // The component joins the 3D world of the scene its node enters, and leaves it on exit.
    void onEnter() override;
    void onExit() override;

private:
    Physics3DObject* _physics3DObj = nullptr;
    Physics3DWorld* _world = nullptr;  // the world whose steps sync this component; weak
    PhysicsSyncFlag _syncFlag = PhysicsSyncFlag::PHYSICS_TO_NODE;
    Mat4 _transformInPhysics;
    Mat4 _invTransformInPhysics;
};

} // namespace tavik2d
