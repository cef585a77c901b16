// The 3D physics world over the library's discrete dynamics world.
#include "engine/physics3d/Physics3DWorld.h"

#include "engine/base/Log.h"
#include "engine/base/Stage.h"
#include "engine/physics3d/Physics3DComponent.h"
#include "engine/physics3d/Physics3DConstraint.h"
#include "engine/physics3d/Physics3DDebugDraw.h"
#include "engine/physics3d/Physics3DObject.h"
#include "engine/physics3d/Physics3DRigidBody.h"
#include "engine/physics3d/Physics3DSupport.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>

namespace tavik2d {

using physics3d::fromBt;
using physics3d::toBt;

namespace {

Physics3DObject* objectOf(const btCollisionObject* object) {
    return object ? static_cast<Physics3DObject*>(object->getUserPointer()) : nullptr;
}

// Two of the world's objects meet only when their masks share a bit.
struct MaskFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0 ||
            (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0) {
            return false;
        }
        auto* a = objectOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
        auto* b = objectOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
        return !a || !b || (a->getMask() & b->getMask()) != 0;
    }
};

// Whether the library can turn the body: a moving rigid body with every moment of inertia above 0.
bool turns(const btCollisionObject* object) {
    const btRigidBody* body = btRigidBody::upcast(object);
    if (!body || body->getInvMass() == 0) return false;
    const btVector3& inverse = body->getInvInertiaDiagLocal();
    return inverse.x() > 0 && inverse.y() > 0 && inverse.z() > 0;
}

// The rolling friction of a contact resists the turning of both bodies; where neither can turn
// (a body made without its inertia, the default, resting on a static one) the library's
// constraint divides by zero and gives both bodies, and the bodies they touch next, NaN places.
// Such a contact has none.
btScalar combinedRollingFriction(const btCollisionObject* a, const btCollisionObject* b) {
    if (!turns(a) && !turns(b)) return 0;
    return btManifoldResult::calculateCombinedRollingFriction(a, b);
}

template <class T>
void eraseOne(std::vector<T*>& list, T* item) {
    auto at = std::find(list.begin(), list.end(), item);
    if (at != list.end()) list.erase(at);
}

template <class T>
bool contains(const std::vector<T*>& list, T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

Physics3DWorld::Physics3DWorld()
    : _configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      _dispatcher(std::make_unique<btCollisionDispatcher>(_configuration.get())),
      _broadphase(std::make_unique<btDbvtBroadphase>()),
      _solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      _maskFilter(std::make_unique<MaskFilter>()),
      _world(std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                                       _configuration.get())) {
    _world->setGravity(btVector3(0, -9.8f, 0));
    _world->getPairCache()->setOverlapFilterCallback(_maskFilter.get());
    gCalculateCombinedRollingFrictionCallback = combinedRollingFriction;
}

Physics3DWorld::~Physics3DWorld() {
    removeAllPhysics3DConstraints();
    removeAllPhysics3DObjects();
    for (Physics3DObject* object : _referrers) object->_physicsWorld = nullptr;
    _referrers.clear();
    for (Physics3DComponent* component : _components) component->worldGone();
    _components.clear();
    _world.reset();
}

void Physics3DWorld::setGravity(const Vec3& gravity) {
    if (!physics3d::takes("Physics3DWorld::setGravity", gravity)) return;
    const btVector3 g = toBt(gravity);
    // The library gives the new gravity to the awake bodies only; a resting one would keep the
    // old pull, even once woken. Every body of the world takes it, static and kinematic ones too
    // (which it pulls once they are given a mass or let go), and a moving one it changes for
    // wakes to feel it.
    _world->setGravity(g);
    for (int i = 0; i < _world->getNumCollisionObjects(); ++i) {
        btRigidBody* body = btRigidBody::upcast(_world->getCollisionObjectArray()[i]);
        if (!body || (body->getFlags() & BT_DISABLE_WORLD_GRAVITY) || body->getGravity() == g) continue;
        body->setGravity(g);
        if (!body->isStaticOrKinematicObject()) body->activate();
    }
}

void Physics3DWorld::giveGravity(btRigidBody* body) const {
    if (!(body->getFlags() & BT_DISABLE_WORLD_GRAVITY)) body->setGravity(_world->getGravity());
}

void Physics3DWorld::refileBody(btRigidBody* body) {
    if (!body || !body->isInWorld()) return;
    auto* object = static_cast<Physics3DObject*>(body->getUserPointer());
    if (!object || object->_simulatingWorld != this) return;
    _world->removeRigidBody(body);
    _world->addRigidBody(body);
    giveGravity(body);
    body->activate();
}
Vec3 Physics3DWorld::getGravity() const { return fromBt(_world->getGravity()); }

