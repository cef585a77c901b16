// Grids and grid effects: the laid-out positions and what each effect does to them over time.
#include "engine/2d/ActionManager.h"
#include "engine/2d/Grid.h"
#include "engine/2d/NodeGrid.h"
#include "engine/actions/GridActions.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

using namespace tavik2d;
using nodetest::EngineTest;

namespace {

// Runs grid effects at chosen moments and compares the points they move with the points as laid
// out. An effect gives the node its grid when it starts, and update() then moves shared vertices
// or whole tiles, which the tests read through grid3D() or tiled(). Expected numbers rest on the
// fixture's view and node grid, both 200 by 100. The last tests run effects through an action
// manager and check how a node grid is targeted and visited. A tile counts as switched off when
// all four corners are exactly zero; a laid-out tile at the origin has only one such corner.
bool isOff(const Quad3& q) {
    for (const Vec3* c : {&q.bl, &q.br, &q.tl, &q.tr})
        if (c->x != 0 || c->y != 0 || c->z != 0) return false;
    return true;
}

// Compares corner by corner and allows 0.001 of distance, since effects may reach the same place
// with a little rounding.
bool sameQuad(const Quad3& a, const Quad3& b) {
    // The first pair is spelled out because the type of the whole list is deduced from it.
    for (auto [p, q] : {std::pair{&a.bl, &b.bl}, {&a.br, &b.br}, {&a.tl, &b.tl}, {&a.tr, &b.tr}})
        if (p->distance(*q) > 1e-3f) return false;
    return true;
}

// A node that counts its visits.
class CountingNode : public Node {
public:
    // Counts first and then visits as usual, so the node's own children are still reached.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        ++visits;
        Node::visit(renderer, parentTransform, parentFlags);
    }
    int visits = 0;
};

} // namespace

class GridEffects : public EngineTest {
protected:
    void SetUp() override {
        // Grids made without a rectangle cover the view, so its size has to be known before any
        // test makes one.
        director()->setWinSize(Size(200, 100));
        node = NodeGrid::create(Rect(0, 0, 200, 100));
    }
    // Starts the effect on the node grid and applies it at progress t.
    void at(GridAction* action, float t) {
        // An effect already on the node is not started again, so a test can step it from 0.1 to
        // 0.9 and keep what it did at its start. A new effect has no target yet and therefore
        // starts, whatever grid is there.
        if (node->getGrid() == nullptr || action->getTarget() != node) action->startWithTarget(node);
        action->update(t);
    }
    // Null when the node has no grid or one of another kind, so a test has to run a matching
    // effect first.
    Grid3D* grid3D() { return dynamic_cast<Grid3D*>(node->getGrid()); }
    TiledGrid3D* tiled() { return dynamic_cast<TiledGrid3D*>(node->getGrid()); }
    // Goes column by column, which puts tile (x, y) at x * rows + y; the fixed order lets two
    // lists be compared by index.
    std::vector<Quad3> tiles() {
        std::vector<Quad3> all;
        for (long x = 0; x < tiled()->getColumns(); ++x)
            for (long y = 0; y < tiled()->getRows(); ++y)
                all.push_back(tiled()->getTile(Vec2(static_cast<float>(x), static_cast<float>(y))));
        return all;
    }

    NodeGrid* node = nullptr;
};

