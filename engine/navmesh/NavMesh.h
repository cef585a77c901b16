// The navigation mesh: walkable triangles that agents move over and obstacles block.
#pragma once

#include "engine/2d/SceneSimulation.h"
#include "engine/3d/DebugLines.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"
#include "engine/navmesh/NavMeshRecords.h"

#include <memory>
#include <string>
#include <vector>

namespace tavik2d {

class NavMesh;
class NavMeshAgent;
class NavMeshObstacle;
class Node;
class Renderer;
class Scene;

// A navigation mesh built from a model file of walkable triangles (the text model format of the
// 3D reader), with the off-mesh links of a second text file: lines
//     link ax ay az  bx by bz  [radius [bidirectional]]
// (radius 0.6 and bidirectional 1 by default; other lines are skipped). The mesh set on a scene
// updates with the scene's frames.
class NavMesh : public SceneSimulation {
public:
    NavMesh();
    // Null when the model cannot be read or holds nothing walkable, or the links file is named
    // but missing.
    static NavMesh* create(const std::string& navFilePath, const std::string& geomFilePath);
    ~NavMesh() override;

    bool initWithFilePath(const std::string& navFilePath, const std::string& geomFilePath);

    // Agents and obstacles are retained while on the mesh; null is ignored.
    void addNavMeshAgent(NavMeshAgent* agent);
    void removeNavMeshAgent(NavMeshAgent* agent);
    void addNavMeshObstacle(NavMeshObstacle* obstacle);
    void removeNavMeshObstacle(NavMeshObstacle* obstacle);
    size_t getAgentCount() const { return _agents.size(); }
    size_t getObstacleCount() const { return _obstacles.size(); }
    // Takes in the agents and obstacles of the running nodes of the tree that are on no mesh.
    void adoptTree(Node* node);

    // Steps every agent by dt seconds: node positions in, the crowd, positions out, callbacks.
    void update(float dt);
    void stepWithScene(float dt) override { update(dt); }
    void drawDebugWithScene(Renderer* renderer, const Mat4& place) override;

    // Queues the debug picture into the renderer (the director's when null), drawn through the
    // camera whose pass runs next: the mesh's polygon edges (light blue), the off-mesh links
    // (magenta), each agent's ring and height (yellow) and each obstacle's (orange), hidden behind
    // nearer 3D content. When enabled, the scene draws it in the pass of its mesh debug camera,
    // where the scene is drawn (place takes the world's space there).
    void debugDraw(Renderer* renderer, const Mat4& place = Mat4::IDENTITY);
    void setDebugDrawEnable(bool enable) { _isDebugDrawEnabled = enable; }
    bool isDebugDrawEnabled() const { return _isDebugDrawEnabled; }

    // The point of the mesh nearest to a position (within a few units); false when none is.
    bool findNearestPoint(const Vec3& position, Vec3* onMesh) const;
    const std::vector<OffMeshLinkData>& getOffMeshLinks() const { return _links; }

    struct Detour;

protected:
    friend class NavMeshAgent;
    friend class NavMeshObstacle;

    std::unique_ptr<Detour> _detour;
    std::vector<NavMeshAgent*> _agents;       // retained
    std::vector<NavMeshObstacle*> _obstacles; // retained
    std::vector<OffMeshLinkData> _links;
    bool _isDebugDrawEnabled = false;
    DebugLines _debugLines;
};

// The navigation mesh (retained) that the scene updates with the director's frames (null for
// none); agents and obstacles of nodes in the scene join it, now and as they enter.
NavMesh* getSceneNavMesh(const Scene* scene);
void setSceneNavMesh(Scene* scene, NavMesh* navMesh);

} // namespace tavik2d
