// Physics joints on the physics library's constraints.
#include "engine/physics/PhysicsJoint.h"

#include "engine/base/Finite.h"
#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsSupport.h"
#include "engine/physics/PhysicsWorld.h"

#include <chipmunk/chipmunk_structs.h>

#include <algorithm>
#include <cmath>

namespace tavik2d {

using namespace physics;

namespace {

void removeAndFree(cpSpace* space, void* key, void*) {
    auto* constraint = static_cast<cpConstraint*>(key);
    if (cpConstraintGetSpace(constraint) == space) cpSpaceRemoveConstraint(space, constraint);
    cpConstraintFree(constraint);
}

void disposeConstraints(const std::vector<cpConstraint*>& constraints) {
    for (cpConstraint* constraint : constraints) {
        // Nothing of the constraint may reach its joint any more.
        cpConstraintSetUserData(constraint, nullptr);
        cpConstraintSetPreSolveFunc(constraint, nullptr);
        cpConstraintSetPostSolveFunc(constraint, nullptr);
        if (cpSpace* space = cpConstraintGetSpace(constraint)) {
            // Taking it out of a stepping space would abort: it acts no more and leaves when
            // the step is over.
            if (cpSpaceIsLocked(space)) {
                cpConstraintSetMaxForce(constraint, 0);
                cpSpaceAddPostStepCallback(space, removeAndFree, constraint, nullptr);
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
// Solving

namespace {

bool turns(const cpConstraint* c) {
    return cpConstraintIsGearJoint(c) || cpConstraintIsSimpleMotor(c) || cpConstraintIsRatchetJoint(c) ||
           cpConstraintIsDampedRotarySpring(c) || cpConstraintIsRotaryLimitJoint(c);
}

// Pivots and grooves invert a 2x2 matrix made of the bodies' inverse masses, their inverse
// moments and the arms from their centres to the anchors. The library aborts when the inverse
// comes out singular, which the rounding of doubles makes it once the arms' part outweighs the
// masses' by about 2^52, as for a body of mass PHYSICS_INFINITY held off its centre. The arms are
// bounded from the anchors (the longest a groove can make); the margin stays well clear of the
// rounding.
bool wellConditioned(const cpConstraint* c) {
    const cpBody* a = cpConstraintGetBodyA(c);
    const cpBody* b = cpConstraintGetBodyB(c);
    cpFloat armA = 0, armB = 0;
    if (cpConstraintIsPivotJoint(c)) {
        armA = cpvlength(cpvsub(cpPivotJointGetAnchorA(c), a->cog));
        armB = cpvlength(cpvsub(cpPivotJointGetAnchorB(c), b->cog));
    } else if (cpConstraintIsGrooveJoint(c)) {
        armA = std::max(cpvlength(cpvsub(cpGrooveJointGetGrooveA(c), a->cog)),
                        cpvlength(cpvsub(cpGrooveJointGetGrooveB(c), a->cog)));
        armB = cpvlength(cpvsub(cpGrooveJointGetAnchorB(c), b->cog));
    } else {
        return true;
    }
    const cpFloat masses = a->m_inv + b->m_inv;
    const cpFloat arms = a->i_inv * armA * armA + b->i_inv * armB * armB;
    return masses > 0 && std::isfinite(arms) && masses > 1e-13 * (masses + arms);
}

} // namespace

// An ill-conditioned pivot or groove sits out the step: its anchors go to the bodies' centres,
// where the matrix is the masses' alone, and it applies no force; after the step it has its
// anchors and force back.
struct PhysicsJointSolving {
    static void preSolve(cpConstraint* c, cpSpace*) {
        auto* joint = static_cast<PhysicsJoint*>(cpConstraintGetUserData(c));
        if (!joint || wellConditioned(c)) return;
        const cpVect centreA = cpConstraintGetBodyA(c)->cog;
        const cpVect centreB = cpConstraintGetBodyB(c)->cog;
        PhysicsJoint::Parked parked{c, {}};
        const auto keep = [&parked](int i, cpVect v) {
            parked.anchors[i][0] = v.x;
            parked.anchors[i][1] = v.y;
        };
        if (cpConstraintIsPivotJoint(c)) {
            keep(0, cpPivotJointGetAnchorA(c));
            keep(1, cpPivotJointGetAnchorB(c));
            cpPivotJointSetAnchorA(c, centreA);
            cpPivotJointSetAnchorB(c, centreB);
        } else {
            keep(0, cpGrooveJointGetGrooveA(c));
            keep(1, cpGrooveJointGetGrooveB(c));
            keep(2, cpGrooveJointGetAnchorB(c));
            cpGrooveJointSetGrooveA(c, centreA);
            cpGrooveJointSetGrooveB(c, centreA);
            cpGrooveJointSetAnchorB(c, centreB);
        }
        cpConstraintSetMaxForce(c, 0);
        joint->_parked.push_back(parked);
    }

    static void postSolve(cpConstraint* c, cpSpace*) {
        auto* joint = static_cast<PhysicsJoint*>(cpConstraintGetUserData(c));
        if (!joint) return;
        auto& parked = joint->_parked;
        const auto at = std::find_if(parked.begin(), parked.end(), [c](const PhysicsJoint::Parked& p) { return p.constraint == c; });
        if (at == parked.end()) return;
        const auto anchor = [&at](int i) { return cpv(at->anchors[i][0], at->anchors[i][1]); };
        if (cpConstraintIsPivotJoint(c)) {
            cpPivotJointSetAnchorA(c, anchor(0));
            cpPivotJointSetAnchorB(c, anchor(1));
        } else {
            cpGrooveJointSetGrooveA(c, anchor(0));
            cpGrooveJointSetGrooveB(c, anchor(1));
            cpGrooveJointSetAnchorB(c, anchor(2));
        }
        cpConstraintSetMaxForce(c, joint->_maxForce);
        parked.erase(at);
    }
};

bool PhysicsJoint::solvable() const {
    if (!_bodyA || !_bodyB) return false;
    const bool moves = _bodyA->isDynamic() || _bodyB->isDynamic();
    const bool turnsToo = (_bodyA->isDynamic() && _bodyA->isRotationEnabled()) ||
                          (_bodyB->isDynamic() && _bodyB->isRotationEnabled());
    for (const cpConstraint* c : _cpConstraints) {
        if (!moves || (turns(c) && !turnsToo)) return false;
    }
    return true;
}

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
        cpConstraintSetPreSolveFunc(constraint, PhysicsJointSolving::preSolve);
        cpConstraintSetPostSolveFunc(constraint, PhysicsJointSolving::postSolve);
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
    return static_cast<float>(_bodyB->placeAngle() - _bodyA->placeAngle());
}

// ---------------------------------------------------------------------------------------------
// Kinds
//
// A value that is not finite reaches the bodies' velocities at the next step, where the library
// aborts on it; so do the zero ratio of a gear and the zero ratchet of a ratchet, which it
// divides by. Such values are refused: a setter keeps what it had, a constructor makes nothing.

PhysicsJointFixed* PhysicsJointFixed::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr) {
    if (!takesValue("PhysicsJointFixed::construct", allFinite(anchr))) return nullptr;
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
    if (!takesValue("PhysicsJointLimit::construct", allFinite(anchr1, anchr2, min, max))) return nullptr;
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
    if (!takesValue("PhysicsJointLimit::setAnchr1", allFinite(anchr))) return;
    _anchr1 = anchr;
    if (first()) cpSlideJointSetAnchorA(first(), toCp(anchr));
}

void PhysicsJointLimit::setAnchr2(const Vec2& anchr) {
    if (!takesValue("PhysicsJointLimit::setAnchr2", allFinite(anchr))) return;
    _anchr2 = anchr;
    if (first()) cpSlideJointSetAnchorB(first(), toCp(anchr));
}

void PhysicsJointLimit::setMin(float min) {
    if (!takesValue("PhysicsJointLimit::setMin", allFinite(min))) return;
    _min = min;
    if (first()) cpSlideJointSetMin(first(), min);
}

void PhysicsJointLimit::setMax(float max) {
    if (!takesValue("PhysicsJointLimit::setMax", allFinite(max))) return;
    _max = max;
    if (first()) cpSlideJointSetMax(first(), max);
}

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot) {
    if (!takesValue("PhysicsJointPin::construct", allFinite(pivot))) return nullptr;
    auto* joint = make<PhysicsJointPin>(a, b);
    if (!joint) return nullptr;
    joint->_usePivot = true;
    joint->_pivot = pivot;
    return joint;
}

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                            const Vec2& anchr2) {
    if (!takesValue("PhysicsJointPin::construct", allFinite(anchr1, anchr2))) return nullptr;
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
    if (!takesValue("PhysicsJointDistance::construct", allFinite(anchr1, anchr2))) return nullptr;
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
    if (!takesValue("PhysicsJointDistance::setDistance", allFinite(distance))) return;
    _distance = distance;
    if (first()) cpPinJointSetDist(first(), distance);
}

PhysicsJointSpring* PhysicsJointSpring::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                  const Vec2& anchr2, float stiffness, float damping) {
    if (!takesValue("PhysicsJointSpring::construct", allFinite(anchr1, anchr2, stiffness, damping))) return nullptr;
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
    if (!takesValue("PhysicsJointSpring::setAnchr1", allFinite(anchr))) return;
    _anchr1 = anchr;
    if (first()) cpDampedSpringSetAnchorA(first(), toCp(anchr));
}

void PhysicsJointSpring::setAnchr2(const Vec2& anchr) {
    if (!takesValue("PhysicsJointSpring::setAnchr2", allFinite(anchr))) return;
    _anchr2 = anchr;
    if (first()) cpDampedSpringSetAnchorB(first(), toCp(anchr));
}

void PhysicsJointSpring::setRestLength(float restLength) {
    if (!takesValue("PhysicsJointSpring::setRestLength", allFinite(restLength))) return;
    _restLength = restLength;
    if (first()) cpDampedSpringSetRestLength(first(), restLength);
}

void PhysicsJointSpring::setStiffness(float stiffness) {
    if (!takesValue("PhysicsJointSpring::setStiffness", allFinite(stiffness))) return;
    _stiffness = stiffness;
    if (first()) cpDampedSpringSetStiffness(first(), stiffness);
}

void PhysicsJointSpring::setDamping(float damping) {
    if (!takesValue("PhysicsJointSpring::setDamping", allFinite(damping))) return;
    _damping = damping;
    if (first()) cpDampedSpringSetDamping(first(), damping);
}

PhysicsJointGroove* PhysicsJointGroove::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA,
                                                  const Vec2& grooveB, const Vec2& anchr2) {
    if (!takesValue("PhysicsJointGroove::construct", allFinite(grooveA, grooveB, anchr2))) return nullptr;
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
    if (!takesValue("PhysicsJointGroove::setGrooveA", allFinite(grooveA))) return;
    _grooveA = grooveA;
    if (first()) cpGrooveJointSetGrooveA(first(), toCp(grooveA));
}

