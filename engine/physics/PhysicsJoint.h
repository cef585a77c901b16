// Physics joints: constraints between two bodies, from a weld to a motor.
#pragma once

#include "engine/base/Vec.h"

#include <vector>

struct cpBody;
struct cpConstraint;

namespace tavik2d {

class PhysicsBody;
class PhysicsWorld;

// A joint is made by the construct of its kind and handed to a world (PhysicsWorld::addJoint),
// which owns it from then on. It acts while it is enabled and both its bodies take part in the
// world's simulation. It is destroyed by removeJoint with destroy set, by its world's end, or
// with either of its bodies; a joint no world took dies with its bodies. Anchors are in the
// space of their body. The joint's values live in the library's constraints, made with the
// joint; a world point or present distance a construct is given is taken where the bodies stand
// then.
class PhysicsJoint {
public:
    virtual ~PhysicsJoint();

    PhysicsBody* getBodyA() const;
    PhysicsBody* getBodyB() const;
    PhysicsWorld* getWorld() const { return _world; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    bool isEnabled() const { return _enabled; }
    void setEnable(bool enable);
    // Whether the two bodies still collide with each other.
    bool isCollisionEnabled() const;
    void setCollisionEnable(bool enable);
    // Leaves its world and is destroyed.
    void removeFormWorld();
    // The most force the joint applies (PHYSICS_INFINITY: no limit).
    void setMaxForce(float force);
    float getMaxForce() const;

    // Makes the library's constraints anew, with the values the joint has.
    virtual bool createConstraints();

    // --- Engine side --------------------------------------------------------------------------
    void setWorld(PhysicsWorld* world) { _world = world; }
    const std::vector<cpConstraint*>& cpConstraints() const { return _cpConstraints; }
    // Whether the library can solve the joint's constraints between its bodies as they are: a
    // body must move (and turn, for the turning kinds). The world keeps an unsolvable joint out
    // of the simulation until its bodies change.
    bool solvable() const;

    // For the constructs: takes the library's constraints on the two bodies (present and
    // distinct), and tells each body of the joint.
    void init(PhysicsBody* a, PhysicsBody* b, std::vector<cpConstraint*> constraints);

protected:
    PhysicsJoint() = default;
    // New constraints with the values of the present ones, for createConstraints.
    virtual std::vector<cpConstraint*> copyConstraints() const = 0;
    void adopt(std::vector<cpConstraint*> constraints);
    cpConstraint* first() const { return _cpConstraints.empty() ? nullptr : _cpConstraints.front(); }
    cpBody* cpBodyA() const;
    cpBody* cpBodyB() const;

    PhysicsWorld* _world = nullptr;
    std::vector<cpConstraint*> _cpConstraints;
    // Constraints sitting out the library's present step, with the anchors and force they had.
    struct Parked {
        cpConstraint* constraint;
        double anchors[3][2];
        double maxForce;
    };
    std::vector<Parked> _parked;
    friend struct PhysicsJointSolving;
    // What the library has no place for.
    int _tag = 0;
    bool _enabled = true;
};

// Holds the two bodies in their relative place and angle, welded at a world point.
class PhysicsJointFixed : public PhysicsJoint {
public:
    static PhysicsJointFixed* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr);

protected:
    std::vector<cpConstraint*> copyConstraints() const override;
};

// Keeps the anchors between a least and a most distance (a rope when min is 0).
class PhysicsJointLimit : public PhysicsJoint {
public:
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                        const Vec2& anchr2, float min, float max);
    // Between 0 and the anchors' present distance.
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                        const Vec2& anchr2);

    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr);
    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);

protected:
    std::vector<cpConstraint*> copyConstraints() const override;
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
    std::vector<cpConstraint*> copyConstraints() const override;
};

// Keeps the anchors at their present distance, like a rod.
class PhysicsJointDistance : public PhysicsJoint {
public:
    static PhysicsJointDistance* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                           const Vec2& anchr2);

    float getDistance() const;
    void setDistance(float distance);

protected:
    std::vector<cpConstraint*> copyConstraints() const override;
};

// A damped spring between the anchors, at rest at their present distance.
class PhysicsJointSpring : public PhysicsJoint {
public:
    static PhysicsJointSpring* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                         const Vec2& anchr2, float stiffness, float damping);

    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr);
    float getRestLength() const;
    void setRestLength(float restLength);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);

protected:
    std::vector<cpConstraint*> copyConstraints() const override;
};

// Holds an anchor of body b in a groove (a segment) of body a.
class PhysicsJointGroove : public PhysicsJoint {
public:
    static PhysicsJointGroove* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA,
                                         const Vec2& grooveB, const Vec2& anchr2);

    Vec2 getGrooveA() const;
    void setGrooveA(const Vec2& grooveA);
    Vec2 getGrooveB() const;
    void setGrooveB(const Vec2& grooveB);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr2);

protected:
    std::vector<cpConstraint*> copyConstraints() const override;
};

// A damped spring on the bodies' relative angle, at rest at their present one (radians).
class PhysicsJointRotarySpring : public PhysicsJoint {
public:
    static PhysicsJointRotarySpring* construct(PhysicsBody* a, PhysicsBody* b, float stiffness,
                                               float damping);

    float getRestAngle() const;
    void setRestAngle(float restAngle);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);

protected:
    std::vector<cpConstraint*> copyConstraints() const override;
};

// Keeps the bodies' relative angle between min and max (radians).
class PhysicsJointRotaryLimit : public PhysicsJoint {
public:
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b, float min, float max);
    // Locks the present relative angle.
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b);

    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);

protected:
    std::vector<cpConstraint*> copyConstraints() const override;
};

// Lets the relative angle grow in steps of ratchet only, like a socket wrench (radians).
class PhysicsJointRatchet : public PhysicsJoint {
public:
    static PhysicsJointRatchet* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet);

    float getAngle() const;
    void setAngle(float angle);
    float getPhase() const;
    void setPhase(float phase);
    float getRatchet() const;
    void setRatchet(float ratchet);

protected:
    std::vector<cpConstraint*> copyConstraints() const override;
};

// Keeps the bodies' angular velocities in a ratio.
class PhysicsJointGear : public PhysicsJoint {
public:
    static PhysicsJointGear* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio);

    float getPhase() const;
    void setPhase(float phase);
    float getRatio() const;
    void setRatio(float ratio);

protected:
    std::vector<cpConstraint*> copyConstraints() const override;
};

// Turns body b against body a at a rate (radians per second).
class PhysicsJointMotor : public PhysicsJoint {
public:
    static PhysicsJointMotor* construct(PhysicsBody* a, PhysicsBody* b, float rate);

    float getRate() const;
    void setRate(float rate);

protected:
    std::vector<cpConstraint*> copyConstraints() const override;
};

} // namespace tavik2d
