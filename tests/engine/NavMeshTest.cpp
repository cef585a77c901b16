// Navigation meshes on the navigation library: building from walkable triangles, agents walking
// to a destination with their move callback, obstacles, and creators that fail.
#include "engine/2d/Node.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/navmesh/NavMesh.h"
#include "engine/navmesh/NavMeshAgent.h"
#include "engine/navmesh/NavMeshObstacle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace tavik2d;

// A text file under /tmp that goes when the test ends.
class TempFile {
public:
    // The file mkstemp makes serves only to get an unused name. Its template has to end in the six
    // X characters, so a suffix such as ".obj" can only be added afterwards, and the placeholder
    // is removed because the real file has a longer name.
    TempFile(const std::string& suffix, const std::string& text) {
        char name[] = "/tmp/navmeshXXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        std::remove(name);
        _path = std::string(name) + suffix;
        // The stream is a temporary that is destroyed at the end of this statement. That flushes
        // and closes the file, so the full text is on disk before a creator opens it.
        std::ofstream(_path) << text;
    }
    ~TempFile() { std::remove(_path.c_str()); }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

// A flat 20 x 20 square at y = 0, centred on the origin, and a second one 30 units away that only
// a link reaches.
const char* kFloor =
    "v -10 0 -10\nv 10 0 -10\nv 10 0 10\nv -10 0 10\n"
    "v 20 0 -10\nv 40 0 -10\nv 40 0 10\nv 20 0 10\n"
    "o floor\nf 1 4 3 2\no island\nf 5 8 7 6\n";

class NavMeshTest : public ::testing::Test {
protected:
    // Objects the test left to the autorelease pool go here, before the fixture's own members such
    // as the floor file are destroyed.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    TempFile floor{".obj", kFloor};
};

// Steps the mesh until the predicate holds or `frames` have passed; returns the frames used.
template <class Done>
int stepUntil(NavMesh* mesh, int frames, Done&& done) {
    // Counting starts at 1 so that the result is the number of updates done, and the result
    // divided by 30 is the simulated time in seconds. A predicate that never holds uses up all the
    // frames and yields -1.
    for (int i = 1; i <= frames; ++i) {
        mesh->update(1.0f / 30);
        if (done()) return i;
    }
    return -1;
}

TEST_F(NavMeshTest, AnAgentWalksItsNodeToTheDestinationAndHearsTheTimeSinceTheMove) {
    NavMesh* mesh = NavMesh::create(floor.path(), "");
    ASSERT_NE(mesh, nullptr);
    Vec3 onMesh;
    // The query point floats one unit above the floor, so the answer has to come down to a height
    // near 0. The 0.3 leaves room for the height error of the built mesh.
    EXPECT_TRUE(mesh->findNearestPoint(Vec3(0, 1, 0), &onMesh));
    EXPECT_NEAR(onMesh.y, 0, 0.3f);

    Node* node = Node::create();
    NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParam());
    node->addComponent(agent);
    // The node is placed before its agent joins the mesh, so the walk starts here. From (-6, -6)
    // to (6, 6) is 12 units along each axis, which makes about 17 in a straight line.
    node->setPosition3D(Vec3(-6, 0, -6));
    mesh->addNavMeshAgent(agent);

    std::vector<float> times;
    agent->move(Vec3(6, 0, 6), [&](NavMeshAgent* who, float total) {
        EXPECT_EQ(who, agent);
        times.push_back(total);
    });
    // 17 units at 3.5 per second take about 4.9 seconds or 146 frames, well below the limit of
    // 600. A timeout returns -1, which the next check rejects as well.
    const int frames = stepUntil(mesh, 600, [&] { return node->getPosition3D().distance(Vec3(6, 0, 6)) < 0.5f; });
    ASSERT_GT(frames, 30) << "17 units at 3.5 per second take a while";
    EXPECT_GT(agent->getMaxSpeed(), 0);
    // One callback is expected for each update, including the one in which the node arrives.
    ASSERT_EQ(times.size(), static_cast<size_t>(frames));
    // The callback gets the total time since the move, not the length of one step, so after 150
    // frames the last value would be 5 seconds.
    EXPECT_NEAR(times.back(), frames / 30.0f, 1e-3f);

    agent->stop();
    const Vec3 stopped = node->getPosition3D();
    // The predicate is always false, so all ten frames run and the return value has no use.
    stepUntil(mesh, 10, [] { return false; });
    EXPECT_EQ(times.size(), static_cast<size_t>(frames)) << "no callback after stop";
    EXPECT_LT(node->getPosition3D().distance(stopped), 0.3f);
}

