// The node tree: children, order, running state, life-cycle script events and cleanup.
#include "engine/2d/Component.h"
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavik2d;
using nodetest::EngineTest;

namespace {

// Comparing names instead of pointers makes a failed order readable.
std::vector<std::string> namesOf(const Vector<Node*>& nodes) {
    std::vector<std::string> names;
    for (Node* node : nodes) names.push_back(node->getName());
    return names;
}

Node* named(const std::string& name) {
    Node* node = Node::create();
    node->setName(name);
    return node;
}

} // namespace

using NodeTree = EngineTest;

TEST_F(NodeTree, ChildrenAreRetainedAndKnowTheirParent) {
    Node* parent = Node::create();
    Node* child = Node::create();
    // The second argument is the local z-order and the third is the tag used for the lookups
    // below.
    parent->addChild(child, 3, 7);
    EXPECT_EQ(child->getParent(), parent);
    // One reference is the parent's, and the other is still waiting in the autorelease pool.
    EXPECT_EQ(child->getReferenceCount(), 2u);
    EXPECT_EQ(child->getLocalZOrder(), 3);
    EXPECT_EQ(parent->getChildByTag(7), child);
    EXPECT_EQ(parent->getChildByTag(8), nullptr);

    parent->removeChildByTag(7);
    EXPECT_EQ(child->getParent(), nullptr);
    // The parent has given its reference back. The one in the pool keeps the child alive, so it
    // can still be asked after the removal.
    EXPECT_EQ(child->getReferenceCount(), 1u);
    EXPECT_EQ(parent->getChildrenCount(), 0);
}

TEST_F(NodeTree, RefusesChildrenThatWouldBreakTheTree) {
    LogCapture log;
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* other = Node::create();
    parent->addChild(child);

    // Each of these four calls has to be refused and leave both nodes as they were. A second
    // parent would leave the child in two lists, and a cycle would let a walk over the tree run
    // forever.
    other->addChild(child);   // already has a parent
    child->addChild(parent);  // its own ancestor
    parent->addChild(parent); // itself
    parent->addChild(nullptr);

    EXPECT_EQ(child->getParent(), parent);
    EXPECT_EQ(other->getChildrenCount(), 0);
    EXPECT_EQ(child->getChildrenCount(), 0);
    EXPECT_EQ(parent->getChildrenCount(), 1);
    // Exactly one line is expected for each refused call, so the accepted one at the start must
    // log nothing.
    EXPECT_EQ(log.lines().size(), 4u);
}

TEST_F(NodeTree, SortIsByLocalZOrderThenOrderOfArrival) {
    Node* parent = Node::create();
    parent->addChild(named("a"), 1);
    parent->addChild(named("b"), -1);
    parent->addChild(named("c"), 1);
    parent->addChild(named("d"), 0);
    // Unsorted until asked (visit sorts first).
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"a", "b", "c", "d"}));
    // The z-orders are 1, -1, 1 and 0, so b comes first and d second. The children a and c share a
    // z-order and keep the order in which they were added.
    parent->sortAllChildren();
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"b", "d", "a", "c"}));

    // Reordering makes the child a new arrival within its z-order.
    parent->reorderChild(parent->getChildByName("a"), 1);
    // By now the arrivals in z-order 1 are c, then a, which was reordered, then b, which comes up
    // from -1. Only d is left below them.
    parent->getChildByName("b")->setLocalZOrder(1);
    parent->visit();
    EXPECT_EQ(namesOf(parent->getChildren()), (std::vector<std::string>{"d", "c", "a", "b"}));
}

TEST_F(NodeTree, ChildrenFoundByNameAndPath) {
    Node* root = named("root");
    Node* menu = named("menu");
    root->addChild(menu);
    menu->addChild(named("item1"));
    menu->addChild(named("item2"));
    root->addChild(named("item3"));

    // A slash steps down one level, two slashes at the start search the whole tree, and two dots
    // step up to the parent. The names between them are patterns that must match, so one path can
    // find several nodes.
    struct Case {
        std::string path;
        std::vector<std::string> found;
    } cases[] = {
        {"menu", {"menu"}},
        {"menu/item[0-9]", {"item1", "item2"}},
        {"//item[0-9]", {"item1", "item2", "item3"}},
        {"menu/item1/..", {"menu"}},
        {"nothing", {}},
        {"menu/(", {}},  // an invalid pattern finds nothing
    };
    LogCapture log;
    for (const Case& c : cases) {
        std::vector<std::string> found;
        root->enumerateChildren(c.path, [&](Node* node) {
            found.push_back(node->getName());
            // Returning false asks for the next match, so all of them are collected.
            return false;
        });
        EXPECT_EQ(found, c.found) << c.path;
    }
    int calls = 0;
    // Three nodes match, but the callback answers true on its second call, which ends the search
    // and leaves the count at 2.
    root->enumerateChildren("//item[0-9]", [&](Node*) { return ++calls == 2; });
    EXPECT_EQ(calls, 2);
}