TEST_F(GridEffects, GridsLayTheirPointsOverTheRectangle) {
    // Ten by five cells over 100 by 50 make steps of 10, so vertex (10, 5) lies at 10 + 100 and 20
    // + 50. Vertices run up to and including the grid size, which makes (10, 5) the last one and
    // (11, 0) the first outside.
    Grid3D* grid = Grid3D::create(Size(10, 5), Rect(10, 20, 100, 50));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getVertex(Vec2(10, 5)), Vec3(110, 70, 0));
    EXPECT_EQ(grid->getOriginalVertex(Vec2(1, 2)), Vec3(20, 40, 0));
    EXPECT_EQ(grid->getVertex(Vec2(11, 0)), Vec3()) << "outside: a zero vertex";
    grid->setVertex(Vec2(-1, 0), Vec3(1, 1, 1));  // ignored

    // Tiles of 100 by 50. Unlike vertices, their indices stop one short of the grid size: (1, 1)
    // is the last and (2, 0) is outside.
    TiledGrid3D* tiledGrid = TiledGrid3D::create(Size(2, 2));
    ASSERT_NE(tiledGrid, nullptr);
    EXPECT_EQ(tiledGrid->getGridRect(), Rect(0, 0, 200, 100)) << "without a rectangle: the view";
    Quad3 last = tiledGrid->getTile(Vec2(1, 1));
    EXPECT_EQ(last.bl, Vec3(100, 50, 0));
    EXPECT_EQ(last.tr, Vec3(200, 100, 0));
    EXPECT_TRUE(isOff(tiledGrid->getTile(Vec2(2, 0))));

    // Zero, negative, huge and NaN sizes are all refused at creation with a null grid.
    for (Size wrong : {Size(0, 3), Size(3, -1), Size(1e9f, 2), Size(NAN, 2)})
        EXPECT_EQ(Grid3D::create(wrong), nullptr) << wrong.width << "x" << wrong.height;
    // A size stored later is only a size: the positions stay as laid out until recalculated.
    grid->setGridSize(Size(1e9f, 1e9f));
    EXPECT_EQ(grid->getVertex(Vec2(10, 5)), Vec3(110, 70, 0));
    // Only now is the stored size used. It is too large to lay out, so the grid ends up with no
    // columns and even (0, 0) is outside.
    grid->calculateVertexPoints();
    EXPECT_EQ(grid->getColumns(), 0);
    EXPECT_EQ(grid->getVertex(Vec2(0, 0)), Vec3());
}

TEST_F(GridEffects, FlipsTurnThePictureOverTheirCentreLine) {
    FlipX3D* flip = FlipX3D::create(1);
    // The left edge swings round x = 100 at a radius of 100. A quarter turn puts it at x = 100
    // with a depth of -100, and the half turn at the end puts it at x = 200 with no depth.
    at(flip, 0.5f);
    for (float y : {0.f, 1.f}) {
        EXPECT_NEAR(grid3D()->getVertex(Vec2(0, y)).x, 100, 1e-3) << "edge on edge half way";
        EXPECT_NEAR(grid3D()->getVertex(Vec2(0, y)).z, -100, 1e-3);
    }
    at(flip, 1);
    EXPECT_NEAR(grid3D()->getVertex(Vec2(0, 0)).x, 200, 1e-3) << "the left edge ends on the right";
    EXPECT_NEAR(grid3D()->getVertex(Vec2(0, 0)).z, 0, 1e-3);

    FlipY3D* flipY = FlipY3D::create(1);
    at(flipY, 1);
    EXPECT_NEAR(grid3D()->getVertex(Vec2(0, 1)).y, 0, 1e-3) << "the top edge ends at the bottom";
    // Reversed, the flip starts where it ended.
    auto* back = flip->reverse();
    back->startWithTarget(node);
    back->update(0);
    EXPECT_NEAR(grid3D()->getVertex(Vec2(0, 0)).x, 200, 1e-3);
}

TEST_F(GridEffects, WavesMoveByNoMoreThanTheirAmplitudeAndRateScalesIt) {
    Waves3D* waves = Waves3D::create(1, Size(8, 4), 2, 10);
    // Collects the largest movement, because an effect that did nothing would also keep within the
    // amplitude.
    float highest = 0;
    // Several moments are sampled, since a wave passes through zero and a single one could show
    // little movement.
    for (float t : {0.1f, 0.35f, 0.6f, 0.85f}) {
        at(waves, t);
        for (float x = 0; x <= 8; ++x)
            for (float y = 0; y <= 4; ++y) {
                Vec3 v = grid3D()->getVertex(Vec2(x, y));
                Vec3 o = grid3D()->getOriginalVertex(Vec2(x, y));
                EXPECT_EQ(v.x, o.x);
                // The small margin above 10 allows for float rounding.
                EXPECT_LE(std::fabs(v.z), 10.001f);
                highest = std::max(highest, std::fabs(v.z));
            }
    }
    EXPECT_GT(highest, 5) << "they do move";
    // Changed on the running effect, which at() does not start again, so the rate takes effect at
    // the next update.
    waves->setAmplitudeRate(0);
    at(waves, 0.35f);
    EXPECT_EQ(grid3D()->getVertex(Vec2(3, 3)).z, 0) << "a rate of 0 flattens them";

    Liquid* liquid = Liquid::create(1, Size(4, 4), 1, 20);
    // Vertex (0, 2) is on the left border and (2, 2) is in the middle of the 4 by 4 grid.
    at(liquid, 0.25f);
    EXPECT_EQ(grid3D()->getVertex(Vec2(0, 2)), grid3D()->getOriginalVertex(Vec2(0, 2))) << "the border stays";
    EXPECT_NE(grid3D()->getVertex(Vec2(2, 2)), grid3D()->getOriginalVertex(Vec2(2, 2)));
}

