// Physics joints on the physics library's constraints.
#include "engine/physics/PhysicsJoint.h"

#include "engine/base/Finite.h"
#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsSupport.h"
#include "engine/physics/PhysicsWorld.h"

#include <chipmunk/chipmunk_structs.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tavik2d {

using namespace physics;

namespace {

// Post-step callback that finishes what disposeConstraints puts off. The key is the constraint
// itself, handed over when the callback was queued, and this function frees it, so nobody else
// may.
void removeAndFree(cpSpace* space, void* key, void*) {
    auto* constraint = static_cast<cpConstraint*>(key);
    // The constraint may have left the space between the queueing and the end of the step, and the
    // library aborts on removing one the space does not hold. The free below happens either way.
    if (cpConstraintGetSpace(constraint) == space) cpSpaceRemoveConstraint(space, constraint);
    cpConstraintFree(constraint);
}

// Takes over the constraints and frees them, at once or after the step. The pointers dangle
// afterwards, so both callers first swap the vector out of the joint and pass that local copy.
void disposeConstraints(const std::vector<cpConstraint*>& constraints) {
    for (cpConstraint* constraint : constraints) {
        // Nothing of the constraint may reach its joint any more.
        cpConstraintSetUserData(constraint, nullptr);
        // The solving callbacks go too: a constraint that lingers until the end of the step would
        // otherwise still call preSolve and postSolve.
        cpConstraintSetPreSolveFunc(constraint, nullptr);
        cpConstraintSetPostSolveFunc(constraint, nullptr);
        if (cpSpace* space = cpConstraintGetSpace(constraint)) {
            // Taking it out of a stepping space would abort: it acts no more and leaves when
            // the step is over.
            if (cpSpaceIsLocked(space)) {
                // With a maximum force of 0 the solver clamps its impulse to nothing for the rest
                // of the step, so the bodies no longer feel it although it is still in the space.
                cpConstraintSetMaxForce(constraint, 0);
                cpSpaceAddPostStepCallback(space, removeAndFree, constraint, nullptr);
                // Skips the free below: the solver still walks this constraint, and removeAndFree
                // releases it once the space unlocks.
                continue;
            }
            cpSpaceRemoveConstraint(space, constraint);
        }
        // Reached by a constraint that was in no space, as with a joint not added to a world, or
        // by one just taken out of an unlocked space.
        cpConstraintFree(constraint);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Solving

namespace {

// True for the kinds that act on the bodies' angles alone. They divide by the sum of the inverse
// moments, so solvable() asks for a body that can turn before it lets them in; pivots, grooves,
// pins, slides and linear springs answer false.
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
        // Anchor and centre of gravity are both in the body's own space, so their difference is
        // the arm whatever the body's position or rotation.
        armA = cpvlength(cpvsub(cpPivotJointGetAnchorA(c), a->cog));
        armB = cpvlength(cpvsub(cpPivotJointGetAnchorB(c), b->cog));
    } else if (cpConstraintIsGrooveJoint(c)) {
        // The point in use slides along the groove during the step. Distance from the centre is
        // greatest at one end of a segment, so the farther end bounds it.
        armA = std::max(cpvlength(cpvsub(cpGrooveJointGetGrooveA(c), a->cog)),
                        cpvlength(cpvsub(cpGrooveJointGetGrooveB(c), a->cog)));
        armB = cpvlength(cpvsub(cpGrooveJointGetAnchorB(c), b->cog));
    } else {
        // The other kinds do not invert this matrix, so they are let through. preSolve relies on
        // this: what it parks is a pivot or a groove.
        return true;
    }
    const cpFloat masses = a->m_inv + b->m_inv;
    const cpFloat arms = a->i_inv * armA * armA + b->i_inv * armB * armB;
    // Masses must outweigh about a 1e-13th of the total. Two bodies of inverse mass 1 with arms
    // adding 100 pass easily: 2 against about 1e-11. Inverse masses adding 1e-12 with the same
    // arms fail: 1e-12 is below 1e-11. Two bodies of no inverse mass fail on the first test, and
    // an overflowed or NaN arm on the second.
    return masses > 0 && std::isfinite(arms) && masses > 1e-13 * (masses + arms);
}

} // namespace

// An ill-conditioned pivot or groove sits out the step: its anchors go to the bodies' centres,
// where the matrix is the masses' alone, and it applies no force; after the step it has its
// anchors and force back.
struct PhysicsJointSolving {
    // The library calls this for a constraint just before it prepares it for the step, so anchors
    // changed here are the ones its matrix is built from. A constraint without a joint, or a
    // well-conditioned one, goes on untouched.
    static void preSolve(cpConstraint* c, cpSpace*) {
        auto* joint = static_cast<PhysicsJoint*>(cpConstraintGetUserData(c));
        if (!joint || wellConditioned(c)) return;
        const cpVect centreA = cpConstraintGetBodyA(c)->cog;
        const cpVect centreB = cpConstraintGetBodyB(c)->cog;
        // The force is read before it is set to 0 below; taken later, the record would hold 0 and
        // postSolve would leave the joint powerless.
        PhysicsJoint::Parked parked{c, {}, cpConstraintGetMaxForce(c)};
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
            // Neither a pivot nor well-conditioned, so it is a groove. It needs three points kept:
            // the two ends on body A and the anchor on body B.
            keep(0, cpGrooveJointGetGrooveA(c));
            keep(1, cpGrooveJointGetGrooveB(c));
            keep(2, cpGrooveJointGetAnchorB(c));
            // Both ends go to the same centre, which makes a groove of no length, so the point
            // sliding along it cannot leave the centre and the arm stays 0.
            cpGrooveJointSetGrooveA(c, centreA);
            cpGrooveJointSetGrooveB(c, centreA);
            cpGrooveJointSetAnchorB(c, centreB);
        }
        cpConstraintSetMaxForce(c, 0);
        joint->_parked.push_back(parked);
    }

