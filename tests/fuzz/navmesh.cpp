// Fuzz target: navigation meshes' files, a model of walkable triangles and, after a line "---",
// its links file: built into a mesh on which an agent walks past an obstacle, the nearest points
// are asked for, and the debug picture is drawn.
#include "engine/navmesh/NavMesh.h"
#include "engine/navmesh/NavMeshAgent.h"
#include "engine/navmesh/NavMeshObstacle.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string text = fuzz::text(data, size);
    const size_t split = text.find("\n---\n");
    const std::string model = fuzz::Scratch::get().write("mesh.obj", text.substr(0, split));
    const std::string links =
        fuzz::Scratch::get().write("links.txt", split == std::string::npos ? std::string() : text.substr(split + 5));
    NavMesh* mesh = NavMesh::create(model, links);
    if (!mesh) return 0;
    Vec3 onMesh;
    for (const Vec3& at : {Vec3(0, 0, 0), Vec3(3, 1, -2), Vec3(-1e6f, 0, 1e6f)}) mesh->findNearestPoint(at, &onMesh);

    Node* walker = Node::create();
    NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParam());
    walker->addComponent(agent);
    walker->setPosition3D(Vec3(-2, 0, -2));
    mesh->addNavMeshAgent(agent);
    Node* post = Node::create();
    NavMeshObstacle* obstacle = NavMeshObstacle::create(0.5f, 2);
    post->addComponent(obstacle);
    mesh->addNavMeshObstacle(obstacle);
    agent->move(Vec3(4, 0, 3));
    for (int frame = 0; frame < 20; ++frame) mesh->update(1.0f / 30);
    mesh->debugDraw(Director::getInstance()->getRenderer());
    Director::getInstance()->getRenderer()->clean();
    mesh->removeNavMeshAgent(agent);
    mesh->removeNavMeshObstacle(obstacle);
    return 0;
}