TEST_F(GridEffects, ALensActsInsideItsRadiusOnly) {
    for (bool concave : {false, true}) {
        // Cells are 10 by 10, so the lens centre (100, 50) falls exactly on vertex (10, 5).
        Lens3D* lens = Lens3D::create(1, Size(20, 10), Vec2(100, 50), 30);
        lens->setConcave(concave);
        at(lens, 0.5f);
        Vec3 centre = grid3D()->getVertex(Vec2(10, 5));
        // The middle rises by 30 * 0.7 = 21, or sinks by as much when the lens is concave.
        EXPECT_NEAR(centre.z, (concave ? -1 : 1) * 30 * 0.7f, 1e-3) << "the middle moves most";
        EXPECT_EQ(grid3D()->getVertex(Vec2(0, 0)), grid3D()->getOriginalVertex(Vec2(0, 0))) << "outside";
        Vec3 near = grid3D()->getVertex(Vec2(11, 5));  // 10 points from the centre
        // This vertex was laid at x = 110 and is pushed outwards for both kinds; concave turns
        // only the depth round.
        EXPECT_GT(near.x, 110) << "what it covers is spread out";
    }
}

TEST_F(GridEffects, ShakingStaysWithinItsRangeAndAZeroRangeLeavesThePicture) {
    Shaky3D* none = Shaky3D::create(1, Size(4, 4), 0, true);
    at(none, 0.5f);
    EXPECT_EQ(grid3D()->getVertex(Vec2(2, 2)), grid3D()->getOriginalVertex(Vec2(2, 2)));
    ShakyTiles3D* shaky = ShakyTiles3D::create(1, Size(4, 4), 3, false);
    at(shaky, 0.5f);
    // A single tile may happen to get no offset, so the test asks only that some tile moved.
    bool moved = false;
    for (float x = 0; x < 4; ++x)
        for (float y = 0; y < 4; ++y) {
            Quad3 q = tiled()->getTile(Vec2(x, y)), o = tiled()->getOriginalTile(Vec2(x, y));
            EXPECT_LE(std::fabs(q.tl.x - o.tl.x), 3);
            EXPECT_LE(std::fabs(q.tl.y - o.tl.y), 3);
            EXPECT_EQ(q.tl.z, 0) << "no depth without shakeZ";
            moved = moved || !sameQuad(q, o);
        }
    EXPECT_TRUE(moved);
    // Shattered tiles scatter once and stay.
    ShatteredTiles3D* shattered = ShatteredTiles3D::create(1, Size(4, 4), 3, false);
    at(shattered, 0.1f);
    std::vector<Quad3> first = tiles();
    // The same action goes on without a new start, so a second scattering would show as a
    // difference from the first list.
    at(shattered, 0.9f);
    std::vector<Quad3> later = tiles();
    for (size_t i = 0; i < first.size(); ++i) EXPECT_TRUE(sameQuad(first[i], later[i]));
}