void Physics3DWorld::wakeTouching(btCollisionObject* object) {
    if (!object) return;
    object->activate();
    const int manifolds = _dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* manifold = _dispatcher->getManifoldByIndexInternal(i);
        if (manifold->getNumContacts() <= 0) continue;
        const btCollisionObject* other = manifold->getBody0() == object   ? manifold->getBody1()
                                         : manifold->getBody1() == object ? manifold->getBody0()
                                                                          : nullptr;
        // The library keeps its objects mutable; the manifold only lends them as const.
        if (other) const_cast<btCollisionObject*>(other)->activate();
    }
}

void Physics3DWorld::refilter(Physics3DObject* object) {
    btCollisionObject* collision = object ? object->getCollisionObject() : nullptr;
    if (!collision || object->_simulatingWorld != this || !collision->getBroadphaseHandle()) return;
    wakeTouching(collision);
    _world->refreshBroadphaseProxy(collision);
}

// ---------------------------------------------------------------------------------------------
// Objects

void Physics3DWorld::addReferrer(Physics3DObject* object) {
    if (!contains(_referrers, object)) _referrers.push_back(object);
}

void Physics3DWorld::forgetReferrer(Physics3DObject* object) { eraseOne(_referrers, object); }

void Physics3DWorld::addPhysics3DObject(Physics3DObject* object) {
    if (!object) return;
    btCollisionObject* collision = object->getCollisionObject();
    if (!collision || collision->getBroadphaseHandle()) return;  // already simulated somewhere
    object->retain();
    _objects.push_back(object);
    if (auto* body = btRigidBody::upcast(collision)) {
        _world->addRigidBody(body);
        // The library gives the world's gravity to dynamic bodies only; and a body that rested
        // when it left would rest on wherever it is put now.
        giveGravity(body);
        body->activate();
    } else {
        _world->addCollisionObject(collision);
    }
    object->_simulatingWorld = this;
    object->setPhysicsWorld(this);
    joinWaitingConstraints();
}

void Physics3DWorld::joinWaitingConstraints() {
    std::vector<Waiting> waiting = _waitingConstraints;
    for (const Waiting& entry : waiting) {
        Physics3DConstraint* constraint = entry.constraint;
        if (constraint->_inWorld) {
            dropWaiting(constraint);  // another world took it meanwhile
        } else if (holdsBodiesOf(constraint)) {
            addPhysics3DConstraint(constraint, entry.disableCollisions);
        }
    }
}

void Physics3DWorld::dropAbandonedConstraints() {
    // A body that left is held by its constraints: once nothing else holds it (its node is gone)
    // it cannot come back, and the constraint, which keeps it, would keep both for good.
    const auto abandoned = [this](const Physics3DRigidBody* body) {
        return body && !contains<Physics3DObject>(_objects, const_cast<Physics3DRigidBody*>(body)) &&
               body->getReferenceCount() <= static_cast<unsigned int>(body->_joinedBy);
    };
    std::vector<Waiting> waiting = _waitingConstraints;
    for (const Waiting& entry : waiting) {
        if (entry.bodyLeft && (abandoned(entry.constraint->getBodyA()) || abandoned(entry.constraint->getBodyB())))
            dropWaiting(entry.constraint);
    }
}

bool Physics3DWorld::dropWaiting(Physics3DConstraint* constraint) {
    const auto at = std::find_if(_waitingConstraints.begin(), _waitingConstraints.end(),
                                 [constraint](const Waiting& waiting) { return waiting.constraint == constraint; });
    if (at == _waitingConstraints.end()) return false;
    _waitingConstraints.erase(at);
    constraint->release();
    return true;
}

void Physics3DWorld::detach(Physics3DObject* object) {
    object->_simulatingWorld = nullptr;
    btCollisionObject* collision = object->getCollisionObject();
    if (auto* body = btRigidBody::upcast(collision)) {
        _world->removeRigidBody(body);
    } else if (collision) {
        _world->removeCollisionObject(collision);
    }
    if (object->getPhysicsWorld() == this) object->setPhysicsWorld(nullptr);
}

