// Action stepping: interval progress, the composites, instant actions and the action manager.
#include "engine/2d/ActionManager.h"
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/actions/Speed.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavik2d;
using nodetest::EngineTest;

namespace {

// Moves its target's x from one value to another, like a move action, and logs each update.
class SlideX : public ActionInterval {
public:
    // Returns an autoreleased action, so a caller that wants to look at it after later frames has
    // to retain it. Without a journal the updates move the target but leave no log.
    static SlideX* create(float duration, float from, float to, std::vector<std::string>* journal = nullptr) {
        auto* action = new SlideX();
        action->initWithDuration(duration);
        action->_from = from;
        action->_to = to;
        action->_journal = journal;
        action->autorelease();
        return action;
    }
    // Copies the settings but no progress or target. The clone writes to the same journal as the
    // original, as does the reversed action, which swaps the two end points.
    SlideX* clone() const override { return create(_duration, _from, _to, _journal); }
    SlideX* reverse() const override { return create(_duration, _to, _from, _journal); }
    // Receives progress from 0 to 1, not seconds: sliding from 10 to 20 at t = 0.5 puts x at 15.
    void update(float t) override {
        if (_target) _target->setPositionX(_from + (_to - _from) * t);
        // Names the slide by its end point and cuts both numbers to four characters, so 10 at half
        // time reads "slide 10.0 @0.50".
        if (_journal) _journal->push_back("slide " + std::to_string(_to) .substr(0, 4) + " @" + std::to_string(t).substr(0, 4));
    }

private:
    float _from = 0, _to = 0;
    std::vector<std::string>* _journal = nullptr;
};

// The lambda copies the text but keeps the journal by pointer, so the journal must live as long as
// the action can fire.
CallFunc* note(std::vector<std::string>* journal, const std::string& text) {
    return CallFunc::create([journal, text] { journal->push_back(text); });
}

} // namespace

// Fixture with one node inside a running scene. Actions of nodes outside the running scene wait,
// so the scene is started and one frame is run before a test adds its actions. In the tests, time
// moves only through frame, and the first step of an action counts no time whatever its length.
class Actions : public EngineTest {
protected:
    void SetUp() override {
        scene = Scene::create();
        node = Node::create();
        scene->addChild(node);
        director()->runWithScene(scene);
        frame();
    }
    void run(Action* action) { node->runAction(action); }
    void frames(int count, float dt) {
        for (int i = 0; i < count; ++i) frame(dt);
    }

    Scene* scene = nullptr;
    Node* node = nullptr;
    // Kept in the fixture so that the pointers held by actions stay valid throughout a test, past
    // the end of any single frame.
    std::vector<std::string> journal;
};

// Five frames of 0.25 s give 1 s of progress: the first counts nothing, the next two reach 0.5 s
// and x = 50, the last two reach 1 s and x = 100.
TEST_F(Actions, IntervalProgressStartsAtTheFirstStepAndEndsDone) {
    run(SlideX::create(1, 0, 100));
    frame(0.25f);  // the first step counts no time
    EXPECT_FLOAT_EQ(node->getPositionX(), 0);
    frames(2, 0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    frames(2, 0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);  // done actions leave the manager
}

// The two slides share one second, with instants at 0, 0.5 and 1 s. The journal shows the order
// within a frame as well as across frames.
TEST_F(Actions, SequenceRunsEachActionInItsTimeAndFiresInstantsAtTheirPlace) {
    run(Sequence::create({note(&journal, "start"), SlideX::create(0.5f, 0, 10, &journal), note(&journal, "middle"),
                          SlideX::create(0.5f, 10, 20, &journal), note(&journal, "end")}));
    frame(0.25f);
    EXPECT_EQ(journal, (std::vector<std::string>{"start", "slide 10.0 @0.00"}));
    journal.clear();
    frames(2, 0.25f);
    // At 0.25 s the first slide is half done. At 0.5 s it gets its final update before "middle"
    // fires, and only then does the second slide start at 0, all in the same frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"slide 10.0 @0.50", "slide 10.0 @1.00", "middle", "slide 20.0 @0.00"}));
    journal.clear();
    frame(0.5f);  // straight to the end: the last slide finishes, then the closing instant
    EXPECT_EQ(journal, (std::vector<std::string>{"slide 20.0 @1.00", "end"}));
    EXPECT_FLOAT_EQ(node->getPositionX(), 20);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// With no duration there is no progress to divide up, so both instants must fire, in order, in the
// step that also completes the sequence. An empty list gives null and not an empty action.
TEST_F(Actions, SequenceOfInstantsCompletesInOneStep) {
    run(Sequence::create({note(&journal, "a"), note(&journal, "b")}));
    frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(Sequence::create(Vector<FiniteTimeAction*>()), nullptr);
}

// The inner sequence lasts 0.5 s, three laps 1.5 s. After 0.75 s one lap is noted and the second
// is half way, so x is 5 again; a slide that was not restarted would stay at 10.
TEST_F(Actions, RepeatRestartsItsInnerActionEachRun) {
    run(Repeat::create(Sequence::create({SlideX::create(0.5f, 0, 10), note(&journal, "lap")}), 3));
    frames(4, 0.25f);  // first step counts nothing, then 0.75 s
    EXPECT_EQ(journal.size(), 1u);
    EXPECT_FLOAT_EQ(node->getPositionX(), 5);
    frames(4, 0.25f);
    EXPECT_EQ(journal.size(), 3u);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10);
}

// Time beyond the end of a run belongs to the next one, so the loop does not drift. 1.5 s shows x
// at 50; another 10.25 s makes 11.75 s, which is 0.75 s into a run and shows 75.
TEST_F(Actions, RepeatForeverCarriesTheOvershootIntoTheNextRun) {
    Action* forever = RepeatForever::create(SlideX::create(1, 0, 100));
    run(forever);
    frame(0.5f);
    frames(3, 0.5f);  // 1.5 s in: half way through the second run
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);
    EXPECT_FALSE(forever->isDone());
    frame(10.25f);  // whole runs lost in a long frame are skipped
    EXPECT_FLOAT_EQ(node->getPositionX(), 75);
}

