// The 3D physics world: steps the simulation of its objects and constraints, casts rays and
// reports collisions to the objects that asked for them.
#pragma once

#include "engine/2d/SceneSimulation.h"
#include "engine/base/Vec.h"

#include <memory>
#include <vector>

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btCollisionObject;
class btConstraintSolver;
class btDiscreteDynamicsWorld;
class btGhostPairCallback;
class btRigidBody;
struct btOverlapFilterCallback;

namespace tavik2d {

class Physics3DComponent;
class Physics3DConstraint;
class Physics3DDebugDrawer;
class Physics3DObject;
class Renderer;
class Scene;

// The world retains the objects and constraints added to it. Collision callbacks and component
// synchronisation run after the library's step, never inside it, so a callback may add and remove
// objects, or drop the world, without pulling the simulation's data from under it. The world of a
// scene made with physics steps with the scene's frames.
class Physics3DWorld : public SceneSimulation {
public:
    struct HitResult {
        Vec3 hitPosition;
        Vec3 hitNormal;
        Physics3DObject* hitObj = nullptr;
    };

    // A world with gravity (0, -9.8, 0).
    Physics3DWorld();
    ~Physics3DWorld() override;

    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;

    // An object already in a world (this one or another) is left where it is.
    void addPhysics3DObject(Physics3DObject* object);
    void removePhysics3DObject(Physics3DObject* object);
    void removeAllPhysics3DObjects();
    // A constraint already in a world, or without the library's constraint, is refused. One
    // whose bodies are not all in the world yet is held and joins when the last of them does.
    // So is one whose body leaves the world (removed, or its node left the scene): it joins again
    // when the body comes back, and is dropped at a step once nothing but constraints holds the
    // body.
    void addPhysics3DConstraint(Physics3DConstraint* constraint, bool disableCollisionsBetweenLinkedObjs = true);
    void removePhysics3DConstraint(Physics3DConstraint* constraint);
    void removeAllPhysics3DConstraints();
    const std::vector<Physics3DObject*>& getPhysicsObjects() const { return _objects; }

    // Advances the simulation by dt seconds (ticks of a sixtieth of a second, as many as cover
    // it; a stall is cut, see physicstime): components push their nodes' transforms into their
    // objects, the library steps, collisions are reported, and components pull the results back.
    void stepSimulate(float dt);
    // Whether some object in the world has a collision callback.
    bool needCollisionChecking();
    // Reports the touching pairs of the last step to the collision callbacks.
    void collisionChecking();
    // Lets ghost objects see what overlaps them.
    void setGhostPairCallback();

    // The closest object the segment start-end meets; false (result untouched) when none.
    bool rayCast(const Vec3& start, const Vec3& end, HitResult* result);

    void setDebugDrawEnable(bool enabled) { _debugDrawEnabled = enabled; }
    bool isDebugDrawEnabled() const { return _debugDrawEnabled; }
    // Queues the outlines of the bodies' shapes as lines, drawn through the camera whose pass
    // runs them; a null renderer means the director's. place takes the world's space to where
    // the lines are drawn (the scene's place, when the scene draws them).
    void debugDraw(Renderer* renderer, const Mat4& place = Mat4::IDENTITY);

    // Components whose nodes follow (or lead) their objects when the world steps; weak.
    void addComponent(Physics3DComponent* component);
    void removeComponent(Physics3DComponent* component);
    // A body of the world that became static, kinematic or dynamic: the library files bodies by
    // kind as they join (whom they collide with, whether the world's gravity is theirs), so it
    // joins again as its new kind, awake.
    void refileBody(btRigidBody* body);
    // What holds or touches the object changed (it leaves, its node moved it, its mask changed):
    // the library lets a resting body sleep through that, floating on what is no longer there.
    // The object and every body in contact with it wake.
    void wakeTouching(btCollisionObject* object);
    // An object of the world whose mask changed meets the others by the new one: the pairs made
    // by the old one go, new ones are made as the mask lets them, and what touched it wakes.
    void refilter(Physics3DObject* object);

    btDiscreteDynamicsWorld* getbtWorld() const { return _world.get(); }

    void stepWithScene(float dt) override { stepSimulate(dt); }
    void drawDebugWithScene(Renderer* renderer, const Mat4& place) override;

private:
    friend class Physics3DObject;
    // The world's gravity, for a body that has no gravity of its own (see setGravity).
    void giveGravity(btRigidBody* body) const;
    void forgetReferrer(Physics3DObject* object);
    void addReferrer(Physics3DObject* object);
    void detach(Physics3DObject* object);
    void detach(Physics3DConstraint* constraint);
    bool holdsBodiesOf(const Physics3DConstraint* constraint) const;
    void joinWaitingConstraints();
    void dropAbandonedConstraints();
    // Lets go of a constraint that waits for its bodies; false when it does not wait.
    bool dropWaiting(Physics3DConstraint* constraint);

    struct Waiting {
        Physics3DConstraint* constraint;  // retained
        bool disableCollisions;
        bool bodyLeft;  // was in the world until a body of it left
    };

    std::unique_ptr<btCollisionConfiguration> _configuration;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<btBroadphaseInterface> _broadphase;
    std::unique_ptr<btConstraintSolver> _solver;
    std::unique_ptr<btOverlapFilterCallback> _maskFilter;
    std::unique_ptr<btGhostPairCallback> _ghostPairCallback;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;

    std::vector<Physics3DObject*> _objects;          // retained
    std::vector<Physics3DConstraint*> _constraints;  // retained
    std::vector<Waiting> _waitingConstraints;
    std::vector<Physics3DObject*> _referrers;        // objects whose world reference is this world
    std::vector<Physics3DComponent*> _components;
    bool _debugDrawEnabled = false;
    bool _stepping = false;
    bool _droppedTimeReported = false;
    std::unique_ptr<Physics3DDebugDrawer> _debugDrawer;
};

// The 3D physics world of a scene made with physics (null for other scenes), made when first
// asked for by a script or by a physics component entering the scene; it steps with the
// director's frames.
Physics3DWorld* getPhysics3DWorld(Scene* scene);

} // namespace tavik2d