    // Runs after the solver's iterations and undoes preSolve for this constraint. The check is
    // made afresh in the next step, so a joint whose bodies have become well-conditioned by then
    // acts again by itself.
    static void postSolve(cpConstraint* c, cpSpace*) {
        auto* joint = static_cast<PhysicsJoint*>(cpConstraintGetUserData(c));
        if (!joint) return;
        auto& parked = joint->_parked;
        // Matched by constraint, as one joint can hold several: in a fixed joint the pivot may be
        // parked while the gear is not. No entry means preSolve left this constraint alone.
        const auto at = std::find_if(parked.begin(), parked.end(), [c](const PhysicsJoint::Parked& p) { return p.constraint == c; });
        if (at == parked.end()) return;
        const auto anchor = [&at](int i) { return cpv(at->anchors[i][0], at->anchors[i][1]); };
        if (cpConstraintIsPivotJoint(c)) {
            cpPivotJointSetAnchorA(c, anchor(0));
            cpPivotJointSetAnchorB(c, anchor(1));
        } else {
            // Each end's setter recomputes the groove's normal from both ends, so the normal is
            // right once both are back.
            cpGrooveJointSetGrooveA(c, anchor(0));
            cpGrooveJointSetGrooveB(c, anchor(1));
            cpGrooveJointSetAnchorB(c, anchor(2));
        }
        // The force comes from the record and not from a copy made earlier, so a setMaxForce call
        // made during the step takes effect here.
        cpConstraintSetMaxForce(c, at->maxForce);
        // Comes last, since the anchors and the force above are read through this iterator.
        parked.erase(at);
    }
};

