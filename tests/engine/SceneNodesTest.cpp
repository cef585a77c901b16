// Protected and parallax children, and transitions that move their scenes.
#include "engine/2d/ParallaxNode.h"
#include "engine/2d/ProtectedNode.h"
#include "engine/2d/Scene.h"
#include "engine/actions/IntervalActions.h"
#include "engine/actions/Transitions.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

using namespace tavik2d;
using SceneNodes = nodetest::EngineTest;

TEST_F(SceneNodes, ProtectedChildrenShareTheLifeCycleButNotTheChildList) {
    Scene* scene = Scene::create();
    ProtectedNode* widget = ProtectedNode::create();
    scene->addChild(widget);
    director()->runWithScene(scene);
    frame();
    Node* part = Node::create();
    Node* other = Node::create();
    // The order is 2 and the tag 7. The tag is how the part is found and removed below, while the
    // order only matters once the list is sorted.
    widget->addProtectedChild(part, 2, 7);
    widget->addProtectedChild(other, 1);
    EXPECT_EQ(widget->getChildrenCount(), 0);
    EXPECT_EQ(part->getParent(), widget);
    EXPECT_TRUE(part->isRunning());  // added to a running node: it runs at once
    EXPECT_EQ(widget->getProtectedChildByTag(7), part);
    // The refused call must leave the list at two entries, with the part in it once.
    widget->addProtectedChild(part);  // has a parent already: refused
    EXPECT_EQ(widget->getProtectedChildren().size(), 2);
    // Sorting goes by ascending order, so the child at 1 comes before the one at 2. After the
    // reorder to 5 the part at 2 comes first.
    widget->sortAllProtectedChildren();
    EXPECT_EQ(widget->getProtectedChildren().at(0), other);
    widget->reorderProtectedChild(other, 5);
    widget->sortAllProtectedChildren();
    EXPECT_EQ(widget->getProtectedChildren().at(0), part);

    // The delays are far longer than the test, so an action count that drops to zero can only come
    // from the cleanup.
    part->runAction(DelayTime::create(10));
    other->runAction(DelayTime::create(10));
    widget->removeProtectedChildByTag(7, false);  // without cleanup: its actions stay
    EXPECT_EQ(part->getParent(), nullptr);
    EXPECT_FALSE(part->isRunning());
    EXPECT_EQ(part->getNumberOfRunningActions(), 1);
    widget->removeProtectedChild(other);  // with cleanup
    EXPECT_EQ(other->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(widget->getProtectedChildren().empty());
}

TEST_F(SceneNodes, ProtectedChildrenFollowTheNodesColourAndOpacity) {
    ProtectedNode* widget = ProtectedNode::create();
    Node* part = Node::create();
    widget->addProtectedChild(part);
    widget->setCascadeOpacityEnabled(true);
    widget->setCascadeColorEnabled(true);
    // A child's displayed opacity is its own scaled by the parent's: a full 255 under 128 shows as
    // 128.
    widget->setOpacity(128);
    widget->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(part->getDisplayedOpacity(), 128);
    EXPECT_EQ(part->getDisplayedColor(), Color3B(255, 0, 0));
    // Ending the cascade has to give the child its own values back, full opacity and white, though
    // the parent keeps its settings.
    widget->disableCascadeOpacity();
    widget->disableCascadeColor();
    EXPECT_EQ(part->getDisplayedOpacity(), 255);
    EXPECT_EQ(part->getDisplayedColor(), Color3B::WHITE);
}

TEST_F(SceneNodes, ParallaxChildrenMoveByTheirRatio) {
    ParallaxNode* parallax = ParallaxNode::create();
    Node* far = Node::create();
    Node* near = Node::create();
    parallax->addChild(far, 0, Vec2(0.5f, 0), Vec2(10, 20));
    parallax->addChild(near, 1, Vec2(2, 1), Vec2::ZERO);
    parallax->addChild(Node::create(), 2);  // refused: no ratio
    EXPECT_EQ(parallax->getChildrenCount(), 2);
    parallax->setPosition(100, 50);
    // The positions are read after the visit. The far child ends at (10 + 0.5 * 100, 20 + 0 * 50)
    // = (60, 20), so its own position must be (-40, -30) to offset the parent's movement.
    parallax->visit();
    // Where the children end up in the parallax node's parent: offset + ratio * movement.
    EXPECT_EQ(far->getPosition() + parallax->getPosition(), Vec2(60, 20));
    EXPECT_EQ(near->getPosition() + parallax->getPosition(), Vec2(200, 50));
    // Removal must drop the stored ratio too. The lookup passes null for both results because only
    // its return value matters here.
    parallax->removeChild(far);
    EXPECT_FALSE(parallax->getParallax(far, nullptr, nullptr));
}

TEST_F(SceneNodes, AMoveInTransitionBringsTheSceneInFromItsSide) {
    director()->runWithScene(Scene::create());
    frame();
    Scene* next = Scene::create();
    director()->replaceScene(TransitionMoveInR::create(1.0f, next));
    // A frame of zero length leaves the progress at nothing, so the start position can be compared
    // exactly.
    frame(0.0f);  // the transition starts
    const float width = director()->getWinSize().width;
    ASSERT_GT(width, 0);
    EXPECT_EQ(next->getPosition(), Vec2(width, 0));
    // Two quarters bring a one-second move to its middle. Only the bounds are checked, so the test
    // does not depend on the easing curve.
    frame(0.25f);
    frame(0.25f);
    EXPECT_GT(next->getPositionX(), 0);
    EXPECT_LT(next->getPositionX(), width);
    // Half a second is left and eight frames give two, so the loop normally stops early. The limit
    // keeps a transition that never finishes from hanging the test.
    for (int i = 0; i < 8 && director()->getRunningScene() != next; ++i) frame(0.25f);
    EXPECT_EQ(director()->getRunningScene(), next);
    EXPECT_EQ(next->getPosition(), Vec2::ZERO);
}
