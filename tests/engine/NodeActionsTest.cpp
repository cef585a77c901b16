// The actions that animate node properties, and the easing curves.
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/actions/EaseActions.h"
#include "engine/actions/NodeActions.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tavik2d;
using nodetest::EngineTest;

class NodeActions : public EngineTest {
protected:
    void SetUp() override {
        scene = Scene::create();
        node = Node::create();
        scene->addChild(node);
        // The director switches scenes in the next frame. The frame that follows makes the scene
        // and its node running before a test adds actions to them.
        director()->runWithScene(scene);
        frame();
    }
    // Runs the action to its end in steps of a quarter of its duration (plus the first step).
    void runToEnd(Action* action, float duration) {
        // The first frame only starts the action, at time zero. The four quarter steps then add up
        // to the whole duration, so a duration of 2 is run as four steps of 0.5.
        node->runAction(action);
        frame();
        for (int i = 0; i < 4; ++i) frame(duration / 4);
    }

    Scene* scene = nullptr;
    Node* node = nullptr;
};

TEST_F(NodeActions, EachActionReachesItsEndState) {
    // Each row builds its action through a function, at the moment it is needed. A frame drains
    // the autorelease pool, so actions created together with the table could be gone before a
    // later row runs them.
    struct Case {
        const char* what;
        std::function<Action*()> make;
        std::function<void(Node*)> prepare;
        std::function<void(Node*)> check;
    } cases[] = {
        {"move to", [] { return MoveTo::create(1, Vec2(10, 20)); }, [](Node* n) { n->setPosition(5, 5); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(10, 20)); }},
        {"move by", [] { return MoveBy::create(1, Vec2(10, 20)); }, [](Node* n) { n->setPosition(5, 5); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(15, 25)); }},
        {"rotate to the short way", [] { return RotateTo::create(1, 350); }, [](Node* n) { n->setRotation(10); },
         [](Node* n) { EXPECT_FLOAT_EQ(n->getRotation(), -10); }},
        {"rotate by", [] { return RotateBy::create(1, 90); }, [](Node* n) { n->setRotation(10); },
         [](Node* n) { EXPECT_FLOAT_EQ(n->getRotation(), 100); }},
        {"scale by", [] { return ScaleBy::create(1, 2, 3); }, [](Node* n) { n->setScale(2); },
         [](Node* n) {
             // The factors multiply the scale the node had at the start: 2 * 2 gives 4 across and
             // 2 * 3 gives 6 up.
             EXPECT_FLOAT_EQ(n->getScaleX(), 4);
             EXPECT_FLOAT_EQ(n->getScaleY(), 6);
         }},
        {"fade in", [] { return FadeIn::create(1); }, [](Node* n) { n->setOpacity(0); },
         [](Node* n) { EXPECT_EQ(n->getOpacity(), 255); }},
        {"tint by clamps", [] { return TintBy::create(1, 100, -100, 0); },
         [](Node* n) { n->setColor(Color3B(200, 50, 7)); },
         [](Node* n) { EXPECT_EQ(n->getColor(), Color3B(255, 0, 7)); }},
        {"jump lands on the target", [] { return JumpTo::create(1, Vec2(30, 0), 50, 3); },
         [](Node* n) { n->setPosition(0, 0); }, [](Node* n) { EXPECT_TRUE(n->getPosition().fuzzyEquals(Vec2(30, 0), 1e-3f)); }},
        {"blink restores visibility", [] { return Blink::create(1, 3); }, [](Node* n) { n->setVisible(true); },
         [](Node* n) { EXPECT_TRUE(n->isVisible()); }},
        {"eased move still ends on the target", [] { return EaseBackOut::create(MoveTo::create(1, Vec2(8, 8))); },
         [](Node* n) { n->setPosition(0, 0); }, [](Node* n) { EXPECT_TRUE(n->getPosition().fuzzyEquals(Vec2(8, 8), 1e-3f)); }},
    };
    // The expected values follow from the prepared state. Moving by (10, 20) from (5, 5) ends at
    // (15, 25). Turning from 10 to 350 degrees the short way is a turn of -20, so the rotation
    // ends at -10. Tinting (200, 50, 7) by (100, -100, 0) would give 300 and -50, which clamp to
    // 255 and 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one node, so each has to set the property its result depends on.
        // Otherwise it would start from what the row before left behind.
        c.prepare(node);
        runToEnd(c.make(), 1);
        c.check(node);
        // A finished action has to leave the node by itself. One that stayed would keep changing
        // the node during the rows that follow.
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    }
}

TEST_F(NodeActions, MovesOnOneNodeAddUp) {
    node->setPosition(0, 0);
    node->runAction(MoveBy::create(1, Vec2(10, 0)));
    node->runAction(MoveBy::create(1, Vec2(0, 10)));
    // This frame starts both moves at time zero, so the half second after it brings each of them
    // exactly to its middle.
    frame();
    frame(0.5f);
    // Each move has to add its own share to the current position. If each one wrote a position
    // computed from its own start, the later write would win and one of the two coordinates would
    // still be 0.
    EXPECT_TRUE(node->getPosition().fuzzyEquals(Vec2(5, 5), 1e-4f));
    frame(0.5f);
    EXPECT_TRUE(node->getPosition().fuzzyEquals(Vec2(10, 10), 1e-4f));
}