// Tells whether the solver can work with the joint's bodies at all. Each constraint needs a
// dynamic body, and one that acts on angles needs a dynamic body with rotation enabled; otherwise
// the library would divide by a zero sum of inverse masses or moments. One failing constraint
// rules out the whole joint: a fixed joint between bodies that move but do not turn fails because
// of its gear.
bool PhysicsJoint::solvable() const {
    const PhysicsBody* a = getBodyA();
    const PhysicsBody* b = getBodyB();
    if (!a || !b) return false;
    const bool moves = a->isDynamic() || b->isDynamic();
    const bool turnsToo = (a->isDynamic() && a->isRotationEnabled()) || (b->isDynamic() && b->isRotationEnabled());
    for (const cpConstraint* c : _cpConstraints) {
        if (!moves || (turns(c) && !turnsToo)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// PhysicsJoint

PhysicsJoint::~PhysicsJoint() {
    // The world is told first, while the joint still has its constraints and its bodies can still
    // be found.
    if (_world) _world->jointGone(this);
    // The bodies are reached through the first constraint, so they must be fetched before the list
    // is emptied. After the swap getBodyA() and getBodyB() give null.
    PhysicsBody* a = getBodyA();
    PhysicsBody* b = getBodyB();
    std::vector<cpConstraint*> constraints;
    constraints.swap(_cpConstraints);
    disposeConstraints(constraints);
    // The bodies drop the joint after its constraints are gone. Either pointer may be null, when
    // there was no constraint to find the body by or the library body has no owner.
    if (a) a->removeJoint(this);
    if (b) b->removeJoint(this);
    physicsForget(PhysicsPlainObject::Joint, this);
}

// Second half of construction, called by make() once it knows that both bodies exist and differ;
// neither is checked again here. The constraints come first, so that the joint can already name
// its bodies when they receive it.
void PhysicsJoint::init(PhysicsBody* a, PhysicsBody* b, std::vector<cpConstraint*> constraints) {
    adopt(std::move(constraints));
    a->addJoint(this);
    b->addJoint(this);
}

// Replaces the joint's constraints, disposing of the old ones and hooking up the new. It serves
// both the first set, from init, and rebuilt ones, from createConstraints, and it does not put the
// new ones into a space.
void PhysicsJoint::adopt(std::vector<cpConstraint*> constraints) {
    // The new constraints take the values common to the kinds from the old ones.
    const bool collide = _cpConstraints.empty() || isCollisionEnabled();
    // Must come before the swap and the clearing of _parked, as getMaxForce looks in both. A first
    // set gets FLT_MAX, a finite value in place of the library's infinite default.
    const cpFloat maxForce = _cpConstraints.empty() ? FLT_MAX : getMaxForce();
    std::vector<cpConstraint*> old;
    old.swap(_cpConstraints);
    disposeConstraints(old);
    // The records point to the old constraints, whose anchors need no restoring now.
    _parked.clear();
    _cpConstraints = std::move(constraints);
    for (cpConstraint* constraint : _cpConstraints) {
        // The solving callbacks find their joint through this pointer, so without it they would
        // return at once and an ill-conditioned pivot would reach the solver.
        cpConstraintSetUserData(constraint, this);
        cpConstraintSetCollideBodies(constraint, collide);
        cpConstraintSetMaxForce(constraint, maxForce);
        cpConstraintSetPreSolveFunc(constraint, PhysicsJointSolving::preSolve);
        cpConstraintSetPostSolveFunc(constraint, PhysicsJointSolving::postSolve);
    }
}

namespace {
// The engine body behind a library body. The user data is cast unchecked, so a body used in a
// joint must carry its PhysicsBody there or nothing.
PhysicsBody* ownerOf(cpBody* body) {
    return body ? static_cast<PhysicsBody*>(cpBodyGetUserData(body)) : nullptr;
}
} // namespace

// The bodies are read from the first constraint, which speaks for the others because the
// constraints of one joint tie the same two bodies. Without constraints the answer is null.
cpBody* PhysicsJoint::cpBodyA() const { return first() ? cpConstraintGetBodyA(first()) : nullptr; }
cpBody* PhysicsJoint::cpBodyB() const { return first() ? cpConstraintGetBodyB(first()) : nullptr; }
PhysicsBody* PhysicsJoint::getBodyA() const { return ownerOf(cpBodyA()); }
PhysicsBody* PhysicsJoint::getBodyB() const { return ownerOf(cpBodyB()); }

// Rebuilds the constraints with their present values. Returns false and changes nothing while the
// world steps, when a parked constraint would be copied with its anchors at the centres and the
// solver is still using the old ones.
bool PhysicsJoint::createConstraints() {
    if (_world && _world->isLocked()) {
        log("PhysicsJoint::createConstraints: not while the world steps");
        return false;
    }
    // The copy is complete before adopt runs, which matters because it reads its values and bodies
    // from the constraints adopt disposes of. The world is refreshed afterwards, when the joint
    // holds the new ones.
    adopt(copyConstraints());
    if (_world) _world->refreshJoint(this);
    return true;
}

void PhysicsJoint::setEnable(bool enable) {
    // Setting the same state again asks nothing of the world. A joint without a world just keeps
    // the flag.
    if (enable == _enabled) return;
    _enabled = enable;
    if (_world) _world->refreshJointLater(this);
}

// Reads the first constraint, which is enough since adopt and setCollisionEnable give the same
// flag to the whole set. The joint must have a constraint.
bool PhysicsJoint::isCollisionEnabled() const {
    return cpConstraintGetCollideBodies(first());
}

void PhysicsJoint::setCollisionEnable(bool enable) {
    for (cpConstraint* constraint : _cpConstraints) cpConstraintSetCollideBodies(constraint, enable);
}

void PhysicsJoint::removeFormWorld() {
    if (_world) _world->removeJoint(this, true);
}

float PhysicsJoint::getMaxForce() const {
    // A constraint sitting out the step has its force put by.
    for (const Parked& parked : _parked)
        if (parked.constraint == first()) return static_cast<float>(parked.maxForce);
    return static_cast<float>(cpConstraintGetMaxForce(first()));
}

// Applies one limit to the whole joint, so a fixed joint's pivot and gear each get the full force.
// An amount that isUsableAmount refuses leaves them as they were.
void PhysicsJoint::setMaxForce(float force) {
    if (!isUsableAmount(force)) return;
    for (cpConstraint* constraint : _cpConstraints) {
        const auto parked = std::find_if(_parked.begin(), _parked.end(),
                                         [constraint](const Parked& p) { return p.constraint == constraint; });
        if (parked != _parked.end()) {
            // Written to the constraint directly, the force would act in this step on anchors
            // moved to the centres, and postSolve would then overwrite it with the old value.
            parked->maxForce = force;
        } else {
            cpConstraintSetMaxForce(constraint, force);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Kinds
//
// A value that is not finite reaches the bodies' velocities at the next step, where the library
// aborts on it; so do the zero ratio of a gear and the zero ratchet of a ratchet, which it
// divides by. Such values are refused: a setter keeps what it had, a constructor makes nothing.

namespace {

// A joint of kind J on two bodies with the constraints make(a, b) gives, or null (and nothing
// made) when they are not two.
template <class J, class Make>
J* make(PhysicsBody* a, PhysicsBody* b, Make makeConstraints) {
    // Checked before makeConstraints runs, so the constructors' lambdas can use both bodies
    // without a check of their own.
    if (!a || !b || a == b) {
        log("PhysicsJoint: a joint needs two bodies");
        return nullptr;
    }
    auto* joint = new J();
    joint->init(a, b, makeConstraints(a->getCPBody(), b->getCPBody()));
    return joint;
}

// A world point in the space of the body as it stands (see PhysicsBody::placeTransform).
cpVect localOf(const PhysicsBody* body, const Vec2& point) {
    // The rigid inverse holds for a transform of rotation and translation alone. For a body moved
    // to (100, 50) and not turned, the world point (130, 50) becomes (30, 0).
    return cpTransformPoint(cpTransformRigidInverse(body->placeTransform()), toCp(point));
}

// The distance between two anchors, each in the space of its body, where the bodies stand.
float anchorDistance(const PhysicsBody* a, const PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2) {
    return a->local2World(anchr1).distance(b->local2World(anchr2));
}

// The angle of body b less the angle of body a, in radians counter-clockwise.
float relativeAngle(const PhysicsBody* a, const PhysicsBody* b) {
    // With a at 0.5 and b at 0.75 this gives 0.25, the same difference b less a that the library's
    // gear and rotary limit joints measure.
    return static_cast<float>(b->placeAngle() - a->placeAngle());
}

// The library starts a new ratchet joint at the bodies' current relative angle. Setting the angle
// afterwards lets a new joint start at the caller's value and a rebuilt one go on from the notch
// it had reached.
cpConstraint* ratchet(cpBody* a, cpBody* b, cpFloat phase, cpFloat step, cpFloat angle) {
    cpConstraint* c = cpRatchetJointNew(a, b, phase, step);
    cpRatchetJointSetAngle(c, angle);
    return c;
}

// A pin joint holding its anchors `distance` apart. The library measures a new pin joint between
// its anchors where it last placed the bodies, and warns of a joint of no length when they meet
// there; but a body whose node the game has moved since the last step (a body never stepped, as
// one built before its scene runs) stands elsewhere. The measure is taken where the bodies stand,
// as `distance` was, so the warning comes only for a joint asked to have no length.
cpConstraint* distanceJoint(cpBody* a, cpBody* b, cpVect anchr1, cpVect anchr2, cpFloat distance) {
    // The transforms are swapped just for the library's measuring and put back right after, so the
    // bodies' own state is unchanged on return. A body without an owner is measured where the
    // library has it.
    const cpTransform keptA = a->transform, keptB = b->transform;
    if (const PhysicsBody* body = ownerOf(a)) a->transform = body->placeTransform();
    if (const PhysicsBody* body = ownerOf(b)) b->transform = body->placeTransform();
    cpConstraint* c = cpPinJointNew(a, b, anchr1, anchr2);
    a->transform = keptA;
    b->transform = keptB;
    // Replaces the length just measured. A joint set to 80 while its anchors stand 100 apart thus
    // keeps 80 when it is rebuilt.
    cpPinJointSetDist(c, distance);
    return c;
}

} // namespace

// Takes one world point and holds the bodies together there: the pivot joins the point as seen
// from each body, and the gear, with ratio 1, keeps the difference of their angles at what it is
// now.
PhysicsJointFixed* PhysicsJointFixed::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr) {
    if (!takesValue("PhysicsJointFixed::construct", allFinite(anchr))) return nullptr;
    return make<PhysicsJointFixed>(a, b, [&](cpBody* ca, cpBody* cb) {
        return std::vector<cpConstraint*>{cpPivotJointNew2(ca, cb, localOf(a, anchr), localOf(b, anchr)),
                                          cpGearJointNew(ca, cb, relativeAngle(a, b), 1)};
    });
}

// Relies on the order construct gives: the pivot first, the gear second. A change there must be
// made here too.
std::vector<cpConstraint*> PhysicsJointFixed::copyConstraints() const {
    const cpConstraint* pivot = _cpConstraints[0];
    const cpConstraint* gear = _cpConstraints[1];
    return {cpPivotJointNew2(cpBodyA(), cpBodyB(), cpPivotJointGetAnchorA(pivot), cpPivotJointGetAnchorB(pivot)),
            cpGearJointNew(cpBodyA(), cpBodyB(), cpGearJointGetPhase(gear), cpGearJointGetRatio(gear))};
}

// Each anchor is in the space of its own body, and the distance between them may vary from min to
// max.
PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2, float min, float max) {
    if (!takesValue("PhysicsJointLimit::construct", allFinite(anchr1, anchr2, min, max))) return nullptr;
    return make<PhysicsJointLimit>(a, b, [&](cpBody* ca, cpBody* cb) {
        return std::vector<cpConstraint*>{cpSlideJointNew(ca, cb, toCp(anchr1), toCp(anchr2), min, max)};
    });
}

// The range runs from 0 to the present distance: anchors standing 120 apart may come closer but
// not go beyond 120. The joint is made first with a maximum of 0, because the distance reads both
// bodies and a joint that came back proves they are there.
PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2) {
    auto* joint = construct(a, b, anchr1, anchr2, 0, 0);
    if (joint) joint->setMax(anchorDistance(a, b, anchr1, anchr2));
    return joint;
}

// Reads the library's doubles directly and not through the float getters, so rebuilding rounds
// nothing. The collision flag and the maximum force are left to adopt.
std::vector<cpConstraint*> PhysicsJointLimit::copyConstraints() const {
    return {cpSlideJointNew(cpBodyA(), cpBodyB(), cpSlideJointGetAnchorA(first()), cpSlideJointGetAnchorB(first()),
                            cpSlideJointGetMin(first()), cpSlideJointGetMax(first()))};
}

Vec2 PhysicsJointLimit::getAnchr1() const { return fromCp(cpSlideJointGetAnchorA(first())); }
Vec2 PhysicsJointLimit::getAnchr2() const { return fromCp(cpSlideJointGetAnchorB(first())); }
float PhysicsJointLimit::getMin() const { return static_cast<float>(cpSlideJointGetMin(first())); }
float PhysicsJointLimit::getMax() const { return static_cast<float>(cpSlideJointGetMax(first())); }

void PhysicsJointLimit::setAnchr1(const Vec2& anchr) {
    if (takesValue("PhysicsJointLimit::setAnchr1", allFinite(anchr))) cpSlideJointSetAnchorA(first(), toCp(anchr));
}

void PhysicsJointLimit::setAnchr2(const Vec2& anchr) {
    if (takesValue("PhysicsJointLimit::setAnchr2", allFinite(anchr))) cpSlideJointSetAnchorB(first(), toCp(anchr));
}

void PhysicsJointLimit::setMin(float min) {
    if (takesValue("PhysicsJointLimit::setMin", allFinite(min))) cpSlideJointSetMin(first(), min);
}

void PhysicsJointLimit::setMax(float max) {
    if (takesValue("PhysicsJointLimit::setMax", allFinite(max))) cpSlideJointSetMax(first(), max);
}

// The pivot is a world point, turned into each body's space where the body now stands, so the two
// anchors coincide at the start and nothing is pulled.
PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot) {
    if (!takesValue("PhysicsJointPin::construct", allFinite(pivot))) return nullptr;
    return make<PhysicsJointPin>(a, b, [&](cpBody* ca, cpBody* cb) {
        return std::vector<cpConstraint*>{cpPivotJointNew2(ca, cb, localOf(a, pivot), localOf(b, pivot))};
    });
}

// Here the anchors are given in the bodies' own spaces. If they do not meet in the world, the
// solver draws the bodies together until they do.
PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                            const Vec2& anchr2) {
    if (!takesValue("PhysicsJointPin::construct", allFinite(anchr1, anchr2))) return nullptr;
    return make<PhysicsJointPin>(a, b, [&](cpBody* ca, cpBody* cb) {
        return std::vector<cpConstraint*>{cpPivotJointNew2(ca, cb, toCp(anchr1), toCp(anchr2))};
    });
}

std::vector<cpConstraint*> PhysicsJointPin::copyConstraints() const {
    return {cpPivotJointNew2(cpBodyA(), cpBodyB(), cpPivotJointGetAnchorA(first()), cpPivotJointGetAnchorB(first()))};
}

// The length is the distance between the anchors at the time of construction; setDistance can
// change it later.
PhysicsJointDistance* PhysicsJointDistance::construct(PhysicsBody* a, PhysicsBody* b,
                                                      const Vec2& anchr1, const Vec2& anchr2) {
    if (!takesValue("PhysicsJointDistance::construct", allFinite(anchr1, anchr2))) return nullptr;
    return make<PhysicsJointDistance>(a, b, [&](cpBody* ca, cpBody* cb) {
        return std::vector<cpConstraint*>{
            distanceJoint(ca, cb, toCp(anchr1), toCp(anchr2), anchorDistance(a, b, anchr1, anchr2))};
    });
}

std::vector<cpConstraint*> PhysicsJointDistance::copyConstraints() const {
    return {distanceJoint(cpBodyA(), cpBodyB(), cpPinJointGetAnchorA(first()), cpPinJointGetAnchorB(first()),
                          cpPinJointGetDist(first()))};
}

float PhysicsJointDistance::getDistance() const { return static_cast<float>(cpPinJointGetDist(first())); }

void PhysicsJointDistance::setDistance(float distance) {
    if (takesValue("PhysicsJointDistance::setDistance", allFinite(distance))) cpPinJointSetDist(first(), distance);
}

// The rest length is the present distance between the anchors, so the spring exerts no pull until
// the bodies move or the length is changed.
PhysicsJointSpring* PhysicsJointSpring::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                  const Vec2& anchr2, float stiffness, float damping) {
    if (!takesValue("PhysicsJointSpring::construct", allFinite(anchr1, anchr2, stiffness, damping))) return nullptr;
    return make<PhysicsJointSpring>(a, b, [&](cpBody* ca, cpBody* cb) {
        return std::vector<cpConstraint*>{cpDampedSpringNew(ca, cb, toCp(anchr1), toCp(anchr2),
                                                            anchorDistance(a, b, anchr1, anchr2), stiffness, damping)};
    });
}