void PhysicsJointGroove::setGrooveB(const Vec2& grooveB) {
    if (!takesValue("PhysicsJointGroove::setGrooveB", allFinite(grooveB))) return;
    _grooveB = grooveB;
    if (first()) cpGrooveJointSetGrooveB(first(), toCp(grooveB));
}

void PhysicsJointGroove::setAnchr2(const Vec2& anchr2) {
    if (!takesValue("PhysicsJointGroove::setAnchr2", allFinite(anchr2))) return;
    _anchr2 = anchr2;
    if (first()) cpGrooveJointSetAnchorB(first(), toCp(anchr2));
}

PhysicsJointRotarySpring* PhysicsJointRotarySpring::construct(PhysicsBody* a, PhysicsBody* b,
                                                              float stiffness, float damping) {
    if (!takesValue("PhysicsJointRotarySpring::construct", allFinite(stiffness, damping))) return nullptr;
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
    if (!takesValue("PhysicsJointRotarySpring::setRestAngle", allFinite(restAngle))) return;
    _restAngle = restAngle;
    if (first()) cpDampedRotarySpringSetRestAngle(first(), restAngle);
}

void PhysicsJointRotarySpring::setStiffness(float stiffness) {
    if (!takesValue("PhysicsJointRotarySpring::setStiffness", allFinite(stiffness))) return;
    _stiffness = stiffness;
    if (first()) cpDampedRotarySpringSetStiffness(first(), stiffness);
}

