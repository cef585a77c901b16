// Rigid bodies over the library's rigid body: made from a description, moved, damped and joined
// by constraints.
#include "engine/physics3d/Physics3DRigidBody.h"

#include "engine/physics3d/Physics3DConstraint.h"
#include "engine/physics3d/Physics3DShape.h"
#include "engine/physics3d/Physics3DSupport.h"
#include "engine/physics3d/Physics3DWorld.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>

namespace tavik2d {

using physics3d::fromBt;
using physics3d::toBt;

namespace {

using physics3d::takes;

// Masses, inertias and the factors that scale their inverses: a negative one can cancel the
// other body's inverse in the solver's divisor, which then divides by zero. Frictions and
// restitutions: a negative one pushes bodies on instead of holding them back.
bool notNegative(float v) { return isWithin(v, physics3d::kMostMagnitude) && v >= 0; }
// One bad component refuses the whole vector: (1, -0.5, 1) is turned away, not clamped.
bool notNegative(const Vec3& v) { return notNegative(v.x) && notNegative(v.y) && notNegative(v.z); }

// A mass of 0 passes, since it means a static body. The shape is not checked here because build
// falls back to the empty shape.
bool usableDescription(const Physics3DRigidBodyDes& info, const char* where) {
    return takesValue(where, notNegative(info.mass) && notNegative(info.localInertia) &&
                                 physics3d::isRigidTransform(info.originalTransform));
}

// The geometry of a body that has none: it touches nothing.
btCollisionShape* emptyShape() {
    // One instance serves every body without a shape and lives until the program ends, so no body
    // counts as its user or frees it.
    static btEmptyShape shape;
    return &shape;
}

} // namespace

// Building from a default description means _btRigidBody is never null after construction, which
// the other methods rely on when they use it unchecked.
Physics3DRigidBody::Physics3DRigidBody() { build(Physics3DRigidBodyDes()); }

// The library lets a resting body sleep through whatever it is given: a body the game moves or
// pushes wakes (a static one has nothing to wake, a kinematic one never sleeps).
void Physics3DRigidBody::wake() { _btRigidBody->activate(); }

// Bullet sorts a body by kind (static, kinematic or moving) when it is added to a world, so a
// change of kind has to be passed on to the world. A body that is not simulated is just woken.
void Physics3DRigidBody::refile() {
    if (Physics3DWorld* world = getSimulatingWorld()) world->refileBody(_btRigidBody.get());
    wake();
}

Physics3DRigidBody::~Physics3DRigidBody() {
    // These constraints outlive the body, so each must forget it or _listedBy would keep a
    // dangling pointer.
    for (Physics3DConstraint* constraint : _constraintList) {
        auto& holders = constraint->_listedBy;
        holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
    }
    // The library's body holds plain pointers to the motion state and to the shape's geometry, so
    // it goes first and the shape last.
    _btRigidBody.reset();
    _motionState.reset();
    if (_shape) {
        // The user count is lowered while this body's reference still keeps the shape alive; after
        // release the shape may be gone.
        _shape->removeUser();
        _shape->release();
    }
}

// The description is checked before anything is allocated. The result of init can then be ignored,
// as a fresh body is in no world and joined by nothing. The body is autoreleased, so a caller that
// wants to keep it must retain it.
Physics3DRigidBody* Physics3DRigidBody::create(Physics3DRigidBodyDes* info) {
    if (!info || !usableDescription(*info, "Physics3DRigidBody::create")) return nullptr;
    auto* body = new Physics3DRigidBody();
    body->init(info);
    body->autorelease();
    return body;
}

bool Physics3DRigidBody::init(Physics3DRigidBodyDes* info) {
    // The world and the constraints hold the library's body by address.
    if (!info || _btRigidBody->isInWorld() || _joinedBy > 0) return false;
    // Refusals come before build, so a false result leaves the present body untouched.
    if (!usableDescription(*info, "Physics3DRigidBody::init")) return false;
    // This makes a new library body, so velocities, damping, factors and other settings made
    // earlier are lost.
    build(*info);
    return true;
}

void Physics3DRigidBody::build(const Physics3DRigidBodyDes& info) {
    // A shape without library geometry counts as no shape at all: it is neither retained nor
    // counted.
    Physics3DShape* shape = info.shape && info.shape->getbtShape() ? info.shape : nullptr;
    // The new shape is taken before the old one is let go. If both are the same shape and this
    // body holds its last reference, releasing first would delete the shape about to be used.
    if (shape) {
        shape->retain();
        shape->addUser();
    }
    if (_shape) {
        _shape->removeUser();
        _shape->release();
    }
    _shape = shape;
    btCollisionShape* geometry = shape ? shape->getbtShape() : emptyShape();

    // The inertia is the description's as given: a body without one does not turn.
    const btVector3 inertia = toBt(info.localInertia);
    // Bullet takes the body's starting transform from the motion state, which is how
    // originalTransform gets in.
    _motionState = std::make_unique<btDefaultMotionState>(toBt(info.originalTransform));
    // Bullet stores inverses: mass 2 becomes 0.5, while mass 0 becomes inverse mass 0 and marks
    // the body static.
    btRigidBody::btRigidBodyConstructionInfo construction(info.mass, _motionState.get(), geometry, inertia);
    _btRigidBody = std::make_unique<btRigidBody>(construction);
    // Leads from the library's object back to this wrapper. It belongs to the library's body, so
    // each build sets it again.
    _btRigidBody->setUserPointer(this);
    // This state is sticky: Bullet's setActivationState does not leave it, so the activate call in
    // wake does not bring sleeping back.
    if (info.disableSleep) _btRigidBody->setActivationState(DISABLE_DEACTIVATION);
}

// Gives the simulated transform, not the one in the motion state, which Bullet may have
// interpolated between steps.
Mat4 Physics3DRigidBody::getWorldTransform() const {
    return fromBt(_btRigidBody->getWorldTransform());
}

btCollisionObject* Physics3DRigidBody::getCollisionObject() const { return _btRigidBody.get(); }


// relPos runs from the centre of mass along world axes, and the torque is relPos cross force: a
// force of (0, 0, 10) at (1, 0, 0) adds a torque of (0, -10, 0). Forces add up until the world's
// step uses them.
void Physics3DRigidBody::applyForce(const Vec3& force, const Vec3& relPos) {
    if (takes("Physics3DRigidBody::applyForce", force, relPos)) {
        _btRigidBody->applyForce(toBt(force), toBt(relPos));
        wake();
    }
}
void Physics3DRigidBody::applyCentralForce(const Vec3& force) {
    if (takes("Physics3DRigidBody::applyCentralForce", force)) {
        _btRigidBody->applyCentralForce(toBt(force));
        wake();
    }
}
// An impulse changes the velocity at once, without waiting for a step: (0, 10, 0) on a body of
// mass 2 adds 5 to its Y velocity, given a linear factor of 1.
void Physics3DRigidBody::applyCentralImpulse(const Vec3& impulse) {
    if (takes("Physics3DRigidBody::applyCentralImpulse", impulse)) {
        _btRigidBody->applyCentralImpulse(toBt(impulse));
        wake();
    }
}
void Physics3DRigidBody::applyTorque(const Vec3& torque) {
    if (takes("Physics3DRigidBody::applyTorque", torque)) {
        _btRigidBody->applyTorque(toBt(torque));
        wake();
    }
}
void Physics3DRigidBody::applyTorqueImpulse(const Vec3& torque) {
    if (takes("Physics3DRigidBody::applyTorqueImpulse", torque)) {
        _btRigidBody->applyTorqueImpulse(toBt(torque));
        wake();
    }
}
void Physics3DRigidBody::applyImpulse(const Vec3& impulse, const Vec3& relPos) {
    if (takes("Physics3DRigidBody::applyImpulse", impulse, relPos)) {
        _btRigidBody->applyImpulse(toBt(impulse), toBt(relPos));
        wake();
    }
}
// Multiplies each velocity by (1 - damping) to the power of timeStep: damping 0.5 over 2 seconds
// leaves a quarter. It can only slow the body, so there is no need to wake it.
void Physics3DRigidBody::applyDamping(float timeStep) {
    if (takes("Physics3DRigidBody::applyDamping", timeStep)) _btRigidBody->applyDamping(timeStep);
}

void Physics3DRigidBody::setLinearVelocity(const Vec3& velocity) {
    if (takes("Physics3DRigidBody::setLinearVelocity", velocity)) {
        _btRigidBody->setLinearVelocity(toBt(velocity));
        wake();
    }
}
Vec3 Physics3DRigidBody::getLinearVelocity() const { return fromBt(_btRigidBody->getLinearVelocity()); }
void Physics3DRigidBody::setAngularVelocity(const Vec3& velocity) {
    if (takes("Physics3DRigidBody::setAngularVelocity", velocity)) {
        _btRigidBody->setAngularVelocity(toBt(velocity));
        wake();
    }
}
Vec3 Physics3DRigidBody::getAngularVelocity() const { return fromBt(_btRigidBody->getAngularVelocity()); }
// Scales linear response per world axis: (1, 1, 0) keeps forces and impulses from pushing the body
// along Z.
void Physics3DRigidBody::setLinearFactor(const Vec3& factor) {
    if (takesValue("Physics3DRigidBody::setLinearFactor", notNegative(factor)))
        _btRigidBody->setLinearFactor(toBt(factor));
}
Vec3 Physics3DRigidBody::getLinearFactor() const { return fromBt(_btRigidBody->getLinearFactor()); }
// The same for turning: (0, 1, 0) lets torques turn the body about the world's Y axis alone.
void Physics3DRigidBody::setAngularFactor(const Vec3& factor) {
    if (takesValue("Physics3DRigidBody::setAngularFactor", notNegative(factor)))
        _btRigidBody->setAngularFactor(toBt(factor));
}
void Physics3DRigidBody::setAngularFactor(float factor) {
    if (takesValue("Physics3DRigidBody::setAngularFactor", notNegative(factor))) _btRigidBody->setAngularFactor(factor);
}
Vec3 Physics3DRigidBody::getAngularFactor() const { return fromBt(_btRigidBody->getAngularFactor()); }
// The value is an acceleration, which Bullet multiplies by the mass. Bullet's addRigidBody gives a
// moving body the world's gravity, overwriting a value set before it.
void Physics3DRigidBody::setGravity(const Vec3& gravity) {
    if (takes("Physics3DRigidBody::setGravity", gravity)) {
        _btRigidBody->setGravity(toBt(gravity));
        wake();
    }
}
Vec3 Physics3DRigidBody::getGravity() const { return fromBt(_btRigidBody->getGravity()); }
Vec3 Physics3DRigidBody::getTotalForce() const { return fromBt(_btRigidBody->getTotalForce()); }
Vec3 Physics3DRigidBody::getTotalTorque() const { return fromBt(_btRigidBody->getTotalTorque()); }
// Takes inverses: an inertia of 4 is passed as 0.25, and 0 stops torque from turning the body
// about that local axis.
void Physics3DRigidBody::setInvInertiaDiagLocal(const Vec3& inertia) {
    if (takesValue("Physics3DRigidBody::setInvInertiaDiagLocal", notNegative(inertia)))
        _btRigidBody->setInvInertiaDiagLocal(toBt(inertia));
}
Vec3 Physics3DRigidBody::getInvInertiaDiagLocal() const { return fromBt(_btRigidBody->getInvInertiaDiagLocal()); }
void Physics3DRigidBody::setMassProps(float mass, const Vec3& inertia) {
    if (!takesValue("Physics3DRigidBody::setMassProps", notNegative(mass) && notNegative(inertia))) return;
    // This is read first because setMassProps changes the static flag. Going from mass 0 to 2
    // changes the kind and needs a refile; going from 2 to 3 needs just a wake.
    const bool wasStatic = _btRigidBody->isStaticObject();
    _btRigidBody->setMassProps(mass, toBt(inertia));
    // The world space inertia is derived from the local one and the body's rotation, so it is
    // stale until this call.
    _btRigidBody->updateInertiaTensor();
    // A body given its first mass (or made static by a mass of 0) is of another kind now.
    if (wasStatic != _btRigidBody->isStaticObject()) {
        refile();
    } else {
        wake();
    }
}
float Physics3DRigidBody::getInvMass() const { return _btRigidBody->getInvMass(); }
// Bullet clamps both values to 0..1, so 1.5 is accepted here and read back as 1.
void Physics3DRigidBody::setDamping(float linearDamping, float angularDamping) {
    if (takes("Physics3DRigidBody::setDamping", linearDamping, angularDamping))
        _btRigidBody->setDamping(linearDamping, angularDamping);
}
float Physics3DRigidBody::getLinearDamping() const { return _btRigidBody->getLinearDamping(); }
float Physics3DRigidBody::getAngularDamping() const { return _btRigidBody->getAngularDamping(); }
// By default Bullet multiplies the frictions of two touching bodies: 0.5 against 0.4 acts as 0.2.
void Physics3DRigidBody::setFriction(float friction) {
    if (takesValue("Physics3DRigidBody::setFriction", notNegative(friction))) _btRigidBody->setFriction(friction);
}
float Physics3DRigidBody::getFriction() const { return _btRigidBody->getFriction(); }
void Physics3DRigidBody::setRollingFriction(float friction) {
    if (takesValue("Physics3DRigidBody::setRollingFriction", notNegative(friction))) _btRigidBody->setRollingFriction(friction);
}
float Physics3DRigidBody::getRollingFriction() const { return _btRigidBody->getRollingFriction(); }
// Multiplied between the two bodies by default as well, so a body with 0 does not bounce off
// anything.
void Physics3DRigidBody::setRestitution(float restitution) {
    if (takesValue("Physics3DRigidBody::setRestitution", notNegative(restitution))) _btRigidBody->setRestitution(restitution);
}
float Physics3DRigidBody::getRestitution() const { return _btRigidBody->getRestitution(); }
void Physics3DRigidBody::setHitFraction(float fraction) {
    if (takes("Physics3DRigidBody::setHitFraction", fraction)) _btRigidBody->setHitFraction(fraction);
}
float Physics3DRigidBody::getHitFraction() const { return _btRigidBody->getHitFraction(); }
// A body that moves further than this in one step is swept, so that it does not pass through thin
// things; 0 turns this off. With 0.5 and steps of 1/60 second, a speed of 60 moves 1 unit and is
// swept, a speed of 6 moves 0.1 and is not.
void Physics3DRigidBody::setCcdMotionThreshold(float threshold) {
    if (takes("Physics3DRigidBody::setCcdMotionThreshold", threshold)) _btRigidBody->setCcdMotionThreshold(threshold);
}
float Physics3DRigidBody::getCcdMotionThreshold() const { return _btRigidBody->getCcdMotionThreshold(); }
// The sweep uses a sphere of this radius in place of the shape, so one larger than the shape makes
// the body stop short.
void Physics3DRigidBody::setCcdSweptSphereRadius(float radius) {
    if (takes("Physics3DRigidBody::setCcdSweptSphereRadius", radius)) _btRigidBody->setCcdSweptSphereRadius(radius);
}
float Physics3DRigidBody::getCcdSweptSphereRadius() const { return _btRigidBody->getCcdSweptSphereRadius(); }
// A jump, not a movement: nothing in between is touched, and the body keeps its velocities.
void Physics3DRigidBody::setCenterOfMassTransform(const Mat4& transform) {
    if (!physics3d::takesTransforms("Physics3DRigidBody::setCenterOfMassTransform", transform)) return;
    _btRigidBody->setCenterOfMassTransform(toBt(transform));
    wake();
}
Mat4 Physics3DRigidBody::getCenterOfMassTransform() const {
    return fromBt(_btRigidBody->getCenterOfMassTransform());
}

void Physics3DRigidBody::setKinematic(bool kinematic) {
    const int flags = _btRigidBody->getCollisionFlags();
    // Without a change there is nothing to do, which spares the world a refile.
    if (kinematic == ((flags & btCollisionObject::CF_KINEMATIC_OBJECT) != 0)) return;
    if (kinematic) {
        _btRigidBody->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // The game moves a kinematic body without forces, so it must not fall asleep between
        // moves.
        _btRigidBody->setActivationState(DISABLE_DEACTIVATION);
    } else {
        _btRigidBody->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Forced, because the plain setter would not leave DISABLE_DEACTIVATION.
        _btRigidBody->forceActivationState(ACTIVE_TAG);
    }
    refile();
}

bool Physics3DRigidBody::isKinematic() const { return _btRigidBody->isKinematicObject(); }

void Physics3DRigidBody::setActive(bool active) {
    if (active) {
        // With true, Bullet activates static and kinematic bodies too, which the plain call in
        // wake passes over.
        _btRigidBody->activate(true);
    } else if (_btRigidBody->getActivationState() != DISABLE_DEACTIVATION) {
        // This is a request: Bullet puts the body to sleep once the bodies it touches or is joined
        // to can sleep as well.
        _btRigidBody->setActivationState(WANTS_DEACTIVATION);
    }
}

// The constraint is not retained. It retains its bodies already, and a reference back would keep
// both alive for ever.
void Physics3DRigidBody::addConstraint(Physics3DConstraint* constraint) {
    if (!constraint) return;
    // One entry at most in either list, so a single removal clears the link completely.
    if (std::find(_constraintList.begin(), _constraintList.end(), constraint) != _constraintList.end()) return;
    _constraintList.push_back(constraint);
    constraint->_listedBy.push_back(this);
}

// Undoes both halves of addConstraint. It changes the lists alone: the constraint is not released
// or taken out of a world.
void Physics3DRigidBody::removeConstraint(Physics3DConstraint* constraint) {
    auto at = std::find(_constraintList.begin(), _constraintList.end(), constraint);
    if (at == _constraintList.end()) return;
    _constraintList.erase(at);
    auto& holders = constraint->_listedBy;
    holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
}

// Later entries move down by one: after removing index 0 of three, the old index 1 is the new 0.
// Remove from the back when clearing by index.
void Physics3DRigidBody::removeConstraint(unsigned int index) {
    if (index < _constraintList.size()) removeConstraint(_constraintList[index]);
}

Physics3DConstraint* Physics3DRigidBody::getConstraint(unsigned int index) const {
    return index < _constraintList.size() ? _constraintList[index] : nullptr;
}

} // namespace tavik2d
