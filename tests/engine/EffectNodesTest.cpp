// Effect nodes: draw node primitives, clipping stencils, motion streak points, progress timer state.
#include "engine/2d/ClippingNode.h"
#include "engine/2d/ClippingRectangleNode.h"
#include "engine/2d/DrawNode.h"
#include "engine/2d/MotionStreak.h"
#include "engine/2d/ProgressTimer.h"
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/Log.h"
#include "engine/renderer/Texture2D.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tavik2d;
using nodetest::EngineTest;

namespace {

const Color4F kRed(1, 0, 0, 1);
const Color4F kBlue(0, 0, 1, 1);

// Both checks are non-fatal, so a wrong point reports x and y together, and the 1e-4 tolerance
// absorbs the float rounding of the circle and curve formulas.
void expectPoint(const Vec2& actual, float x, float y, const char* what) {
    EXPECT_NEAR(actual.x, x, 1e-4) << what;
    EXPECT_NEAR(actual.y, y, 1e-4) << what;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// DrawNode

using DrawNodeTest = EngineTest;

// Primitives are kept in call order, so p[0] to p[7] below match the eight draw calls one to one.
// A call inserted in the middle shifts every index after it.
TEST_F(DrawNodeTest, EachDrawCallLeavesItsPrimitiveUntilCleared) {
    DrawNode* node = DrawNode::create();
    node->drawLine(Vec2(0, 0), Vec2(10, 0), kRed);
    node->drawRect(Vec2(0, 0), Vec2(4, 2), kBlue);
    node->drawSolidRect(Vec2(1, 1), Vec2(3, 5), kRed);
    node->drawDot(Vec2(5, 5), 3, kBlue);
    node->drawSegment(Vec2(0, 0), Vec2(0, 9), 2, kRed);
    node->drawTriangle(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), kBlue);
    const Vec2 polygon[] = {Vec2(0, 0), Vec2(4, 0), Vec2(2, 3)};
    node->drawPolygon(polygon, 3, kRed, 1.5f, kBlue);
    node->drawPoints(polygon, 3, 4, kBlue);

    const auto& p = node->getPrimitives();
    // This has to be an ASSERT: with fewer primitives the indexing below would read past the end
    // of the vector.
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[0].shape, DrawNode::Shape::Line);
    EXPECT_EQ(p[0].color, kRed);
    EXPECT_EQ(p[1].shape, DrawNode::Shape::Rect);
    // Two opposite corners become four vertices, going round from the origin: (0,0), (4,0), (4,2),
    // (0,2). Indexes 1 and 3 are the corners that had to be derived from the two given.
    ASSERT_EQ(p[1].vertices.size(), 4u);
    expectPoint(p[1].vertices[1], 4, 0, "origin-destination rectangle, second corner");
    expectPoint(p[1].vertices[3], 0, 2, "fourth corner");
    EXPECT_EQ(p[2].shape, DrawNode::Shape::SolidRect);
    // The one size field is read by shape: radius for dots and segments, border width for the
    // polygon, point size for points.
    EXPECT_EQ(p[3].size, 3.f) << "dot radius";
    EXPECT_EQ(p[4].size, 2.f) << "segment radius";
    EXPECT_EQ(p[5].vertices.size(), 3u);
    EXPECT_EQ(p[6].borderColor, kBlue);
    EXPECT_EQ(p[6].size, 1.5f);
    EXPECT_EQ(p[7].shape, DrawNode::Shape::Point);
    EXPECT_EQ(p[7].size, 4.f);

    node->clear();
    EXPECT_TRUE(node->getPrimitives().empty());
}

