// Physics joints: constraints between two bodies, from a weld to a motor.
#pragma once

#include "engine/base/Vec.h"

#include <cfloat>

#include <vector>

struct cpConstraint;

namespace tavik2d {

class PhysicsBody;
class PhysicsWorld;

// A joint is made by the construct of its kind and handed to a world (PhysicsWorld::addJoint),
// which owns it from then on. It acts while it is enabled and both its bodies take part in the
// world's simulation. It is destroyed by removeJoint with destroy set, by its world's end, or
// with either of its bodies; a joint no world took dies with its bodies. Anchors are in the
// space of their body.
class PhysicsJoint {
public:
    virtual ~PhysicsJoint();

    PhysicsBody* getBodyA() const { return _bodyA; }
    PhysicsBody* getBodyB() const { return _bodyB; }
    PhysicsWorld* getWorld() const { return _world; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    bool isEnabled() const { return _enabled; }
    void setEnable(bool enable);
    // Whether the two bodies still collide with each other.
    bool isCollisionEnabled() const { return _collisionEnabled; }
    void setCollisionEnable(bool enable);
    // Leaves its world and is destroyed.
    void removeFormWorld();
    // The most force the joint applies (PHYSICS_INFINITY: no limit).
    void setMaxForce(float force);
    float getMaxForce() const { return _maxForce; }

    // Makes the library's constraints anew from the joint's values and bodies; false when the
    // joint cannot have them (a body is missing).
    virtual bool createConstraints();

    // --- Engine side --------------------------------------------------------------------------
    void setWorld(PhysicsWorld* world) { _world = world; }
    const std::vector<cpConstraint*>& cpConstraints() const { return _cpConstraints; }
    // Makes the library's constraints anew (outside any space); false without both bodies.
    bool rebuild();
    // Called by a dying body: the joint forgets it.
    void bodyGone(PhysicsBody* body);
    // Whether the library can solve the joint's constraints between its bodies as they are: a
    // body must move (and turn, for the turning kinds). The world keeps an unsolvable joint out
    // of the simulation until its bodies change.
    bool solvable() const;

protected:
    PhysicsJoint() = default;
    // Both bodies present and distinct, each told of the joint.
    bool init(PhysicsBody* a, PhysicsBody* b);

public:
    // For the constructs: init through a name the kinds' factory can reach.
    bool initBodies(PhysicsBody* a, PhysicsBody* b) { return init(a, b); }

protected:
    virtual void makeConstraints(std::vector<cpConstraint*>& out) = 0;
    // Applies the common values (max force) to the library's constraints.
    void applyCommon();
    // The distance between two anchors, each in the space of its body.
    float anchorDistance(const Vec2& anchr1, const Vec2& anchr2) const;
    // The angle of body b less the angle of body a, in radians counter-clockwise.
    float relativeAngle() const;
    cpConstraint* first() const { return _cpConstraints.empty() ? nullptr : _cpConstraints.front(); }

    PhysicsBody* _bodyA = nullptr;
    PhysicsBody* _bodyB = nullptr;
    PhysicsWorld* _world = nullptr;
    std::vector<cpConstraint*> _cpConstraints;
    // Constraints sitting out the library's present step, with the anchors they had.
    struct Parked {
        cpConstraint* constraint;
        double anchors[3][2];
    };
    std::vector<Parked> _parked;
    friend struct PhysicsJointSolving;
    int _tag = 0;
    bool _enabled = true;
    bool _collisionEnabled = true;
    float _maxForce = FLT_MAX;
};

// Holds the two bodies in their relative place and angle, welded at a world point.
class PhysicsJointFixed : public PhysicsJoint {
public:
    static PhysicsJointFixed* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr);

protected:
    void makeConstraints(std::vector<cpConstraint*>& out) override;
    Vec2 _anchr;
};

// Keeps the anchors between a least and a most distance (a rope when min is 0).
class PhysicsJointLimit : public PhysicsJoint {
public:
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                        const Vec2& anchr2, float min, float max);
    // Between 0 and the anchors' present distance.
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                        const Vec2& anchr2);

    Vec2 getAnchr1() const { return _anchr1; }
    void setAnchr1(const Vec2& anchr);
    Vec2 getAnchr2() const { return _anchr2; }
    void setAnchr2(const Vec2& anchr);
    float getMin() const { return _min; }
    void setMin(float min);
    float getMax() const { return _max; }
    void setMax(float max);

protected:
    void makeConstraints(std::vector<cpConstraint*>& out) override;
    Vec2 _anchr1, _anchr2;
    float _min = 0, _max = 0;
};

// Lets the bodies turn around a shared pivot.
class PhysicsJointPin : public PhysicsJoint {
public:
    // The pivot in world space.
    static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot);
    // An anchor on each body, which the joint brings together.
    static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                      const Vec2& anchr2);

