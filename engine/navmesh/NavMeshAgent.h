// The navigation mesh agent: a component that walks its node over a navigation mesh.
#pragma once

#include "engine/2d/Component.h"
#include "engine/base/Vec.h"
#include "engine/navmesh/NavMeshRecords.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tavik2d {

class NavMesh;
class Node;

// Which way positions flow between a component and its node on each mesh update.
enum class NavMeshAgentSyncFlag { NONE = 0, NODE_TO_AGENT = 1, AGENT_TO_NODE = 2, NODE_AND_NODE = 3 };

// Walks its owner node over the mesh it is added to. Positions are the mesh's: in the space of
// the scene that holds it, where the owner stands through its parents.
class NavMeshAgent : public Component {
public:
    // Called on each mesh update after a move, with the seconds since the move began.
    using MoveCallback = std::function<void(NavMeshAgent* agent, float totalTimeAfterMove)>;

    static NavMeshAgent* create(const NavMeshAgentParam& param);
    static const std::string& getNavMeshAgentComponentName();
    ~NavMeshAgent() override;

    bool initWith(const NavMeshAgentParam& param);

    void setRadius(float radius);
    float getRadius() const { return _param.radius; }
    void setHeight(float height);
    float getHeight() const { return _param.height; }
    void setMaxAcceleration(float maxAcceleration);
    float getMaxAcceleration() const { return _param.maxAcceleration; }
    void setMaxSpeed(float maxSpeed);
    float getMaxSpeed() const { return _param.maxSpeed; }
    void setSeparationWeight(float weight);
    float getSeparationWeight() const { return _param.separationWeight; }
    void setObstacleAvoidanceType(uint8_t type);
    uint8_t getObstacleAvoidanceType() const { return _param.obstacleAvoidanceType; }
    const NavMeshAgentParam& getParam() const { return _param; }

    // Asks the mesh for a path to the destination; without a mesh the request waits for one.
    void move(const Vec3& destination, const MoveCallback& callback = nullptr);
    void pause();
    void resume();
    // Ends the move: the agent stands and the callback is dropped.
    void stop();
    bool isMoving() const { return _moving; }
    const Vec3& getDestination() const { return _destination; }

    // The velocity the agent has, and the one it steers for.
    Vec3 getCurrentVelocity() const;
    Vec3 getVelocity() const;

    // With auto orientation the owner is turned about the up axis, as the agent moves, so that
    // this axis of its own points the way it walks.
    void setOrientationRefAxes(const Vec3& rotRefAxes) { _rotRefAxes = rotRefAxes; }
    const Vec3& getOrientationRefAxes() const { return _rotRefAxes; }
    void setAutoOrientation(bool isAuto) { _autoOrientation = isAuto; }
    bool isAutoOrientation() const { return _autoOrientation; }
    // With auto traverse the mesh carries the agent over an off-mesh link. Without it the agent
    // stops at the link's start and leaves the mesh's steering: the game carries its node over
    // (a jump, a ladder) and calls completeOffMeshLink, which puts the agent at the link's end
    // and lets it walk on. An agent whose sync flag keeps it from placing its node leaves the
    // node where the game has it, at the start and at the end.
    void setAutoTraverseOffMeshLink(bool isAuto) { _autoTraverseOffMeshLink = isAuto; }
    bool isAutoTraverseOffMeshLink() const { return _autoTraverseOffMeshLink; }
    // Whether the agent is crossing an off-mesh link, and that link's ends.
    bool isOnOffMeshLink() const;
    OffMeshLinkData getCurrentOffMeshLinkData() const;
    // Ends a crossing held for the game; for one the mesh makes, only forgets the link's ends.
    void completeOffMeshLink();

    void setSyncFlag(const NavMeshAgentSyncFlag& flag) { _syncFlag = flag; }
    NavMeshAgentSyncFlag getSyncFlag() const { return _syncFlag; }
    // Node position into the agent (placing it on the mesh), and the agent's into the node.
    void syncToAgent();
    void syncToNode();

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    // The agent joins the mesh of the scene its node enters (when it is on no mesh yet).
    void onEnter() override;
    void onExit() override;
    void setOwner(Node* owner) override;

    NavMeshAgent() { setName(getNavMeshAgentComponentName()); }

    // Hands the parameters to the crowd (the mesh's, when the agent is on one).
    void pushParameters();

protected:
    friend class NavMesh;

    void attach(NavMesh* navMesh);
    void detach();
    void afterUpdate(float dt);
    // Takes the agent out of the crowd at the start of the link it has reached.
    void holdAtLink();
    // Whether the sync flag lets the agent place its node.
    bool placesNode() const;

    NavMeshAgentParam _param;
    NavMesh* _navMesh = nullptr;  // the mesh detaches its agents before it goes
    int _agentID = -1;
    bool _moving = false;
    bool _paused = false;
    Vec3 _destination;
    MoveCallback _moveCallback;
    float _totalTimeAfterMove = 0;
    Vec3 _rotRefAxes = Vec3(0, 0, 1);
    bool _autoOrientation = true;
    bool _autoTraverseOffMeshLink = true;
    NavMeshAgentSyncFlag _syncFlag = NavMeshAgentSyncFlag::NODE_AND_NODE;
    Vec3 _lastSyncedPosition;
    bool _wasOnLink = false;
    // Stopped at a link the game crosses: out of the crowd until completeOffMeshLink.
    bool _heldAtLink = false;
    OffMeshLinkData _linkData;
    void* _userData = nullptr;
};

} // namespace tavik2d