TEST_F(DrawNodeTest, CirclesAndCurvesAreSplitIntoTheirSegments) {
    DrawNode* node = DrawNode::create();
    const float halfPi = 1.5707963f;
    // Each point is centre + radius * (cos * scaleX, sin * scaleY), starting at the given angle.
    // At 90 degrees the first is (10 + 0, 10 + 5) = (10, 15); a quarter turn on, the second is (10
    // - 5 * 2, 10) = (0, 10).
    node->drawCircle(Vec2(10, 10), 5, halfPi, 4, true, 2, 1, kRed);
    node->drawSolidCircle(Vec2(0, 0), 1, 0, 8, kBlue);
    // Four segments need five points, so index 2 is t = 0.5: a quarter of each end plus half the
    // control point, x = 2.5 + 2.5 = 5 and y = 0.5 * 10 = 5.
    node->drawQuadBezier(Vec2(0, 0), Vec2(5, 10), Vec2(10, 0), 4, kRed);
    // With two segments index 1 is t = 0.5, where the weights are 1/8, 3/8, 3/8, 1/8: x = (30 +
    // 10) / 8 = 5 and y = (30 + 30) / 8 = 7.5.
    node->drawCubicBezier(Vec2(0, 0), Vec2(0, 10), Vec2(10, 10), Vec2(10, 0), 2, kRed);
    node->drawCircle(Vec2(0, 0), 1, 0, 0, false, kRed);  // no segments: nothing to draw

    const auto& p = node->getPrimitives();
    ASSERT_EQ(p.size(), 4u);
    ASSERT_EQ(p[0].vertices.size(), 5u) << "four outline points and the centre";
    expectPoint(p[0].vertices[0], 10, 15, "the angle turns the first point");
    expectPoint(p[0].vertices[1], 0, 10, "scaleX stretches x");
    expectPoint(p[0].vertices[4], 10, 10, "the line to the centre");
    // A solid circle stores one vertex per segment, without a centre and without repeating the
    // first point.
    EXPECT_EQ(p[1].vertices.size(), 8u);
    ASSERT_EQ(p[2].vertices.size(), 5u);
    expectPoint(p[2].vertices[2], 5, 5, "quadratic curve halfway");
    expectPoint(p[2].vertices[4], 10, 0, "ends at the destination");
    ASSERT_EQ(p[3].vertices.size(), 3u);
    expectPoint(p[3].vertices[1], 5, 7.5f, "cubic curve halfway");

    // A segment count from a script cannot make the node allocate without bound; the counts of
    // the upper half of the range (a script's -1 among them) are capped like the others.
    LogCapture log;
    node->drawSolidCircle(Vec2(0, 0), 1, 0, 0x7fffffffu, kRed);
    node->drawQuadBezier(Vec2(0, 0), Vec2(1, 1), Vec2(2, 0), 0x7fffffffu, kRed);
    // The four primitives drawn earlier take indexes 0 to 3, so the capped ones start at 4. The
    // curve holds one point more than the circle because it stores both of its ends.
    EXPECT_EQ(node->getPrimitives()[4].vertices.size(), DrawNode::MAX_SEGMENTS);
    EXPECT_EQ(node->getPrimitives()[5].vertices.size(), DrawNode::MAX_SEGMENTS + 1);
    EXPECT_NE(log.text().find("DrawNode: 2147483647 segments are too many; drawing 65536"), std::string::npos);
    // 0xffffffff is the count that would wrap to 0 if one were added before the cap, and
    // 0x80000000 is the smallest that turns negative when read as a signed int. Both must still
    // yield a capped primitive instead of being taken for an empty one.
    node->drawCircle(Vec2(0, 0), 1, 0, 0xffffffffu, true, kRed);
    node->drawSolidCircle(Vec2(0, 0), 1, 0, 0x80000000u, kRed);
    ASSERT_EQ(node->getPrimitives().size(), 8u);
    EXPECT_EQ(node->getPrimitives()[7].vertices.size(), DrawNode::MAX_SEGMENTS);
    EXPECT_NE(log.text().find("DrawNode: 4294967295 segments are too many; drawing 65536"), std::string::npos);
    EXPECT_NE(log.text().find("DrawNode: 2147483648 segments are too many; drawing 65536"), std::string::npos);
}