// Both slides start together: 0.25 s in, the long one is at 25 of 100 and the short one at 5 of
// 10. The short one then holds its end value while the spawn goes on until 1 s.
TEST_F(Actions, SpawnRunsTogetherUntilTheLongestEnds) {
    Node* other = Node::create();
    scene->addChild(other);
    // TargetedAction sends its slide to other, but the spawn runs on node, which is why the
    // running count is read from node.
    run(Spawn::create({SlideX::create(1, 0, 100), TargetedAction::create(other, SlideX::create(0.5f, 0, 10))}));
    frame(0.25f);
    frame(0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 25);
    EXPECT_FLOAT_EQ(other->getPositionX(), 5);
    frames(2, 0.25f);
    EXPECT_FLOAT_EQ(other->getPositionX(), 10);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    frame(0.25f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// At double speed the one-second slide needs 0.5 s. After the uncounted first step, one frame of
// 0.25 s brings it to half and the next one finishes it.
TEST_F(Actions, SpeedScalesTheInnerTime) {
    run(Speed::create(SlideX::create(1, 0, 100), 2));
    frame(0.25f);
    frame(0.25f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);
    frame(0.25f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// The reversed sequence swaps the order of its parts and reverses each of them: first the delay of
// 1 s, then a slide from 10 to 0. After one counted second the slide is at its start, 10, and half
// a second later at 5.
TEST_F(Actions, ClonesAndReversesAreFreshActions) {
    auto* sequence = Sequence::create({SlideX::create(1, 0, 10), DelayTime::create(1)});
    Sequence* copy = sequence->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, sequence);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2);
    Sequence* reversed = sequence->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 2);
    run(reversed);
    frame();
    frame(1);  // the delay came first; the reversed slide starts from 10
    EXPECT_FLOAT_EQ(node->getPositionX(), 10);
    frame(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 5);
}

// The callback removes actions while the manager is stepping through them: the sequence it is part
// of, a later action of the same node, and the action of a node that leaves the scene. The manager
// has to finish its pass without stepping what was removed.
TEST_F(Actions, ActionsMayStopThemselvesAndOthersWhileTheyStep) {
    Node* doomed = Node::create();
    scene->addChild(doomed);
    doomed->runAction(DelayTime::create(5));
    // The slide has no duration, so the callback fires within the first frame and while the
    // sequence is still being stepped.
    run(Sequence::create({SlideX::create(0, 0, 1), CallFunc::create([&] {
                              node->stopAllActions();
                              doomed->removeFromParent();
                          })}));
    run(SlideX::create(1, 0, 100));
    frame();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    frame();
    // Counts across all nodes, so the five-second delay of the removed node must be gone as well.
    EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActions(), 0);
}

// Flags are compared as bits: 0x4 selects the tagged action and leaves the one with 0x1, as they
// share no bit. No frame runs in this test, so the autorelease pool is not drained while the
// pointers are in use.
TEST_F(Actions, TagsAndFlagsSelectActions) {
    Action* tagged = DelayTime::create(1);
    tagged->setTag(5);
    tagged->setFlags(0x4);
    Action* other = DelayTime::create(1);
    other->setFlags(0x1);
    run(tagged);
    run(other);
    EXPECT_EQ(node->getActionByTag(5), tagged);
    node->stopActionsByFlags(0x4);
    EXPECT_EQ(node->getActionByTag(5), nullptr);
    EXPECT_EQ(tagged->getTarget(), nullptr);  // a removed action forgets its node
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    node->stopAction(other);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// Waiting uses up no time. Of the two frames after the node joins the scene one is counted, so x
// is 50; if the three earlier frames had counted, the slide would already be over.
TEST_F(Actions, ActionsOfNodesOutsideTheRunningSceneWait) {
    Node* loose = Node::create();
    loose->runAction(SlideX::create(1, 0, 100));
    frames(3, 0.5f);
    EXPECT_FLOAT_EQ(loose->getPositionX(), 0);
    scene->addChild(loose);
    frames(2, 0.5f);
    EXPECT_FLOAT_EQ(loose->getPositionX(), 50);
}

// A CallFunc without a C++ function still runs as an action, but reports to the script engine. The
// event carries the action itself, which lets the script side find the handler that belongs to it.
TEST_F(Actions, CallFuncWithoutAFunctionAsksTheScriptEngine) {
    auto* scripts = installScriptEngine();
    CallFunc* call = CallFunc::create();
    run(call);
    frame();
    auto events = scripts->ofKind(ScriptEventKind::CallFuncAction);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].object, call);
}

// Instants need one frame each time, even as a sequence of two. The toggle comes after Hide, so it
// is expected to make the node visible again.
TEST_F(Actions, InstantActionsChangeTheirTarget) {
    node->setVisible(true);
    run(Sequence::create({Hide::create(), Place::create(Vec2(3, 4))}));
    frame();
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getPosition(), Vec2(3, 4));
    run(ToggleVisibility::create());
    frame();
    EXPECT_TRUE(node->isVisible());

    // RemoveSelf takes the node out of the scene and with it the scene's reference. The extra one
    // keeps the node alive for the check of its parent and is given back at the end.
    node->retain();
    run(RemoveSelf::create());
    frame();
    EXPECT_EQ(node->getParent(), nullptr);
    node->release();
}
