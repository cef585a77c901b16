// Node transforms and the conversions between node, parent and world space.
#include "engine/2d/Node.h"
#include "engine/events/Touch.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

using namespace tavik2d;
using nodetest::EngineTest;

namespace {

::testing::AssertionResult near(const Vec2& actual, const Vec2& expected) {
    if (actual.fuzzyEquals(expected, 1e-3f)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x
                                         << ", " << expected.y << ")";
}

struct Geometry {
    Vec2 position;
    Vec2 anchor;
    Size size;
    float rotation;
    float scaleX, scaleY;
    bool ignoreAnchor;
};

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
    for (const Case& c : cases) {
        Node* node = nodeWith(c.geometry);
        EXPECT_TRUE(near(node->getNodeToParentAffineTransform().apply(c.local), c.inParent)) << c.what;
        Vec3 back(c.inParent.x, c.inParent.y, 0);
        node->getParentToNodeTransform().transformPoint(&back);
        EXPECT_TRUE(near(Vec2(back.x, back.y), c.local)) << c.what;
    }
}

TEST_F(NodeTransform, WorldConversionsComposeTheAncestors) {
    Node* root = nodeWith({{100, 100}, {0, 0}, {200, 200}, 0, 2, 2, false});
    Node* child = nodeWith({{10, 0}, {0.5f, 0.5f}, {20, 10}, 90, 1, 1, false});
    root->addChild(child);

    // Child anchor (10, 5) sits at (10, 0) in the root, which is (120, 100) in the world.
    EXPECT_TRUE(near(child->convertToWorldSpaceAR(Vec2::ZERO), Vec2(120, 100)));
    EXPECT_TRUE(near(child->convertToWorldSpace(Vec2(10, 5)), Vec2(120, 100)));
    // One unit along the child's x axis is one unit clockwise, doubled by the root.
    EXPECT_TRUE(near(child->convertToWorldSpaceAR(Vec2(1, 0)), Vec2(120, 98)));
    EXPECT_TRUE(near(child->convertToNodeSpaceAR(Vec2(120, 98)), Vec2(1, 0)));
    EXPECT_TRUE(near(child->convertToNodeSpace(Vec2(120, 100)), Vec2(10, 5)));

    // Up to an ancestor only.
    Vec3 p(10, 5, 0);
    child->getNodeToParentTransform(root).transformPoint(&p);
    EXPECT_TRUE(near(Vec2(p.x, p.y), Vec2(10, 0)));
}

TEST_F(NodeTransform, BoundingBoxCoversTheTurnedContent) {
    Node* node = nodeWith({{50, 50}, {0.5f, 0.5f}, {40, 20}, 90, 1, 1, false});
    Rect box = node->getBoundingBox();
    EXPECT_TRUE(near(box.origin, Vec2(40, 30)));
    EXPECT_NEAR(box.size.width, 20, 1e-3);
    EXPECT_NEAR(box.size.height, 40, 1e-3);
}

TEST_F(NodeTransform, SkewAndAdditionalTransformApply) {
    Node* node = Node::create();
    node->setSkewX(45);
    EXPECT_TRUE(near(node->getNodeToParentAffineTransform().apply(Vec2(0, 1)), Vec2(1, 1)));
    node->setSkewX(0);
    node->setAdditionalTransform(AffineTransform(1, 0, 0, 1, 5, 0));
    EXPECT_TRUE(near(node->convertToWorldSpace(Vec2(1, 1)), Vec2(6, 1)));
    node->setAdditionalTransform(static_cast<Mat4*>(nullptr));
    EXPECT_TRUE(near(node->convertToWorldSpace(Vec2(1, 1)), Vec2(1, 1)));
}

TEST_F(NodeTransform, NormalizedPositionFollowsTheParentSize) {
    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    Node* child = Node::create();
    parent->addChild(child);
    child->setNormalizedPosition(Vec2(0.5f, 0.25f));
    EXPECT_TRUE(near(child->convertToWorldSpace(Vec2::ZERO), Vec2(100, 25)));
    parent->setContentSize(Size(400, 100));
    EXPECT_TRUE(near(child->convertToWorldSpace(Vec2::ZERO), Vec2(200, 25)));
    child->setPosition(1, 1);  // a plain position takes over again
    EXPECT_TRUE(near(child->convertToWorldSpace(Vec2::ZERO), Vec2(1, 1)));
}

TEST_F(NodeTransform, TouchesConvertFromViewToNodeSpace) {
    director()->setWinSize(Size(480, 320));
    Node* node = nodeWith({{100, 100}, {0, 0}, {50, 50}, 0, 1, 1, false});
    Touch* touch = Touch::create();
    touch->setTouchInfo(0, 110, 200);  // y down from the top of the view
    EXPECT_TRUE(near(node->convertTouchToNodeSpace(touch), Vec2(10, 20)));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->ignoreAnchorPointForPosition(true);
    EXPECT_TRUE(near(node->convertTouchToNodeSpaceAR(touch), Vec2(-15, -5)));
    EXPECT_TRUE(near(node->convertTouchToNodeSpace(nullptr), Vec2::ZERO));
}
