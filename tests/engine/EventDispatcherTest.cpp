// Event dispatch: priorities, scene-graph order, propagation, custom events and touches.
#include "engine/2d/Layer.h"
#include "engine/2d/Scene.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "engine/platform/GLView.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/ui/ListView.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavik2d;
using nodetest::EngineTest;

class Events : public EngineTest {
protected:
    // The frame makes the scene the running one before any test registers listeners; nodes outside
    // a running scene hear nothing.
    void SetUp() override {
        scene = Scene::create();
        director()->runWithScene(scene);
        frame();
        dispatcher = director()->getEventDispatcher();
    }

    // A custom listener that logs its name.
    EventListenerCustom* logger(const std::string& name, const std::string& event = "ping") {
        // The name is captured by value because the listener outlives this call. The journal is
        // reached through the fixture, so its order is the order in which listeners were called.
        return EventListenerCustom::create(event, [this, name](EventCustom*) { journal.push_back(name); });
    }
    Node* child(int z) {
        Node* node = Node::create();
        scene->addChild(node, z);
        return node;
    }

    Scene* scene = nullptr;
    EventDispatcher* dispatcher = nullptr;
    std::vector<std::string> journal;
};

// Negative fixed priorities come first in ascending order, then the scene-graph listeners from the
// top-most node down, then the positive priorities. The listeners are registered out of order so
// that registration order cannot pass for the right answer.
TEST_F(Events, FixedPrioritiesAroundTheSceneGraphTopMostFirst) {
    Node* bottom = child(0);
    Node* top = child(1);
    Node* underneath = child(-1);
    Node* sibling = child(1);  // same z as top, added later: drawn above it
    dispatcher->addEventListenerWithFixedPriority(logger("fixed 5"), 5);
    dispatcher->addEventListenerWithSceneGraphPriority(logger("bottom"), bottom);
    dispatcher->addEventListenerWithFixedPriority(logger("fixed -3"), -3);
    dispatcher->addEventListenerWithSceneGraphPriority(logger("top"), top);
    dispatcher->addEventListenerWithSceneGraphPriority(logger("underneath"), underneath);
    dispatcher->addEventListenerWithSceneGraphPriority(logger("sibling"), sibling);
    dispatcher->addEventListenerWithSceneGraphPriority(logger("scene"), scene);
    dispatcher->addEventListenerWithFixedPriority(logger("fixed -7"), -7);

    dispatcher->dispatchCustomEvent("ping");
    // The draw order is underneath (z -1), scene, bottom (0), top (1), sibling (1, later), and the
    // scene-graph part is exactly its reverse.
    EXPECT_EQ(journal, (std::vector<std::string>{"fixed -7", "fixed -3", "sibling", "top", "bottom", "scene",
                                                 "underneath", "fixed 5"}));

    journal.clear();
    bottom->setGlobalZOrder(10);  // global z-order comes before the draw order
    dispatcher->dispatchCustomEvent("ping");
    // Indexes 0 and 1 still belong to the two negative priorities, so 2 is the first scene-graph
    // listener.
    EXPECT_EQ(journal[2], "bottom");
}

