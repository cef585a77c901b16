// Physics bodies on the physics library's bodies.
#include "engine/physics/PhysicsBody.h"

#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/base/Log.h"
#include "engine/physics/PhysicsJoint.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/PhysicsSupport.h"
#include "engine/physics/PhysicsWorld.h"

#include <chipmunk/chipmunk_structs.h>

#include <algorithm>
#include <cmath>

namespace tavik2d {

void physics::resetMotion(cpBody* body) {
    body->v = body->v_bias = body->f = cpvzero;
    body->w = body->w_bias = body->t = 0;
}

using namespace physics;

namespace {

// A mass or moment the library takes: positive and finite.
cpFloat usable(float value, float fallback) {
    if (!(value > 0)) return fallback;
    return std::min(value, PHYSICS_INFINITY);
}

// The library checks each body it integrates and aborts on a state that is not finite. Finite
// values can still get a body there (a very stiff spring, an enormous time step or speed), or
// beyond what the nodes' floats hold: such motion is stopped before the library integrates it.
bool bounded(cpFloat value, cpFloat limit = PHYSICS_INFINITY) {
    return std::fabs(value) <= limit;  // false for NaN
}

bool boundedMotion(const cpVect& v, cpFloat w) {
    return bounded(v.x) && bounded(v.y) && bounded(w);
}

void stopMotion(cpBody* body) {
    resetMotion(body);
    if (auto* owner = static_cast<PhysicsBody*>(cpBodyGetUserData(body))) owner->motionStopped();
}

// Gravity for bodies that feel it, then the body's own speed limits and damping.
void updateVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    auto* owner = static_cast<PhysicsBody*>(cpBodyGetUserData(body));
    if (owner && !owner->isGravityEnabled()) gravity = cpvzero;
    if (!boundedMotion(body->v, body->w)) stopMotion(body);
    if (owner) owner->beforeVelocityUpdate();
    // What the library will compute (and check) next.
    const cpVect v = cpvadd(cpvmult(body->v, damping), cpvmult(cpvadd(gravity, cpvmult(body->f, body->m_inv)), dt));
    const cpFloat w = body->w * damping + body->t * body->i_inv * dt;
    if (!boundedMotion(v, w)) stopMotion(body);
    cpBodyUpdateVelocity(body, gravity, damping, dt);
    if (owner) owner->afterVelocityUpdate(static_cast<float>(dt));
}

void updatePosition(cpBody* body, cpFloat dt) {
    const cpVect v = cpvadd(body->v, body->v_bias);
    const cpFloat w = body->w + body->w_bias;
    const cpVect p = cpvadd(body->p, cpvmult(v, dt));
    // The angle, in degrees, is a float of the node's too.
    if (!boundedMotion(v, w) || !bounded(p.x) || !bounded(p.y) || !bounded(body->a + w * dt, PHYSICS_INFINITY / 180))
        stopMotion(body);
    cpBodyUpdatePosition(body, dt);
}

// Whether the library can put the body to sleep now (it takes dynamic bodies, once).
bool sleeps(const cpBody* body) {
    return cpBodyGetType(const_cast<cpBody*>(body)) == CP_BODY_TYPE_DYNAMIC && !cpBodyIsSleeping(body);
}

// Puts a dynamic body of a space to sleep now. The library sets a sleeping body's contacts aside
// until its group wakes, and a body that goes on touching it in the meantime (an awake one, or
// one that wakes with another group) begins a second contact of the same pair and the first is
// never ended. So a body that touches sleeping bodies sleeps in their group, and one that
// touches an awake body (which would wake it at the next step anyway) or two groups stays awake.
void sleepNow(cpBody* body) {
    if (!sleeps(body)) return;
    struct Touching {
        cpBody* group = nullptr;
        bool awake = false;
    } touching;
    cpBodyEachArbiter(body, [](cpBody* self, cpArbiter* arbiter, void* data) {
        auto* found = static_cast<Touching*>(data);
        cpBody *a, *b;
        cpArbiterGetBodies(arbiter, &a, &b);
        cpBody* other = a == self ? b : a;
        if (cpBodyGetType(other) == CP_BODY_TYPE_STATIC) return;
        cpBody* root = cpBodyIsSleeping(other) ? other->sleeping.root : nullptr;
        if (!root || (found->group && found->group != root)) found->awake = true;
        else found->group = root;
    }, &touching);
    if (touching.awake) return;
    cpBodySleepWithGroup(body, touching.group);
}

// The transform from a node's parent's space into its scene's (into the tree's root's when it is
// in no scene): the space of the world's bodies.
Mat4 parentToScene(const Node* node) {
    Node* parent = node->getParent();
    Node* scene = node->getScene();
    if (!parent || parent == scene) return Mat4::IDENTITY;
    return parent->getNodeToParentTransform(scene);
}

// An angle (in any unit with a turn of `turn`) the given number of whole turns from `angle` that
// lies nearest to `near`: a body that spins keeps counting its turns.
double nearestTurn(double angle, double near, double turn) {
    return angle + turn * std::round((near - angle) / turn);
}

// The least a scale takes, either way: shapes scaled to nothing would have no sides to collide by.
constexpr double kLeastScale = 1e-3;

double atLeast(double scale) {
    return std::fabs(scale) < kLeastScale ? std::copysign(kLeastScale, scale) : scale;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

PhysicsBody::PhysicsBody() {
    _cpBody = cpBodyNew(MASS_DEFAULT, MOMENT_DEFAULT);
    cpBodySetUserData(_cpBody, this);
    cpBodySetVelocityUpdateFunc(_cpBody, updateVelocity);
    cpBodySetPositionUpdateFunc(_cpBody, updatePosition);
}

PhysicsBody::~PhysicsBody() {
    // A body in a world is retained by it, so the body is in no space now.
    while (!_joints.empty()) delete _joints.back();  // each joint leaves this list as it dies
    for (PhysicsShape* shape : _shapes) shape->moveTo(nullptr, nullptr);
    cpBodySetUserData(_cpBody, nullptr);
    cpBodyFree(_cpBody);
}

PhysicsBody* PhysicsBody::create() {
    return makeAutoreleased<PhysicsBody>();
}

PhysicsBody* PhysicsBody::create(float mass) {
    PhysicsBody* body = create();
    body->setMass(mass);
    return body;
}

PhysicsBody* PhysicsBody::create(float mass, float moment) {
    PhysicsBody* body = create(mass);
    body->setMoment(moment);
    return body;
}

PhysicsBody* PhysicsBody::withShape(PhysicsShape* shape, bool dynamic) {
    if (!shape) return nullptr;
    PhysicsBody* body = create();
    body->setDynamic(dynamic);
    body->addShape(shape);
    return body;
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset) {
    return withShape(PhysicsShapeCircle::create(radius, material, offset), true);
}

PhysicsBody* PhysicsBody::createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
    return withShape(PhysicsShapeBox::create(size, material, offset), true);
}

PhysicsBody* PhysicsBody::createPolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                        const Vec2& offset) {
    return withShape(PhysicsShapePolygon::create(points, count, material, offset), true);
}