// The rest length is copied, not measured again, so a stretched spring stays stretched after a
// rebuild.
std::vector<cpConstraint*> PhysicsJointSpring::copyConstraints() const {
    const cpConstraint* c = first();
    return {cpDampedSpringNew(cpBodyA(), cpBodyB(), cpDampedSpringGetAnchorA(c), cpDampedSpringGetAnchorB(c),
                              cpDampedSpringGetRestLength(c), cpDampedSpringGetStiffness(c), cpDampedSpringGetDamping(c))};
}

Vec2 PhysicsJointSpring::getAnchr1() const { return fromCp(cpDampedSpringGetAnchorA(first())); }
Vec2 PhysicsJointSpring::getAnchr2() const { return fromCp(cpDampedSpringGetAnchorB(first())); }
float PhysicsJointSpring::getRestLength() const { return static_cast<float>(cpDampedSpringGetRestLength(first())); }
float PhysicsJointSpring::getStiffness() const { return static_cast<float>(cpDampedSpringGetStiffness(first())); }
float PhysicsJointSpring::getDamping() const { return static_cast<float>(cpDampedSpringGetDamping(first())); }

void PhysicsJointSpring::setAnchr1(const Vec2& anchr) {
    if (takesValue("PhysicsJointSpring::setAnchr1", allFinite(anchr))) cpDampedSpringSetAnchorA(first(), toCp(anchr));
}