// The listeners' order comes from the tree as it is at each dispatch: every change made since the
// last frame (by a script or a listener) shows in the next dispatch.
TEST_F(Events, SceneGraphOrderFollowsTheTreeAsItChangesBetweenDispatches) {
    // With equal z the later arrival is drawn above, so b hears before a until something changes.
    Node* a = child(0);
    Node* b = child(0);
    Node* hidden = child(2);
    hidden->setVisible(false);
    dispatcher->addEventListenerWithSceneGraphPriority(logger("a"), a);
    dispatcher->addEventListenerWithSceneGraphPriority(logger("b"), b);
    dispatcher->addEventListenerWithSceneGraphPriority(logger("hidden"), hidden);
    // Clears the journal first and returns a copy of it, so every check sees the names of one
    // dispatch alone.
    auto order = [this] {
        journal.clear();
        dispatcher->dispatchCustomEvent("ping");
        return journal;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(order(), (Names{"hidden", "b", "a"})) << "an invisible node keeps its place";
    // A frame draws the tree and may sort its children. The order must be the same before and
    // after, or listeners would depend on when the last frame ran.
    frame();
    EXPECT_EQ(order(), (Names{"hidden", "b", "a"})) << "after a frame";

    a->setLocalZOrder(1);
    EXPECT_EQ(order(), (Names{"hidden", "a", "b"})) << "reordered without a frame";
    b->setLocalZOrder(1);
    EXPECT_EQ(order(), (Names{"hidden", "b", "a"})) << "a later arrival of the same z";
    // Both nodes have z 1 now, so the arrival number alone decides, and one more than b's puts a
    // on top.
    a->setOrderOfArrival(b->getOrderOfArrival() + 1);
    EXPECT_EQ(order(), (Names{"hidden", "a", "b"})) << "an order of arrival set by hand";

    Node* added = Node::create();
    b->addChild(added, -1);  // drawn just before b
    dispatcher->addEventListenerWithSceneGraphPriority(logger("added"), added);
    EXPECT_EQ(order(), (Names{"hidden", "a", "b", "added"})) << "a node added since the last frame";

    hidden->removeFromParent();
    EXPECT_EQ(order(), (Names{"a", "b", "added"})) << "a node removed";
    // Earlier frames have emptied the pool, so the parent's reference may be the last one. This
    // keeps a alive while it has no parent.
    a->retain();
    a->removeFromParent();
    // The draw order is now added (z -1 under b), then its child a, then b itself, and the
    // listeners hear it reversed.
    added->addChild(a);  // moved: now drawn after added, before b
    EXPECT_EQ(order(), (Names{"b", "a", "added"})) << "a node moved to another parent";
    a->release();

    // A new running scene (wherever it was allocated) is numbered anew.
    Scene* next = Scene::create();
    Node* c = Node::create();
    next->addChild(c);
    // Registered while c is not running yet; the listener becomes active once the new scene does,
    // without being added again.
    dispatcher->addEventListenerWithSceneGraphPriority(logger("c"), c);
    director()->replaceScene(next);
    // The scene change takes effect in this frame, which is why the order is read only afterwards.
    frame();
    EXPECT_EQ(order(), (Names{"c"})) << "the new scene's node; the old scene's nodes no longer run";
}

// A list's items are its content's children: they rank with the list as they come and go between
// dispatches. Every dispatcher sees the same order, whichever of them ranked the tree last.
TEST_F(Events, SceneGraphOrderFollowsAListsItemsForEveryDispatcher) {
    auto* list = ui::ListView::create();
    scene->addChild(list);
    Node* over = child(1);
    EventDispatcher* other = EventDispatcher::create();
    // The second dispatcher comes from create() and nobody else holds it, so without this the pool
    // would free it in the frame() below. The release at the end of the test matches it.
    other->retain();
    // Each node gets one listener per dispatcher. The other's names end in an apostrophe, as both
    // write to the same journal.
    auto listen = [&](const std::string& name, Node* node) {
        dispatcher->addEventListenerWithSceneGraphPriority(logger(name), node);
        other->addEventListenerWithSceneGraphPriority(logger(name + "'"), node);
    };
    listen("list", list);
    listen("over", over);
    auto item = [&](const std::string& name) {
        auto* widget = ui::Widget::create();
        list->pushBackCustomItem(widget);
        listen(name, widget);
        return widget;
    };
    using Names = std::vector<std::string>;
    // The dispatcher passed in goes first and so meets the changed tree before the other one.
    // Callers alternate between the two, so each has to notice changes itself and also cope with
    // the other having been there first.
    auto order = [&](EventDispatcher* by) {
        auto heard = [&](EventDispatcher* d) {
            journal.clear();
            d->dispatchCustomEvent("ping");
            Names names = journal;
            // Removes the apostrophe so that the two dispatchers' lists can be compared name by
            // name.
            for (std::string& name : names)
                if (name.back() == '\'') name.pop_back();
            return names;
        };
        Names names = heard(by);
        EXPECT_EQ(heard(by == dispatcher ? other : dispatcher), names) << "the two dispatchers disagree";
        return names;
    };

    item("first");
    // Items are drawn after their list and so hear before it, while over, with z 1 against the
    // list's 0, stays ahead of them all.
    EXPECT_EQ(order(dispatcher), (Names{"over", "first", "list"}));
    frame();
    ui::Widget* second = item("second");
    EXPECT_EQ(order(other), (Names{"over", "second", "first", "list"})) << "an item added since the frame";
    // Index 0 is the first item pushed, so second is the one that remains.
    list->removeItem(0);
    EXPECT_EQ(order(dispatcher), (Names{"over", "second", "list"})) << "an item removed";
    // A negative z takes the item below the list itself, so the list now hears first.
    second->setLocalZOrder(-1);
    EXPECT_EQ(order(other), (Names{"over", "list", "second"})) << "an item drawn below its list";
    // z 2 lifts the list above over (z 1) and the item moves along with it. The item keeps its own
    // -1, so it still comes after the list.
    list->setLocalZOrder(2);
    EXPECT_EQ(order(dispatcher), (Names{"list", "second", "over"})) << "the list with its item over the rest";
    other->release();
}

TEST_F(Events, StoppedEventsGoNoFurther) {
    // Priority -1 puts this listener ahead of the one at 1, which must then not be called at all.
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("ping", [this](EventCustom* e) {
            journal.push_back("first");
            e->stopPropagation();
        }),
        -1);
    dispatcher->addEventListenerWithFixedPriority(logger("second"), 1);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(journal, std::vector<std::string>{"first"});
}