TEST_F(NodeActions, ReversedMovesComeBack) {
    node->setPosition(3, 4);
    MoveBy* there = MoveBy::create(1, Vec2(10, -10));
    // The two moves last one second each, hence the total of 2. The node goes from (3, 4) to (13,
    // -6) and back again. The reverse is made before anything runs, so it can depend only on the
    // offset and not on where the node is.
    runToEnd(Sequence::create({there, there->reverse()}), 2);
    EXPECT_TRUE(node->getPosition().fuzzyEquals(Vec2(3, 4), 1e-4f));
    EXPECT_EQ(MoveTo::create(1, Vec2(0, 0))->reverse(), nullptr);  // a place has no reverse
}

TEST_F(NodeActions, EveryEaseStartsAtZeroAndEndsAtOne) {
    // One inner action serves all the eases. Nothing is run in this test: the curves are called
    // directly, so sharing it does no harm.
    ActionInterval* inner = DelayTime::create(1);
    // The name beside each ease is printed on failure, because the checks in the loop look the
    // same for every entry.
    std::vector<std::pair<const char*, ActionEase*>> eases = {
        {"In", EaseIn::create(inner, 2)}, {"Out", EaseOut::create(inner, 2)}, {"InOut", EaseInOut::create(inner, 3)},
        {"ExponentialIn", EaseExponentialIn::create(inner)}, {"ExponentialOut", EaseExponentialOut::create(inner)},
        {"ExponentialInOut", EaseExponentialInOut::create(inner)}, {"SineIn", EaseSineIn::create(inner)},
        {"SineOut", EaseSineOut::create(inner)}, {"SineInOut", EaseSineInOut::create(inner)},
        {"ElasticIn", EaseElasticIn::create(inner)}, {"ElasticOut", EaseElasticOut::create(inner, 0.45f)},
        {"ElasticInOut", EaseElasticInOut::create(inner)}, {"BounceIn", EaseBounceIn::create(inner)},
        {"BounceOut", EaseBounceOut::create(inner)}, {"BounceInOut", EaseBounceInOut::create(inner)},
        {"BackIn", EaseBackIn::create(inner)}, {"BackOut", EaseBackOut::create(inner)},
        {"BackInOut", EaseBackInOut::create(inner)}, {"QuadraticIn", EaseQuadraticActionIn::create(inner)},
        {"QuadraticOut", EaseQuadraticActionOut::create(inner)}, {"QuadraticInOut", EaseQuadraticActionInOut::create(inner)},
        {"CubicIn", EaseCubicActionIn::create(inner)}, {"CubicOut", EaseCubicActionOut::create(inner)},
        {"CubicInOut", EaseCubicActionInOut::create(inner)}, {"QuarticIn", EaseQuarticActionIn::create(inner)},
        {"QuarticOut", EaseQuarticActionOut::create(inner)}, {"QuarticInOut", EaseQuarticActionInOut::create(inner)},
        {"QuinticIn", EaseQuinticActionIn::create(inner)}, {"QuinticOut", EaseQuinticActionOut::create(inner)},
        {"QuinticInOut", EaseQuinticActionInOut::create(inner)}, {"CircleIn", EaseCircleActionIn::create(inner)},
        {"CircleOut", EaseCircleActionOut::create(inner)}, {"CircleInOut", EaseCircleActionInOut::create(inner)},
        {"Bezier", EaseBezierAction::create(inner)},
    };
    for (auto& [name, ease] : eases) {
        // The lines below use the pointer, so a creator that returned null has to end the test
        // here.
        ASSERT_NE(ease, nullptr) << name;
        // A curve that did not start at 0 would make the eased action jump on its first step, and
        // one that did not end at 1 would miss the target. In between it may leave that range, as
        // the back and elastic curves do.
        EXPECT_NEAR(ease->ease(0), 0, 1e-5) << name;
        EXPECT_NEAR(ease->ease(1), 1, 1e-5) << name;
        EXPECT_EQ(ease->getInnerAction(), inner) << name;
        // An ease bends time but does not stretch it, so its duration is that of the inner action.
        EXPECT_FLOAT_EQ(ease->getDuration(), 1) << name;
        // Every ease must offer a reverse, and the reversed curve has to reach the end value too.
        // Which curve that is stays open here.
        ActionEase* reversed = ease->reverse();
        ASSERT_NE(reversed, nullptr) << name;
        EXPECT_NEAR(reversed->ease(1), 1, 1e-5) << name;
    }
    // In and out curves mirror each other.
    EXPECT_NEAR(EaseSineIn::create(inner)->ease(0.3f), 1 - EaseSineOut::create(inner)->ease(0.7f), 1e-5);
    // An ease has nothing to drive without an inner action, so the creator answers null instead of
    // an object that fails later.
    EXPECT_EQ(EaseSineIn::create(nullptr), nullptr);
}
