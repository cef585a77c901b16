// What ties navigation meshes to scenes: the scene's mesh, and agents and obstacles that join it
// as their nodes enter the scene.
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/navmesh/NavMesh.h"
#include "engine/navmesh/NavMeshAgent.h"
#include "engine/navmesh/NavMeshObstacle.h"

namespace tavik2d {

namespace {

// Agents and obstacles reach a scene's mesh from two sides: setting the mesh walks the running
// node tree and collects them, while a component that enters later looks up its scene's mesh
// itself. Both routes test _navMesh first, so a component already on a mesh stays there.
NavMesh* sceneMeshOf(const Node* node) {
    return getSceneNavMesh(node ? node->getScene() : nullptr);
}

} // namespace

NavMesh* getSceneNavMesh(const Scene* scene) {
    // The cast is unchecked: whatever the scene holds as its navigation simulation has to be a
    // NavMesh.
    return scene ? static_cast<NavMesh*>(scene->getNavMeshSimulation()) : nullptr;
}

void setSceneNavMesh(Scene* scene, NavMesh* navMesh) {
    // Setting the mesh the scene already has, or null when it has none, walks no tree.
    if (!scene || navMesh == getSceneNavMesh(scene)) return;
    scene->setNavMeshSimulation(navMesh);
    if (navMesh) navMesh->adoptTree(scene);
}

void NavMesh::adoptTree(Node* node) {
    // A node that is not running ends the walk for its whole subtree; components there can still
    // join through onEnter.
    if (!node || !node->isRunning()) return;
    auto* agent = dynamic_cast<NavMeshAgent*>(node->getComponent(NavMeshAgent::getNavMeshAgentComponentName()));
    if (agent && !agent->_navMesh) addNavMeshAgent(agent);
    auto* obstacle =
        dynamic_cast<NavMeshObstacle*>(node->getComponent(NavMeshObstacle::getNavMeshObstacleComponentName()));
    if (obstacle && !obstacle->_navMesh) addNavMeshObstacle(obstacle);
    const Vector<Node*> children = node->getChildren();
    for (Node* child : children) adoptTree(child);
}

void NavMesh::drawDebugWithScene(Renderer* renderer, const Mat4& place) {
    if (_isDebugDrawEnabled) debugDraw(renderer, place);
}

void NavMeshAgent::onEnter() {
    Component::onEnter();
    if (_navMesh) return;
    if (NavMesh* mesh = sceneMeshOf(_owner)) mesh->addNavMeshAgent(this);
}

void NavMeshObstacle::onEnter() {
    Component::onEnter();
    if (_navMesh) return;
    if (NavMesh* mesh = sceneMeshOf(_owner)) mesh->addNavMeshObstacle(this);
}

} // namespace tavik2d