TEST_F(Events, CustomEventsCarryTheirNameAndData) {
    // A local can serve as payload because dispatching is synchronous: the listener has run by the
    // time the call returns. The event passes on the bare pointer, so the same address is expected
    // back.
    int payload = 42;
    void* seen = nullptr;
    std::string name;
    dispatcher->addCustomEventListener("ping", [&](EventCustom* e) {
        seen = e->getUserData();
        name = e->getEventName();
    });
    // Listens for another name, so an empty journal shows that events are matched by name.
    dispatcher->addEventListenerWithFixedPriority(logger("other", "pong"), 1);
    dispatcher->dispatchCustomEvent("ping", &payload);
    EXPECT_EQ(seen, &payload);
    EXPECT_EQ(name, "ping");
    EXPECT_TRUE(journal.empty());

    dispatcher->removeCustomEventListeners("ping");
    // Reset first, or the pointer left from the first dispatch would hide whether the listener ran
    // again.
    seen = nullptr;
    dispatcher->dispatchCustomEvent("ping", &payload);
    EXPECT_EQ(seen, nullptr);
    // Removal goes by event name, so the pong listener is untouched.
    EXPECT_TRUE(dispatcher->hasEventListener(EventListener::Type::CUSTOM, "pong"));
}

TEST_F(Events, ListenersOfNodesThatDoNotRunHearNothing) {
    Node* loose = Node::create();
    loose->retain();
    // Registering on a node outside the tree is allowed. The listener stays silent until the node
    // runs, and addChild() to the running scene is enough to wake it.
    dispatcher->addEventListenerWithSceneGraphPriority(logger("loose"), loose);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_TRUE(journal.empty());
    scene->addChild(loose);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(journal.size(), 1u);
    loose->pause();
    dispatcher->dispatchCustomEvent("ping");
    // The count is still the 1 from the previous dispatch: the paused node heard nothing.
    EXPECT_EQ(journal.size(), 1u);
    // A node takes its listeners with it when it dies.
    loose->removeFromParent();
    loose->release();
    frame();  // the pool lets go of the last reference
    // No one removed the listener by hand, so only the node's death can have taken it out.
    EXPECT_FALSE(dispatcher->hasEventListener(EventListener::Type::CUSTOM, "ping"));
}

TEST_F(Events, ANodeKeepsReachingTheListenersLeftAfterOneIsRemoved) {
    Node* node = Node::create();
    node->retain();
    scene->addChild(node);
    EventListenerCustom* removed = logger("removed");
    dispatcher->addEventListenerWithSceneGraphPriority(removed, node);
    dispatcher->addEventListenerWithSceneGraphPriority(logger("left"), node);
    // The node's link to its listeners must survive losing one of several. Otherwise pause(),
    // resume() and the clean-up at the node's death would no longer reach the listener that is
    // left.
    dispatcher->removeEventListener(removed);
    node->pause();
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_TRUE(journal.empty());
    node->resume();
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(journal, std::vector<std::string>{"left"});
    // The scene's, the test's and the pool's references all have to go before the node dies and
    // takes its last listener along.
    node->removeFromParent();
    node->release();
    frame();
    EXPECT_FALSE(dispatcher->hasEventListener(EventListener::Type::CUSTOM, "ping"));
}

TEST_F(Events, DisabledListenersAndDispatcherDropEvents) {
    EventListenerCustom* listener = logger("l");
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    listener->setEnabled(false);
    dispatcher->dispatchCustomEvent("ping");
    // Switched back on so that the second dispatch can only be dropped by the dispatcher's own
    // switch; each of the two is tested alone.
    listener->setEnabled(true);
    dispatcher->setEnabled(false);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_TRUE(journal.empty());
}

