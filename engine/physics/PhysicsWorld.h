// The physics world: the simulation of one scene's bodies and joints, its queries and contacts.
#pragma once

#include "engine/2d/SceneSimulation.h"
#include "engine/3d/DebugLines.h"
#include "engine/base/Geometry.h"
#include "engine/base/Vec.h"
#include "engine/base/Vector.h"
#include "engine/physics/PhysicsRayCastInfo.h"

#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

struct cpArbiter;
struct cpBody;
struct cpConstraint;
struct cpShape;
struct cpSpace;

namespace tavik2d {

class PhysicsBody;
class PhysicsContact;
class PhysicsJoint;
class PhysicsShape;
class PhysicsWorld;
class Renderer;
class Scene;

// Answer false to stop the query.
using PhysicsQueryPointCallbackFunc = std::function<bool(PhysicsWorld&, PhysicsShape&, void* data)>;
using PhysicsQueryRectCallbackFunc = std::function<bool(PhysicsWorld&, PhysicsShape&, void* data)>;
using PhysicsRayCastCallbackFunc = std::function<bool(PhysicsWorld&, const PhysicsRayCastInfo&, void* data)>;

// The debug picture of a world, as its debug-draw mask asks: the outlines of the shapes of the
// bodies in the simulation (green), the joints between their anchors (blue), and the points and
// normals of the contacts of the last step (red), over everything else the camera draws. A
// camera draws the outlines of the bodies whose nodes it draws, and the joints and contacts of
// those bodies, where it draws the nodes.
class PhysicsDebugDraw {
public:
    explicit PhysicsDebugDraw(PhysicsWorld& world) : _world(world) {}
    PhysicsWorld& getWorld() const { return _world; }

    // Gathers the picture now and queues what the visiting camera draws of it, its points taken
    // from the world's space (its scene's) by place; nothing without a renderer or for an empty
    // mask.
    void draw(Renderer* renderer, const Mat4& place);

private:
    void drawShapes();
    void drawJoints();
    void drawContacts();
    // The lines of what nodes of this camera mask carry.
    DebugLines& linesFor(unsigned short cameraMask);

    PhysicsWorld& _world;
    // By the camera mask of the nodes whose bodies they show: the same lines for every camera
    // that draws them, so that one set can be queued in the passes of several cameras.
    std::map<unsigned short, DebugLines> _lines;
};

// Owned by its scene. The world steps with the director's frames while its scene runs (auto
// step), or when step is called. Each update advances the bodies by the frames' time times the
// speed, once every updateRate frames (all the time of those frames at once): in whole ticks of
// a sixtieth of a second (the rest of the time goes with the next update), each of them in
// substeps equal parts. Only a stalled frame is cut, to a quarter of a second (see physicstime);
// a step the script asks for is never more than that either. Bodies join with the nodes that
// carry them when those enter the scene; the world retains them. Changes that the simulation
// cannot take while it steps or queries (bodies, shapes and joints coming and going, a body's
// kind) wait until it has finished.
class PhysicsWorld : public SceneWorld {
public:
    static constexpr int DEBUGDRAW_NONE = 0x00;
    static constexpr int DEBUGDRAW_SHAPE = 0x01;
    static constexpr int DEBUGDRAW_JOINT = 0x02;
    static constexpr int DEBUGDRAW_CONTACT = 0x04;
    static constexpr int DEBUGDRAW_ALL = DEBUGDRAW_SHAPE | DEBUGDRAW_JOINT | DEBUGDRAW_CONTACT;

    // The tick the library steps by (before substeps), and the most steps of the library an
    // update makes (a huge speed or update rate bounds the frame's work, not the ticks' length).
    static constexpr double kTick = physicstime::kTick;
    static constexpr int kMostSteps = 1200;

    // The world of a scene (made by the scene).
    explicit PhysicsWorld(Scene* scene);
    ~PhysicsWorld() override;
    PhysicsWorld* asPhysicsWorld() override { return this; }

    // --- Bodies -------------------------------------------------------------------------------
    // A body in another world leaves it first.
    void addBody(PhysicsBody* body);
    void removeBody(PhysicsBody* body);
    void removeBody(int tag);
    void removeAllBodies();
    const Vector<PhysicsBody*>& getAllBodies() const { return _bodies; }
    // The first body with the tag, or null.
    PhysicsBody* getBody(int tag) const;

    // --- Joints -------------------------------------------------------------------------------
    // The world owns the joint from now on; a joint of another world is refused.
    void addJoint(PhysicsJoint* joint);
    // destroy: the joint is deleted; otherwise the caller owns it again.
    void removeJoint(PhysicsJoint* joint, bool destroy = true);
    void removeAllJoints(bool destroy = true);
    const std::vector<PhysicsJoint*>& getAllJoints() const { return _joints; }

    // --- Queries ------------------------------------------------------------------------------
    // Each shape that contains the point, until the callback answers false.
    void queryPoint(const PhysicsQueryPointCallbackFunc& func, const Vec2& point, void* data);
    // Each shape that overlaps the rectangle, until the callback answers false.
    void queryRect(const PhysicsQueryRectCallbackFunc& func, const Rect& rect, void* data);
    // Each shape the segment from start to end crosses, nearest first, until the callback
    // answers false.
    void rayCast(const PhysicsRayCastCallbackFunc& func, const Vec2& start, const Vec2& end, void* data);
    Vector<PhysicsShape*> getShapes(const Vec2& point) const;
    // The shape at the point (the nearest one's when several), or null.
    PhysicsShape* getShape(const Vec2& point) const;