TEST_F(NodeTree, RunningFollowsTheRunningSceneBothWays) {
    Scene* scene = Scene::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    // The grandchild is attached before the scene runs, so it can only start running through its
    // ancestors.
    child->addChild(grandchild);
    scene->addChild(child);
    director()->runWithScene(scene);
    EXPECT_FALSE(scene->isRunning());  // the switch happens in the next frame
    frame();
    EXPECT_TRUE(scene->isRunning());
    EXPECT_TRUE(grandchild->isRunning());

    Node* late = Node::create();
    // The parent is already running, so the new child has to start at once, without waiting for a
    // frame.
    child->addChild(late);
    EXPECT_TRUE(late->isRunning());

    child->retain();  // the frame drained the pool: the parent holds the only reference
    // Passing false skips the cleanup, but the nodes must stop running all the same, down to the
    // grandchild.
    child->removeFromParentAndCleanup(false);
    EXPECT_FALSE(child->isRunning());
    EXPECT_FALSE(grandchild->isRunning());
    child->release();
}

TEST_F(NodeTree, LifecycleScriptEventsCarryTheActionNumbers) {
    // The recording engine has to be in place before the frame that enters the scene, or the enter
    // events would be lost.
    auto* scripts = installScriptEngine();
    Scene* scene = Scene::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    director()->runWithScene(scene);
    frame();

    EXPECT_EQ(scripts->lifecycleOf(parent), (std::vector<int>{Node::kNodeOnEnter, Node::kNodeOnEnterTransitionDidFinish}));
    // The parent hears its enter after its children entered.
    size_t parentEnter = 0, childEnter = 0;
    // The numbers alone do not show the order between two nodes, so this finds where each enter
    // event stands in the whole record. Enter has the number 0. If neither were found, both
    // indexes would stay 0 and the comparison below would fail.
    for (size_t i = 0; i < scripts->events.size(); ++i) {
        if (scripts->events[i].object == parent && scripts->events[i].number == 0) parentEnter = i;
        if (scripts->events[i].object == child && scripts->events[i].number == 0) childEnter = i;
    }
    EXPECT_LT(childEnter, parentEnter);

    // The frame has drained the pool, so only the scene still holds the parent. Without this
    // reference the removal would destroy it and the child, whose address is looked up afterwards.
    parent->retain();
    // Called without an argument, the removal includes the cleanup, which is why the cleanup event
    // ends the list below.
    parent->removeFromParent();
    EXPECT_EQ(scripts->lifecycleOf(child),
              (std::vector<int>{0, 2, Node::kNodeOnExitTransitionDidStart, Node::kNodeOnExit, Node::kNodeOnCleanup}));
    parent->release();
}

TEST_F(NodeTree, AnExitHandlerThatRemovesTheNodeAgainIsHarmless) {
    auto* scripts = installScriptEngine();
    Scene* scene = Scene::create();
    Node* child = Node::create();
    scene->addChild(child);
    director()->runWithScene(scene);
    frame();
    // The hook runs inside each delivery, so the child asks to be removed again while its first
    // removal is still under way. It is set after the frame, because the enter events would
    // otherwise trigger it too.
    scripts->hook = [child](const nodetest::ScriptEvent& event) {
        if (event.object == child) child->removeFromParent();
    };
    child->retain();
    child->removeFromParent();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 0);
    // After the two enter events, each step of leaving appears once: 3 for the start of the exit
    // transition, 1 for the exit and 4 for the cleanup. A nested removal that started over would
    // repeat some of them.
    EXPECT_EQ(scripts->lifecycleOf(child), (std::vector<int>{0, 2, 3, 1, 4}));
    child->release();
}

TEST_F(NodeTree, NoScriptEventsWithoutAScriptEngine) {
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    frame();  // must not touch a script engine that is not there
    EXPECT_TRUE(scene->isRunning());
}

TEST_F(NodeTree, CleanupStopsActionsAndSchedulesOfTheWholeSubtree) {
    auto* scripts = installScriptEngine();
    Scene* scene = Scene::create();
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    director()->runWithScene(scene);
    frame();

    int ticks = 0;
    // The function schedule and the action sit on the child and the script update on the parent,
    // so the cleanup has to cover both levels.
    child->schedule([&](float) { ++ticks; }, "tick");
    // The delay is far longer than the frames run here, so the action can only end through the
    // cleanup.
    child->runAction(DelayTime::create(10));
    parent->scheduleUpdateWithPriorityLua(42, 0);
    frame();
    frame();
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(child->getNumberOfRunningActions(), 1);

    parent->retain();
    parent->removeFromParent();
    EXPECT_FALSE(child->isScheduled("tick"));
    EXPECT_EQ(child->getNumberOfRunningActions(), 0);
    EXPECT_FALSE(director()->getScheduler()->isUpdateScheduled(parent));
    // The script update ended, so its handler went back to the script engine.
    EXPECT_EQ(scripts->released, std::vector<int>{42});
    // One more frame shows that the schedule is really gone: the count has to stay at 2.
    frame();
    EXPECT_EQ(ticks, 2);
    parent->release();
}