void Physics3DWorld::removePhysics3DObject(Physics3DObject* object) {
    if (!object || !contains(_objects, object)) return;
    // The library's constraints on the body point at it: they leave the simulation with it, and
    // wait for it to come back (its node moved to another parent), as a 2D joint does.
    std::vector<Physics3DConstraint*> joined;
    for (Physics3DConstraint* constraint : _constraints) {
        if (constraint->getBodyA() == object || constraint->getBodyB() == object) joined.push_back(constraint);
    }
    for (Physics3DConstraint* constraint : joined) {
        eraseOne(_constraints, constraint);
        detach(constraint);
        // The world's hold on the constraint passes to the waiting list.
        _waitingConstraints.push_back({constraint, constraint->_disableCollisions, true});
    }
    eraseOne(_objects, object);
    wakeTouching(object->getCollisionObject());
    detach(object);
    object->release();
}

void Physics3DWorld::removeAllPhysics3DObjects() {
    removeAllPhysics3DConstraints();
    std::vector<Physics3DObject*> objects;
    objects.swap(_objects);
    for (Physics3DObject* object : objects) detach(object);
    for (Physics3DObject* object : objects) object->release();
}

// ---------------------------------------------------------------------------------------------
// Constraints

bool Physics3DWorld::holdsBodiesOf(const Physics3DConstraint* constraint) const {
    for (Physics3DRigidBody* body : {constraint->getBodyA(), constraint->getBodyB()}) {
        if (body && !contains<Physics3DObject>(_objects, body)) return false;
    }
    return true;
}

void Physics3DWorld::addPhysics3DConstraint(Physics3DConstraint* constraint, bool disableCollisionsBetweenLinkedObjs) {
    if (!constraint || !constraint->getbtContraint() || constraint->_inWorld) return;
    // The library steps a constraint only together with its bodies: one whose bodies have not
    // joined yet (their nodes enter the scene later) waits for them.
    if (!holdsBodiesOf(constraint)) {
        for (const Waiting& waiting : _waitingConstraints)
            if (waiting.constraint == constraint) return;
        constraint->retain();
        _waitingConstraints.push_back({constraint, disableCollisionsBetweenLinkedObjs, false});
        return;
    }
    constraint->retain();
    dropWaiting(constraint);
    constraint->_inWorld = true;
    constraint->_disableCollisions = disableCollisionsBetweenLinkedObjs;
    _constraints.push_back(constraint);
    _world->addConstraint(constraint->getbtContraint(), disableCollisionsBetweenLinkedObjs);
    if (Physics3DRigidBody* body = constraint->getBodyA()) body->addConstraint(constraint);
    if (Physics3DRigidBody* body = constraint->getBodyB()) body->addConstraint(constraint);
}

void Physics3DWorld::detach(Physics3DConstraint* constraint) {
    _world->removeConstraint(constraint->getbtContraint());
    constraint->_inWorld = false;
    if (Physics3DRigidBody* body = constraint->getBodyA()) body->removeConstraint(constraint);
    if (Physics3DRigidBody* body = constraint->getBodyB()) body->removeConstraint(constraint);
}

void Physics3DWorld::removePhysics3DConstraint(Physics3DConstraint* constraint) {
    if (!constraint || dropWaiting(constraint) || !contains(_constraints, constraint)) return;
    eraseOne(_constraints, constraint);
    detach(constraint);
    constraint->release();
}

void Physics3DWorld::removeAllPhysics3DConstraints() {
    while (!_waitingConstraints.empty()) dropWaiting(_waitingConstraints.back().constraint);
    std::vector<Physics3DConstraint*> constraints;
    constraints.swap(_constraints);
    for (Physics3DConstraint* constraint : constraints) detach(constraint);
    for (Physics3DConstraint* constraint : constraints) constraint->release();
}

// ---------------------------------------------------------------------------------------------
// Stepping

void Physics3DWorld::addComponent(Physics3DComponent* component) {
    if (component && !contains(_components, component)) _components.push_back(component);
}

void Physics3DWorld::removeComponent(Physics3DComponent* component) { eraseOne(_components, component); }