PhysicsBody* PhysicsBody::createEdgeSegment(const Vec2& a, const Vec2& b, const PhysicsMaterial& material,
                                            float border) {
    return withShape(PhysicsShapeEdgeSegment::create(a, b, material, border), false);
}

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border,
                                        const Vec2& offset) {
    return withShape(PhysicsShapeEdgeBox::create(size, material, border, offset), false);
}

PhysicsBody* PhysicsBody::createEdgePolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                            float border) {
    return withShape(PhysicsShapeEdgePolygon::create(points, count, material, border), false);
}

PhysicsBody* PhysicsBody::createEdgeChain(const Vec2* points, int count, const PhysicsMaterial& material,
                                          float border) {
    return withShape(PhysicsShapeEdgeChain::create(points, count, material, border), false);
}

// ---------------------------------------------------------------------------------------------
// Shapes

PhysicsShape* PhysicsBody::addShape(PhysicsShape* shape, bool addMassAndMoment) {
    if (!shape) return nullptr;
    if (shape->getBody() == this) return shape;
    if (shape->getBody()) {
        log("PhysicsBody::addShape: the shape belongs to another body");
        return nullptr;
    }
    if (_world && _world->isLocked()) {
        retain();
        shape->retain();
        _world->defer([this, shape, addMassAndMoment] {
            if (!shape->getBody()) doAddShape(shape, addMassAndMoment);
            shape->release();
            release();
        });
        return shape;
    }
    doAddShape(shape, addMassAndMoment);
    return shape;
}

