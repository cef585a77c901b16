// Physics contacts, the solver records and the contact listeners.
#include "engine/physics/PhysicsContact.h"

#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/PhysicsSupport.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

namespace tavik2d {

using namespace physics;

// Carries a touching pair of shapes from the physics library to the game's callbacks. A
// PhysicsContact is a custom event, and each contact listener registers for the one name below, so
// every listener gets every contact sent and decides in hitTest whether it concerns it.
// onContactEvent then picks the callback by the contact's phase and folds the answers to begin and
// pre-solve into the contact's result. The two solver records hold no values of their own: they
// read and write the library's arbiter directly, so they must not outlive the call that hands them
// over.
const char* const PhysicsContact::PHYSICSCONTACT_EVENT_NAME = "PhysicsContactEvent";

// ---------------------------------------------------------------------------------------------
// Contact

PhysicsContact::PhysicsContact(PhysicsShape* a, PhysicsShape* b)
    : EventCustom(PHYSICSCONTACT_EVENT_NAME), _shapeA(a), _shapeB(b) {
    // The references keep both shapes alive as long as the contact, so a shape removed while it
    // touches can still be read by the separate callback.
    if (_shapeA) _shapeA->retain();
    if (_shapeB) _shapeB->retain();
}

PhysicsContact::~PhysicsContact() {
    if (_shapeA) _shapeA->release();
    if (_shapeB) _shapeB->release();
}

void PhysicsContact::updateData(cpArbiter* arbiter) {
    // The old data must be saved before it is overwritten. On the first call _hasData is still
    // false, so _hasPreData stays false and getPreContactData gives null; from the second call on
    // it gives the step before.
    _preContactData = _contactData;
    _hasPreData = _hasData;
    const cpContactPointSet set = cpArbiterGetContactPointSet(arbiter);
    // The count is held to the size of the points array, which the loop below fills. Entries past
    // the count keep older values, so readers must stop at count.
    _contactData.count = std::clamp(set.count, 0, PhysicsContactData::POINT_MAX);
    for (int i = 0; i < _contactData.count; ++i)
        _contactData.points[i] = fromCp(cpvlerp(set.points[i].pointA, set.points[i].pointB, 0.5));
    // One normal serves all the points of the contact.
    _contactData.normal = fromCp(set.normal);
    _hasData = true;
}

// ---------------------------------------------------------------------------------------------
// Solver records

PhysicsContactPreSolve::~PhysicsContactPreSolve() {
    physicsForget(PhysicsPlainObject::PreSolve, this);
}

float PhysicsContactPreSolve::getRestitution() const {
    return static_cast<float>(cpArbiterGetRestitution(_arbiter));
}

void PhysicsContactPreSolve::setRestitution(float restitution) {
    // A NaN or infinite value is dropped without a report, and the arbiter keeps the value it had;
    // friction and surface velocity are guarded in the same way.
    if (isFinite(restitution)) cpArbiterSetRestitution(_arbiter, restitution);
}

float PhysicsContactPreSolve::getFriction() const {
    return static_cast<float>(cpArbiterGetFriction(_arbiter));
}

void PhysicsContactPreSolve::setFriction(float friction) {
    if (isFinite(friction)) cpArbiterSetFriction(_arbiter, friction);
}

Vec2 PhysicsContactPreSolve::getSurfaceVelocity() const {
    return fromCp(cpArbiterGetSurfaceVelocity(_arbiter));
}

void PhysicsContactPreSolve::setSurfaceVelocity(const Vec2& velocity) {
    if (isFinite(velocity)) cpArbiterSetSurfaceVelocity(_arbiter, toCp(velocity));
}

PhysicsContactPostSolve::~PhysicsContactPostSolve() {
    physicsForget(PhysicsPlainObject::PostSolve, this);
}

float PhysicsContactPostSolve::getRestitution() const {
    return static_cast<float>(cpArbiterGetRestitution(_arbiter));
}

float PhysicsContactPostSolve::getFriction() const {
    return static_cast<float>(cpArbiterGetFriction(_arbiter));
}

Vec2 PhysicsContactPostSolve::getSurfaceVelocity() const {
    return fromCp(cpArbiterGetSurfaceVelocity(_arbiter));
}

// ---------------------------------------------------------------------------------------------
// Listeners

EventListenerPhysicsContact* EventListenerPhysicsContact::create() {
    return createInitialized<EventListenerPhysicsContact>();
}

bool EventListenerPhysicsContact::init() {
    // The lambda holds this listener's own address, so it must not be copied into another
    // listener. That is why the clone methods go through create, which runs init again, and copy
    // just the four public callbacks.
    return EventListenerCustom::init(PhysicsContact::PHYSICSCONTACT_EVENT_NAME,
                                     [this](EventCustom* event) { onContactEvent(event); });
}

bool EventListenerPhysicsContact::checkAvailable() {
    // Adds no condition about the callbacks: a listener with none of them set is not refused here,
    // and onContactEvent skips the empty ones.
    return EventListenerCustom::checkAvailable();
}

bool EventListenerPhysicsContact::hitTest(PhysicsShape*, PhysicsShape*) {
    return true;
}

void EventListenerPhysicsContact::copyCallbacksTo(EventListenerPhysicsContact* other) const {
    if (!other) return;
    other->onContactBegin = onContactBegin;
    other->onContactPreSolve = onContactPreSolve;
    other->onContactPostSolve = onContactPostSolve;
    other->onContactSeparate = onContactSeparate;
}

EventListenerPhysicsContact* EventListenerPhysicsContact::clone() {
    EventListenerPhysicsContact* copy = create();
    // copyCallbacksTo accepts null, so a failed create makes clone return null instead of
    // crashing; the other clones rely on this too.
    copyCallbacksTo(copy);
    return copy;
}

void EventListenerPhysicsContact::onContactEvent(EventCustom* event) {
    // An event sent by the game under the same name but of another class gives null here and is
    // ignored.
    auto* contact = dynamic_cast<PhysicsContact*>(event);
    if (!contact || !hitTest(contact->getShapeA(), contact->getShapeB())) return;
    // The callbacks may drop the last outside reference to this listener.
    retain();
    switch (contact->getEventCode()) {
    case PhysicsContact::EventCode::BEGIN:
        if (onContactBegin) {
            const bool collide = onContactBegin(*contact);
            // The callback runs even when an earlier listener has already refused, but it cannot
            // undo the refusal: false from one and true from the next leaves false. The result is
            // not reset here.
            contact->setResult(contact->getResult() && collide);
        }
        break;
    case PhysicsContact::EventCode::PRESOLVE:
        // The record is set only during its phase, so it is checked before it is dereferenced.
        if (onContactPreSolve && contact->preSolve()) {
            const bool collide = onContactPreSolve(*contact, *contact->preSolve());
            contact->setResult(contact->getResult() && collide);
        }
        break;
    case PhysicsContact::EventCode::POSTSOLVE:
        if (onContactPostSolve && contact->postSolve()) onContactPostSolve(*contact, *contact->postSolve());
        break;
    case PhysicsContact::EventCode::SEPARATE:
        if (onContactSeparate) onContactSeparate(*contact);
        break;
    case PhysicsContact::EventCode::NONE:
        break;
    }
    // This may destroy the listener, so no member may be touched after it.
    release();
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::create(PhysicsBody* bodyA,
                                                                                     PhysicsBody* bodyB) {
    auto* listener = createInitialized<EventListenerPhysicsContactWithBodies>();
    // Returning before the retains leaves nothing to undo when creation fails.
    if (!listener) return nullptr;
    listener->_a = bodyA;
    listener->_b = bodyB;
    // Held until the destructor, so the addresses that hitTest compares cannot be reused by a new
    // body. The same body given twice is retained twice and released twice.
    if (bodyA) bodyA->retain();
    if (bodyB) bodyB->retain();
    return listener;
}

EventListenerPhysicsContactWithBodies::~EventListenerPhysicsContactWithBodies() {
    if (_a) _a->release();
    if (_b) _b->release();
}

bool EventListenerPhysicsContactWithBodies::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    // Both shapes are asked for their bodies below, so a missing one ends the test.
    if (!shapeA || !shapeB) return false;
    PhysicsBody* a = shapeA->getBody();
    PhysicsBody* b = shapeB->getBody();
    // The contact may name its shapes in either order, so both pairings are tried. The bodies are
    // looked up at each event, so a shape moved to another body counts for that one.
    return (a == _a && b == _b) || (a == _b && b == _a);
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::clone() {
    auto* copy = create(_a, _b);
    copyCallbacksTo(copy);
    return copy;
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::create(PhysicsShape* shapeA,
                                                                                     PhysicsShape* shapeB) {
    auto* listener = createInitialized<EventListenerPhysicsContactWithShapes>();
    if (!listener) return nullptr;
    listener->_a = shapeA;
    listener->_b = shapeB;
    if (shapeA) shapeA->retain();
    if (shapeB) shapeB->retain();
    return listener;
}

EventListenerPhysicsContactWithShapes::~EventListenerPhysicsContactWithShapes() {
    if (_a) _a->release();
    if (_b) _b->release();
}

bool EventListenerPhysicsContactWithShapes::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    // Addresses alone are compared and the shapes are never dereferenced, so no null check is
    // needed.
    return (shapeA == _a && shapeB == _b) || (shapeA == _b && shapeB == _a);
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::clone() {
    auto* copy = create(_a, _b);
    copyCallbacksTo(copy);
    return copy;
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::create(int group) {
    auto* listener = createInitialized<EventListenerPhysicsContactWithGroup>();
    // A group is a plain number: nothing is retained, so this listener needs no destructor of its
    // own.
    if (listener) listener->_group = group;
    return listener;
}

bool EventListenerPhysicsContactWithGroup::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    // One matching shape is enough, whatever the other is. Groups are read at each event, so a
    // changed group counts from the next one.
    return (shapeA && shapeA->getGroup() == _group) || (shapeB && shapeB->getGroup() == _group);
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::clone() {
    auto* copy = create(_group);
    copyCallbacksTo(copy);
    return copy;
}

} // namespace tavik2d
