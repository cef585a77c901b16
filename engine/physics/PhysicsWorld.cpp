// The physics world on the physics library's space.
#include "engine/physics/PhysicsWorld.h"

#include "engine/2d/Scene.h"
#include "engine/base/Log.h"
#include "engine/base/Stage.h"
#include "engine/events/EventDispatcher.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsContact.h"
#include "engine/physics/PhysicsJoint.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/PhysicsSupport.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

using namespace physics;

namespace {

PhysicsForgetHook s_forgetHook = nullptr;

// Below this speed a body is still (with its angular speed, as the library weighs them): a
// sixteenth of what gravity gives in a tick, 1 unit a second under a gravity of 980. Bodies that
// rest on each other tremble below it (a stack of six crates at under half of it); a platform or
// an enemy that a game moves along at a few units a second is well above it. Without gravity
// nothing trembles, and only a body that has wholly stopped is still.
cpFloat idleSpeedFor(const Vec2& gravity) {
    return cpvlength(toCp(gravity)) * PhysicsWorld::kTick / 16;
}

PhysicsShape* ownerOf(const cpShape* shape) {
    return shape ? static_cast<PhysicsShape*>(cpShapeGetUserData(shape)) : nullptr;
}

// Appends the owner of a shape the library reports, each owner once.
void collect(Vector<PhysicsShape*>& found, const cpShape* shape) {
    PhysicsShape* owner = ownerOf(shape);
    if (owner && !found.contains(owner)) found.pushBack(owner);
}

} // namespace

void setPhysicsForgetHook(PhysicsForgetHook hook) {
    s_forgetHook = hook;
}

void physicsForget(PhysicsPlainObject kind, void* object) {
    if (s_forgetHook && object) s_forgetHook(kind, object);
}

// ---------------------------------------------------------------------------------------------
// Life

PhysicsWorld::PhysicsWorld(Scene* scene) : _scene(scene), _space(cpSpaceNew()) {
    cpSpaceSetUserData(_space, this);
    cpSpaceSetGravity(_space, toCp(_gravity));
    // Bodies that stay still for half a second fall asleep (the steps are short enough that no
    // single one lasts as long as that), those that touch together.
    cpSpaceSetSleepTimeThreshold(_space, 0.5);
    cpSpaceSetIdleSpeedThreshold(_space, idleSpeedFor(_gravity));
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(_space);
    handler->beginFunc = onBegin;
    handler->preSolveFunc = onPreSolve;
    handler->postSolveFunc = onPostSolve;
    handler->separateFunc = onSeparate;
    handler->userData = this;
}

PhysicsWorld::~PhysicsWorld() {
    runDeferred();
    _destroying = true;
    while (!_joints.empty()) {
        PhysicsJoint* joint = _joints.back();
        _joints.pop_back();
        joint->setWorld(nullptr);
        delete joint;
    }
    const Vector<PhysicsBody*> bodies = _bodies;
    for (PhysicsBody* body : bodies) {
        body->setWorld(nullptr);
        refreshBody(body);
    }
    _bodies.clear();
    // Removing the bodies separated their contacts; one the library lost track of still goes.
    const std::unordered_set<PhysicsContact*> contacts = std::move(_contacts);
    _contacts.clear();
    for (PhysicsContact* contact : contacts) contact->release();
    cpSpaceFree(_space);
    physicsForget(PhysicsPlainObject::World, this);
}

bool PhysicsWorld::isLocked() const {
    return _lockDepth > 0 || cpSpaceIsLocked(_space);
}

void PhysicsWorld::defer(std::function<void()> change) {
    if (!change) return;
    if (isLocked()) {
        _deferred.push_back(std::move(change));
    } else {
        change();
    }
}

void PhysicsWorld::unlock() {
    if (--_lockDepth == 0 && !cpSpaceIsLocked(_space)) runDeferred();
}

