// Node transforms and the conversions between node, parent and world space.
#include "engine/2d/Node.h"
#include "engine/events/Touch.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavik2d;
using nodetest::EngineTest;

namespace {

::testing::AssertionResult near(const Vec2& actual, const Vec2& expected) {
    // The result carries a message with both points, because a bare false from the comparison
    // would not show how far apart they are. The tolerance takes up the rounding of sines, cosines
    // and matrix inversion.
    if (actual.fuzzyEquals(expected, 1e-3f)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x
                                         << ", " << expected.y << ")";
}

// The tests fill this with plain braces, so the order of the fields is part of its use: position,
// anchor, size, rotation, the two scales and the anchor flag. Swapping two fields of the same type
// would still compile and change every row.
struct Geometry {
    Vec2 position;
    Vec2 anchor;
    Size size;
    float rotation;
    float scaleX, scaleY;
    bool ignoreAnchor;
};

// The node belongs to the autorelease pool, so it needs a parent or a retain if it has to outlive
// a drain.
Node* nodeWith(const Geometry& g) {
    Node* node = Node::create();
    node->setContentSize(g.size);
    node->setAnchorPoint(g.anchor);
    node->setPosition(g.position);
    node->setRotation(g.rotation);
    node->setScale(g.scaleX, g.scaleY);
    node->ignoreAnchorPointForPosition(g.ignoreAnchor);
    return node;
}

} // namespace

using NodeTransform = EngineTest;

TEST_F(NodeTransform, LocalPointsMapToTheParent) {
    struct Case {
        const char* what;
        Geometry geometry;
        Vec2 local;
        Vec2 inParent;
    } cases[] = {
        {"translation", {{10, 20}, {0, 0}, {100, 50}, 0, 1, 1, false}, {1, 2}, {11, 22}},
        {"anchor in the middle", {{10, 20}, {0.5f, 0.5f}, {100, 50}, 0, 1, 1, false}, {0, 0}, {-40, -5}},
        {"anchor ignored", {{10, 20}, {0.5f, 0.5f}, {100, 50}, 0, 1, 1, true}, {0, 0}, {10, 20}},
        {"scale around the anchor", {{0, 0}, {0.5f, 0.5f}, {10, 10}, 0, 2, 3, false}, {10, 10}, {10, 15}},
        // Positive rotations turn clockwise.
        {"rotation", {{0, 0}, {0, 0}, {10, 10}, 90, 1, 1, false}, {1, 0}, {0, -1}},
        {"rotation around the anchor", {{5, 5}, {0.5f, 0.5f}, {10, 10}, 180, 1, 1, false}, {10, 10}, {0, 0}},
    };
    // In the row with the middle anchor, the anchor point (50, 25) sits at the position (10, 20),
    // so the corner lands at (-40, -5). With scales 2 and 3 around the anchor (5, 5), the corner
    // (10, 10) is (5, 5) away from it, which becomes (10, 15).
    for (const Case& c : cases) {
        Node* node = nodeWith(c.geometry);
        EXPECT_TRUE(near(node->getNodeToParentAffineTransform().apply(c.local), c.inParent)) << c.what;
        // The way back is checked from the expected point, not from the computed one, so an error
        // in one direction cannot cancel the same error in the other. The point is changed in
        // place and therefore needs its own copy.
        Vec3 back(c.inParent.x, c.inParent.y, 0);
        node->getParentToNodeTransform().transformPoint(&back);
        EXPECT_TRUE(near(Vec2(back.x, back.y), c.local)) << c.what;
    }
}

TEST_F(NodeTransform, WorldConversionsComposeTheAncestors) {
    // A child point is turned and moved into the root first, then doubled, then shifted by (100,
    // 100). The child's scale is 1, so the factor of 2 comes from the root alone.
    Node* root = nodeWith({{100, 100}, {0, 0}, {200, 200}, 0, 2, 2, false});
    Node* child = nodeWith({{10, 0}, {0.5f, 0.5f}, {20, 10}, 90, 1, 1, false});
    root->addChild(child);

    // Child anchor (10, 5) sits at (10, 0) in the root, which is (120, 100) in the world.
    EXPECT_TRUE(near(child->convertToWorldSpaceAR(Vec2::ZERO), Vec2(120, 100)));
    // The AR variants count from the anchor point and the plain ones from the corner of the
    // content. Here (0, 0) in the first is (10, 5) in the second, so both calls name the same
    // place.
    EXPECT_TRUE(near(child->convertToWorldSpace(Vec2(10, 5)), Vec2(120, 100)));
    // One unit along the child's x axis is one unit clockwise, doubled by the root.
    EXPECT_TRUE(near(child->convertToWorldSpaceAR(Vec2(1, 0)), Vec2(120, 98)));
    EXPECT_TRUE(near(child->convertToNodeSpaceAR(Vec2(120, 98)), Vec2(1, 0)));
    EXPECT_TRUE(near(child->convertToNodeSpace(Vec2(120, 100)), Vec2(10, 5)));

    // Up to an ancestor only.
    Vec3 p(10, 5, 0);
    // The result is in the root's own space, so the root's position and scale are left out. The
    // child's anchor gives its plain position (10, 0) instead of (120, 100).
    child->getNodeToParentTransform(root).transformPoint(&p);
    EXPECT_TRUE(near(Vec2(p.x, p.y), Vec2(10, 0)));
}

TEST_F(NodeTransform, BoundingBoxCoversTheTurnedContent) {
    // A quarter turn swaps the sides, so 40 by 20 becomes 20 by 40. The centre stays at (50, 50),
    // which puts the lower left corner at (50 - 10, 50 - 20) = (40, 30).
    Node* node = nodeWith({{50, 50}, {0.5f, 0.5f}, {40, 20}, 90, 1, 1, false});
    Rect box = node->getBoundingBox();
    EXPECT_TRUE(near(box.origin, Vec2(40, 30)));
    EXPECT_NEAR(box.size.width, 20, 1e-3);
    EXPECT_NEAR(box.size.height, 40, 1e-3);
}

TEST_F(NodeTransform, SkewAndAdditionalTransformApply) {
    Node* node = Node::create();
    // The skew shifts x by y times the tangent of the angle. The tangent of 45 degrees is 1, so
    // (0, 1) moves to (1, 1).
    node->setSkewX(45);
    EXPECT_TRUE(near(node->getNodeToParentAffineTransform().apply(Vec2(0, 1)), Vec2(1, 1)));
    // The skew is taken back first, so that the next result shows the additional transform alone.
    node->setSkewX(0);
    // This transform is the identity with a shift of 5 along x, which takes (1, 1) to (6, 1).
    node->setAdditionalTransform(AffineTransform(1, 0, 0, 1, 5, 0));
    EXPECT_TRUE(near(node->convertToWorldSpace(Vec2(1, 1)), Vec2(6, 1)));
    // A null matrix takes the additional transform away, and the point maps to itself again.
    node->setAdditionalTransform(static_cast<Mat4*>(nullptr));
    EXPECT_TRUE(near(node->convertToWorldSpace(Vec2(1, 1)), Vec2(1, 1)));
}

TEST_F(NodeTransform, NormalizedPositionFollowsTheParentSize) {
    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    Node* child = Node::create();
    parent->addChild(child);
    // The position is a share of the parent's size: half of 200 and a quarter of 100 give (100,
    // 25).
    child->setNormalizedPosition(Vec2(0.5f, 0.25f));
    EXPECT_TRUE(near(child->convertToWorldSpace(Vec2::ZERO), Vec2(100, 25)));
    // Only the parent changes here and no frame or visit follows, so the conversion itself has to
    // pick up the new width: half of 400 is 200.
    parent->setContentSize(Size(400, 100));
    EXPECT_TRUE(near(child->convertToWorldSpace(Vec2::ZERO), Vec2(200, 25)));
    child->setPosition(1, 1);  // a plain position takes over again
    EXPECT_TRUE(near(child->convertToWorldSpace(Vec2::ZERO), Vec2(1, 1)));
}

TEST_F(NodeTransform, TouchesConvertFromViewToNodeSpace) {
    // The height is needed to turn the y axis around. A touch at y = 200 from the top is 320 - 200
    // = 120 from the bottom, and (110, 120) is (10, 20) away from the node's corner at (100, 100).
    director()->setWinSize(Size(480, 320));
    Node* node = nodeWith({{100, 100}, {0, 0}, {50, 50}, 0, 1, 1, false});
    Touch* touch = Touch::create();
    touch->setTouchInfo(0, 110, 200);  // y down from the top of the view
    EXPECT_TRUE(near(node->convertTouchToNodeSpace(touch), Vec2(10, 20)));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    // With the anchor ignored, the corner stays at (100, 100) although the anchor is now the
    // middle. Measured from the middle (25, 25), the touch at (10, 20) becomes (-15, -5).
    node->ignoreAnchorPointForPosition(true);
    EXPECT_TRUE(near(node->convertTouchToNodeSpaceAR(touch), Vec2(-15, -5)));
    EXPECT_TRUE(near(node->convertTouchToNodeSpace(nullptr), Vec2::ZERO));
}

TEST_F(NodeTransform, QuaternionsBecomeEulerAnglesAlsoAtThePoles) {
    // This is both the sine and the cosine of 45 degrees, so (0, h, 0, h) is a turn of 90 degrees
    // about y.
    const float h = std::sqrt(0.5f);
    auto turn = [](float x, float y, float z, float degrees) {
        return Quaternion(Vec3(x, y, z), degrees * 3.14159265f / 180.f);
    };
    struct Case {
        const char* what;
        Quaternion quat;
        Vec3 euler;  // x, y, z in degrees, z clockwise
    };
    // With y at 90 or -90 degrees, the x and z turns act about the same line and only their
    // combination is defined. The rows expect x to be 0 there and z to carry everything. The
    // scaled row has length 2 and a half angle of 0.25 radians, so its angle is 0.5 radians or
    // 28.6479 degrees.
    const Case cases[] = {
        {"none", Quaternion(0, 0, 0, 1), Vec3(0, 0, 0)},
        {"about x", turn(1, 0, 0, 30), Vec3(30, 0, 0)},
        {"about z, counted clockwise", turn(0, 0, 1, 30), Vec3(0, 0, -30)},
        {"y at +90", Quaternion(0, h, 0, h), Vec3(0, 90, 0)},
        {"y at -90", Quaternion(0, -h, 0, h), Vec3(0, -90, 0)},
        {"x turn folded into z at +90", turn(0, 1, 0, 90) * turn(1, 0, 0, 40), Vec3(0, 90, 40)},
        {"x turn folded into z at -90", turn(0, 1, 0, -90) * turn(1, 0, 0, 40), Vec3(0, -90, -40)},
        {"z turn kept at +90", turn(0, 0, 1, 30) * turn(0, 1, 0, 90), Vec3(0, 90, -30)},
        {"the negated quaternion at the pole", Quaternion(0, -h, 0, -h), Vec3(0, 90, 0)},
        {"a half turn of z at the pole", turn(0, 0, 1, 180) * turn(0, 1, 0, 90), Vec3(0, 90, 180)},
        {"scaled", Quaternion(2 * std::sin(0.25f), 0, 0, 2 * std::cos(0.25f)), Vec3(28.6479f, 0, 0)},
        {"near the pole", turn(0, 0, 1, 20) * turn(0, 1, 0, 89.5f) * turn(1, 0, 0, 10), Vec3(10, 89.5f, -20)},
        {"zero: no rotation", Quaternion(0, 0, 0, 0), Vec3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* node = Node::create();
        // Starting from another rotation shows that the setter replaces it. On a fresh node, the
        // rows that expect zero angles would pass even if nothing were set.
        node->setRotation3D(Vec3(1, 2, 3));
        node->setRotationQuat(c.quat);
        const Vec3 euler = node->getRotation3D();
        // An arcsine whose argument rounding has pushed just past 1 gives NaN, and the poles are
        // where that can happen.
        EXPECT_TRUE(std::isfinite(euler.x) && std::isfinite(euler.y) && std::isfinite(euler.z));
        const float tolerance = 0.05f;
        EXPECT_NEAR(euler.x, c.euler.x, tolerance);
        EXPECT_NEAR(euler.y, c.euler.y, tolerance);
        // The remainder brings the difference into the range from -180 to 180, so an angle of -180
        // counts as equal to 180.
        EXPECT_NEAR(std::remainder(euler.z - c.euler.z, 360.f), 0.f, tolerance) << "z is " << euler.z;
        // A zero quaternion has no direction and cannot be normalized, so there is no rotation to
        // compare with.
        if (c.quat == Quaternion::ZERO) continue;
        // The angles turn every axis where the quaternion does.
        const Quaternion expected = c.quat.getNormalized(), back = node->getRotationQuat();
        // The turned axes are compared instead of the four components, because a quaternion and
        // its negative are the same rotation.
        for (const Vec3& v : {Vec3::UNIT_X, Vec3::UNIT_Y, Vec3::UNIT_Z}) {
            const Vec3 want = expected.rotate(v), got = back.rotate(v);
            EXPECT_LT(want.distance(got), 1e-3f) << "(" << got.x << ", " << got.y << ", " << got.z << ") is not (" << want.x
                                                  << ", " << want.y << ", " << want.z << ")";
        }
    }
}