TEST_F(GridEffects, TilesTurnOffInTheSeedsOrderAndShuffleToEachOthersPlaces) {
    // Each call makes a new effect, which at() then starts, so tiles switched off by an earlier
    // call do not count in the next.
    auto offAt = [&](unsigned int seed, float t) {
        TurnOffTiles* turn = TurnOffTiles::create(1, Size(4, 4), seed);
        at(turn, t);
        std::vector<bool> off;
        for (const Quad3& q : tiles()) off.push_back(isOff(q));
        return off;
    };
    std::vector<bool> half = offAt(7, 0.5f);
    // Half of the 16 tiles.
    EXPECT_EQ(std::count(half.begin(), half.end(), true), 8);
    EXPECT_EQ(offAt(7, 0.5f), half) << "the seed fixes the order";
    std::vector<bool> all = offAt(7, 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), true), 16);
    // A progress that is not a number turns nothing off, even right after a run that turned off
    // every tile.
    std::vector<bool> none = offAt(7, NAN);
    EXPECT_EQ(std::count(none.begin(), none.end(), true), 0);

    ShuffleTiles* shuffle = ShuffleTiles::create(1, Size(4, 3), 11);
    at(shuffle, 1);
    std::set<std::tuple<float, float>> places, originals;
    for (float x = 0; x < 4; ++x)
        for (float y = 0; y < 3; ++y) {
            // Sets drop duplicates, so two tiles in one place would leave fewer than twelve
            // entries. The values are compared exactly, without a tolerance.
            places.insert({tiled()->getTile(Vec2(x, y)).bl.x, tiled()->getTile(Vec2(x, y)).bl.y});
            originals.insert({tiled()->getOriginalTile(Vec2(x, y)).bl.x, tiled()->getOriginalTile(Vec2(x, y)).bl.y});
            // The delta is counted in tiles, and a tile is 200 / 4 = 50 wide: one in column 1 with
            // a delta of 2 ends at x = 150.
            Size d = shuffle->getDelta(Size(x, y));
            EXPECT_NEAR(tiled()->getTile(Vec2(x, y)).bl.x, (x + d.width) * 50, 1e-3);
        }
    EXPECT_EQ(places, originals) << "every place is taken once";
}

TEST_F(GridEffects, FadingTilesShrinkFromTheirCorner) {
    FadeOutTRTiles* tr = FadeOutTRTiles::create(1, Size(10, 10));
    at(tr, 0.5f);
    EXPECT_TRUE(isOff(tiled()->getTile(Vec2(0, 0)))) << "bottom left gone";
    EXPECT_TRUE(sameQuad(tiled()->getTile(Vec2(9, 9)), tiled()->getOriginalTile(Vec2(9, 9)))) << "top right whole";
    // Column plus row is 9 here, midway between 0 in one corner and 18 in the other, so half way
    // through the fade has just reached this tile.
    Quad3 shrunk = tiled()->getTile(Vec2(5, 4));
    Quad3 whole = tiled()->getOriginalTile(Vec2(5, 4));
    // Both corners move inwards, so the tile shrinks towards its own middle and not to one side.
    EXPECT_GT(shrunk.bl.x, whole.bl.x);
    EXPECT_LT(shrunk.tr.x, whole.tr.x);

    FadeOutBLTiles* bl = FadeOutBLTiles::create(1, Size(10, 10));
    at(bl, 1);
    EXPECT_TRUE(isOff(tiled()->getTile(Vec2(9, 9)))) << "top right gone at the end";
    // The corner the fade runs towards is still whole at progress 1.
    EXPECT_TRUE(sameQuad(tiled()->getTile(Vec2(0, 0)), tiled()->getOriginalTile(Vec2(0, 0))));

    FadeOutUpTiles* up = FadeOutUpTiles::create(1, Size(4, 10));
    at(up, 0.5f);
    // Row 4 of 10 is where an upward fade stands half way: partly shrunk, not yet gone.
    Quad3 row = tiled()->getTile(Vec2(2, 4)), original = tiled()->getOriginalTile(Vec2(2, 4));
    EXPECT_EQ(row.bl.x, original.bl.x) << "only the height shrinks";
    EXPECT_GT(row.bl.y, original.bl.y);
    FadeOutDownTiles* down = FadeOutDownTiles::create(1, Size(4, 10));
    at(down, 1);
    EXPECT_TRUE(isOff(tiled()->getTile(Vec2(0, 9))));
    EXPECT_TRUE(sameQuad(tiled()->getTile(Vec2(0, 0)), tiled()->getOriginalTile(Vec2(0, 0))));
}