TEST_F(NodeTree, ScriptUpdateTicksWithTheNodeAndItsDelta) {
    auto* scripts = installScriptEngine();
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    frame();
    scene->scheduleUpdateWithPriorityLua(9, 0);
    // The two steps differ in length, so the recorded times show that each tick carries the delta
    // of its own frame.
    frame(0.25f);
    frame(0.5f);
    auto ticks = scripts->ofKind(ScriptEventKind::ScheduleTick);
    // The checks below index into the list, so a wrong count has to end the test here.
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[1].number, 9);
    EXPECT_EQ(ticks[1].object, scene);
    EXPECT_FLOAT_EQ(ticks[0].elapsed, 0.25f);
    EXPECT_FLOAT_EQ(ticks[1].elapsed, 0.5f);
    // Replacing the script update gives the old handler back.
    scene->scheduleUpdateWithPriorityLua(10, 0);
    EXPECT_EQ(scripts->released, std::vector<int>{9});
}

TEST_F(NodeTree, PausedNodesKeepTheirSchedulesUntilResumed) {
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    frame();
    int ticks = 0;
    scene->schedule([&](float) { ++ticks; }, "tick");
    frame();
    scene->pause();
    // The two paused frames add no tick, and they are not made up for later. One tick before the
    // pause and one after it give 2.
    frame();
    frame();
    scene->resume();
    frame();
    EXPECT_EQ(ticks, 2);
}

TEST_F(NodeTree, ComponentsFollowTheirOwner) {
    // This component counts the calls it gets from its node, so the test can tell a missing call
    // from a repeated one.
    struct Counting : Component {
        int updates = 0, adds = 0, removes = 0, enters = 0;
        void update(float) override { ++updates; }
        void onAdd() override { ++adds; }
        void onRemove() override { ++removes; }
        void onEnter() override { ++enters; }
    };
    Scene* scene = Scene::create();
    director()->runWithScene(scene);
    frame();
    // The component is made with new, so the test owns a reference beside the scene's. It stays
    // readable after the removal and has to be released at the end.
    auto* component = new Counting();
    component->setName("counter");
    EXPECT_TRUE(scene->addComponent(component));
    auto* twin = new Counting();
    twin->setName("counter");
    EXPECT_FALSE(scene->addComponent(twin));  // names are unique per node
    frame();
    frame();
    EXPECT_EQ(component->updates, 2);
    // The scene entered before the component came, so this one call comes from joining a node that
    // is already running.
    EXPECT_EQ(component->enters, 1);
    EXPECT_EQ(scene->getComponent("counter"), component);
    EXPECT_TRUE(scene->removeComponent("counter"));
    EXPECT_EQ(component->removes, 1);
    // A removed component must forget its node, or it would point to an owner that may be
    // destroyed before it.
    EXPECT_EQ(component->getOwner(), nullptr);
    component->release();
    twin->release();
}

TEST_F(NodeTree, OpacityAndColourCascadeWhenEnabled) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    child->setOpacity(200);
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 200);  // cascading is off by default

    parent->setCascadeOpacityEnabled(true);
    // The displayed value is the child's own opacity scaled by the parent's: 200 * 128 / 255 is
    // 100 in whole numbers. The child's own value stays 200, so nothing is lost when the parent
    // changes again.
    EXPECT_EQ(child->getDisplayedOpacity(), 200 * 128 / 255);
    EXPECT_EQ(child->getOpacity(), 200);

    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(255, 0, 128));
    // The child is white, and scaling 255 by the parent's channels gives exactly the parent's
    // colour.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 128));
    // Turning the cascade off has to recompute the children at once, or the child would keep
    // showing the parent's tint.
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedColor(), Color3B::WHITE);
}

TEST_F(NodeTree, DescriptionNamesTheClassAndTag) {
    Scene* scene = Scene::create();
    scene->setTag(4);
    EXPECT_EQ(scene->getDescription(), "<Scene | Tag = 4>");
    // A node whose tag was never set reports -1.
    EXPECT_EQ(Node::create()->getDescription(), "<Node | Tag = -1>");
}

TEST_F(NodeTree, CameraMaskReachesChildrenOnRequest) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    // With false the mask stays on this node, and the child keeps its default of 1.
    parent->setCameraMask(4, false);
    EXPECT_EQ(child->getCameraMask(), 1);
    // Without the second argument the children are included. The new mask replaces the old one on
    // the child and is not combined with it, so the result is 6 and not 7.
    parent->setCameraMask(6);
    EXPECT_EQ(child->getCameraMask(), 6);
}