void Physics3DWorld::stepSimulate(float dt) {
    // A callback that steps the world again would step it from inside its own report.
    if (_stepping) return;
    // The library keeps the time it has not stepped yet and counts its fixed steps in an int: a
    // time that is not finite would stay in it for good, an enormous one overflows the count.
    if (!takesValue("Physics3DWorld::stepSimulate", std::isfinite(dt) && dt >= 0)) return;
    // As the 2D world: ticks of a sixtieth of a second, as many as cover the time (the library
    // carries what is left of a tick), and a stall cut to the most a frame steps.
    if (dt > physicstime::kMostFrameTime) {
        if (!_droppedTimeReported) {
            _droppedTimeReported = true;
            log("Physics3DWorld: a step of %g s is cut to %g s; the rest is dropped (reported once)", dt,
                physicstime::kMostFrameTime);
        }
        dt = static_cast<float>(physicstime::kMostFrameTime);
    }
    _stepping = true;
    retain();  // a callback may drop the world's last owner
    dropAbandonedConstraints();
    using Flag = Physics3DComponent::PhysicsSyncFlag;
    const auto syncing = [this](Flag flag, void (Physics3DComponent::*sync)()) {
        std::vector<Physics3DComponent*> components = _components;
        for (Physics3DComponent* component : components) component->retain();
        for (Physics3DComponent* component : components) {
            if ((static_cast<int>(component->getSyncFlag()) & static_cast<int>(flag)) && contains(_components, component)) {
                (component->*sync)();
            }
        }
        for (Physics3DComponent* component : components) component->release();
    };
    syncing(Flag::NODE_TO_PHYSICS, &Physics3DComponent::syncNodeToPhysics);
    // One tick more than a cut frame holds, for the part of a tick the library carries.
    if (dt > 0) _world->stepSimulation(dt, physicstime::kMostFrameTicks + 1, static_cast<btScalar>(physicstime::kTick));
    if (needCollisionChecking()) collisionChecking();
    syncing(Flag::PHYSICS_TO_NODE, &Physics3DComponent::syncPhysicsToNode);
    _stepping = false;
    release();
}

bool Physics3DWorld::needCollisionChecking() {
    return std::any_of(_objects.begin(), _objects.end(),
                       [](Physics3DObject* object) { return object->needCollisionCallback(); });
}

void Physics3DWorld::collisionChecking() {
    // Everything is read from the library first; the callbacks run on copies, with the objects
    // kept alive, so they may change the world as they like.
    std::vector<Physics3DCollisionInfo> collisions;
    const int manifolds = _dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* manifold = _dispatcher->getManifoldByIndexInternal(i);
        const int contacts = manifold->getNumContacts();
        if (contacts <= 0) continue;
        Physics3DObject* a = objectOf(manifold->getBody0());
        Physics3DObject* b = objectOf(manifold->getBody1());
        if (!(a && a->needCollisionCallback()) && !(b && b->needCollisionCallback())) continue;
        Physics3DCollisionInfo info;
        info.objA = a;
        info.objB = b;
        for (int j = 0; j < contacts; ++j) {
            const btManifoldPoint& point = manifold->getContactPoint(j);
            info.collisionPointList.push_back({fromBt(point.m_localPointA), fromBt(point.getPositionWorldOnA()),
                                               fromBt(point.m_localPointB), fromBt(point.getPositionWorldOnB()),
                                               fromBt(point.m_normalWorldOnB)});
        }
        collisions.push_back(std::move(info));
    }
    for (const auto& info : collisions) {
        safeRetain(info.objA);
        safeRetain(info.objB);
    }
    for (const auto& info : collisions) {
        for (Physics3DObject* object : {info.objA, info.objB}) {
            if (!object) continue;
            // Copied: the callback may replace itself.
            Physics3DObject::CollisionCallbackFunc callback = object->getCollisionCallback();
            if (callback) callback(info);
        }
    }
    for (const auto& info : collisions) {
        if (info.objA) info.objA->release();
        if (info.objB) info.objB->release();
    }
}

void Physics3DWorld::setGhostPairCallback() {
    if (_ghostPairCallback) return;
    _ghostPairCallback = std::make_unique<btGhostPairCallback>();
    _world->getPairCache()->setInternalGhostPairCallback(_ghostPairCallback.get());
}

bool Physics3DWorld::rayCast(const Vec3& start, const Vec3& end, HitResult* result) {
    if (!physics3d::takes("Physics3DWorld::rayCast", start, end)) return false;
    btCollisionWorld::ClosestRayResultCallback hit(toBt(start), toBt(end));
    _world->rayTest(toBt(start), toBt(end), hit);
    if (!hit.hasHit()) return false;
    if (result) {
        result->hitObj = objectOf(hit.m_collisionObject);
        result->hitPosition = fromBt(hit.m_hitPointWorld);
        result->hitNormal = fromBt(hit.m_hitNormalWorld);
    }
    return true;
}

void Physics3DWorld::debugDraw(Renderer* renderer, const Mat4& place) {
    if (!renderer) renderer = Stage::get()->getRenderer();
    if (!_debugDrawer) _debugDrawer = std::make_unique<Physics3DDebugDrawer>();
    _debugDrawer->draw(_world.get(), renderer, place);
}

void Physics3DWorld::drawDebugWithScene(Renderer* renderer, const Mat4& place) {
    if (_debugDrawEnabled) debugDraw(renderer, place);
}

} // namespace tavik2d
