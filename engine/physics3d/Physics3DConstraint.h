// Constraints that join one or two rigid bodies: the common base and its five kinds.
#pragma once

#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"

#include <vector>

// These classes let game code join rigid bodies with the physics library's constraints, one
// subclass for each kind. A wrapper starts empty; its library constraint and the bodies it joins
// come in together through adopt, and the typed getters and setters then work on that constraint
// through as. The base owns the library constraint and retains the bodies, while bodies list their
// constraints by plain pointer, with _listedBy as the way back. A constraint has to be out of its
// world before it can adopt again.
class btTypedConstraint;

namespace tavik2d {

class Physics3DRigidBody;

// A constraint keeps (retains) its bodies. One made by "new" joins nothing: until an init it
// answers its getters with zeros and ignores its setters. The creators give null when a body
// the kind needs is missing.
class Physics3DConstraint : public Ref {
public:
    // Each subclass passes its own value to the base constructor, so the tag is right even before
    // anything is joined. It tells which subclass a base pointer may be cast to.
    enum class ConstraintType {
        UNKNOWN = 0,
        POINT_TO_POINT,
        HINGE,
        SLIDER,
        CONE_TWIST,
        SIX_DOF,
    };

    ~Physics3DConstraint() override;

    float getBreakingImpulse() const;
    void setBreakingImpulse(float impulse);
    bool isEnabled() const;
    void setEnabled(bool enabled);
    // The pointer is borrowed. It is null until a body is joined, and stays valid while the
    // constraint keeps that body.
    Physics3DRigidBody* getBodyA() const { return _bodyA; }
    Physics3DRigidBody* getBodyB() const { return _bodyB; }
    ConstraintType getConstraintType() const { return _type; }
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    int getOverrideNumSolverIterations() const;
    // Below 0: the world's own iteration count.
    void setOverrideNumSolverIterations(int count);
    // Ownership stays here: do not delete the result, nor keep it over a later adopt, which
    // replaces it.
    btTypedConstraint* getbtContraint() const { return _constraint; }

protected:
    explicit Physics3DConstraint(ConstraintType type) : _type(type) {}
    // Takes the library's constraint and the bodies it joins, replacing what the constraint had;
    // false (the new one deleted) while the constraint is in a world, which simulates the old one.
    bool adopt(btTypedConstraint* constraint, Physics3DRigidBody* bodyA, Physics3DRigidBody* bodyB);
    // The cast is unchecked, so T must be the library class that the subclass adopted. Null passes
    // through as null, so test the result before using it.
    template <class T>
    T* as() const { return static_cast<T*>(_constraint); }

private:
    // addConstraint, removeConstraint and the body's destructor edit _listedBy directly, which
    // keeps the two lists in step.
    friend class Physics3DRigidBody;
    // Retains the new bodies and releases the old ones.
    void join(Physics3DRigidBody* bodyA, Physics3DRigidBody* bodyB);

    friend class Physics3DWorld;

    ConstraintType _type;
    btTypedConstraint* _constraint = nullptr;  // owned
    // Bullet's constraint refers to its btRigidBody objects by reference. Retaining the wrappers
    // keeps those objects alive for as long as the constraint can be solved.
    Physics3DRigidBody* _bodyA = nullptr;
    Physics3DRigidBody* _bodyB = nullptr;
    void* _userData = nullptr;
    // What holds the library's constraint: the world it is in and the bodies whose lists have it.
    bool _inWorld = false;
    bool _disableCollisions = true;  // between its bodies, as the world it was last added to says
    // The mirror of the bodies' _constraintList. The pointers are weak: a body that goes away
    // takes itself out, and a body appears once at most because addConstraint refuses duplicates.
    std::vector<Physics3DRigidBody*> _listedBy;
};

// Pins a point of one body to a point of another, or to a fixed place in the world, and leaves
// rotation free.
class Physics3DPointToPointConstraint : public Physics3DConstraint {
public:
    Physics3DPointToPointConstraint() : Physics3DConstraint(ConstraintType::POINT_TO_POINT) {}

    // Bullet works out the fixed world point from where the body is at this moment, so place the
    // body first. An unrotated body at (0, 5, 0) with pivot (0, 1, 0) hangs from (0, 6, 0).
    static Physics3DPointToPointConstraint* create(Physics3DRigidBody* rbA, const Vec3& pivotPointInA);
    // Each pivot is in its own body's local space. When the two do not meet in the world, the
    // solver pulls the bodies together.
    static Physics3DPointToPointConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                   const Vec3& pivotPointInA, const Vec3& pivotPointInB);
    bool init(Physics3DRigidBody* rbA, const Vec3& pivotPointInA);
    bool init(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Vec3& pivotPointInA,
              const Vec3& pivotPointInB);