void PhysicsJointSpring::setAnchr2(const Vec2& anchr) {
    if (takesValue("PhysicsJointSpring::setAnchr2", allFinite(anchr))) cpDampedSpringSetAnchorB(first(), toCp(anchr));
}

void PhysicsJointSpring::setRestLength(float restLength) {
    if (takesValue("PhysicsJointSpring::setRestLength", allFinite(restLength)))
        cpDampedSpringSetRestLength(first(), restLength);
}

void PhysicsJointSpring::setStiffness(float stiffness) {
    if (takesValue("PhysicsJointSpring::setStiffness", allFinite(stiffness))) cpDampedSpringSetStiffness(first(), stiffness);
}

void PhysicsJointSpring::setDamping(float damping) {
    if (takesValue("PhysicsJointSpring::setDamping", allFinite(damping))) cpDampedSpringSetDamping(first(), damping);
}

// The groove's two ends are in the space of a, the anchor that slides between them in the space of
// b, so swapping the bodies gives a different joint.
PhysicsJointGroove* PhysicsJointGroove::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA,
                                                  const Vec2& grooveB, const Vec2& anchr2) {
    if (!takesValue("PhysicsJointGroove::construct", allFinite(grooveA, grooveB, anchr2))) return nullptr;
    return make<PhysicsJointGroove>(a, b, [&](cpBody* ca, cpBody* cb) {
        return std::vector<cpConstraint*>{cpGrooveJointNew(ca, cb, toCp(grooveA), toCp(grooveB), toCp(anchr2))};
    });
}

