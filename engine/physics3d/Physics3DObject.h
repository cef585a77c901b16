// The objects a 3D physics world simulates: their common base and the collision records it reports.
#pragma once

#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"

#include <functional>
#include <memory>
#include <vector>

class btCollisionObject;

namespace tavik2d {

class Physics3DConstraint;
class Physics3DShape;
class Physics3DWorld;
class Physics3DObject;

// What a world tells an object's collision callback about one touching pair.
struct Physics3DCollisionInfo {
    struct CollisionPoint {
        Vec3 localPositionOnA;
        Vec3 worldPositionOnA;
        Vec3 localPositionOnB;
        Vec3 worldPositionOnB;
        Vec3 worldNormalOnB;
    };

    Physics3DObject* objA = nullptr;
    Physics3DObject* objB = nullptr;
    std::vector<CollisionPoint> collisionPointList;
};

// The common base. The world reference is weak both ways: a world that goes away clears it.
class Physics3DObject : public Ref {
public:
    enum class PhysicsObjType {
        UNKNOWN = 0,
        RIGID_BODY,
        COLLIDER,
    };
    using CollisionCallbackFunc = std::function<void(const Physics3DCollisionInfo&)>;

    ~Physics3DObject() override;

    virtual PhysicsObjType getObjType() const { return PhysicsObjType::UNKNOWN; }

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    // Only the reference: adding to and removing from the simulation is the world's.
    void setPhysicsWorld(Physics3DWorld* world);
    Physics3DWorld* getPhysicsWorld() const { return _physicsWorld; }

    virtual Mat4 getWorldTransform() const { return Mat4(); }

    const CollisionCallbackFunc& getCollisionCallback() const { return _collisionCallback; }
    void setCollisionCallback(const CollisionCallbackFunc& callback);
    bool needCollisionCallback() const { return static_cast<bool>(_collisionCallback); }

    // Two objects collide only when their masks share a bit; a change holds from the next step.
    void setMask(unsigned int mask);
    unsigned int getMask() const { return _mask; }

    // The library's object the world simulates; null when there is none.
    virtual btCollisionObject* getCollisionObject() const { return nullptr; }
    // The world that simulates the object now (whatever its world reference says); weak.
    Physics3DWorld* getSimulatingWorld() const { return _simulatingWorld; }

protected:
    Physics3DObject() = default;

private:
    friend class Physics3DWorld;
    void * _userData = nullptr;
    Physics3DWorld* _physicsWorld = nullptr;
    Physics3DWorld* _simulatingWorld = nullptr;  // set and cleared by the world
    CollisionCallbackFunc _collisionCallback;
    unsigned int _mask = 0xffffffffu;
};

} // namespace tavik2d