    void setPivotPointInA(const Vec3& pivot);
    void setPivotPointInB(const Vec3& pivot);
    Vec3 getPivotPointInA() const;
    Vec3 getPivotPointInB() const;
};

// Leaves one rotation free, about the hinge axis. In the overloads that take frames, Bullet uses
// the frame's Z axis as that axis.
class Physics3DHingeConstraint : public Physics3DConstraint {
public:
    Physics3DHingeConstraint() : Physics3DConstraint(ConstraintType::HINGE) {}

    // In Bullet, useReferenceFrameA flips the sign of the measured hinge angle, so limits chosen
    // for one setting are mirrored under the other.
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, const Vec3& pivotInA,
                                            const Vec3& axisInA, bool useReferenceFrameA = false);
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, const Mat4& rbAFrame,
                                            bool useReferenceFrameA = false);
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                            const Vec3& pivotInA, const Vec3& pivotInB,
                                            const Vec3& axisInA, const Vec3& axisInB,
                                            bool useReferenceFrameA = false);
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                            const Mat4& rbAFrame, const Mat4& rbBFrame,
                                            bool useReferenceFrameA = false);

    Mat4 getFrameOffsetA() const;
    Mat4 getFrameOffsetB() const;
    Mat4 getAFrame() const;
    Mat4 getBFrame() const;
    void setFrames(const Mat4& frameA, const Mat4& frameB);
    // With this on, Bullet stops holding the pivots together and keeps just the restraint on
    // rotation.
    void setAngularOnly(bool angularOnly);
    bool getAngularOnly() const;
    // Sets the switch, the target speed in radians per second and the impulse cap together;
    // enableMotor is for the switch alone.
    void enableAngularMotor(bool enableMotor, float targetVelocity, float maxMotorImpulse);
    void enableMotor(bool enableMotor);
    bool getEnableAngularMotor() const;
    void setMaxMotorImpulse(float maxMotorImpulse);
    float getMaxMotorImpulse() const;
    float getMotorTargetVelosity() const;
    // Angles are in radians. Bullet keeps the centre and half the range: -0.5 to 0.5 gives centre
    // 0 and half range 0.5. A low above the high, such as 1 and -1, gives a negative half range,
    // which Bullet treats as no limit.
    void setLimit(float low, float high, float softness = 0.9f, float biasFactor = 0.3f,
                  float relaxationFactor = 1.0f);
    float getLowerLimit() const;
    float getUpperLimit() const;
    void setAxis(const Vec3& axisInA);
    float getHingeAngle() const;
    // Measures the angle for the given body transforms instead of the bodies' present ones.
    float getHingeAngle(const Mat4& transA, const Mat4& transB) const;
    bool getUseFrameOffset() const;
    void setUseFrameOffset(bool frameOffsetOnOff);
};

// Lets the bodies slide along, and turn about, the X axis of the constraint frames.
class Physics3DSliderConstraint : public Physics3DConstraint {
public:
    Physics3DSliderConstraint() : Physics3DConstraint(ConstraintType::SLIDER) {}

    static Physics3DSliderConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                             const Mat4& frameInA, const Mat4& frameInB,
                                             bool useLinearReferenceFrameA);

    Mat4 getFrameOffsetA() const;
    Mat4 getFrameOffsetB() const;
    void setFrames(const Mat4& frameA, const Mat4& frameB);
    float getLinearPos() const;
    float getAngularPos() const;
    bool getUseFrameOffset() const;
    void setUseFrameOffset(bool frameOffsetOnOff);
    bool getUseLinearReferenceFrameA() const;

    // Bullet reads a lower limit above the upper one as free movement, and starts a slider with
    // free sliding and locked turning. Limits are set one at a time, so going from 0..1 to 2..3 by
    // the lower one first passes through 2..1, which is free.
    float getLowerLinLimit() const;
    void setLowerLinLimit(float value);
    float getUpperLinLimit() const;
    void setUpperLinLimit(float value);
    float getLowerAngLimit() const;
    void setLowerAngLimit(float value);
    float getUpperAngLimit() const;
    void setUpperAngLimit(float value);

    // A motor needs its switch, a target velocity and a maximum force. Bullet starts the force at
    // 0, so switching a motor on is not enough to move anything.
    bool getPoweredLinMotor() const;
    void setPoweredLinMotor(bool on);
    bool getPoweredAngMotor() const;
    void setPoweredAngMotor(bool on);
    float getTargetLinMotorVelocity() const;
    void setTargetLinMotorVelocity(float value);
    float getTargetAngMotorVelocity() const;
    void setTargetAngMotorVelocity(float value);
    float getMaxLinMotorForce() const;
    void setMaxLinMotorForce(float value);
    float getMaxAngMotorForce() const;
    void setMaxAngMotorForce(float value);

