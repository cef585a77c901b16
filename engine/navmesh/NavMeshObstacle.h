// The navigation mesh obstacle: a component whose cylinder agents steer around.
#pragma once

#include "engine/2d/Component.h"
#include "engine/base/Vec.h"

#include <string>

namespace tavik2d {

class NavMesh;

// Which way positions flow between a component and its node on each mesh update.
enum class NavMeshObstacleSyncFlag { NONE = 0, NODE_TO_OBSTACLE = 1, OBSTACLE_TO_NODE = 2, NODE_AND_NODE = 3 };

// A cylinder that agents steer around (the mesh keeps it as a standing member of its crowd).
class NavMeshObstacle : public Component {
public:
    static NavMeshObstacle* create(float radius, float height);
    static const std::string& getNavMeshObstacleComponentName();
    ~NavMeshObstacle() override;

    bool initWith(float radius, float height);
    float getRadius() const { return _radius; }
    float getHeight() const { return _height; }
    void setSyncFlag(const NavMeshObstacleSyncFlag& flag) { _syncFlag = flag; }
    NavMeshObstacleSyncFlag getSyncFlag() const { return _syncFlag; }
    void syncToObstacle();
    void syncToNode();

    // The obstacle joins the mesh of the scene its node enters (when it is on no mesh yet).
    void onEnter() override;
    void onExit() override;

    NavMeshObstacle() { setName(getNavMeshObstacleComponentName()); }

protected:
    friend class NavMesh;
    void detach();

    float _radius = 0;
    float _height = 0;
    NavMeshObstacleSyncFlag _syncFlag = NavMeshObstacleSyncFlag::NODE_TO_OBSTACLE;
    NavMesh* _navMesh = nullptr;
    int _agentID = -1;
    Vec3 _position;
};

} // namespace tavik2d
