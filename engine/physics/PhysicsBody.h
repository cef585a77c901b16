// Physics bodies: the rigid bodies of the 2D physics, made of shapes and attached to nodes.
#pragma once

#include "engine/2d/SceneSimulation.h"
#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"
#include "engine/base/Vector.h"
#include "engine/physics/PhysicsMaterial.h"

#include <cfloat>
#include <vector>

struct cpBody;
struct cpTransform;

namespace tavik2d {

class Node;
class PhysicsJoint;
class PhysicsShape;
class PhysicsWorld;

// Stands for an infinite mass or moment; finite, so that arithmetic on it stays defined.
constexpr float PHYSICS_INFINITY = FLT_MAX;

// A body moves its node: after every step of its world the node's position and rotation are the
// body's (less the offsets), and a node moved by the game moves its body before the next step.
// The body follows the node's transform in its scene, through every parent: a node under a
// moved, turned or scaled parent has its body where it is drawn, a parent moved later takes its
// bodies along (their nodes keep their places in it), and the scale and shear of the node's
// transform scale its shapes (their masses and moments stay as given). The scene's own
// transform (a transition moving the scene, say) moves the picture, not the world.
// A dynamic body responds to gravity, forces and collisions; a static one stays where it is put.
// Its mass and moment are the sums of its shapes' (each counted when added with
// addMassAndMoment) until set; a body without either has the defaults below.
class PhysicsBody : public NodeBody {
public:
    static constexpr float MASS_DEFAULT = 1.0f;
    static constexpr float MOMENT_DEFAULT = 200.0f;

