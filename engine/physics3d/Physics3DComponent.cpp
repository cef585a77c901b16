// The physics component: nodes moved by (or moving) their 3D physics objects.
#include "engine/physics3d/Physics3DComponent.h"

#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/physics3d/Physics3DRigidBody.h"
#include "engine/physics3d/Physics3DSupport.h"
#include "engine/physics3d/Physics3DWorld.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

namespace {

// The transform without its scale: physics objects are never scaled.
Mat4 withoutScale(const Mat4& m) {
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    m.decompose(&scale, &rotation, &translation);
    Mat4 result;
    Mat4::createRotation(rotation, &result);
    result.m[12] = translation.x;
    result.m[13] = translation.y;
    result.m[14] = translation.z;
    return result;
}

// Whether two rigid transforms are the same but for what rounding leaves: a node synced from its
// body and back gives the body's transform again within that.
bool sameTransform(const btTransform& a, const btTransform& b) {
    const btVector3& p = a.getOrigin();
    const btScalar reach = 1 + std::max({std::fabs(p.x()), std::fabs(p.y()), std::fabs(p.z())});
    if ((p - b.getOrigin()).length() > 1e-5f * reach) return false;
    for (int row = 0; row < 3; ++row)
        if ((a.getBasis()[row] - b.getBasis()[row]).length() > 1e-5f) return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Physics3DComponent

Physics3DComponent::Physics3DComponent() { setName(getPhysics3DComponentName()); }

Physics3DComponent::~Physics3DComponent() {
    if (_world) _world->removeComponent(this);
    safeRelease(_physics3DObj);
}

const std::string& Physics3DComponent::getPhysics3DComponentName() {
    static const std::string name = "___Physics3DComponent___";
    return name;
}

Physics3DComponent* Physics3DComponent::create() { return makeAutoreleased<Physics3DComponent>(); }

Physics3DComponent* Physics3DComponent::create(Physics3DObject* physicsObj, const Vec3& translateInPhysics,
                                               const Quaternion& rotInPhsyics) {
    auto* component = makeAutoreleased<Physics3DComponent>();
    component->setPhysics3DObject(physicsObj);
    component->setTransformInPhysics(translateInPhysics, rotInPhsyics);
    return component;
}

void Physics3DComponent::setPhysics3DObject(Physics3DObject* physicsObj) {
    safeRetain(physicsObj);
    safeRelease(_physics3DObj);
    _physics3DObj = physicsObj;
}

void Physics3DComponent::setTransformInPhysics(const Vec3& translateInPhysics, const Quaternion& rotInPhsyics) {
    if (!physics3d::takes("Physics3DComponent::setTransformInPhysics", translateInPhysics, rotInPhsyics)) return;
    // A zero quaternion gives the identity rotation here.
    Mat4::createRotation(rotInPhsyics, &_transformInPhysics);
    _transformInPhysics.m[12] = translateInPhysics.x;
    _transformInPhysics.m[13] = translateInPhysics.y;
    _transformInPhysics.m[14] = translateInPhysics.z;
    _invTransformInPhysics = _transformInPhysics.getInversed();
}

void Physics3DComponent::addToPhysicsWorld(Physics3DWorld* world) {
    if (!world) return;
    if (_physics3DObj) world->addPhysics3DObject(_physics3DObj);
    if (_world && _world != world) _world->removeComponent(this);
    _world = world;
    world->addComponent(this);
    // A node that leads its object puts it where the node stands as it joins, as the 2D world
    // does: its scene may be drawn a while before it steps (the scene a transition brings in).
    if (static_cast<int>(_syncFlag) & static_cast<int>(PhysicsSyncFlag::NODE_TO_PHYSICS)) syncNodeToPhysics();
}

void Physics3DComponent::syncNodeToPhysics() {
    auto* body = dynamic_cast<Physics3DRigidBody*>(_physics3DObj);
    if (!body || !_owner) return;
    const Mat4 transform = withoutScale(Scene::nodeToSceneSpace(_owner)) * _transformInPhysics;
    // A node a script put at a place that is not a number leaves the body where it is.
    if (!allWithin(physics3d::kMostMagnitude, transform)) return;
    // A node that stands where its body is leaves it as it is (asleep, say); one the game moved
    // takes it along, awake.
    btRigidBody* rigid = body->getRigidBody();
    const btTransform place = physics3d::toBt(transform);
    if (sameTransform(place, rigid->getWorldTransform())) return;
    rigid->setWorldTransform(place);
    if (btMotionState* motion = rigid->getMotionState()) motion->setWorldTransform(place);
    // What rests on it may have lost its support.
    if (Physics3DWorld* world = body->getSimulatingWorld()) world->wakeTouching(rigid);
    else rigid->activate();
}

void Physics3DComponent::syncPhysicsToNode() {
    if (!_physics3DObj || !_owner) return;
    Mat4 parent;
    if (Node* up = _owner->getParent()) parent = Scene::nodeToSceneSpace(up);
    const Mat4 local = parent.getInversed() * _physics3DObj->getWorldTransform() * _invTransformInPhysics;
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    local.decompose(&scale, &rotation, &translation);
    if (!allFinite(translation, rotation)) return;
    _owner->setPosition3D(translation);
    _owner->setRotationQuat(rotation);
}

} // namespace tavik2d