void PhysicsBody::doAddShape(PhysicsShape* shape, bool addMassAndMoment) {
    _shapes.pushBack(shape);
    shape->moveTo(this, _cpBody);
    // A shape joins as made (one leaving a body goes back to that).
    if (_scale[0] != 1 || _scale[1] != 0 || _scale[2] != 0 || _scale[3] != 1) applyScaleTo(shape);
    if (addMassAndMoment) {
        addMass(shape->getMass());
        addMoment(shape->getMoment());
        shape->setCountedInBody(true);
    }
    if (_world) _world->refreshBody(this);
}

void PhysicsBody::removeShape(PhysicsShape* shape, bool reduceMassAndMoment) {
    if (!shape || shape->getBody() != this) return;
    if (_world && _world->isLocked()) {
        retain();
        shape->retain();
        _world->defer([this, shape, reduceMassAndMoment] {
            doRemoveShape(shape, reduceMassAndMoment);
            shape->release();
            release();
        });
        return;
    }
    doRemoveShape(shape, reduceMassAndMoment);
}

void PhysicsBody::doRemoveShape(PhysicsShape* shape, bool reduceMassAndMoment) {
    if (shape->getBody() != this) return;
    shape->retain();
    if (reduceMassAndMoment && shape->isCountedInBody()) {
        addMass(-shape->getMass());
        addMoment(-shape->getMoment());
    }
    shape->setCountedInBody(false);
    // Shapes of a body outside every space are in none themselves.
    if (_world) _world->takeOutShapes(shape->cpShapes());
    shape->moveTo(nullptr, nullptr);
    if (_scale[0] != 1 || _scale[1] != 0 || _scale[2] != 0 || _scale[3] != 1) shape->setScale(cpTransformIdentity);
    _shapes.eraseObject(shape);
    shape->release();
}

void PhysicsBody::removeShape(int tag, bool reduceMassAndMoment) {
    removeShape(getShape(tag), reduceMassAndMoment);
}

void PhysicsBody::removeAllShapes(bool reduceMassAndMoment) {
    const Vector<PhysicsShape*> shapes = _shapes;
    for (PhysicsShape* shape : shapes) removeShape(shape, reduceMassAndMoment);
}