TEST_F(GridEffects, SplitsSlideAlternateRowsAndColumnsOutOfView) {
    SplitRows* rows = SplitRows::create(1, 3);
    at(rows, 1);
    // Even rows leave to the right and odd rows to the left, each by the full width of 200.
    EXPECT_EQ(tiled()->getTile(Vec2(0, 0)).bl.x, 200);
    EXPECT_EQ(tiled()->getTile(Vec2(0, 1)).bl.x, -200);
    SplitCols* cols = SplitCols::create(1, 2);
    at(cols, 0.5f);
    // At half progress the columns have gone half the height of 100, the first up and the second
    // down.
    EXPECT_EQ(tiled()->getTile(Vec2(0, 0)).bl.y, 50);
    EXPECT_EQ(tiled()->getTile(Vec2(1, 0)).bl.y, -50);
    JumpTiles3D* jump = JumpTiles3D::create(1, Size(2, 2), 1, 10);
    // A quarter of the way through a single jump is the top of its wave, so the full height of 10
    // is reached.
    at(jump, 0.25f);
    EXPECT_NEAR(tiled()->getTile(Vec2(0, 0)).bl.z, 10, 1e-3);
    EXPECT_NEAR(tiled()->getTile(Vec2(1, 0)).bl.z, -10, 1e-3) << "neighbours jump in turn";
}

TEST_F(GridEffects, TheGridSwitchesAndTheSecondEffectOnAReusedGrid) {
    ActionManager* manager = ActionManager::create();
    manager->addAction(Waves3D::create(1, Size(4, 4), 1, 5), node, false);
    // The grid is there as soon as the action is added, before the manager has updated anything.
    GridBase* grid = node->getGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isActive());
    manager->update(0);
    // The effect lasts one second, so this step takes it to its end and leaves the grid deformed.
    manager->update(1);
    // Lets the next effect of the same kind take over the present grid once, in place of a new
    // one.
    manager->addAction(ReuseGrid::create(1), node, false);
    manager->update(0);
    EXPECT_EQ(grid->getReuseGrid(), 1);
    // With an amplitude of 0 it moves nothing itself, so what the grid now calls original can only
    // come from the first effect.
    manager->addAction(Waves3D::create(1, Size(4, 4), 1, 0), node, false);
    EXPECT_EQ(node->getGrid(), grid);
    manager->update(0);
    // Vertex (2, 2) of a 4 by 4 grid over 200 by 100 was laid at (100, 50, 0).
    EXPECT_NE(grid3D()->getOriginalVertex(Vec2(2, 2)), Vec3(100, 50, 0)) << "it starts from the deformed grid";
    manager->update(1);
    manager->addAction(StopGrid::create(), node, false);
    manager->update(0);
    EXPECT_FALSE(grid->isActive());
    // An effect of another kind replaces the grid.
    manager->addAction(TurnOffTiles::create(1, Size(4, 4)), node, false);
    // Only the address is compared; the node no longer holds the old grid, so it must not be read
    // here.
    EXPECT_NE(node->getGrid(), grid);
    EXPECT_NE(tiled(), nullptr);
    manager->removeAllActions();
}

TEST_F(GridEffects, OnAPlainNodeAnEffectRunsOutHarmlessly) {
    ActionManager* manager = ActionManager::create();
    Node* plain = Node::create();
    Waves3D* waves = Waves3D::create(1, Size(4, 4), 1, 5);
    manager->addAction(waves, plain, false);
    EXPECT_NE(waves->getGrid(), nullptr) << "a grid of its kind, not laid anywhere";
    manager->update(0);
    manager->update(1);
    // The effect counts as finished and is gone from the manager, although there was no node grid
    // to show it.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(plain), 0);
    // Uninitialised effects (no size) make no grid.
    Ripple3D* bare = Ripple3D::create();
    bare->startWithTarget(node);
    bare->update(0.5f);
    EXPECT_EQ(node->getGrid(), nullptr);
}

TEST_F(GridEffects, ANodeGridRefusesATargetThatHoldsItAndVisitsOnce) {
    Node* parent = Node::create();
    // The refusal below depends on this link: the parent becomes an ancestor only once it holds
    // the node.
    parent->addChild(node);
    auto* child = new CountingNode();
    child->autorelease();
    node->addChild(child);
    node->setTarget(parent);  // would hold its holder, and recurse without end when visited
    EXPECT_EQ(node->getTarget(), nullptr) << "an ancestor is refused";
    node->setTarget(node);
    EXPECT_EQ(node->getTarget(), nullptr) << "and so is the node itself";
    node->setGrid(Grid3D::create(Size(2, 2)));
    // Only an active grid is drawn through, which is the case where a child might be visited a
    // second time.
    node->getGrid()->setActive(true);
    parent->visit();
    EXPECT_EQ(child->visits, 1) << "the grid's own child, drawn through it once";
}
