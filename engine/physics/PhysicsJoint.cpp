// Physics joints on the physics library's constraints.
#include "engine/physics/PhysicsJoint.h"

#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsSupport.h"
#include "engine/physics/PhysicsWorld.h"

#include <cmath>

namespace tavik2d {

using namespace physics;

namespace {

void disposeConstraints(const std::vector<cpConstraint*>& constraints) {
    for (cpConstraint* constraint : constraints) {
        if (cpSpace* space = cpConstraintGetSpace(constraint)) {
            // Taking it out of a locked space would abort: it waits in the space instead.
            if (cpSpaceIsLocked(space)) {
                log("PhysicsJoint: a constraint left behind in a stepping space");
                continue;
            }
            cpSpaceRemoveConstraint(space, constraint);
        }
        cpConstraintFree(constraint);
    }
}

// A joint of kind J on two bodies, or null (and nothing kept) when they are not two.
template <class J>
J* make(PhysicsBody* a, PhysicsBody* b) {
    auto* joint = new J();
    if (joint->initBodies(a, b)) return joint;
    delete joint;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// PhysicsJoint

PhysicsJoint::~PhysicsJoint() {
    if (_world) _world->jointGone(this);
    std::vector<cpConstraint*> constraints;
    constraints.swap(_cpConstraints);
    disposeConstraints(constraints);
    if (_bodyA) _bodyA->removeJoint(this);
    if (_bodyB) _bodyB->removeJoint(this);
    physicsForget(PhysicsPlainObject::Joint, this);
}

bool PhysicsJoint::init(PhysicsBody* a, PhysicsBody* b) {
    if (!a || !b || a == b) {
        log("PhysicsJoint: a joint needs two bodies");
        return false;
    }
    _bodyA = a;
    _bodyB = b;
    a->addJoint(this);
    b->addJoint(this);
    return true;
}

void PhysicsJoint::bodyGone(PhysicsBody* body) {
    if (body == _bodyA) _bodyA = nullptr;
    if (body == _bodyB) _bodyB = nullptr;
}

bool PhysicsJoint::rebuild() {
    std::vector<cpConstraint*> old;
    old.swap(_cpConstraints);
    disposeConstraints(old);
    if (!_bodyA || !_bodyB) return false;
    makeConstraints(_cpConstraints);
    for (cpConstraint* constraint : _cpConstraints) {
        cpConstraintSetUserData(constraint, this);
        cpConstraintSetCollideBodies(constraint, _collisionEnabled);
    }
    applyCommon();
    return !_cpConstraints.empty();
}

bool PhysicsJoint::createConstraints() {
    if (_world && _world->isLocked()) {
        log("PhysicsJoint::createConstraints: not while the world steps");
        return false;
    }
    if (!rebuild()) return false;
    if (_world) _world->refreshJoint(this);
    return true;
}

void PhysicsJoint::applyCommon() {
    for (cpConstraint* constraint : _cpConstraints) cpConstraintSetMaxForce(constraint, _maxForce);
}

void PhysicsJoint::setEnable(bool enable) {
    if (enable == _enabled) return;
    _enabled = enable;
    if (_world) _world->refreshJointLater(this);
}

void PhysicsJoint::setCollisionEnable(bool enable) {
    _collisionEnabled = enable;
    for (cpConstraint* constraint : _cpConstraints) cpConstraintSetCollideBodies(constraint, enable);
}

void PhysicsJoint::removeFormWorld() {
    if (_world) _world->removeJoint(this, true);
}

void PhysicsJoint::setMaxForce(float force) {
    if (!isUsableAmount(force)) return;
    _maxForce = force;
    applyCommon();
}

float PhysicsJoint::anchorDistance(const Vec2& anchr1, const Vec2& anchr2) const {
    return _bodyA->local2World(anchr1).distance(_bodyB->local2World(anchr2));
}

float PhysicsJoint::relativeAngle() const {
    return static_cast<float>(cpBodyGetAngle(_bodyB->getCPBody()) - cpBodyGetAngle(_bodyA->getCPBody()));
}

// ---------------------------------------------------------------------------------------------
// Kinds

PhysicsJointFixed* PhysicsJointFixed::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr) {
    auto* joint = make<PhysicsJointFixed>(a, b);
    if (joint) joint->_anchr = anchr;
    return joint;
}

void PhysicsJointFixed::makeConstraints(std::vector<cpConstraint*>& out) {
    cpBody* a = _bodyA->getCPBody();
    cpBody* b = _bodyB->getCPBody();
    out.push_back(cpPivotJointNew(a, b, toCp(_anchr)));
    out.push_back(cpGearJointNew(a, b, relativeAngle(), 1));
}

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2, float min, float max) {
    auto* joint = make<PhysicsJointLimit>(a, b);
    if (!joint) return nullptr;
    joint->_anchr1 = anchr1;
    joint->_anchr2 = anchr2;
    joint->_min = min;
    joint->_max = max;
    return joint;
}

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2) {
    auto* joint = construct(a, b, anchr1, anchr2, 0, 0);
    if (joint) joint->_max = joint->anchorDistance(anchr1, anchr2);
    return joint;
}