// Declares a getter and setter pair for one value: SoftnessDirLin becomes getSoftnessDirLin and
// setSoftnessDirLin. The macro is undefined after the list so that it does not leak into files
// that include this one.
#define TV_SLIDER_TUNING(Name) \
    float get##Name() const;   \
    void set##Name(float value);
    TV_SLIDER_TUNING(SoftnessDirLin)
    TV_SLIDER_TUNING(RestitutionDirLin)
    TV_SLIDER_TUNING(DampingDirLin)
    TV_SLIDER_TUNING(SoftnessDirAng)
    TV_SLIDER_TUNING(RestitutionDirAng)
    TV_SLIDER_TUNING(DampingDirAng)
    TV_SLIDER_TUNING(SoftnessLimLin)
    TV_SLIDER_TUNING(RestitutionLimLin)
    TV_SLIDER_TUNING(DampingLimLin)
    TV_SLIDER_TUNING(SoftnessLimAng)
    TV_SLIDER_TUNING(RestitutionLimAng)
    TV_SLIDER_TUNING(DampingLimAng)
    TV_SLIDER_TUNING(SoftnessOrthoLin)
    TV_SLIDER_TUNING(RestitutionOrthoLin)
    TV_SLIDER_TUNING(DampingOrthoLin)
    TV_SLIDER_TUNING(SoftnessOrthoAng)
    TV_SLIDER_TUNING(RestitutionOrthoAng)
    TV_SLIDER_TUNING(DampingOrthoAng)
#undef TV_SLIDER_TUNING
};

// A ball joint with limits: it swings inside a cone and twists about the X axis of its frame,
// which suits shoulders and hips.
class Physics3DConeTwistConstraint : public Physics3DConstraint {
public:
    Physics3DConeTwistConstraint() : Physics3DConstraint(ConstraintType::CONE_TWIST) {}

    static Physics3DConeTwistConstraint* create(Physics3DRigidBody* rbA, const Mat4& frameA);
    static Physics3DConeTwistConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                const Mat4& frameA, const Mat4& frameB);

    // Spans are in radians and count from the centre to one side, so a span of 0.5 allows -0.5 to
    // 0.5.
    void setLimit(float swingSpan1, float swingSpan2, float twistSpan, float softness = 1.0f,
                  float biasFactor = 0.3f, float relaxationFactor = 1.0f);
    Mat4 getAFrame() const;
    Mat4 getBFrame() const;
    Mat4 getFrameOffsetA() const;
    Mat4 getFrameOffsetB() const;
    virtual void setFrames(const Mat4& frameA, const Mat4& frameB);
    // Bullet locks an axis whose span is below this angle instead of limiting it.
    float getFixThresh() const;
    void setFixThresh(float threshold);
    float getSwingSpan1() const;
    float getSwingSpan2() const;
    float getTwistSpan() const;
    float getTwistAngle() const;
    void setDamping(float damping);
    void enableMotor(bool enable);
    void setMaxMotorImpulse(float maxMotorImpulse);
    void setMaxMotorImpulseNormalized(float maxMotorImpulse);
    Vec3 GetPointForAngle(float angleInRadians, float length) const;
};

// Limits three directions of movement and three of rotation separately. In Bullet equal limits
// lock an axis and a lower limit above the upper one frees it.
class Physics3D6DofConstraint : public Physics3DConstraint {
public:
    Physics3D6DofConstraint() : Physics3DConstraint(ConstraintType::SIX_DOF) {}

    static Physics3D6DofConstraint* create(Physics3DRigidBody* rbB, const Mat4& frameInB,
                                           bool useLinearReferenceFrameB);
    static Physics3D6DofConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                           const Mat4& frameInA, const Mat4& frameInB,
                                           bool useLinearReferenceFrameA);

    // A lower limit of (0, 0, 0) with an upper limit of (0, 2, 0) locks X and Z and allows 2 units
    // of travel along Y.
    void setLinearLowerLimit(const Vec3& limit);
    Vec3 getLinearLowerLimit() const;
    void setLinearUpperLimit(const Vec3& limit);
    Vec3 getLinearUpperLimit() const;
    // Radians about each axis.
    void setAngularLowerLimit(const Vec3& limit);
    Vec3 getAngularLowerLimit() const;
    void setAngularUpperLimit(const Vec3& limit);
    Vec3 getAngularUpperLimit() const;
    // Axes 0 to 2 are linear, 3 to 5 angular; any other axis is not limited.
    bool isLimited(int limitIndex) const;
    bool getUseFrameOffset() const;
    void setUseFrameOffset(bool frameOffsetOnOff);
};

} // namespace tavik2d