std::vector<cpConstraint*> PhysicsJointGroove::copyConstraints() const {
    const cpConstraint* c = first();
    return {cpGrooveJointNew(cpBodyA(), cpBodyB(), cpGrooveJointGetGrooveA(c), cpGrooveJointGetGrooveB(c),
                             cpGrooveJointGetAnchorB(c))};
}

Vec2 PhysicsJointGroove::getGrooveA() const { return fromCp(cpGrooveJointGetGrooveA(first())); }
Vec2 PhysicsJointGroove::getGrooveB() const { return fromCp(cpGrooveJointGetGrooveB(first())); }
Vec2 PhysicsJointGroove::getAnchr2() const { return fromCp(cpGrooveJointGetAnchorB(first())); }

void PhysicsJointGroove::setGrooveA(const Vec2& grooveA) {
    if (takesValue("PhysicsJointGroove::setGrooveA", allFinite(grooveA))) cpGrooveJointSetGrooveA(first(), toCp(grooveA));
}

void PhysicsJointGroove::setGrooveB(const Vec2& grooveB) {
    if (takesValue("PhysicsJointGroove::setGrooveB", allFinite(grooveB))) cpGrooveJointSetGrooveB(first(), toCp(grooveB));
}

void PhysicsJointGroove::setAnchr2(const Vec2& anchr2) {
    if (takesValue("PhysicsJointGroove::setAnchr2", allFinite(anchr2))) cpGrooveJointSetAnchorB(first(), toCp(anchr2));
}

