// The common base of the 3D physics objects: its world reference and collision callback.
#include "engine/physics3d/Physics3DObject.h"

#include "engine/physics3d/Physics3DWorld.h"

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Physics3DObject

Physics3DObject::~Physics3DObject() {
    if (_physicsWorld) _physicsWorld->forgetReferrer(this);
}

void Physics3DObject::setPhysicsWorld(Physics3DWorld* world) {
    if (world == _physicsWorld) return;
    if (_physicsWorld) _physicsWorld->forgetReferrer(this);
    _physicsWorld = world;
    if (world) world->addReferrer(this);
}

void Physics3DObject::setMask(unsigned int mask) {
    if (mask == _mask) return;
    _mask = mask;
    if (_simulatingWorld) _simulatingWorld->refilter(this);
}

void Physics3DObject::setCollisionCallback(const CollisionCallbackFunc& callback) {
    _collisionCallback = callback;
}

} // namespace tavik2d
