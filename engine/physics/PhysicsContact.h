// Physics contacts and their listeners: what the world tells the game when shapes touch.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/events/Event.h"
#include "engine/events/EventListener.h"
#include "engine/physics/PhysicsContactData.h"

#include <functional>

struct cpArbiter;

namespace tavik2d {

class PhysicsBody;
class PhysicsShape;
class PhysicsWorld;
class PhysicsContactPreSolve;
class PhysicsContactPostSolve;

// One touching pair of shapes, from the step they begin to touch to the step they separate. The
// world sends it through the scene's event dispatcher as a custom event of the name below, once
// per phase, when the shapes' contact-test bit masks ask for it.
class PhysicsContact : public EventCustom {
public:
    static const char* const PHYSICSCONTACT_EVENT_NAME;

    enum class EventCode { NONE, BEGIN, PRESOLVE, POSTSOLVE, SEPARATE };

    PhysicsShape* getShapeA() const { return _shapeA; }
    PhysicsShape* getShapeB() const { return _shapeB; }
    // The points and normal of the contact: from its first step on (null before).
    const PhysicsContactData* getContactData() const { return _hasData ? &_contactData : nullptr; }
    // As they stood in the step before the present one (null until there was one).
    const PhysicsContactData* getPreContactData() const { return _hasPreData ? &_preContactData : nullptr; }
    EventCode getEventCode() const { return _eventCode; }

    // --- Engine side --------------------------------------------------------------------------
    PhysicsContact(PhysicsShape* a, PhysicsShape* b);
    void setEventCode(EventCode code) { _eventCode = code; }
    void updateData(cpArbiter* arbiter);
    // What the listeners answered to begin and pre-solve: all must agree.
    bool getResult() const { return _result; }
    void setResult(bool result) { _result = result; }
    // Whether listeners hear this contact, and whether the shapes collide.
    bool isNotified() const { return _notified; }
    void setNotified(bool notified) { _notified = notified; }
    bool isColliding() const { return _colliding; }
    void setColliding(bool colliding) { _colliding = colliding; }
    // The solver records of the step being reported (null outside their phase).
    PhysicsContactPreSolve* preSolve() const { return _preSolve; }
    void setPreSolve(PhysicsContactPreSolve* solve) { _preSolve = solve; }
    const PhysicsContactPostSolve* postSolve() const { return _postSolve; }
    void setPostSolve(const PhysicsContactPostSolve* solve) { _postSolve = solve; }

protected:
    ~PhysicsContact() override;

private:
    PhysicsShape* _shapeA;  // retained
    PhysicsShape* _shapeB;  // retained
    PhysicsContactData _contactData;
    PhysicsContactData _preContactData;
    bool _hasData = false;
    bool _hasPreData = false;
    EventCode _eventCode = EventCode::NONE;
    bool _result = true;
    bool _notified = false;
    bool _colliding = true;
    PhysicsContactPreSolve* _preSolve = nullptr;
    const PhysicsContactPostSolve* _postSolve = nullptr;
};

// The solver's values of a contact before it is solved, which the listener may change; valid
// only during the pre-solve call that receives it.
class PhysicsContactPreSolve {
public:
    explicit PhysicsContactPreSolve(cpArbiter* arbiter) : _arbiter(arbiter) {}
    ~PhysicsContactPreSolve();

    float getRestitution() const;
    void setRestitution(float restitution);
    float getFriction() const;
    void setFriction(float friction);
    Vec2 getSurfaceVelocity() const;
    void setSurfaceVelocity(const Vec2& velocity);
    // The shapes pass through each other until they separate.
    void ignore() { _ignored = true; }
    bool isIgnored() const { return _ignored; }

private:
    cpArbiter* _arbiter;
    bool _ignored = false;
};

// The solver's values of a contact after it was solved; valid only during the post-solve call
// that receives it.
class PhysicsContactPostSolve {
public:
    explicit PhysicsContactPostSolve(cpArbiter* arbiter) : _arbiter(arbiter) {}
    ~PhysicsContactPostSolve();

    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;

private:
    cpArbiter* _arbiter;
};

// Hears the contacts that hitTest accepts. onContactBegin and onContactPreSolve answer whether
// the shapes collide (this contact, or this step of it); every listener that hears a contact must
// agree. A listener is added to an event dispatcher like any other.
class EventListenerPhysicsContact : public EventListenerCustom {
public:
    static EventListenerPhysicsContact* create();

    bool init();
    bool checkAvailable() override;
    EventListenerPhysicsContact* clone() override;
    // Whether the listener hears a contact of these shapes (here: every contact).
    virtual bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB);

    std::function<bool(PhysicsContact& contact)> onContactBegin;
    std::function<bool(PhysicsContact& contact, PhysicsContactPreSolve& solve)> onContactPreSolve;
    std::function<void(PhysicsContact& contact, const PhysicsContactPostSolve& solve)> onContactPostSolve;
    std::function<void(PhysicsContact& contact)> onContactSeparate;

protected:
    void onContactEvent(EventCustom* event);
    // Copies the callbacks into another listener.
    void copyCallbacksTo(EventListenerPhysicsContact* other) const;
};

// Hears the contacts between shapes of two bodies (either way round).
class EventListenerPhysicsContactWithBodies : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithBodies* create(PhysicsBody* bodyA, PhysicsBody* bodyB);
    ~EventListenerPhysicsContactWithBodies() override;

    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithBodies* clone() override;

private:
    PhysicsBody* _a = nullptr;  // retained
    PhysicsBody* _b = nullptr;  // retained
};

// Hears the contacts between two shapes (either way round).
class EventListenerPhysicsContactWithShapes : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithShapes* create(PhysicsShape* shapeA, PhysicsShape* shapeB);
    ~EventListenerPhysicsContactWithShapes() override;

    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithShapes* clone() override;

private:
    PhysicsShape* _a = nullptr;  // retained
    PhysicsShape* _b = nullptr;  // retained
};

// Hears the contacts in which either shape is of the group.
class EventListenerPhysicsContactWithGroup : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithGroup* create(int group);

    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithGroup* clone() override;

private:
    int _group = 0;
};

} // namespace tavik2d