    // --- Simulation ---------------------------------------------------------------------------
    const Vec2& getGravity() const { return _gravity; }
    void setGravity(const Vec2& gravity);
    float getSpeed() const { return _speed; }
    // 0 stops time; negative and non-finite speeds are refused.
    void setSpeed(float speed);
    int getSubsteps() const { return _substeps; }
    // At least 1.
    void setSubsteps(int steps);
    int getUpdateRate() const { return _updateRate; }
    // At least 1.
    void setUpdateRate(int rate);
    bool isAutoStep() const { return _autoStep; }
    void setAutoStep(bool autoStep) { _autoStep = autoStep; }
    // Advances the simulation by delta seconds times the speed, in whole ticks (at most a
    // stalled frame's, each in substeps); ignored while the world is already stepping.
    void step(float delta);
    // The frame's update: when auto step is on, every updateRate frames a step by the time of
    // those frames, each cut to a stalled frame's.
    void update(float delta) override;

    // What the scene's camera passes show of the world (see PhysicsDebugDraw).
    int getDebugDrawMask() const { return _debugDrawMask; }
    void setDebugDrawMask(int mask) { _debugDrawMask = mask; }
    // Queues the debug picture of the mask into the renderer (the director's when null).
    void debugDraw(Renderer* renderer, const Mat4& place) override;
    Scene* getScene() const { return _scene; }

    // --- Engine side --------------------------------------------------------------------------
    cpSpace* getSpace() const { return _space; }
    // True while the library steps or answers a query: changes then wait (see defer).
    bool isLocked() const;
    // Runs the change now, or after the step or query when the world is locked.
    void defer(std::function<void()> change);
    // Makes the library's state follow the body: in the space while it is in this world and
    // enabled, out of it otherwise; its joints follow. Only while unlocked.
    void refreshBody(PhysicsBody* body);
    // Puts the joint's constraints in the space when it is in this world, enabled and both its
    // bodies take part; takes them out otherwise. Only while unlocked.
    void refreshJoint(PhysicsJoint* joint);
    // Takes the library's shapes out of the space (when there).
    void takeOutShapes(const std::vector<cpShape*>& shapes);
    // refreshJoint now, or after the step or query when the world is locked.
    void refreshJointLater(PhysicsJoint* joint);
    // Called by a dying joint.
    void jointGone(PhysicsJoint* joint);

private:
    void lock() { ++_lockDepth; }
    void unlock();
    void runDeferred();
    void doAddBody(PhysicsBody* body);
    void doRemoveBody(PhysicsBody* body);
    void doRemoveJoint(PhysicsJoint* joint, bool destroy);
    bool takesPart(const PhysicsBody* body) const;
    // The shapes containing the point, each once.
    Vector<PhysicsShape*> shapesAt(const Vec2& point) const;
    void dispatchContact(PhysicsContact& contact);
    // Adds seconds of simulated time and steps the whole ticks pending, at most mostTicks of them.
    void advance(double seconds, double mostTicks);
    // Reports, once, that a stall's time beyond what is stepped is dropped.
    void reportDroppedTime(double asked, double kept);
    // The library's contact callbacks.
    static unsigned char onBegin(cpArbiter* arbiter, cpSpace* space, void* data);
    static unsigned char onPreSolve(cpArbiter* arbiter, cpSpace* space, void* data);
    static void onPostSolve(cpArbiter* arbiter, cpSpace* space, void* data);
    static void onSeparate(cpArbiter* arbiter, cpSpace* space, void* data);

    Scene* _scene;  // the scene owns the world
    cpSpace* _space;
    Vector<PhysicsBody*> _bodies;
    std::vector<PhysicsJoint*> _joints;  // owned
    std::vector<std::function<void()>> _deferred;
    // Joint changes that wait for the end of a step keep the joint here, where a dying joint
    // can take itself out.
    std::vector<std::pair<PhysicsJoint*, bool>> _jointsToRemove;
    std::vector<PhysicsJoint*> _jointsToRefresh;
    // The contacts begun and not yet separated (each held by its arbiter): whatever the library
    // has not ended when the world ends is let go of then.
    std::unordered_set<PhysicsContact*> _contacts;
    int _lockDepth = 0;
    bool _stepping = false;
    bool _destroying = false;
    bool _droppedTimeReported = false;
    double _pendingTime = 0;  // seconds not stepped yet, less than a tick

    Vec2 _gravity{0, -98.0f};
    float _speed = 1;
    int _substeps = 1;
    int _updateRate = 1;
    int _updateRateCounter = 0;
    double _updateTime = 0;  // real seconds of the frames since the last update's step
    bool _autoStep = true;
    int _debugDrawMask = DEBUGDRAW_NONE;
    std::unique_ptr<PhysicsDebugDraw> _debugDraw;
};

// A scene with a physics world, which it owns and steps with the director's frames.
Scene* createSceneWithPhysics();
// Initialises the scene (Scene::init) and gives it a world when it has none.
bool initSceneWithPhysics(Scene* scene);

// Scripts hold worlds, joints and the solver records without reference counting; the engine
// tells the script side when one of them ends, so that what the scripts hold can be emptied.
enum class PhysicsPlainObject { World, Joint, PreSolve, PostSolve };
using PhysicsForgetHook = void (*)(PhysicsPlainObject kind, void* object);
void setPhysicsForgetHook(PhysicsForgetHook hook);
void physicsForget(PhysicsPlainObject kind, void* object);

} // namespace tavik2d
