// The 3D rigid body: a physics object with mass, velocity, forces and constraints.
#pragma once

#include "engine/base/Mat4.h"
#include "engine/base/Vec.h"
#include "engine/physics3d/Physics3DObject.h"

#include <memory>
#include <vector>

class btMotionState;
class btRigidBody;

namespace tavik2d {

class Physics3DConstraint;
class Physics3DShape;

// The description a rigid body is made from. The shape is not retained by the description.
struct Physics3DRigidBodyDes {
    float mass = 0;
    Vec3 localInertia;
    Physics3DShape* shape = nullptr;
    Mat4 originalTransform;
    bool disableSleep = false;
};

// A body with mass, velocity, damping, forces and constraints. A body made by "new" is a static
// body with no geometry until init() gives it a description. A resting body wakes when the game
// moves it, pushes it, sets its speed or gravity, gives it a mass, lets it go from kinematic, or
// puts it into a world again, and then feels the world's gravity as it is now.
class Physics3DRigidBody : public Physics3DObject {
public:
    Physics3DRigidBody();
    ~Physics3DRigidBody() override;

    // Null for a null description.
    static Physics3DRigidBody* create(Physics3DRigidBodyDes* info);
    // Replaces the body by one made from the description; false (body unchanged) for a null
    // description, or while the body is in a world.
    bool init(Physics3DRigidBodyDes* info);

    PhysicsObjType getObjType() const override { return PhysicsObjType::RIGID_BODY; }
    Mat4 getWorldTransform() const override;
    btCollisionObject* getCollisionObject() const override;
    btRigidBody* getRigidBody() const { return _btRigidBody.get(); }
    Physics3DShape* getShape() const { return _shape; }

    void applyForce(const Vec3& force, const Vec3& relPos);
    void applyCentralForce(const Vec3& force);
    void applyCentralImpulse(const Vec3& impulse);
    void applyTorque(const Vec3& torque);
    void applyTorqueImpulse(const Vec3& torque);
    void applyImpulse(const Vec3& impulse, const Vec3& relPos);
    void applyDamping(float timeStep);

    void setLinearVelocity(const Vec3& velocity);
    Vec3 getLinearVelocity() const;
    void setAngularVelocity(const Vec3& velocity);
    Vec3 getAngularVelocity() const;
    void setLinearFactor(const Vec3& factor);
    Vec3 getLinearFactor() const;
    void setAngularFactor(const Vec3& factor);
    void setAngularFactor(float factor);
    Vec3 getAngularFactor() const;
    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;
    Vec3 getTotalForce() const;
    Vec3 getTotalTorque() const;
    void setInvInertiaDiagLocal(const Vec3& inertia);
    Vec3 getInvInertiaDiagLocal() const;
    void setMassProps(float mass, const Vec3& inertia);
    float getInvMass() const;
    void setDamping(float linearDamping, float angularDamping);
    float getLinearDamping() const;
    float getAngularDamping() const;
    void setFriction(float friction);
    float getFriction() const;
    void setRollingFriction(float friction);
    float getRollingFriction() const;
    void setRestitution(float restitution);
    float getRestitution() const;
    void setHitFraction(float fraction);
    float getHitFraction() const;
    void setCcdMotionThreshold(float threshold);
    float getCcdMotionThreshold() const;
    void setCcdSweptSphereRadius(float radius);
    float getCcdSweptSphereRadius() const;
    void setCenterOfMassTransform(const Mat4& transform);
    Mat4 getCenterOfMassTransform() const;
    void setKinematic(bool kinematic);
    bool isKinematic() const;
    // Wakes the body (true) or lets it sleep (false).
    void setActive(bool active);

    // The body lists constraints without keeping them alive (a constraint keeps its bodies, so the
    // other way round would be a cycle): a constraint that goes leaves every list it is in.
    void addConstraint(Physics3DConstraint* constraint);
    void removeConstraint(Physics3DConstraint* constraint);
    void removeConstraint(unsigned int index);
    Physics3DConstraint* getConstraint(unsigned int index) const;
    unsigned int getConstraintCount() const { return static_cast<unsigned int>(_constraintList.size()); }

private:
    friend class Physics3DConstraint;
    friend class Physics3DWorld;
    void build(const Physics3DRigidBodyDes& info);
    void wake();
    // The body changed kind: its world takes it in again as the new one.
    void refile();

    Physics3DShape* _shape = nullptr;
    std::unique_ptr<btMotionState> _motionState;
    std::unique_ptr<btRigidBody> _btRigidBody;
    std::vector<Physics3DConstraint*> _constraintList;
    int _joinedBy = 0;  // constraints whose library constraint holds this body's
};

} // namespace tavik2d