void PhysicsJointLimit::makeConstraints(std::vector<cpConstraint*>& out) {
    out.push_back(cpSlideJointNew(_bodyA->getCPBody(), _bodyB->getCPBody(), toCp(_anchr1),
                                  toCp(_anchr2), _min, _max));
}

void PhysicsJointLimit::setAnchr1(const Vec2& anchr) {
    _anchr1 = anchr;
    if (first()) cpSlideJointSetAnchorA(first(), toCp(anchr));
}

void PhysicsJointLimit::setAnchr2(const Vec2& anchr) {
    _anchr2 = anchr;
    if (first()) cpSlideJointSetAnchorB(first(), toCp(anchr));
}

void PhysicsJointLimit::setMin(float min) {
    _min = min;
    if (first()) cpSlideJointSetMin(first(), min);
}

void PhysicsJointLimit::setMax(float max) {
    _max = max;
    if (first()) cpSlideJointSetMax(first(), max);
}

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot) {
    auto* joint = make<PhysicsJointPin>(a, b);
    if (!joint) return nullptr;
    joint->_usePivot = true;
    joint->_pivot = pivot;
    return joint;
}

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                            const Vec2& anchr2) {
    auto* joint = make<PhysicsJointPin>(a, b);
    if (!joint) return nullptr;
    joint->_anchr1 = anchr1;
    joint->_anchr2 = anchr2;
    return joint;
}

void PhysicsJointPin::makeConstraints(std::vector<cpConstraint*>& out) {
    cpBody* a = _bodyA->getCPBody();
    cpBody* b = _bodyB->getCPBody();
    out.push_back(_usePivot ? cpPivotJointNew(a, b, toCp(_pivot))
                            : cpPivotJointNew2(a, b, toCp(_anchr1), toCp(_anchr2)));
}

PhysicsJointDistance* PhysicsJointDistance::construct(PhysicsBody* a, PhysicsBody* b,
                                                      const Vec2& anchr1, const Vec2& anchr2) {
    auto* joint = make<PhysicsJointDistance>(a, b);
    if (!joint) return nullptr;
    joint->_anchr1 = anchr1;
    joint->_anchr2 = anchr2;
    joint->_distance = joint->anchorDistance(anchr1, anchr2);
    return joint;
}

void PhysicsJointDistance::makeConstraints(std::vector<cpConstraint*>& out) {
    cpConstraint* pin = cpPinJointNew(_bodyA->getCPBody(), _bodyB->getCPBody(), toCp(_anchr1), toCp(_anchr2));
    cpPinJointSetDist(pin, _distance);
    out.push_back(pin);
}

void PhysicsJointDistance::setDistance(float distance) {
    _distance = distance;
    if (first()) cpPinJointSetDist(first(), distance);
}