protected:
    void makeConstraints(std::vector<cpConstraint*>& out) override;
    bool _usePivot = false;
    Vec2 _pivot, _anchr1, _anchr2;
};

// Keeps the anchors at their present distance, like a rod.
class PhysicsJointDistance : public PhysicsJoint {
public:
    static PhysicsJointDistance* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                           const Vec2& anchr2);

    float getDistance() const { return _distance; }
    void setDistance(float distance);

protected:
    void makeConstraints(std::vector<cpConstraint*>& out) override;
    Vec2 _anchr1, _anchr2;
    float _distance = 0;
};

// A damped spring between the anchors, at rest at their present distance.
class PhysicsJointSpring : public PhysicsJoint {
public:
    static PhysicsJointSpring* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                         const Vec2& anchr2, float stiffness, float damping);

    Vec2 getAnchr1() const { return _anchr1; }
    void setAnchr1(const Vec2& anchr);
    Vec2 getAnchr2() const { return _anchr2; }
    void setAnchr2(const Vec2& anchr);
    float getRestLength() const { return _restLength; }
    void setRestLength(float restLength);
    float getStiffness() const { return _stiffness; }
    void setStiffness(float stiffness);
    float getDamping() const { return _damping; }
    void setDamping(float damping);

protected:
    void makeConstraints(std::vector<cpConstraint*>& out) override;
    Vec2 _anchr1, _anchr2;
    float _restLength = 0, _stiffness = 0, _damping = 0;
};

// Holds an anchor of body b in a groove (a segment) of body a.
class PhysicsJointGroove : public PhysicsJoint {
public:
    static PhysicsJointGroove* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA,
                                         const Vec2& grooveB, const Vec2& anchr2);

    Vec2 getGrooveA() const { return _grooveA; }
    void setGrooveA(const Vec2& grooveA);
    Vec2 getGrooveB() const { return _grooveB; }
    void setGrooveB(const Vec2& grooveB);
    Vec2 getAnchr2() const { return _anchr2; }
    void setAnchr2(const Vec2& anchr2);

protected:
    void makeConstraints(std::vector<cpConstraint*>& out) override;
    Vec2 _grooveA, _grooveB, _anchr2;
};

// A damped spring on the bodies' relative angle, at rest at their present one (radians).
class PhysicsJointRotarySpring : public PhysicsJoint {
public:
    static PhysicsJointRotarySpring* construct(PhysicsBody* a, PhysicsBody* b, float stiffness,
                                               float damping);

    float getRestAngle() const { return _restAngle; }
    void setRestAngle(float restAngle);
    float getStiffness() const { return _stiffness; }
    void setStiffness(float stiffness);
    float getDamping() const { return _damping; }
    void setDamping(float damping);

protected:
    void makeConstraints(std::vector<cpConstraint*>& out) override;
    float _restAngle = 0, _stiffness = 0, _damping = 0;
};

// Keeps the bodies' relative angle between min and max (radians).
class PhysicsJointRotaryLimit : public PhysicsJoint {
public:
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b, float min, float max);
    // Locks the present relative angle.
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b);

    float getMin() const { return _min; }
    void setMin(float min);
    float getMax() const { return _max; }
    void setMax(float max);

protected:
    void makeConstraints(std::vector<cpConstraint*>& out) override;
    float _min = 0, _max = 0;
};

// Lets the relative angle grow in steps of ratchet only, like a socket wrench (radians).
class PhysicsJointRatchet : public PhysicsJoint {
public:
    static PhysicsJointRatchet* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet);

    float getAngle() const;
    void setAngle(float angle);
    float getPhase() const { return _phase; }
    void setPhase(float phase);
    float getRatchet() const { return _ratchet; }
    void setRatchet(float ratchet);

protected:
    void makeConstraints(std::vector<cpConstraint*>& out) override;
    float _phase = 0, _ratchet = 0, _angle = 0;
};

// Keeps the bodies' angular velocities in a ratio.
class PhysicsJointGear : public PhysicsJoint {
public:
    static PhysicsJointGear* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio);

    float getPhase() const { return _phase; }
    void setPhase(float phase);
    float getRatio() const { return _ratio; }
    void setRatio(float ratio);

protected:
    void makeConstraints(std::vector<cpConstraint*>& out) override;
    float _phase = 0, _ratio = 1;
};

// Turns body b against body a at a rate (radians per second).
class PhysicsJointMotor : public PhysicsJoint {
public:
    static PhysicsJointMotor* construct(PhysicsBody* a, PhysicsBody* b, float rate);

    float getRate() const { return _rate; }
    void setRate(float rate);

protected:
    void makeConstraints(std::vector<cpConstraint*>& out) override;
    float _rate = 0;
};

} // namespace tavik2d