PhysicsShape* PhysicsBody::getShape(int tag) const {
    for (PhysicsShape* shape : _shapes)
        if (shape->getTag() == tag) return shape;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Motion

void PhysicsBody::applyForce(const Vec2& force) {
    applyForce(force, Vec2::ZERO);
}

void PhysicsBody::applyForce(const Vec2& force, const Vec2& offset) {
    if (!isFinite(force) || !isFinite(offset)) return;
    // The library forgets forces after each step; this body keeps them until resetForces.
    const cpVect point = cpBodyLocalToWorld(_cpBody, toCp(offset));
    const cpVect arm = cpvsub(point, cpBodyLocalToWorld(_cpBody, cpBodyGetCenterOfGravity(_cpBody)));
    const Vec2 total = _force + force;
    const double torque = static_cast<double>(_torque) + cpvcross(arm, toCp(force));
    // The library refuses a force that is not finite: sums beyond a float are refused here.
    if (!isFinite(total) || !(std::fabs(torque) <= PHYSICS_INFINITY)) {
        log("PhysicsBody::applyForce: the forces would not be finite; refused");
        return;
    }
    _force = total;
    _torque = static_cast<float>(torque);
    cpBodyActivate(_cpBody);
}

void PhysicsBody::applyTorque(float torque) {
    if (!isFinite(torque)) return;
    if (!isFinite(_torque + torque)) {
        log("PhysicsBody::applyTorque: the torque would not be finite; refused");
        return;
    }
    _torque += torque;
    cpBodyActivate(_cpBody);
}

void PhysicsBody::resetForces() {
    _force = Vec2::ZERO;
    _torque = 0;
    // Through the struct: the library's setters wake the body, and no force is no reason to.
    _cpBody->f = cpvzero;
    _cpBody->t = 0;
}

void PhysicsBody::applyImpulse(const Vec2& impulse) {
    applyImpulse(impulse, Vec2::ZERO);
}

void PhysicsBody::applyImpulse(const Vec2& impulse, const Vec2& offset) {
    if (!isDynamic() || !isFinite(impulse) || !isFinite(offset)) return;
    cpBodyApplyImpulseAtWorldPoint(_cpBody, toCp(impulse), cpBodyLocalToWorld(_cpBody, toCp(offset)));
}

void PhysicsBody::setVelocity(const Vec2& velocity) {
    if (!isFinite(velocity)) return;
    cpBodySetVelocity(_cpBody, toCp(velocity));
}

// A resting body does not move, whatever velocity it had when it fell asleep (and takes up
// again when woken).
Vec2 PhysicsBody::getVelocity() const {
    return isResting() ? Vec2::ZERO : fromCp(cpBodyGetVelocity(_cpBody));
}

void PhysicsBody::setAngularVelocity(float velocity) {
    if (!isFinite(velocity)) return;
    cpBodySetAngularVelocity(_cpBody, velocity);
}

float PhysicsBody::getAngularVelocity() const {
    return isResting() ? 0.0f : static_cast<float>(cpBodyGetAngularVelocity(_cpBody));
}

Vec2 PhysicsBody::getVelocityAtLocalPoint(const Vec2& point) const {
    return isResting() ? Vec2::ZERO : fromCp(cpBodyGetVelocityAtLocalPoint(_cpBody, toCp(point)));
}

Vec2 PhysicsBody::getVelocityAtWorldPoint(const Vec2& point) const {
    return isResting() ? Vec2::ZERO : fromCp(cpBodyGetVelocityAtWorldPoint(_cpBody, toCp(point)));
}

// A limit or damping that is not a number would make every velocity one at the next step; a
// negative one means nothing (no speed is below it, no loss makes a body faster).
namespace {
bool takesAmount(float value, const char* where, const char* what) {
    if (isFinite(value) && value >= 0) return true;
    log("PhysicsBody::%s: %f is not a %s", where, value, what);
    return false;
}
} // namespace

void PhysicsBody::setVelocityLimit(float limit) {
    if (takesAmount(limit, "setVelocityLimit", "limit")) _velocityLimit = limit;
}

void PhysicsBody::setAngularVelocityLimit(float limit) {
    if (takesAmount(limit, "setAngularVelocityLimit", "limit")) _angularVelocityLimit = limit;
}

void PhysicsBody::setLinearDamping(float damping) {
    if (takesAmount(damping, "setLinearDamping", "damping")) _linearDamping = damping;
}

void PhysicsBody::setAngularDamping(float damping) {
    if (takesAmount(damping, "setAngularDamping", "damping")) _angularDamping = damping;
}

void PhysicsBody::motionStopped() {
    if (_stopReported) return;
    _stopReported = true;
    log("PhysicsBody: the body's motion left the finite numbers and was stopped");
}

void PhysicsBody::settleMotion() {
    if (!isDynamic()) {
        resetMotion(_cpBody);
        return;
    }
    const cpBody* body = _cpBody;
    if (!boundedMotion(body->v, body->w) || !boundedMotion(body->v_bias, body->w_bias)) stopMotion(_cpBody);
}

// These run inside every step of the library: they write its struct, because its setters would
// wake the body each step and no body would ever rest.
void PhysicsBody::beforeVelocityUpdate() {
    _cpBody->f = toCp(_force);
    _cpBody->t = _torque;
}

void PhysicsBody::afterVelocityUpdate(float dt) {
    cpVect v = cpBodyGetVelocity(_cpBody);
    cpFloat w = cpBodyGetAngularVelocity(_cpBody);
    if (_linearDamping > 0) v = cpvmult(v, std::max(0.0, 1.0 - _linearDamping * dt));
    if (_angularDamping > 0) w *= std::max(0.0, 1.0 - _angularDamping * dt);
    if (_velocityLimit >= 0 && cpvlength(v) > _velocityLimit) v = cpvclamp(v, _velocityLimit);
    if (_angularVelocityLimit >= 0 && std::fabs(w) > _angularVelocityLimit)
        w = std::copysign(static_cast<cpFloat>(_angularVelocityLimit), w);
    _cpBody->v = v;
    _cpBody->w = w;
}

// ---------------------------------------------------------------------------------------------
// Kind and state

bool PhysicsBody::isDynamic() const {
    if (_pendingKind != Kind::None) return _pendingKind == Kind::Dynamic;
    return cpBodyGetType(_cpBody) == CP_BODY_TYPE_DYNAMIC;
}

void PhysicsBody::setDynamic(bool dynamic) {
    if (dynamic == isDynamic()) return;
    if (_world && _world->isLocked()) {
        // The library changes a kind only outside its steps: the new one waits here till then.
        const bool waiting = _pendingKind != Kind::None;
        _pendingKind = dynamic ? Kind::Dynamic : Kind::Static;
        if (waiting) return;
        retain();
        _world->defer([this] {
            applyKind(_pendingKind == Kind::Dynamic);
            release();
        });
        return;
    }
    applyKind(dynamic);
}

void PhysicsBody::applyKind(bool dynamic) {
    _pendingKind = Kind::None;
    const cpBodyType type = dynamic ? CP_BODY_TYPE_DYNAMIC : CP_BODY_TYPE_STATIC;
    if (cpBodyGetType(_cpBody) == type) return;
    const float mass = getMass(), moment = getMoment();
    // The library moves a body of a space between its lists by kind, and finds a sleeping one
    // in none of them: it wakes it first.
    if (cpBodyIsSleeping(_cpBody)) cpBodyActivate(_cpBody);
    cpBodySetType(_cpBody, type);
    storeMass(mass);
    storeMoment(moment);
    if (cpSpace* space = cpBodyGetSpace(_cpBody)) cpSpaceReindexShapesForBody(space, _cpBody);
    refreshJoints();
}

// The library holds a dynamic body's mass, and its moment while it turns; a static body has an
// infinite mass and moment there, and one that does not turn an infinite moment, so the body's
// own wait here until the library can take them again.
bool PhysicsBody::libraryHoldsMass() const {
    return cpBodyGetType(_cpBody) == CP_BODY_TYPE_DYNAMIC;
}

bool PhysicsBody::libraryHoldsMoment() const {
    return libraryHoldsMass() && _rotationEnabled;
}

float PhysicsBody::getMass() const {
    return libraryHoldsMass() ? static_cast<float>(cpBodyGetMass(_cpBody)) : _heldMass;
}

float PhysicsBody::getMoment() const {
    return libraryHoldsMoment() ? static_cast<float>(cpBodyGetMoment(_cpBody)) : _heldMoment;
}

void PhysicsBody::storeMass(float mass) {
    if (libraryHoldsMass()) {
        cpBodySetMass(_cpBody, usable(mass, MASS_DEFAULT));
    } else {
        _heldMass = mass;
    }
}

void PhysicsBody::storeMoment(float moment) {
    if (libraryHoldsMoment()) {
        cpBodySetMoment(_cpBody, usable(moment, MOMENT_DEFAULT));
        return;
    }
    _heldMoment = moment;
    if (libraryHoldsMass()) cpBodySetMoment(_cpBody, INFINITY);
}

void PhysicsBody::setEnable(bool enable) {
    if (enable == _enabled) return;
    _enabled = enable;
    if (!_world) return;
    PhysicsWorld* world = _world;
    retain();
    world->defer([this, world] {
        if (_world == world) world->refreshBody(this);
        release();
    });
}

void PhysicsBody::setRotationEnable(bool enable) {
    if (enable == _rotationEnabled) return;
    const float moment = getMoment();
    _rotationEnabled = enable;
    if (!enable) cpBodySetAngularVelocity(_cpBody, 0);
    storeMoment(moment);
    refreshJoints();
}

void PhysicsBody::refreshJoints() {
    // Whether the library can solve a joint depends on its bodies' kinds and turning.
    if (!_world) return;
    const std::vector<PhysicsJoint*> joints = _joints;
    for (PhysicsJoint* joint : joints)
        if (joint->getWorld() == _world) _world->refreshJointLater(joint);
}

bool PhysicsBody::isResting() const {
    return cpBodyIsSleeping(_cpBody) || _restOnEntry;
}

void PhysicsBody::setResting(bool rest) {
    _restOnEntry = false;
    if (!rest) {
        cpBodyActivate(_cpBody);
        return;
    }
    // The library sleeps only dynamic bodies of a space, outside its steps: a body outside one
    // rests once it takes part in its world's simulation, one of a stepping world after the step.
    if (!isDynamic()) return;
    if (!_world || cpBodyGetSpace(_cpBody) != _world->getSpace()) {
        _restOnEntry = true;
        return;
    }
    if (!_world->isLocked()) {
        sleepNow(_cpBody);
        return;
    }
    retain();
    _world->defer([this] {
        if (_world && cpBodyGetSpace(_cpBody) == _world->getSpace()) sleepNow(_cpBody);
        release();
    });
}

void PhysicsBody::enteredSpace() {
    if (!_restOnEntry) return;
    _restOnEntry = false;
    sleepNow(_cpBody);
}

// ---------------------------------------------------------------------------------------------
// Mass

void PhysicsBody::setMass(float mass) {
    if (!(mass > 0) || std::isnan(mass)) {
        log("PhysicsBody::setMass: %f is not a mass", mass);
        return;
    }
    _massDefault = false;
    storeMass(std::min(mass, PHYSICS_INFINITY));
}

void PhysicsBody::addMass(float mass) {
    if (!isFinite(mass)) return;
    float sum = _massDefault ? mass : getMass() + mass;
    _massDefault = false;
    // Nothing left: the default again.
    if (!(sum > 0)) {
        sum = MASS_DEFAULT;
        _massDefault = true;
    }
    storeMass(std::min(sum, PHYSICS_INFINITY));
}

void PhysicsBody::setMoment(float moment) {
    if (!(moment > 0) || std::isnan(moment)) {
        log("PhysicsBody::setMoment: %f is not a moment", moment);
        return;
    }
    _momentDefault = false;
    storeMoment(std::min(moment, PHYSICS_INFINITY));
}

void PhysicsBody::addMoment(float moment) {
    if (!isFinite(moment)) return;
    float sum = _momentDefault ? moment : getMoment() + moment;
    _momentDefault = false;
    if (!(sum > 0)) {
        sum = MOMENT_DEFAULT;
        _momentDefault = true;
    }
    storeMoment(std::min(sum, PHYSICS_INFINITY));
}

void PhysicsBody::shapeMassChanged(float massDelta, float momentDelta) {
    if (massDelta != 0) addMass(massDelta);
    if (momentDelta != 0) addMoment(momentDelta);
}

// ---------------------------------------------------------------------------------------------
// Filtering

void PhysicsBody::setCategoryBitmask(int bitmask) {
    _categoryBitmask = bitmask;
    for (PhysicsShape* shape : _shapes) shape->setCategoryBitmask(bitmask);
}

void PhysicsBody::setContactTestBitmask(int bitmask) {
    _contactTestBitmask = bitmask;
    for (PhysicsShape* shape : _shapes) shape->setContactTestBitmask(bitmask);
}

void PhysicsBody::setCollisionBitmask(int bitmask) {
    _collisionBitmask = bitmask;
    for (PhysicsShape* shape : _shapes) shape->setCollisionBitmask(bitmask);
}

void PhysicsBody::setGroup(int group) {
    _group = group;
    for (PhysicsShape* shape : _shapes) shape->setGroup(group);
}

// ---------------------------------------------------------------------------------------------
// Place and node

struct PhysicsBody::Place {
    bool usable = false;  // false: the node's transform is not finite
    Vec2 position;
    double angle = 0;     // radians counter-clockwise, the library's measure
    double scale[4] = {1, 0, 0, 1};
};

Mat4 PhysicsBody::nodeToScene() const {
    return parentToScene(_node) * _node->getNodeToParentTransform();
}

// The node's transform into the scene, less its translation, is a turn times a scale and shear
// (the scale of its x axis, and of its y axis across it): the body takes the turn, the shapes
// the rest.
PhysicsBody::Place PhysicsBody::nodePlace() const {
    Place place;
    const Mat4 parent = parentToScene(_node);
    const Mat4 toScene = parent * _node->getNodeToParentTransform();
    Vec3 at(_node->getPosition().x, _node->getPosition().y, 0);
    parent.transformPoint(&at);
    place.position = Vec2(at.x, at.y) + _positionOffset;
    const double a = toScene.m[0], b = toScene.m[1], c = toScene.m[4], d = toScene.m[5];
    const double sx = std::hypot(a, b);
    double turn = 0;
    if (sx >= kLeastScale) {
        turn = std::atan2(b, a);
        place.scale[0] = sx;
        place.scale[2] = (a * c + b * d) / sx;
        place.scale[3] = atLeast((a * d - b * c) / sx);
    } else {
        // The x axis shrank to nothing: the y axis tells the turn.
        const double sy = std::hypot(c, d);
        if (sy > 0) turn = std::atan2(d, c) - M_PI / 2;
        place.scale[0] = kLeastScale;
        place.scale[3] = atLeast(sy);
    }
    place.angle = nearestTurn(turn + angleFromDegrees(_rotationOffset), cpBodyGetAngle(_cpBody), 2 * M_PI);
    place.usable = isFinite(place.position) && std::isfinite(place.angle) &&
                   std::all_of(std::begin(place.scale), std::end(place.scale), [](double v) { return std::isfinite(v); });
    return place;
}

bool PhysicsBody::nodeMoved() const {
    if (!_node) return false;
    return !_recorded || nodeToScene() != _recordedPlace;
}

Vec2 PhysicsBody::getPosition() const {
    // A node the game moved since the last step already stands where the body will (unless the
    // place is not a number, which the body never takes).
    if (nodeMoved()) {
        const Place place = nodePlace();
        if (place.usable) return place.position;
    }
    return fromCp(cpBodyGetPosition(_cpBody));
}

float PhysicsBody::getRotation() const {
    if (nodeMoved()) {
        const Place place = nodePlace();
        if (place.usable) return degreesFromAngle(place.angle);
    }
    return degreesFromAngle(cpBodyGetAngle(_cpBody));
}

void PhysicsBody::setPositionOffset(const Vec2& position) {
    if (!isFinite(position)) return;
    _positionOffset = position;
    if (_node) placeFromNode();
}

void PhysicsBody::setRotationOffset(float rotation) {
    if (!isFinite(rotation)) return;
    _rotationOffset = rotation;
    if (_node) placeFromNode();
}

cpTransform PhysicsBody::placeTransform() const {
    // Where the body will be: as getPosition and getRotation, the node's place when the game moved
    // it since the last step.
    if (nodeMoved()) {
        const Place place = nodePlace();
        if (place.usable) return cpTransformRigid(toCp(place.position), place.angle);
    }
    return _cpBody->transform;
}

double PhysicsBody::placeAngle() const {
    if (nodeMoved()) {
        const Place place = nodePlace();
        if (place.usable) return place.angle;
    }
    return cpBodyGetAngle(_cpBody);
}

Vec2 PhysicsBody::world2Local(const Vec2& point) const {
    return fromCp(cpTransformPoint(cpTransformRigidInverse(placeTransform()), toCp(point)));
}

Vec2 PhysicsBody::local2World(const Vec2& point) const {
    return fromCp(cpTransformPoint(placeTransform(), toCp(point)));
}

void PhysicsBody::removeFromWorld() {
    if (_world) _world->removeBody(this);
}

void PhysicsBody::setNode(Node* node) {
    _node = node;
    _recorded = false;
    if (_node) placeFromNode();
}

void PhysicsBody::placeFromNode() {
    const Place place = nodePlace();
    if (!place.usable) return;
    cpBodySetPosition(_cpBody, toCp(place.position));
    cpBodySetAngle(_cpBody, place.angle);
    scaleShapes(place.scale);
    if (cpSpace* space = cpBodyGetSpace(_cpBody)) {
        // Static shapes are indexed where they stand; the index follows when the space allows.
        // What rests on them wakes: it has lost its footing.
        if (!isDynamic() && _world) {
            cpBodyActivateStatic(_cpBody, nullptr);
            retain();
            _world->defer([this, space] {
                if (cpBodyGetSpace(_cpBody) == space) cpSpaceReindexShapesForBody(space, _cpBody);
                release();
            });
        }
    }
    _recordedPlace = nodeToScene();
    _recorded = true;
}

void PhysicsBody::scaleShapes(const double (&scale)[4]) {
    if (std::equal(std::begin(scale), std::end(scale), std::begin(_scale))) return;
    std::copy(std::begin(scale), std::end(scale), std::begin(_scale));
    // The library's shapes change only outside its steps.
    if (_world && _world->isLocked()) {
        retain();
        _world->defer([this] {
            for (PhysicsShape* shape : _shapes) applyScaleTo(shape);
            release();
        });
        return;
    }
    for (PhysicsShape* shape : _shapes) applyScaleTo(shape);
}

void PhysicsBody::applyScaleTo(PhysicsShape* shape) const {
    shape->setScale(cpTransformNew(_scale[0], _scale[1], _scale[2], _scale[3], 0, 0));
}

void PhysicsBody::syncFromNode() {
    if (nodeMoved()) placeFromNode();
}

void PhysicsBody::syncToNode() {
    if (!_node || !isDynamic() || !_enabled) return;
    // Into the parent's space (its plane; in doubles, for parents scaled very small): the node's
    // position, and the turn that points its x axis where the body's angle (less the offset)
    // says.
    const Mat4 toScene = parentToScene(_node);
    const double a = toScene.m[0], b = toScene.m[1], c = toScene.m[4], d = toScene.m[5];
    const double det = a * d - b * c;
    const cpVect world = cpvsub(cpBodyGetPosition(_cpBody), toCp(_positionOffset));
    const double wx = world.x - toScene.m[12], wy = world.y - toScene.m[13];
    const double angle = cpBodyGetAngle(_cpBody) - angleFromDegrees(_rotationOffset);
    const double ux = std::cos(angle), uy = std::sin(angle);
    const float x = static_cast<float>((d * wx - c * wy) / det);
    const float y = static_cast<float>((a * wy - b * wx) / det);
    const double rotation =
        nearestTurn(degreesFromAngle(std::atan2((a * uy - b * ux) / det, (d * ux - c * uy) / det)), _node->getRotation(), 360);
    // A parent scaled to nothing has no space to put the node in.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(rotation)) return;
    _node->setPosition(x, y);
    _node->setRotation(static_cast<float>(rotation));
    _recordedPlace = nodeToScene();
    _recorded = true;
}

// ---------------------------------------------------------------------------------------------
// Joints

void PhysicsBody::addJoint(PhysicsJoint* joint) {
    if (joint && std::find(_joints.begin(), _joints.end(), joint) == _joints.end()) _joints.push_back(joint);
}

void PhysicsBody::removeJoint(PhysicsJoint* joint) {
    _joints.erase(std::remove(_joints.begin(), _joints.end(), joint), _joints.end());
}

} // namespace tavik2d