PhysicsJointSpring* PhysicsJointSpring::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                  const Vec2& anchr2, float stiffness, float damping) {
    auto* joint = make<PhysicsJointSpring>(a, b);
    if (!joint) return nullptr;
    joint->_anchr1 = anchr1;
    joint->_anchr2 = anchr2;
    joint->_stiffness = stiffness;
    joint->_damping = damping;
    joint->_restLength = joint->anchorDistance(anchr1, anchr2);
    return joint;
}

void PhysicsJointSpring::makeConstraints(std::vector<cpConstraint*>& out) {
    out.push_back(cpDampedSpringNew(_bodyA->getCPBody(), _bodyB->getCPBody(), toCp(_anchr1),
                                    toCp(_anchr2), _restLength, _stiffness, _damping));
}

void PhysicsJointSpring::setAnchr1(const Vec2& anchr) {
    _anchr1 = anchr;
    if (first()) cpDampedSpringSetAnchorA(first(), toCp(anchr));
}

void PhysicsJointSpring::setAnchr2(const Vec2& anchr) {
    _anchr2 = anchr;
    if (first()) cpDampedSpringSetAnchorB(first(), toCp(anchr));
}

void PhysicsJointSpring::setRestLength(float restLength) {
    _restLength = restLength;
    if (first()) cpDampedSpringSetRestLength(first(), restLength);
}

void PhysicsJointSpring::setStiffness(float stiffness) {
    _stiffness = stiffness;
    if (first()) cpDampedSpringSetStiffness(first(), stiffness);
}

void PhysicsJointSpring::setDamping(float damping) {
    _damping = damping;
    if (first()) cpDampedSpringSetDamping(first(), damping);
}

PhysicsJointGroove* PhysicsJointGroove::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA,
                                                  const Vec2& grooveB, const Vec2& anchr2) {
    auto* joint = make<PhysicsJointGroove>(a, b);
    if (!joint) return nullptr;
    joint->_grooveA = grooveA;
    joint->_grooveB = grooveB;
    joint->_anchr2 = anchr2;
    return joint;
}

void PhysicsJointGroove::makeConstraints(std::vector<cpConstraint*>& out) {
    out.push_back(cpGrooveJointNew(_bodyA->getCPBody(), _bodyB->getCPBody(), toCp(_grooveA),
                                   toCp(_grooveB), toCp(_anchr2)));
}

void PhysicsJointGroove::setGrooveA(const Vec2& grooveA) {
    _grooveA = grooveA;
    if (first()) cpGrooveJointSetGrooveA(first(), toCp(grooveA));
}

void PhysicsJointGroove::setGrooveB(const Vec2& grooveB) {
    _grooveB = grooveB;
    if (first()) cpGrooveJointSetGrooveB(first(), toCp(grooveB));
}

void PhysicsJointGroove::setAnchr2(const Vec2& anchr2) {
    _anchr2 = anchr2;
    if (first()) cpGrooveJointSetAnchorB(first(), toCp(anchr2));
}

PhysicsJointRotarySpring* PhysicsJointRotarySpring::construct(PhysicsBody* a, PhysicsBody* b,
                                                              float stiffness, float damping) {
    auto* joint = make<PhysicsJointRotarySpring>(a, b);
    if (!joint) return nullptr;
    joint->_stiffness = stiffness;
    joint->_damping = damping;
    joint->_restAngle = joint->relativeAngle();
    return joint;
}

void PhysicsJointRotarySpring::makeConstraints(std::vector<cpConstraint*>& out) {
    out.push_back(cpDampedRotarySpringNew(_bodyA->getCPBody(), _bodyB->getCPBody(), _restAngle,
                                          _stiffness, _damping));
}

void PhysicsJointRotarySpring::setRestAngle(float restAngle) {
    _restAngle = restAngle;
    if (first()) cpDampedRotarySpringSetRestAngle(first(), restAngle);
}

void PhysicsJointRotarySpring::setStiffness(float stiffness) {
    _stiffness = stiffness;
    if (first()) cpDampedRotarySpringSetStiffness(first(), stiffness);
}