    static PhysicsBody* create();
    static PhysicsBody* create(float mass);
    static PhysicsBody* create(float mass, float moment);
    static PhysicsBody* createCircle(float radius,
                                     const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                     const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createBox(const Size& size,
                                  const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                  const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createPolygon(const Vec2* points, int count,
                                      const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    // The edge bodies are static.
    static PhysicsBody* createEdgeSegment(const Vec2& a, const Vec2& b,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1);
    static PhysicsBody* createEdgeBox(const Size& size,
                                      const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      float border = 1, const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgePolygon(const Vec2* points, int count,
                                          const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1);
    static PhysicsBody* createEdgeChain(const Vec2* points, int count,
                                        const PhysicsMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                        float border = 1);

    PhysicsBody();
    ~PhysicsBody() override;

    // --- Shapes -------------------------------------------------------------------------------
    // Returns the shape, or null when it is null or belongs to another body. While the world
    // steps, shape changes wait for the end of the step.
    virtual PhysicsShape* addShape(PhysicsShape* shape, bool addMassAndMoment = true);
    void removeShape(PhysicsShape* shape, bool reduceMassAndMoment = true);
    void removeShape(int tag, bool reduceMassAndMoment = true);
    void removeAllShapes(bool reduceMassAndMoment = true);
    const Vector<PhysicsShape*>& getShapes() const { return _shapes; }
    PhysicsShape* getFirstShape() const { return _shapes.empty() ? nullptr : _shapes.front(); }
    PhysicsShape* getShape(int tag) const;

    // --- Motion -------------------------------------------------------------------------------
    // A force lasts until resetForces; an offset is in the body's space from its origin.
    void applyForce(const Vec2& force);
    void applyForce(const Vec2& force, const Vec2& offset);
    void resetForces();
    void applyImpulse(const Vec2& impulse);
    void applyImpulse(const Vec2& impulse, const Vec2& offset);
    void applyTorque(float torque);

    void setVelocity(const Vec2& velocity);
    Vec2 getVelocity() const;
    void setAngularVelocity(float velocity);
    float getAngularVelocity() const;
    // Speeds above the limits are cut back after each step (PHYSICS_INFINITY: no limit). A
    // limit or damping that is negative or not finite is refused.
    void setVelocityLimit(float limit);
    float getVelocityLimit() const { return _velocityLimit; }
    void setAngularVelocityLimit(float limit);
    float getAngularVelocityLimit() const { return _angularVelocityLimit; }
    // The share of velocity lost per second (0: none).
    void setLinearDamping(float damping);
    float getLinearDamping() const { return _linearDamping; }
    void setAngularDamping(float damping);
    float getAngularDamping() const { return _angularDamping; }
    Vec2 getVelocityAtLocalPoint(const Vec2& point) const;
    Vec2 getVelocityAtWorldPoint(const Vec2& point) const;

    // --- Kind and state -----------------------------------------------------------------------
    void setDynamic(bool dynamic);
    bool isDynamic() const;
    // A disabled body stays in its world but takes no part in the simulation.
    void setEnable(bool enable);
    bool isEnabled() const { return _enabled; }
    void setGravityEnable(bool enable) { _gravityEnabled = enable; }
    bool isGravityEnabled() const { return _gravityEnabled; }
    // A body that cannot rotate has an infinite moment.
    void setRotationEnable(bool enable);
    bool isRotationEnabled() const { return _rotationEnabled; }
    // A resting body sleeps, out of the simulation's steps, until a contact, a force, an impulse,
    // a new velocity or a move wakes it. Bodies that stay still for half a second fall asleep by
    // themselves, those that touch each other together. A body set resting before it takes part
    // in a world's simulation rests from then on; static bodies never rest.
    bool isResting() const;
    void setResting(bool rest);

    // --- Mass ---------------------------------------------------------------------------------
    void setMass(float mass);
    float getMass() const;
    // Adds to the mass (the first addition replaces the default).
    void addMass(float mass);
    void setMoment(float moment);
    float getMoment() const;
    void addMoment(float moment);

    // --- Filtering: set on every shape of the body ------------------------------------------
    void setCategoryBitmask(int bitmask);
    int getCategoryBitmask() const { return _categoryBitmask; }
    void setContactTestBitmask(int bitmask);
    int getContactTestBitmask() const { return _contactTestBitmask; }
    void setCollisionBitmask(int bitmask);
    int getCollisionBitmask() const { return _collisionBitmask; }
    void setGroup(int group);
    int getGroup() const { return _group; }

    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

    // --- Place --------------------------------------------------------------------------------
    // In world space.
    Vec2 getPosition() const;
    // Degrees, clockwise, like a node's.
    float getRotation() const;
    // From the node's position (rotation) to the body's.
    void setPositionOffset(const Vec2& position);
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setRotationOffset(float rotation);
    float getRotationOffset() const { return _rotationOffset; }
    Vec2 world2Local(const Vec2& point) const;
    Vec2 local2World(const Vec2& point) const;
    // From the body's space to the world's, where the body stands (see getPosition).
    cpTransform placeTransform() const;
    // The body's angle there, in radians counter-clockwise (the library's measure).
    double placeAngle() const;

    Node* getNode() const override { return _node; }
    PhysicsWorld* getWorld() const { return _world; }
    const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }
    cpBody* getCPBody() const { return _cpBody; }
    // Leaves the world (the node keeps the body).
    void removeFromWorld() override;

    // --- Engine side --------------------------------------------------------------------------
    // Set by Node::setPhysicsBody.
    void setNode(Node* node) override;
    PhysicsBody* asPhysicsBody() override { return this; }
    // As its node enters a scene.
    void joinWorldOf(const Scene* scene) override;
    // Set by the world that takes the body in or lets it go.
    void setWorld(PhysicsWorld* world) { _world = world; }
    void addJoint(PhysicsJoint* joint);
    void removeJoint(PhysicsJoint* joint);
    // Before a step: a node moved by the game moves the body. After: the body moves the node.
    void syncFromNode();
    void syncToNode();
    // The kept forces, handed to the library before it integrates the velocities; the speed
    // limits and damping, applied after.
    void beforeVelocityUpdate();
    void afterVelocityUpdate(float dt);
    // The body's motion left the finite numbers and was stopped (reported once per body).
    void motionStopped();
    // After each step of the library: a static body keeps no motion, a dynamic one whose motion
    // left the floats is stopped. What a joint the library could not solve left in a velocity
    // would otherwise abort the library's next check of the body (a script moving it, say).
    void settleMotion();
    // The world put the library's body in its space.
    void enteredSpace();
    // What the shapes' masses changed: the body's sums follow when the shape is counted.
    void shapeMassChanged(float massDelta, float momentDelta);

private:
    static PhysicsBody* withShape(PhysicsShape* shape, bool dynamic);
    void refreshJoints();
    void doAddShape(PhysicsShape* shape, bool addMassAndMoment);
    void doRemoveShape(PhysicsShape* shape, bool reduceMassAndMoment);
    // Where the node puts its body in the world's space.
    struct Place;
    Place nodePlace() const;
    // Moves the library's body where the node is, and records the node's transform.
    void placeFromNode();
    // Whether the node (or a parent) moved since the last sync left it.
    bool nodeMoved() const;
    // The node's transform into its scene's space.
    Mat4 nodeToScene() const;
    // The shapes take the scale of the node's transform (a linear map: a, b, c, d).
    void scaleShapes(const double (&scale)[4]);
    void applyScaleTo(PhysicsShape* shape) const;
    // Makes the library's body of the kind, with the mass and moment it had.
    void applyKind(bool dynamic);
    bool libraryHoldsMass() const;
    bool libraryHoldsMoment() const;
    // Into the library's body, or held here while it cannot take them.
    void storeMass(float mass);
    void storeMoment(float moment);

    cpBody* _cpBody = nullptr;
    Vector<PhysicsShape*> _shapes;
    std::vector<PhysicsJoint*> _joints;  // not retained; a joint dies with either of its bodies
    Node* _node = nullptr;               // the node retains the body
    PhysicsWorld* _world = nullptr;      // the world retains the body

    // What the library cannot hold: the mass and moment of a static body (and the moment of one
    // that does not turn), a kind that waits for the end of a step.
    float _heldMass = MASS_DEFAULT;
    float _heldMoment = MOMENT_DEFAULT;
    enum class Kind : unsigned char { None, Dynamic, Static } _pendingKind = Kind::None;
    // What the library has no place for. The position, angle, velocities, mass, moment and kind
    // are its body's, and read from there.
    // Whether the mass (moment) is the default one, which the first addition replaces.
    bool _massDefault = true;
    bool _momentDefault = true;
    bool _enabled = true;  // in the world, and in its space only while enabled
    bool _gravityEnabled = true;
    bool _rotationEnabled = true;
    // Applied by the body's own velocity function around the library's.
    float _velocityLimit = PHYSICS_INFINITY;
    float _angularVelocityLimit = PHYSICS_INFINITY;
    float _linearDamping = 0;
    float _angularDamping = 0;
    // Kept until resetForces: the library forgets forces after each step.
    Vec2 _force;
    float _torque = 0;
    // What the body last set on all its shapes, which filter contacts themselves.
    int _categoryBitmask = -1;
    int _contactTestBitmask = 0;
    int _collisionBitmask = -1;
    int _group = 0;
    int _tag = 0;
    Vec2 _positionOffset;
    float _rotationOffset = 0;
    // The node's transform into its scene as the last sync left it: a difference means the game
    // moved the node or one of its parents.
    Mat4 _recordedPlace;
    bool _recorded = false;
    // The scale the shapes have (the identity until the node is scaled).
    double _scale[4] = {1, 0, 0, 1};
    bool _stopReported = false;
    bool _restOnEntry = false;
};

} // namespace tavik2d