void PhysicsJointRotarySpring::setDamping(float damping) {
    if (!takesValue("PhysicsJointRotarySpring::setDamping", allFinite(damping))) return;
    _damping = damping;
    if (first()) cpDampedRotarySpringSetDamping(first(), damping);
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b, float min,
                                                            float max) {
    if (!takesValue("PhysicsJointRotaryLimit::construct", allFinite(min, max))) return nullptr;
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
    if (!takesValue("PhysicsJointRotaryLimit::setMin", allFinite(min))) return;
    _min = min;
    if (first()) cpRotaryLimitJointSetMin(first(), min);
}

void PhysicsJointRotaryLimit::setMax(float max) {
    if (!takesValue("PhysicsJointRotaryLimit::setMax", allFinite(max))) return;
    _max = max;
    if (first()) cpRotaryLimitJointSetMax(first(), max);
}

PhysicsJointRatchet* PhysicsJointRatchet::construct(PhysicsBody* a, PhysicsBody* b, float phase,
                                                    float ratchet) {
    if (!takesValue("PhysicsJointRatchet::construct", allFinite(phase, ratchet) && ratchet != 0)) return nullptr;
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
    if (!takesValue("PhysicsJointRatchet::setAngle", allFinite(angle))) return;
    _angle = angle;
    if (first()) cpRatchetJointSetAngle(first(), angle);
}