PhysicsJointRotarySpring* PhysicsJointRotarySpring::construct(PhysicsBody* a, PhysicsBody* b,
                                                              float stiffness, float damping) {
    if (!takesValue("PhysicsJointRotarySpring::construct", allFinite(stiffness, damping))) return nullptr;
    return make<PhysicsJointRotarySpring>(a, b, [&](cpBody* ca, cpBody* cb) {
        return std::vector<cpConstraint*>{
            cpDampedRotarySpringNew(ca, cb, relativeAngle(a, b), stiffness, damping)};
    });
}

// Takes the rest angle from the old spring and not from where the bodies stand, so a value given
// to setRestAngle survives a rebuild.
std::vector<cpConstraint*> PhysicsJointRotarySpring::copyConstraints() const {
    const cpConstraint* c = first();
    return {cpDampedRotarySpringNew(cpBodyA(), cpBodyB(), cpDampedRotarySpringGetRestAngle(c),
                                    cpDampedRotarySpringGetStiffness(c), cpDampedRotarySpringGetDamping(c))};
}

float PhysicsJointRotarySpring::getRestAngle() const {
    return static_cast<float>(cpDampedRotarySpringGetRestAngle(first()));
}
float PhysicsJointRotarySpring::getStiffness() const {
    return static_cast<float>(cpDampedRotarySpringGetStiffness(first()));
}
float PhysicsJointRotarySpring::getDamping() const {
    return static_cast<float>(cpDampedRotarySpringGetDamping(first()));
}

void PhysicsJointRotarySpring::setRestAngle(float restAngle) {
    if (takesValue("PhysicsJointRotarySpring::setRestAngle", allFinite(restAngle)))
        cpDampedRotarySpringSetRestAngle(first(), restAngle);
}

void PhysicsJointRotarySpring::setStiffness(float stiffness) {
    if (takesValue("PhysicsJointRotarySpring::setStiffness", allFinite(stiffness)))
        cpDampedRotarySpringSetStiffness(first(), stiffness);
}

void PhysicsJointRotarySpring::setDamping(float damping) {
    if (takesValue("PhysicsJointRotarySpring::setDamping", allFinite(damping)))
        cpDampedRotarySpringSetDamping(first(), damping);
}

// The limits are in radians and bound the angle of b less that of a.
PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b, float min,
                                                            float max) {
    if (!takesValue("PhysicsJointRotaryLimit::construct", allFinite(min, max))) return nullptr;
    return make<PhysicsJointRotaryLimit>(a, b, [&](cpBody* ca, cpBody* cb) {
        return std::vector<cpConstraint*>{cpRotaryLimitJointNew(ca, cb, min, max)};
    });
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b) {
    // A null body would be read by relativeAngle below. Passing it on instead lets make() log the
    // refusal and return null, as for the other kinds.
    if (!a || !b) return construct(a, b, 0, 0);
    const float angle = relativeAngle(a, b);
    // Equal limits leave no play: with a at 0.5 and b at 0.75 both are 0.25, and the bodies keep
    // that difference.
    return construct(a, b, angle, angle);
}

std::vector<cpConstraint*> PhysicsJointRotaryLimit::copyConstraints() const {
    return {cpRotaryLimitJointNew(cpBodyA(), cpBodyB(), cpRotaryLimitJointGetMin(first()),
                                  cpRotaryLimitJointGetMax(first()))};
}

float PhysicsJointRotaryLimit::getMin() const { return static_cast<float>(cpRotaryLimitJointGetMin(first())); }
float PhysicsJointRotaryLimit::getMax() const { return static_cast<float>(cpRotaryLimitJointGetMax(first())); }

void PhysicsJointRotaryLimit::setMin(float min) {
    if (takesValue("PhysicsJointRotaryLimit::setMin", allFinite(min))) cpRotaryLimitJointSetMin(first(), min);
}

void PhysicsJointRotaryLimit::setMax(float max) {
    if (takesValue("PhysicsJointRotaryLimit::setMax", allFinite(max))) cpRotaryLimitJointSetMax(first(), max);
}