TEST_F(NavMeshTest, AnAgentDoesNotWalkOffTheMeshTowardsAnUnreachablePoint) {
    NavMesh* mesh = NavMesh::create(floor.path(), "");
    ASSERT_NE(mesh, nullptr);
    Node* node = Node::create();
    NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParam());
    node->addComponent(agent);
    mesh->addNavMeshAgent(agent);
    // The target is the middle of the island, which spans x from 20 to 40, while the floor under
    // the agent ends at x = 10.
    agent->move(Vec3(30, 0, 0));
    // 300 frames are 10 seconds, enough for about 35 units at full speed. An agent that ignored
    // the edge would be well past x = 10 by then.
    stepUntil(mesh, 300, [] { return false; });
    EXPECT_LT(node->getPosition3D().x, 10.0f) << "the island is not connected";
}

TEST_F(NavMeshTest, ALinkConnectsTheIslandAndIsReportedWhileCrossed) {
    // The link starts on the floor at x = 9 and ends on the island at x = 21, so it spans the gap
    // between 10 and 20.
    TempFile links(".txt", "# one link\nlink 9 0 0  21 0 0  1\n");
    NavMesh* mesh = NavMesh::create(floor.path(), links.path());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->getOffMeshLinks().size(), 1u);
    Node* node = Node::create();
    NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParam());
    node->addComponent(agent);
    node->setPosition3D(Vec3(0, 0, 0));
    mesh->addNavMeshAgent(agent);
    agent->move(Vec3(30, 0, 0));
    bool crossed = false;
    // The link can only be observed while the agent is on it, so the predicate looks at it after
    // every update. Without the flag, a walk that never used the link would skip the inner check
    // unnoticed.
    stepUntil(mesh, 900, [&] {
        if (agent->isOnOffMeshLink()) {
            crossed = true;
            EXPECT_NEAR(agent->getCurrentOffMeshLinkData().endPosition.x, 21, 1e-3f);
        }
        return node->getPosition3D().x > 29;
    });
    EXPECT_TRUE(crossed);
    EXPECT_GT(node->getPosition3D().x, 29.0f);
}

TEST_F(NavMeshTest, CreatorsFailOnMissingOrEmptyInput) {
    // This file exists and can be read, but its single vertex belongs to no face, so there is
    // nothing to build from.
    TempFile nothing(".obj", "# no faces\nv 0 0 0\n");
    EXPECT_EQ(NavMesh::create("/no/such/mesh.obj", ""), nullptr);
    EXPECT_EQ(NavMesh::create(floor.path(), "/no/such/links.txt"), nullptr);
    EXPECT_EQ(NavMesh::create(nothing.path(), ""), nullptr);
}

TEST_F(NavMeshTest, AMeshWithoutGeometryAndComponentsWithoutAMeshDoNothing) {
    NavMesh empty;
    NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParam());
    NavMeshObstacle* obstacle = NavMeshObstacle::create(1, 2);
    // Neither component was added to a node, so the calls below run with no owner and no geometry
    // behind them.
    empty.addNavMeshAgent(agent);
    empty.addNavMeshObstacle(obstacle);
    empty.update(0.1f);
    agent->move(Vec3(1, 0, 1));
    agent->pause();
    agent->resume();
    EXPECT_EQ(agent->getVelocity(), Vec3());
    EXPECT_FALSE(agent->isOnOffMeshLink());
    agent->syncToNode();
    obstacle->syncToNode();
    empty.removeNavMeshAgent(agent);
    empty.removeNavMeshObstacle(obstacle);
    empty.removeNavMeshAgent(nullptr);
    EXPECT_EQ(empty.getAgentCount(), 0u);
}

TEST_F(NavMeshTest, AnObstacleInTheWayIsWalkedAround) {
    NavMesh* mesh = NavMesh::create(floor.path(), "");
    ASSERT_NE(mesh, nullptr);
    Node* rock = Node::create();
    NavMeshObstacle* obstacle = NavMeshObstacle::create(1.5f, 2);
    rock->addComponent(obstacle);
    rock->setPosition3D(Vec3(0, 0, 0));
    mesh->addNavMeshObstacle(obstacle);

    Node* walker = Node::create();
    NavMeshAgent* agent = NavMeshAgent::create(NavMeshAgentParam());
    walker->addComponent(agent);
    walker->setPosition3D(Vec3(-6, 0, 0));
    mesh->addNavMeshAgent(agent);
    // The straight line from x = -6 to x = 6 runs through the rock at the origin, so an agent that
    // did not swerve would bring the distance measured below close to 0.
    agent->move(Vec3(6, 0, 0));
    // Any distance on this floor is below 100, so the first frame replaces the starting value.
    float closest = 100;
    stepUntil(mesh, 600, [&] {
        // The distance is taken before the arrival test, so every frame of the walk counts, the
        // last one included.
        closest = std::min(closest, walker->getPosition3D().distance(Vec3(0, 0, 0)));
        return walker->getPosition3D().x > 5.5f;
    });
    EXPECT_GT(walker->getPosition3D().x, 5.5f) << "it still arrives";
    EXPECT_GT(closest, 1.0f) << "without walking through the obstacle";
}

} // namespace