void PhysicsWorld::runDeferred() {
    // A change may ask for further ones; they run now too, in order.
    while (!_deferred.empty() || !_jointsToRemove.empty() || !_jointsToRefresh.empty()) {
        std::vector<std::function<void()>> changes;
        changes.swap(_deferred);
        for (auto& change : changes) change();
        while (!_jointsToRemove.empty()) {
            const auto [joint, destroy] = _jointsToRemove.front();
            _jointsToRemove.erase(_jointsToRemove.begin());
            doRemoveJoint(joint, destroy);
        }
        while (!_jointsToRefresh.empty()) {
            PhysicsJoint* joint = _jointsToRefresh.front();
            _jointsToRefresh.erase(_jointsToRefresh.begin());
            refreshJoint(joint);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Bodies

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (!body || body->getWorld() == this) return;
    body->retain();
    defer([this, body] {
        doAddBody(body);
        body->release();
    });
}

void PhysicsWorld::doAddBody(PhysicsBody* body) {
    if (body->getWorld() == this) return;
    if (PhysicsWorld* other = body->getWorld()) {
        if (other->isLocked()) {
            log("PhysicsWorld::addBody: the body's world is stepping");
            return;
        }
        other->removeBody(body);
    }
    _bodies.pushBack(body);
    body->setWorld(this);
    body->syncFromNode();
    refreshBody(body);
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->getWorld() != this) return;
    body->retain();
    defer([this, body] {
        doRemoveBody(body);
        body->release();
    });
}

void PhysicsWorld::doRemoveBody(PhysicsBody* body) {
    if (body->getWorld() != this) return;
    body->retain();
    body->setWorld(nullptr);
    refreshBody(body);
    _bodies.eraseObject(body);
    body->release();
}

void PhysicsWorld::removeBody(int tag) {
    removeBody(getBody(tag));
}

void PhysicsWorld::removeAllBodies() {
    const Vector<PhysicsBody*> bodies = _bodies;
    for (PhysicsBody* body : bodies) removeBody(body);
}

PhysicsBody* PhysicsWorld::getBody(int tag) const {
    for (PhysicsBody* body : _bodies)
        if (body->getTag() == tag) return body;
    return nullptr;
}

bool PhysicsWorld::takesPart(const PhysicsBody* body) const {
    return body && body->getWorld() == this && body->isEnabled() &&
           cpBodyGetSpace(body->getCPBody()) == _space;
}

void PhysicsWorld::refreshBody(PhysicsBody* body) {
    if (!body) return;
    // Removing shapes ends their contacts, whose listeners may change the world: the changes
    // wait until the library is done.
    lock();
    cpBody* cp = body->getCPBody();
    if (body->getWorld() == this && body->isEnabled()) {
        if (cpBodyGetSpace(cp) != _space) {
            if (cpBodyGetSpace(cp)) {
                log("PhysicsWorld: the body is in another space");
                unlock();
                return;
            }
            cpSpaceAddBody(_space, cp);
        }
        for (PhysicsShape* shape : body->getShapes())
            for (cpShape* s : shape->cpShapes())
                if (!cpShapeGetSpace(s)) cpSpaceAddShape(_space, s);
        body->enteredSpace();
    } else {
        for (PhysicsJoint* joint : body->getJoints())
            for (cpConstraint* c : joint->cpConstraints())
                if (cpConstraintGetSpace(c) == _space) cpSpaceRemoveConstraint(_space, c);
        for (PhysicsShape* shape : body->getShapes())
            for (cpShape* s : shape->cpShapes())
                if (cpShapeGetSpace(s) == _space) cpSpaceRemoveShape(_space, s);
        if (cpBodyGetSpace(cp) == _space) cpSpaceRemoveBody(_space, cp);
    }
    const std::vector<PhysicsJoint*> joints = body->getJoints();
    for (PhysicsJoint* joint : joints)
        if (joint->getWorld() == this) refreshJoint(joint);
    unlock();
}

void PhysicsWorld::takeOutShapes(const std::vector<cpShape*>& shapes) {
    // Removing shapes ends their contacts, whose listeners may change the world: the changes
    // wait until the library is done.
    lock();
    for (cpShape* shape : shapes)
        if (cpSpace* space = cpShapeGetSpace(shape)) cpSpaceRemoveShape(space, shape);
    unlock();
}

// ---------------------------------------------------------------------------------------------
// Joints

void PhysicsWorld::addJoint(PhysicsJoint* joint) {
    if (!joint) return;
    if (joint->getWorld()) {
        if (joint->getWorld() != this) log("PhysicsWorld::addJoint: the joint belongs to another world");
        return;
    }
    _joints.push_back(joint);
    joint->setWorld(this);
    refreshJointLater(joint);
}

void PhysicsWorld::removeJoint(PhysicsJoint* joint, bool destroy) {
    if (!joint || joint->getWorld() != this) return;
    if (isLocked()) {
        _jointsToRemove.emplace_back(joint, destroy);
        return;
    }
    doRemoveJoint(joint, destroy);
}

void PhysicsWorld::doRemoveJoint(PhysicsJoint* joint, bool destroy) {
    if (joint->getWorld() != this) return;
    _joints.erase(std::remove(_joints.begin(), _joints.end(), joint), _joints.end());
    _jointsToRefresh.erase(std::remove(_jointsToRefresh.begin(), _jointsToRefresh.end(), joint),
                           _jointsToRefresh.end());
    joint->setWorld(nullptr);
    for (cpConstraint* c : joint->cpConstraints())
        if (cpConstraintGetSpace(c) == _space) cpSpaceRemoveConstraint(_space, c);
    if (destroy) delete joint;
}

void PhysicsWorld::removeAllJoints(bool destroy) {
    const std::vector<PhysicsJoint*> joints = _joints;
    for (PhysicsJoint* joint : joints) removeJoint(joint, destroy);
}

void PhysicsWorld::refreshJointLater(PhysicsJoint* joint) {
    if (!isLocked()) {
        refreshJoint(joint);
    } else if (std::find(_jointsToRefresh.begin(), _jointsToRefresh.end(), joint) == _jointsToRefresh.end()) {
        _jointsToRefresh.push_back(joint);
    }
}

void PhysicsWorld::refreshJoint(PhysicsJoint* joint) {
    if (!joint) return;
    const bool active = joint->getWorld() == this && joint->isEnabled() && takesPart(joint->getBodyA()) &&
                        takesPart(joint->getBodyB());
    if (active && joint->solvable()) {
        for (cpConstraint* c : joint->cpConstraints())
            if (!cpConstraintGetSpace(c)) cpSpaceAddConstraint(_space, c);
    } else {
        for (cpConstraint* c : joint->cpConstraints())
            if (cpConstraintGetSpace(c) == _space) cpSpaceRemoveConstraint(_space, c);
    }
}

void PhysicsWorld::jointGone(PhysicsJoint* joint) {
    _joints.erase(std::remove(_joints.begin(), _joints.end(), joint), _joints.end());
    _jointsToRefresh.erase(std::remove(_jointsToRefresh.begin(), _jointsToRefresh.end(), joint),
                           _jointsToRefresh.end());
    _jointsToRemove.erase(std::remove_if(_jointsToRemove.begin(), _jointsToRemove.end(),
                                         [joint](const auto& entry) { return entry.first == joint; }),
                          _jointsToRemove.end());
    if (isLocked()) return;  // the constraints stay in the space until the joint disposes of them
    for (cpConstraint* c : joint->cpConstraints())
        if (cpConstraintGetSpace(c) == _space) cpSpaceRemoveConstraint(_space, c);
}

// ---------------------------------------------------------------------------------------------
// Simulation

void PhysicsWorld::setGravity(const Vec2& gravity) {
    if (!isFinite(gravity)) return;
    _gravity = gravity;
    // What rested under the old gravity may not under the new one.
    defer([this] {
        cpSpaceSetGravity(_space, toCp(_gravity));
        cpSpaceSetIdleSpeedThreshold(_space, idleSpeedFor(_gravity));
        for (PhysicsBody* body : _bodies) cpBodyActivate(body->getCPBody());
    });
}

void PhysicsWorld::setSpeed(float speed) {
    if (!isUsableAmount(speed)) {
        log("PhysicsWorld::setSpeed: %f is not a speed", speed);
        return;
    }
    _speed = speed;
}

void PhysicsWorld::setSubsteps(int steps) {
    if (steps < 1) {
        log("PhysicsWorld::setSubsteps: %d is fewer than one", steps);
        return;
    }
    _substeps = steps;
}

void PhysicsWorld::setUpdateRate(int rate) {
    if (rate < 1) {
        log("PhysicsWorld::setUpdateRate: %d is fewer than one", rate);
        return;
    }
    _updateRate = rate;
}

void PhysicsWorld::update(float delta) {
    if (!_autoStep || !(delta >= 0)) return;
    // A node the script moved takes its body along (and wakes it) with this frame, whether or
    // not the frame holds a whole tick to step.
    if (!_stepping && !isLocked()) {
        const Vector<PhysicsBody*> bodies = _bodies;
        for (PhysicsBody* body : bodies) body->syncFromNode();
    }
    // Only a stalled frame is cut; the frames gathered for an update rate are all stepped.
    double frame = delta;
    if (frame > physicstime::kMostFrameTime) {
        reportDroppedTime(frame, physicstime::kMostFrameTime);
        frame = physicstime::kMostFrameTime;
    }
    _updateTime += frame;
    if (++_updateRateCounter < _updateRate) return;
    const double time = _updateTime;
    _updateRateCounter = 0;
    _updateTime = 0;
    advance(time, kMostSteps);
}

void PhysicsWorld::step(float delta) {
    advance(delta, physicstime::kMostFrameTicks);
}

void PhysicsWorld::reportDroppedTime(double asked, double kept) {
    if (_droppedTimeReported) return;
    _droppedTimeReported = true;
    log("PhysicsWorld: a step of %g s is cut to %g s; the rest is dropped (reported once)", asked, kept);
}

void PhysicsWorld::advance(double seconds, double mostTicks) {
    if (_stepping || isLocked()) {
        log("PhysicsWorld::step: the world is stepping already");
        return;
    }
    if (!(seconds > 0) || !std::isfinite(seconds) || _speed == 0) return;
    // The library steps in ticks of a sixtieth of a second (each in the substeps the script asks
    // for), so that nothing crosses a thin edge between two of them; what is left of the time
    // waits for the next step. The ticks all last as long: the library's solver starts each step
    // from the impulses of the one before, scaled by their lengths, and a step much longer than
    // the last one throws bodies that rest on each other apart.
    _pendingTime += seconds * _speed;
    // Times a hair short of a whole tick (a sixtieth in floats) count as one.
    double ticks = std::floor(_pendingTime / kTick + 1e-3);
    if (ticks > mostTicks) {
        reportDroppedTime(_pendingTime, mostTicks * kTick);
        ticks = mostTicks;
        _pendingTime = ticks * kTick;
    }
    _pendingTime -= ticks * kTick;
    if (ticks < 1) return;
    const int steps = static_cast<int>(std::min(ticks * _substeps, static_cast<double>(kMostSteps)));
    const cpFloat dt = ticks * kTick / steps;
    // A listener may let go of the scene during the step; it and its world last until the end.
    Scene* scene = _scene;
    if (scene) scene->retain();
    _stepping = true;
    const Vector<PhysicsBody*> bodies = _bodies;
    for (PhysicsBody* body : bodies) body->syncFromNode();
    lock();
    for (int i = 0; i < steps; ++i) {
        cpSpaceStep(_space, dt);
        for (PhysicsBody* body : _bodies) body->settleMotion();
    }
    unlock();
    for (PhysicsBody* body : _bodies) body->syncToNode();
    _stepping = false;
    if (scene) scene->release();
}

// ---------------------------------------------------------------------------------------------
// Queries

Vector<PhysicsShape*> PhysicsWorld::shapesAt(const Vec2& point) const {
    Vector<PhysicsShape*> found;
    if (!isFinite(point)) return found;
    cpSpacePointQuery(
        _space, toCp(point), 0, CP_SHAPE_FILTER_ALL,
        [](cpShape* shape, cpVect, cpFloat, cpVect, void* data) {
            collect(*static_cast<Vector<PhysicsShape*>*>(data), shape);
        },
        &found);
    return found;
}

void PhysicsWorld::queryPoint(const PhysicsQueryPointCallbackFunc& func, const Vec2& point, void* data) {
    if (!func) return;
    const Vector<PhysicsShape*> found = shapesAt(point);
    lock();
    for (PhysicsShape* shape : found)
        if (!func(*this, *shape, data)) break;
    unlock();
}

void PhysicsWorld::queryRect(const PhysicsQueryRectCallbackFunc& func, const Rect& rect, void* data) {
    if (!func || !isFinite(rect.origin) || !isFinite(Vec2(rect.size.width, rect.size.height))) return;
    const float x0 = std::min(rect.getMinX(), rect.getMaxX()), x1 = std::max(rect.getMinX(), rect.getMaxX());
    const float y0 = std::min(rect.getMinY(), rect.getMaxY()), y1 = std::max(rect.getMinY(), rect.getMaxY());
    // The library finds overlaps of a shape: a box shape stands for the rectangle.
    cpShape* box = cpBoxShapeNew2(detachedBody(), cpBBNew(x0, y0, x1, y1), 0);
    Vector<PhysicsShape*> found;
    cpSpaceShapeQuery(
        _space, box,
        [](cpShape* shape, cpContactPointSet*, void* data) {
            collect(*static_cast<Vector<PhysicsShape*>*>(data), shape);
        },
        &found);
    cpShapeFree(box);
    lock();
    for (PhysicsShape* shape : found)
        if (!func(*this, *shape, data)) break;
    unlock();
}

void PhysicsWorld::rayCast(const PhysicsRayCastCallbackFunc& func, const Vec2& start, const Vec2& end,
                           void* data) {
    if (!func || !isFinite(start) || !isFinite(end) || start == end) return;
    struct Hit {
        PhysicsShape* shape;
        cpVect point;
        cpVect normal;
        cpFloat alpha;
    };
    std::vector<Hit> hits;
    cpSpaceSegmentQuery(
        _space, toCp(start), toCp(end), 0, CP_SHAPE_FILTER_ALL,
        [](cpShape* shape, cpVect point, cpVect normal, cpFloat alpha, void* data) {
            if (PhysicsShape* owner = ownerOf(shape))
                static_cast<std::vector<Hit>*>(data)->push_back({owner, point, normal, alpha});
        },
        &hits);
    // Nearest first; a shape of several segments is reported at its nearest one.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.alpha < b.alpha; });
    Vector<PhysicsShape*> reported;
    std::vector<Hit> nearest;
    for (const Hit& hit : hits) {
        if (reported.contains(hit.shape)) continue;
        reported.pushBack(hit.shape);  // keeps each shape alive while the callbacks run
        nearest.push_back(hit);
    }
    lock();
    for (const Hit& hit : nearest) {
        PhysicsRayCastInfo info;
        info.shape = hit.shape;
        info.start = start;
        info.end = end;
        info.contact = fromCp(hit.point);
        info.normal = fromCp(hit.normal);
        info.fraction = static_cast<float>(hit.alpha);
        info.data = data;
        if (!func(*this, info, data)) break;
    }
    unlock();
}

Vector<PhysicsShape*> PhysicsWorld::getShapes(const Vec2& point) const {
    return shapesAt(point);
}

PhysicsShape* PhysicsWorld::getShape(const Vec2& point) const {
    if (!isFinite(point)) return nullptr;
    cpPointQueryInfo info;
    return ownerOf(cpSpacePointQueryNearest(_space, toCp(point), 0, CP_SHAPE_FILTER_ALL, &info));
}

// ---------------------------------------------------------------------------------------------
// Contacts

void PhysicsWorld::dispatchContact(PhysicsContact& contact) {
    if (_destroying) return;
    EventDispatcher* dispatcher = _scene ? _scene->getEventDispatcher() : nullptr;
    if (!dispatcher) dispatcher = Stage::get()->getEventDispatcher();
    if (!dispatcher) return;
    // After the library's solver a velocity may not be a number until the next step settles it;
    // a listener that touches such a body would have the library abort.
    const PhysicsContact::EventCode code = contact.getEventCode();
    if (code == PhysicsContact::EventCode::POSTSOLVE || code == PhysicsContact::EventCode::SEPARATE)
        for (PhysicsBody* body : _bodies) body->settleMotion();
    // Changes the listeners ask for wait until the library is done.
    lock();
    contact.resetStopped();
    dispatcher->dispatchEvent(&contact);
    unlock();
}

cpBool PhysicsWorld::onBegin(cpArbiter* arbiter, cpSpace*, void* data) {
    auto* world = static_cast<PhysicsWorld*>(data);
    cpShape *a, *b;
    cpArbiterGetShapes(arbiter, &a, &b);
    PhysicsShape* shapeA = ownerOf(a);
    PhysicsShape* shapeB = ownerOf(b);
    if (!shapeA || !shapeB) return cpTrue;
    const bool collide = PhysicsShape::collides(*shapeA, *shapeB);
    const bool notify = PhysicsShape::contactTested(*shapeA, *shapeB);
    if (!collide && !notify) return cpFalse;
    // The arbiter holds the contact until the shapes separate.
    auto* contact = new PhysicsContact(shapeA, shapeB);
    world->_contacts.insert(contact);
    contact->setColliding(collide);
    contact->setNotified(notify);
    contact->updateData(arbiter);
    cpArbiterSetUserData(arbiter, contact);
    if (!notify) return cpTrue;
    contact->setEventCode(PhysicsContact::EventCode::BEGIN);
    contact->setResult(true);
    world->dispatchContact(*contact);
    // A contact the listeners refuse never collides; its separation is still reported.
    if (!contact->getResult()) contact->setColliding(false);
    return contact->isColliding() ? cpTrue : cpFalse;
}

cpBool PhysicsWorld::onPreSolve(cpArbiter* arbiter, cpSpace*, void* data) {
    auto* world = static_cast<PhysicsWorld*>(data);
    auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
    if (!contact) return cpTrue;
    if (!contact->isColliding()) return cpFalse;
    contact->updateData(arbiter);
    if (!contact->isNotified()) return cpTrue;
    PhysicsContactPreSolve solve(arbiter);
    contact->setEventCode(PhysicsContact::EventCode::PRESOLVE);
    contact->setResult(true);
    contact->setPreSolve(&solve);
    world->dispatchContact(*contact);
    contact->setPreSolve(nullptr);
    if (solve.isIgnored()) {
        contact->setColliding(false);
        return cpArbiterIgnore(arbiter);
    }
    return contact->getResult() ? cpTrue : cpFalse;
}

void PhysicsWorld::onPostSolve(cpArbiter* arbiter, cpSpace*, void* data) {
    auto* world = static_cast<PhysicsWorld*>(data);
    auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
    if (!contact || !contact->isNotified()) return;
    PhysicsContactPostSolve solve(arbiter);
    contact->setEventCode(PhysicsContact::EventCode::POSTSOLVE);
    contact->setPostSolve(&solve);
    world->dispatchContact(*contact);
    contact->setPostSolve(nullptr);
}

void PhysicsWorld::onSeparate(cpArbiter* arbiter, cpSpace*, void* data) {
    auto* world = static_cast<PhysicsWorld*>(data);
    auto* contact = static_cast<PhysicsContact*>(cpArbiterGetUserData(arbiter));
    if (!contact) return;
    cpArbiterSetUserData(arbiter, nullptr);
    world->_contacts.erase(contact);
    if (contact->isNotified()) {
        contact->setEventCode(PhysicsContact::EventCode::SEPARATE);
        world->dispatchContact(*contact);
    }
    contact->release();
}

} // namespace tavik2d