PhysicsJointRatchet* PhysicsJointRatchet::construct(PhysicsBody* a, PhysicsBody* b, float phase,
                                                    float ratchet) {
    // Zero is refused apart from allFinite, since it is finite. A negative ratchet passes and
    // makes the joint catch in the other direction.
    if (!takesValue("PhysicsJointRatchet::construct", allFinite(phase, ratchet) && ratchet != 0)) return nullptr;
    return make<PhysicsJointRatchet>(a, b, [&](cpBody* ca, cpBody* cb) {
        // The qualified name is needed because the parameter ratchet hides the helper function.
        // The last argument starts the joint at angle 0.
        return std::vector<cpConstraint*>{tavik2d::ratchet(ca, cb, phase, ratchet, 0)};
    });
}

// The angle is part of the copy because the library moves it during steps. With phase 0 and a
// ratchet of 0.5, bodies that have turned 1.2 apart have caught at 1.0, and a rebuild must not
// lose that notch.
std::vector<cpConstraint*> PhysicsJointRatchet::copyConstraints() const {
    const cpConstraint* c = first();
    return {ratchet(cpBodyA(), cpBodyB(), cpRatchetJointGetPhase(c), cpRatchetJointGetRatchet(c),
                    cpRatchetJointGetAngle(c))};
}

float PhysicsJointRatchet::getAngle() const { return static_cast<float>(cpRatchetJointGetAngle(first())); }
float PhysicsJointRatchet::getPhase() const { return static_cast<float>(cpRatchetJointGetPhase(first())); }
float PhysicsJointRatchet::getRatchet() const { return static_cast<float>(cpRatchetJointGetRatchet(first())); }

void PhysicsJointRatchet::setAngle(float angle) {
    if (takesValue("PhysicsJointRatchet::setAngle", allFinite(angle))) cpRatchetJointSetAngle(first(), angle);
}

void PhysicsJointRatchet::setPhase(float phase) {
    if (takesValue("PhysicsJointRatchet::setPhase", allFinite(phase))) cpRatchetJointSetPhase(first(), phase);
}

void PhysicsJointRatchet::setRatchet(float ratchet) {
    if (takesValue("PhysicsJointRatchet::setRatchet", allFinite(ratchet) && ratchet != 0))
        cpRatchetJointSetRatchet(first(), ratchet);
}

// The library holds the angle of b times ratio, less the angle of a, at phase. With ratio 2 and
// phase 0, b turns 0.5 while a turns 1.
PhysicsJointGear* PhysicsJointGear::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio) {
    if (!takesValue("PhysicsJointGear::construct", allFinite(phase, ratio) && ratio != 0)) return nullptr;
    return make<PhysicsJointGear>(a, b, [&](cpBody* ca, cpBody* cb) {
        return std::vector<cpConstraint*>{cpGearJointNew(ca, cb, phase, ratio)};
    });
}

std::vector<cpConstraint*> PhysicsJointGear::copyConstraints() const {
    return {cpGearJointNew(cpBodyA(), cpBodyB(), cpGearJointGetPhase(first()), cpGearJointGetRatio(first()))};
}

float PhysicsJointGear::getPhase() const { return static_cast<float>(cpGearJointGetPhase(first())); }
float PhysicsJointGear::getRatio() const { return static_cast<float>(cpGearJointGetRatio(first())); }

void PhysicsJointGear::setPhase(float phase) {
    if (takesValue("PhysicsJointGear::setPhase", allFinite(phase))) cpGearJointSetPhase(first(), phase);
}

void PhysicsJointGear::setRatio(float ratio) {
    // The library keeps the inverse of the ratio as well, so a zero must be stopped here and not
    // at the next step.
    if (takesValue("PhysicsJointGear::setRatio", allFinite(ratio) && ratio != 0)) cpGearJointSetRatio(first(), ratio);
}

// The rate is in radians per second and is the speed at which a turns relative to b: with a rate
// of 2 and a held still, b is driven at -2. The force limit common to the kinds caps the motor's
// torque.
PhysicsJointMotor* PhysicsJointMotor::construct(PhysicsBody* a, PhysicsBody* b, float rate) {
    if (!takesValue("PhysicsJointMotor::construct", allFinite(rate))) return nullptr;
    return make<PhysicsJointMotor>(a, b, [&](cpBody* ca, cpBody* cb) {
        return std::vector<cpConstraint*>{cpSimpleMotorNew(ca, cb, rate)};
    });
}

// The rate is the motor's one value of its own, so a rebuilt motor drives on at the same speed.
std::vector<cpConstraint*> PhysicsJointMotor::copyConstraints() const {
    return {cpSimpleMotorNew(cpBodyA(), cpBodyB(), cpSimpleMotorGetRate(first()))};
}

float PhysicsJointMotor::getRate() const { return static_cast<float>(cpSimpleMotorGetRate(first())); }

void PhysicsJointMotor::setRate(float rate) {
    if (takesValue("PhysicsJointMotor::setRate", allFinite(rate))) cpSimpleMotorSetRate(first(), rate);
}

} // namespace tavik2d
