// The physics sprite: a 3D sprite that carries a rigid body of its own.
#pragma once

#include "engine/3d/Sprite3D.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Vec.h"
#include "engine/physics3d/Physics3DComponent.h"
#include "engine/physics3d/Physics3DObject.h"
#include "engine/physics3d/Physics3DRigidBody.h"

#include <string>

namespace tavik2d {

// A 3D sprite with a rigid body of its own, made from a description, through a physics component
// that the sprite holds.
class PhysicsSprite3D : public Sprite3D {
public:
    PhysicsSprite3D() = default;
    ~PhysicsSprite3D() override;

    // Null when the model cannot be loaded or the description is null.
    static PhysicsSprite3D* create(const std::string& modelPath, Physics3DRigidBodyDes* rigidDes,
                                   const Vec3& translateInPhysics = Vec3::ZERO,
                                   const Quaternion& rotInPhsyics = Quaternion::ZERO);

    Physics3DObject* getPhysicsObj() const;
    void setSyncFlag(Physics3DComponent::PhysicsSyncFlag syncFlag);
    void syncNodeToPhysics();
    void syncPhysicsToNode();

private:
    Physics3DComponent* _physicsComponent = nullptr;
};

} // namespace tavik2d