TEST_F(Events, ListenersAddedOrRemovedDuringDispatchWaitForItsEnd) {
    EventListenerCustom* victim = logger("victim");
    victim->retain();  // removing it again later must find a live object
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("ping", [&](EventCustom*) {
            journal.push_back("killer");
            // The victim has priority 3 and the newcomer 2, both after the killer's 1, so both
            // would still be due in this dispatch. Neither is called: a removed listener falls
            // silent at once, and an added one starts with the next dispatch.
            dispatcher->removeEventListener(victim);
            dispatcher->addEventListenerWithFixedPriority(logger("newcomer"), 2);
        }),
        1);
    dispatcher->addEventListenerWithFixedPriority(victim, 3);
    // Empties the pool, so from here on only the dispatcher and the test's own retain keep the
    // victim alive.
    frame();
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(journal, std::vector<std::string>{"killer"});
    journal.clear();
    dispatcher->dispatchCustomEvent("ping");
    // The killer runs again, removes the already removed victim without effect and adds another
    // newcomer. Only the newcomer from the first dispatch is heard.
    EXPECT_EQ(journal, (std::vector<std::string>{"killer", "newcomer"}));
    EXPECT_FALSE(victim->isRegistered());
    victim->release();
}

TEST_F(Events, RefusesListenersThatCannotWork) {
    LogCapture log;
    dispatcher->addEventListenerWithFixedPriority(logger("zero"), 0);
    dispatcher->addEventListenerWithFixedPriority(EventListenerTouchOneByOne::create(), 1);  // no began callback
    EventListenerCustom* twice = logger("twice");
    dispatcher->addEventListenerWithFixedPriority(twice, 1);
    // The second registration is refused and the first, with priority 1, stays in force, so the
    // name appears once in the journal.
    dispatcher->addEventListenerWithFixedPriority(twice, 2);
    // One log line for each refusal: priority 0, the missing began callback and the listener that
    // is already registered.
    EXPECT_EQ(log.lines().size(), 3u);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(journal, std::vector<std::string>{"twice"});
}

TEST_F(Events, KeyboardAndMouseListenersGetTheirCallbacks) {
    std::vector<std::string> keys;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode code, Event*) { keys.push_back("down " + std::to_string(int(code))); };
    keyboard->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) { keys.push_back("up " + std::to_string(int(code))); };
    dispatcher->addEventListenerWithSceneGraphPriority(keyboard, scene);
    // The flag picks the callback: true arrives as a key press, false as a release.
    auto* press = makeAutoreleased<EventKeyboard>(EventKeyboard::KeyCode::KEY_BACK, true);
    auto* release = makeAutoreleased<EventKeyboard>(EventKeyboard::KeyCode::KEY_MENU, false);
    dispatcher->dispatchEvent(press);
    dispatcher->dispatchEvent(release);
    EXPECT_EQ(keys, (std::vector<std::string>{"down 7", "up 18"}));

    auto* mouse = EventListenerMouse::create();
    float scrolled = 0;
    mouse->onMouseScroll = [&](EventMouse* e) { scrolled = e->getScrollY(); };
    dispatcher->addEventListenerWithFixedPriority(mouse, 1);
    auto* scroll = makeAutoreleased<EventMouse>(EventMouse::MouseEventType::MOUSE_SCROLL);
    // The arguments are x, then y; the listener reads y, and the sign must survive.
    scroll->setScrollData(0, -3);
    dispatcher->dispatchEvent(scroll);
    EXPECT_EQ(scrolled, -3);
}

TEST_F(Events, InputHeldOffDropsInputButCustomEventsFlow) {
    int keys = 0;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { ++keys; };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    dispatcher->addEventListenerWithFixedPriority(logger("custom"), 2);
    // Unlike setEnabled(false), which drops custom events too, this holds back only input.
    dispatcher->setInputEnabled(false);
    auto* press = makeAutoreleased<EventKeyboard>(EventKeyboard::KeyCode::KEY_BACK, true);
    dispatcher->dispatchEvent(press);
    dispatcher->dispatchCustomEvent("ping");
    EXPECT_EQ(keys, 0);
    EXPECT_EQ(journal.size(), 1u);
    dispatcher->setInputEnabled(true);
    // The same event object is sent again, so being held off must not have marked it as handled or
    // stopped.
    dispatcher->dispatchEvent(press);
    EXPECT_EQ(keys, 1);
}

