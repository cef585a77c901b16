// Spline paths, camera actions, played-backwards actions and the targets actions hold.
#include "engine/2d/Node.h"
#include "engine/actions/CameraActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/actions/SplineActions.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavik2d;
using nodetest::EngineTest;

namespace {

// Actions are run by hand on one node: startWithTarget() first, then update() with the progress
// from 0 to 1, and the node's position or transform is compared with what the path gives at that
// point. These small helpers build the control points of a spline and compare a position within a
// thousandth. Besides splines, the tests cover the camera orbit, playing an action backwards, and
// how an action holds the node it runs on.
PointArray* pointsOf(std::initializer_list<Vec2> points) {
    PointArray* array = PointArray::create(static_cast<ssize_t>(points.size()));
    for (const Vec2& p : points) array->addControlPoint(p);
    return array;
}

void expectAt(const Node* node, float x, float y) {
    EXPECT_NEAR(node->getPosition().x, x, 1e-3);
    EXPECT_NEAR(node->getPosition().y, y, 1e-3);
}

} // namespace

class PathActions : public EngineTest {
protected:
    void SetUp() override {
        director()->setWinSize(Size(480, 320));
        // The test keeps no reference of its own: the node lives through the autorelease pool,
        // which one test below relies on to let it die.
        node = Node::create();
    }
    Node* node = nullptr;
};

TEST_F(PathActions, ASplinePassesThroughEachControlPoint) {
    // Tension shapes the curve between the points but not the points themselves. The second and
    // third rounds start with the node at (40, 0), where the round before left it, so the
    // positions must be absolute.
    for (float tension : {0.f, 0.5f, 1.f}) {
        auto* spline = CardinalSplineTo::create(3, pointsOf({{0, 0}, {10, 20}, {30, 20}, {40, 0}}), tension);
        ASSERT_NE(spline, nullptr);
        spline->startWithTarget(node);
        // Four points make three equal stretches, so a third of the progress ends on the second
        // point.
        spline->update(1.f / 3);
        expectAt(node, 10, 20);
        spline->update(2.f / 3);
        expectAt(node, 30, 20);
        spline->update(1);
        expectAt(node, 40, 0);
    }
    EXPECT_EQ(CardinalSplineTo::create(1, nullptr, 0.5f), nullptr);
    EXPECT_EQ(CardinalSplineTo::create(1, PointArray::create(), 0.5f), nullptr) << "no points";
    auto* single = CatmullRomTo::create(1, pointsOf({{5, 6}}));
    single->startWithTarget(node);
    // With a single point there is no stretch to work out, so even a progress that is not a number
    // gives that point.
    single->update(NAN);
    expectAt(node, 5, 6);
}

TEST_F(PathActions, ARelativeSplineStartsAtTheNodeAndItsReverseComesBack) {
    node->setPosition(100, 100);
    // The points are offsets from where the node stands at the start: (10, 10) from (100, 100)
    // ends at (110, 110).
    auto* by = CatmullRomBy::create(1, pointsOf({{0, 0}, {10, 0}, {10, 10}}));
    by->startWithTarget(node);
    by->update(1);
    expectAt(node, 110, 110);
    auto* back = by->reverse();
    back->startWithTarget(node);
    // Three points make two stretches, so half the progress falls on the middle one.
    back->update(0.5f);
    expectAt(node, 110, 100);  // through the middle point
    back->update(1);
    expectAt(node, 100, 100);
}

TEST_F(PathActions, ASplineKeepsWhatElseMovesTheNode) {
    auto* spline = CardinalSplineTo::create(1, pointsOf({{0, 0}, {100, 0}}), 0.5f);
    spline->startWithTarget(node);
    spline->update(0.5f);
    // Something else moves the node between two steps. Both control points have y = 0, so the 7 at
    // the end can come only from this shift, carried through two more updates.
    node->setPositionY(node->getPosition().y + 7);
    spline->update(0.75f);
    spline->update(1);
    expectAt(node, 100, 7);
}

TEST_F(PathActions, AnOrbitMovesTheEyeOnItsSphereAndTheTargetSeesIt) {
    Mat4 before = node->getNodeToParentTransform();
    auto* orbit = OrbitCamera::create(1, 1, 0, 0, 90, 0, 0);
    orbit->startWithTarget(node);
    orbit->update(1);
    float zEye = director()->getZEye();
    // A turn of 90 degrees takes the eye from the z axis to the x axis. The radius of 1 is
    // measured in units of getZEye(), which is why the eye stands at zEye while sphericalRadius()
    // below answers 1.
    EXPECT_NEAR(orbit->getEye().x, zEye, 1e-2);
    EXPECT_NEAR(orbit->getEye().z, 0, 1e-2);
    float r = 0, zenith = 0, azimuth = 0;
    orbit->sphericalRadius(&r, &zenith, &azimuth);
    EXPECT_NEAR(r, 1, 1e-4);
    EXPECT_NEAR(zenith, 3.14159265f / 2, 1e-4);
    EXPECT_NEAR(azimuth, 0, 1e-4);
    // Each output may be null when the caller does not want it.
    orbit->sphericalRadius(nullptr, nullptr, nullptr);
    EXPECT_NE(node->getNodeToParentTransform(), before) << "the node is seen from the new eye";
}

TEST_F(PathActions, AReversedActionPlaysBackwards) {
    auto* move = MoveBy::create(1, Vec2(10, 0));
    auto* back = ReverseTime::create(move);
    back->startWithTarget(node);
    // Progress is mirrored: 0 plays the end of the move and 1 its beginning.
    back->update(0);
    expectAt(node, 10, 0);
    back->update(1);
    expectAt(node, 0, 0);
    EXPECT_NE(dynamic_cast<MoveBy*>(back->reverse()), nullptr);
    EXPECT_EQ(ReverseTime::create(nullptr), nullptr);
}

TEST_F(PathActions, AnActionHoldsItsTargetWhileItRunsAndForgetsAnOriginalTargetThatDies) {
    auto* move = MoveBy::create(1, Vec2(1, 1));
    // The action must outlive the pool.clear() below, which would otherwise free it together with
    // the node. The release() at the end pairs with this.
    move->retain();
    unsigned int alone = node->getReferenceCount();
    move->startWithTarget(node);
    EXPECT_EQ(node->getReferenceCount(), alone + 1) << "the target is held, the original one only named";
    // The hold has to be dropped before the pool is cleared, or the node would live on. After the
    // clearing, the node pointer must not be used.
    move->stop();
    EXPECT_EQ(node->getReferenceCount(), alone);
    EXPECT_EQ(move->getOriginalTarget(), node) << "the original target stays named";
    pool.clear();  // the node dies: only the pool held it
    EXPECT_EQ(move->getOriginalTarget(), nullptr) << "and is forgotten when it dies";
    move->release();
}