void PhysicsJointRotarySpring::setDamping(float damping) {
    _damping = damping;
    if (first()) cpDampedRotarySpringSetDamping(first(), damping);
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b, float min,
                                                            float max) {
    auto* joint = make<PhysicsJointRotaryLimit>(a, b);
    if (!joint) return nullptr;
    joint->_min = min;
    joint->_max = max;
    return joint;
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b) {
    auto* joint = construct(a, b, 0, 0);
    if (joint) joint->_min = joint->_max = joint->relativeAngle();
    return joint;
}

void PhysicsJointRotaryLimit::makeConstraints(std::vector<cpConstraint*>& out) {
    out.push_back(cpRotaryLimitJointNew(_bodyA->getCPBody(), _bodyB->getCPBody(), _min, _max));
}

void PhysicsJointRotaryLimit::setMin(float min) {
    _min = min;
    if (first()) cpRotaryLimitJointSetMin(first(), min);
}

void PhysicsJointRotaryLimit::setMax(float max) {
    _max = max;
    if (first()) cpRotaryLimitJointSetMax(first(), max);
}

PhysicsJointRatchet* PhysicsJointRatchet::construct(PhysicsBody* a, PhysicsBody* b, float phase,
                                                    float ratchet) {
    auto* joint = make<PhysicsJointRatchet>(a, b);
    if (!joint) return nullptr;
    joint->_phase = phase;
    joint->_ratchet = ratchet;
    return joint;
}

void PhysicsJointRatchet::makeConstraints(std::vector<cpConstraint*>& out) {
    cpConstraint* ratchet = cpRatchetJointNew(_bodyA->getCPBody(), _bodyB->getCPBody(), _phase, _ratchet);
    cpRatchetJointSetAngle(ratchet, _angle);
    out.push_back(ratchet);
}

float PhysicsJointRatchet::getAngle() const {
    return first() ? static_cast<float>(cpRatchetJointGetAngle(first())) : _angle;
}

void PhysicsJointRatchet::setAngle(float angle) {
    _angle = angle;
    if (first()) cpRatchetJointSetAngle(first(), angle);
}

void PhysicsJointRatchet::setPhase(float phase) {
    _phase = phase;
    if (first()) cpRatchetJointSetPhase(first(), phase);
}

void PhysicsJointRatchet::setRatchet(float ratchet) {
    _ratchet = ratchet;
    if (first()) cpRatchetJointSetRatchet(first(), ratchet);
}

PhysicsJointGear* PhysicsJointGear::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio) {
    auto* joint = make<PhysicsJointGear>(a, b);
    if (!joint) return nullptr;
    joint->_phase = phase;
    joint->_ratio = ratio;
    return joint;
}

void PhysicsJointGear::makeConstraints(std::vector<cpConstraint*>& out) {
    out.push_back(cpGearJointNew(_bodyA->getCPBody(), _bodyB->getCPBody(), _phase, _ratio));
}

void PhysicsJointGear::setPhase(float phase) {
    _phase = phase;
    if (first()) cpGearJointSetPhase(first(), phase);
}

void PhysicsJointGear::setRatio(float ratio) {
    _ratio = ratio;
    if (first()) cpGearJointSetRatio(first(), ratio);
}

PhysicsJointMotor* PhysicsJointMotor::construct(PhysicsBody* a, PhysicsBody* b, float rate) {
    auto* joint = make<PhysicsJointMotor>(a, b);
    if (joint) joint->_rate = rate;
    return joint;
}

void PhysicsJointMotor::makeConstraints(std::vector<cpConstraint*>& out) {
    out.push_back(cpSimpleMotorNew(_bodyA->getCPBody(), _bodyB->getCPBody(), _rate));
}

void PhysicsJointMotor::setRate(float rate) {
    _rate = rate;
    if (first()) cpSimpleMotorSetRate(first(), rate);
}

} // namespace tavik2d