TEST_F(DrawNodeTest, DrawingRunsThePassesThatHaveSomethingToDraw) {
    DrawNode* node = DrawNode::create();
    // Visiting a node with no primitives must not cost a draw pass; the line and the dot added
    // next bring the count to two.
    node->visit();
    EXPECT_EQ(node->getDrawPassCount(), 0u);
    node->drawLine(Vec2(0, 0), Vec2(1, 1), kRed);
    node->drawDot(Vec2(0, 0), 1, kRed);
    node->setPosition(Vec2(7, 0));
    node->visit();
    EXPECT_EQ(node->getDrawPassCount(), 2u);
    // Element 12 is the x translation of the column-major matrix, so this shows that the node's
    // position reached the draw call.
    EXPECT_EQ(node->getLastDrawTransform().m[12], 7.f);
    // A null list is refused whatever count comes with it, be it 3 or -1, and no empty primitive
    // is left behind: the size stays at the two drawn above.
    node->drawPoly(nullptr, 3, true, kRed);
    node->drawPoints(nullptr, 3, kRed);
    node->drawPolygon(nullptr, -1, kRed, 1, kRed);
    EXPECT_EQ(node->getPrimitives().size(), 2u) << "null point lists draw nothing";
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(node->getLineWidth(), DrawNode::DEFAULT_LINE_WIDTH);
}

// ---------------------------------------------------------------------------------------------
// Clipping

using ClippingTest = EngineTest;

TEST_F(ClippingTest, StencilRunsWithTheClippingNode) {
    Scene* scene = Scene::create();
    Node* stencil = Node::create();
    ClippingNode* clipper = ClippingNode::create(stencil);
    // One reference belongs to the autorelease pool and the other to the clipping node.
    EXPECT_EQ(stencil->getReferenceCount(), 2u) << "retained";
    EXPECT_EQ(clipper->getAlphaThreshold(), 1.f);
    EXPECT_FALSE(clipper->isInverted());
    scene->addChild(clipper);
    director()->runWithScene(scene);
    frame();
    EXPECT_TRUE(stencil->isRunning());

    // The stencil's actions run while the clipping node does.
    stencil->runAction(MoveBy::create(1, Vec2(60, 0)));
    frame();  // the first step starts the action
    // Half of the one-second move covers half of its 60 units, hence 30.
    frame(0.5f);
    EXPECT_NEAR(stencil->getPositionX(), 30, 1e-3);

    Node* next = Node::create();
    // The clipping node is running at this point, so swapping the stencil has to stop the old one
    // and start the new one at once, without waiting for a frame.
    clipper->setStencil(next);
    EXPECT_FALSE(stencil->isRunning()) << "the old stencil leaves";
    EXPECT_TRUE(next->isRunning()) << "the new one joins the running tree";
    clipper->setStencil(nullptr);
    EXPECT_FALSE(next->isRunning());
    EXPECT_FALSE(clipper->hasContent());
    // There is no stencil any more, so the child alone decides the answer.
    clipper->addChild(Node::create());
    EXPECT_TRUE(clipper->hasContent());
}

TEST_F(ClippingTest, RectangleRegionAndSwitch) {
    ClippingRectangleNode* node = ClippingRectangleNode::create(Rect(1, 2, 30, 40));
    EXPECT_EQ(node->getClippingRegion(), Rect(1, 2, 30, 40));
    EXPECT_TRUE(node->isClippingEnabled());
    node->setClippingEnabled(false);
    EXPECT_FALSE(node->isClippingEnabled());
    EXPECT_EQ(ClippingRectangleNode::create()->getClippingRegion(), Rect::ZERO);
}

// ---------------------------------------------------------------------------------------------
// MotionStreak

using MotionStreakTest = EngineTest;