// Touches arrive through the view, which turns frame pixels into design points.
class Touches : public Events {
protected:
    // The view and its design size are in place before the scene is created and run. 960x640
    // pixels over 480x320 design points have the same shape, so the scale is 2 both ways with no
    // border.
    void SetUp() override {
        view = GLViewImpl::createWithRect("test", Rect(0, 0, 960, 640));
        director()->setOpenGLView(view);
        view->setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
        Events::SetUp();
    }
    // Hands the view one finger as arrays of length one, in frame pixels with y pointing down. A
    // misspelt phase matches no branch and sends nothing, so a test would just miss its event.
    void touch(const char* phase, intptr_t id, float x, float y) {
        intptr_t ids[] = {id};
        float xs[] = {x}, ys[] = {y};
        std::string p = phase;
        if (p == "began") view->handleTouchesBegin(1, ids, xs, ys);
        if (p == "moved") view->handleTouchesMove(1, ids, xs, ys);
        if (p == "ended") view->handleTouchesEnd(1, ids, xs, ys);
        if (p == "cancelled") view->handleTouchesCancel(1, ids, xs, ys);
    }
    // claim is what onTouchBegan returns and decides whether this listener gets the rest of the
    // touch; swallow only matters for a claimed touch. Coordinates are cut to whole numbers for
    // the journal, so use positions that halve evenly.
    EventListenerTouchOneByOne* oneByOne(const std::string& name, bool claim, bool swallow) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        listener->onTouchBegan = [this, name, claim](Touch* t, Event*) {
            journal.push_back(name + " began " + std::to_string(int(t->getLocation().x)) + "," +
                              std::to_string(int(t->getLocation().y)));
            return claim;
        };
        listener->onTouchMoved = [this, name](Touch*, Event*) { journal.push_back(name + " moved"); };
        listener->onTouchEnded = [this, name](Touch*, Event*) { journal.push_back(name + " ended"); };
        return listener;
    }

    GLViewImpl* view = nullptr;
};

TEST_F(Touches, OnlyTheClaimingListenerFollowsATouchAndSwallowingStopsOthers) {
    dispatcher->addEventListenerWithFixedPriority(oneByOne("declines", false, false), -2);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("claims", true, true), -1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("behind", true, false), 1);
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) { journal.push_back("all " + std::to_string(t.size())); };
    dispatcher->addEventListenerWithFixedPriority(all, 2);

    touch("began", 100, 200, 140);  // frame pixels: design (100, 70), GL (100, 250)
    touch("moved", 100, 220, 140);
    touch("ended", 100, 220, 140);
    // The listener that declines sees the start but no move or end. Swallowing keeps the touch
    // from "behind" and from the all-at-once listener, although both come later by priority alone.
    EXPECT_EQ(journal, (std::vector<std::string>{"declines began 100,250", "claims began 100,250", "claims moved",
                                                 "claims ended"}));
    // The end of a touch also frees the view's record of it.
    EXPECT_TRUE(view->getAllTouches().empty());
}

// The first listener claims without swallowing, so the all-at-once listener still gets each start.
TEST_F(Touches, UnswallowedTouchesReachTheAllAtOnceListeners) {
    dispatcher->addEventListenerWithFixedPriority(oneByOne("claims", true, false), -1);
    std::vector<int> ids;
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [&](const std::vector<Touch*>& touches, Event*) {
        for (Touch* t : touches) ids.push_back(t->getID());
    };
    dispatcher->addEventListenerWithFixedPriority(all, 1);
    touch("began", 7, 10, 10);
    touch("began", 9, 20, 20);
    EXPECT_EQ(ids, (std::vector<int>{0, 1}));  // touch ids are the view's slots
    EXPECT_EQ(view->getAllTouches().size(), 2u);
    touch("cancelled", 7, 10, 10);
    touch("began", 11, 30, 30);  // takes the freed slot
    // Finger 11 gets id 0, freed by finger 7, and not 2, while finger 9 keeps 1. Ids are reused,
    // so they identify a touch only while it lasts.
    EXPECT_EQ(ids.back(), 0);
}

TEST_F(Touches, TouchRemembersWhereItStartedAndWhereItWas) {
    Touch* seen = nullptr;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch* t, Event*) {
        seen = t;
        // The touch is read after the callbacks have returned, so the test holds its own reference
        // until the end.
        seen->retain();
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    touch("began", 1, 100, 100);
    touch("moved", 1, 110, 80);
    ASSERT_NE(seen, nullptr);
    // Frame pixels are halved: the start is (50, 50) and the move ends at (55, 40), both in view
    // coordinates with y down.
    EXPECT_EQ(seen->getStartLocationInView(), Vec2(50, 50));
    EXPECT_EQ(seen->getPreviousLocationInView(), Vec2(50, 50));
    EXPECT_EQ(seen->getLocationInView(), Vec2(55, 40));
    // getLocation() has y up: 320 - 40 = 280.
    EXPECT_EQ(seen->getLocation(), Vec2(55, 280));
    // The delta is in the y-up system too: from (50, 270) to (55, 280) gives (5, 10), although y
    // fell by 10 in the view.
    EXPECT_EQ(seen->getDelta(), Vec2(5, 10));
    seen->release();
}
