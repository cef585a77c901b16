// Physics sprites: a 3D sprite and the physics component of its own rigid body.
#include "engine/physics3d/PhysicsSprite3D.h"

#include "engine/physics3d/Physics3DComponent.h"
#include "engine/physics3d/Physics3DRigidBody.h"

namespace tavik2d {

// Builds a model sprite together with a rigid body and the physics component that links the two.
// create() is the one step that sets the component; the other methods pass their calls on to it. A
// sprite made by the constructor alone has no component, so its sync calls do nothing and
// getPhysicsObj() gives null.
PhysicsSprite3D::~PhysicsSprite3D() { safeRelease(_physicsComponent); }

PhysicsSprite3D* PhysicsSprite3D::create(const std::string& modelPath, Physics3DRigidBodyDes* rigidDes,
                                         const Vec3& translateInPhysics, const Quaternion& rotInPhsyics) {
    if (!rigidDes) return nullptr;
    auto* sprite = new PhysicsSprite3D();
    if (!sprite->initWithFile(modelPath)) {
        delete sprite;
        return nullptr;
    }
    Physics3DRigidBody* body = Physics3DRigidBody::create(rigidDes);
    sprite->_physicsComponent = Physics3DComponent::create(body, translateInPhysics, rotInPhsyics);
    // The sprite's own reference, paired with the release in the destructor: the pointer stays
    // valid even if the component is later removed from the sprite.
    sprite->_physicsComponent->retain();
    sprite->addComponent(sprite->_physicsComponent);
    sprite->autorelease();
    return sprite;
}

Physics3DObject* PhysicsSprite3D::getPhysicsObj() const {
    return _physicsComponent ? _physicsComponent->getPhysics3DObject() : nullptr;
}

void PhysicsSprite3D::setSyncFlag(Physics3DComponent::PhysicsSyncFlag syncFlag) {
    if (_physicsComponent) _physicsComponent->setSyncFlag(syncFlag);
}

void PhysicsSprite3D::syncNodeToPhysics() {
    if (_physicsComponent) _physicsComponent->syncNodeToPhysics();
}

void PhysicsSprite3D::syncPhysicsToNode() {
    if (_physicsComponent) _physicsComponent->syncPhysicsToNode();
}

} // namespace tavik2d