TEST_F(MotionStreakTest, HeadLeavesPointsThatFadeAway) {
    MotionStreak* streak = MotionStreak::create(0.5f, 10, 16, Color3B(255, 0, 0), "streak.png");
    // The limit is 60 points for each second of fade time plus 2: 0.5 * 60 + 2 = 32.
    EXPECT_EQ(streak->getMaxPoints(), 32u);
    EXPECT_EQ(streak->getColor(), Color3B(255, 0, 0));
    EXPECT_TRUE(streak->isFastMode());
    streak->update(0.1f);
    EXPECT_TRUE(streak->getPoints().empty()) << "no points before the head is placed";

    streak->setPosition(Vec2(100, 0));
    EXPECT_TRUE(streak->isStartingPositionInitialized());
    // getPosition() answers with the head, while the node's own transform keeps a zero
    // translation. The streak's points therefore hold the head's positions directly, as points[1]
    // shows below.
    EXPECT_EQ(streak->getPosition(), Vec2(100, 0));
    EXPECT_NEAR(streak->getNodeToParentTransform().m[12], 0, 1e-6) << "the node stays put";
    // This update adds the first point at state 1. The next two each take 0.1 / 0.5 = 0.2 from it,
    // leaving 0.6, and only the last adds a second point, since 5 units is under the minimum of 10
    // and 20 is not.
    streak->update(0.1f);
    streak->setPosition(Vec2(105, 0));  // closer than the minimum segment
    streak->update(0.1f);
    streak->setPosition(Vec2(120, 0));
    streak->update(0.1f);
    const auto& points = streak->getPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0].state, 1 - 0.2f / 0.5f, 1e-5) << "aged two frames";
    EXPECT_EQ(points[1].position, Vec2(120, 0));

    // 0.35 / 0.5 takes 0.7 from each state: the first point falls from 0.6 to below zero and goes,
    // the second keeps 0.3. The head has not moved, so no new point makes up the count.
    streak->update(0.35f);
    EXPECT_EQ(streak->getPoints().size(), 1u) << "the oldest point died";
    streak->reset();
    EXPECT_TRUE(streak->getPoints().empty());
}

TEST_F(MotionStreakTest, TextureFormAndDefaults) {
    Texture2D* texture = Texture2D::create();
    MotionStreak* streak = MotionStreak::create(1, -1, 20, Color3B(), texture);
    EXPECT_EQ(streak->getTexture(), texture);
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    // The fade time is capped at 3600 seconds for the point limit, which keeps a huge value from
    // overflowing the count.
    EXPECT_EQ(MotionStreak::create(1e30f, 1, 1, Color3B(), nullptr)->getMaxPoints(), 3600u * 60 + 2);
    streak->setPosition(Vec2(0, 0));
    // A zero time step adds points without ageing them, so the count depends on distance alone.
    streak->update(0);
    streak->setPosition(Vec2(3.9f, 0));  // minSeg -1: a fifth of the stroke, 4
    streak->update(0);
    EXPECT_EQ(streak->getPoints().size(), 1u);

    // Built without create(), the streak shows the bare constructor's defaults: fast mode is off
    // here but on after create(). No pool holds it, so the test releases it itself.
    MotionStreak* plain = new MotionStreak();
    EXPECT_FALSE(plain->isFastMode());
    EXPECT_EQ(plain->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    plain->release();
}

// ---------------------------------------------------------------------------------------------
// ProgressTimer

using ProgressTimerTest = EngineTest;

TEST_F(ProgressTimerTest, StateIsClampedAndTheSpriteSetsTheSize) {
    Sprite* sprite = Sprite::create();
    sprite->setContentSize(Size(20, 10));
    ProgressTimer* timer = ProgressTimer::create(sprite);
    EXPECT_EQ(timer->getContentSize(), Size(20, 10));
    EXPECT_EQ(timer->getType(), ProgressTimer::Type::RADIAL);
    EXPECT_EQ(timer->getMidpoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(timer->getBarChangeRate(), Vec2(1, 1));

    struct Case {
        float given, kept;
    };
    // NAN needs its own case because every ordered comparison with it is false, so a plain range
    // check can let it through. It must end as 0.
    for (Case c : {Case{50, 50}, Case{-5, 0}, Case{150, 100}, Case{NAN, 0}}) {
        timer->setPercentage(c.given);
        EXPECT_EQ(timer->getPercentage(), c.kept) << c.given;
    }
    // Each axis is clamped to 0..1 by itself: x goes from -1 up to 0 and y from 2 down to 1.
    timer->setMidpoint(Vec2(-1, 2));
    EXPECT_EQ(timer->getMidpoint(), Vec2(0, 1));

    timer->setColor(Color3B(1, 2, 3));
    EXPECT_EQ(sprite->getColor(), Color3B(1, 2, 3)) << "colour is the sprite's";
    // Dropping the sprite gives back the timer's reference and leaves the pool's.
    timer->setSprite(nullptr);
    EXPECT_EQ(sprite->getReferenceCount(), 1u);
    EXPECT_EQ(ProgressTimer::create(nullptr)->getSprite(), nullptr);
}