void PhysicsJointRatchet::setPhase(float phase) {
    if (!takesValue("PhysicsJointRatchet::setPhase", allFinite(phase))) return;
    _phase = phase;
    if (first()) cpRatchetJointSetPhase(first(), phase);
}

void PhysicsJointRatchet::setRatchet(float ratchet) {
    if (!takesValue("PhysicsJointRatchet::setRatchet", allFinite(ratchet) && ratchet != 0)) return;
    _ratchet = ratchet;
    if (first()) cpRatchetJointSetRatchet(first(), ratchet);
}

PhysicsJointGear* PhysicsJointGear::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio) {
    if (!takesValue("PhysicsJointGear::construct", allFinite(phase, ratio) && ratio != 0)) return nullptr;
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
    if (!takesValue("PhysicsJointGear::setPhase", allFinite(phase))) return;
    _phase = phase;
    if (first()) cpGearJointSetPhase(first(), phase);
}

void PhysicsJointGear::setRatio(float ratio) {
    if (!takesValue("PhysicsJointGear::setRatio", allFinite(ratio) && ratio != 0)) return;
    _ratio = ratio;
    if (first()) cpGearJointSetRatio(first(), ratio);
}

PhysicsJointMotor* PhysicsJointMotor::construct(PhysicsBody* a, PhysicsBody* b, float rate) {
    if (!takesValue("PhysicsJointMotor::construct", allFinite(rate))) return nullptr;
    auto* joint = make<PhysicsJointMotor>(a, b);
    if (joint) joint->_rate = rate;
    return joint;
}

void PhysicsJointMotor::makeConstraints(std::vector<cpConstraint*>& out) {
    out.push_back(cpSimpleMotorNew(_bodyA->getCPBody(), _bodyB->getCPBody(), _rate));
}

void PhysicsJointMotor::setRate(float rate) {
    if (!takesValue("PhysicsJointMotor::setRate", allFinite(rate))) return;
    _rate = rate;
    if (first()) cpSimpleMotorSetRate(first(), rate);
}

} // namespace tavik2d
