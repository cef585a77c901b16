// Layer input sent to scripts, and menus that activate their items from touches.
#include "engine/2d/Layer.h"
#include "engine/2d/Scene.h"
#include "engine/actions/Menu.h"
#include "engine/actions/MenuItem.h"
#include "engine/base/Log.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/platform/GLViewImpl.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tavik2d;
using nodetest::EngineTest;

// Touches enter at the view, as they would from the platform, and the tests read the outcome from
// the events the installed script engine records.
class LayerInput : public EngineTest {
protected:
    void SetUp() override {
        view = GLViewImpl::createWithRect("test", Rect(0, 0, 480, 320));
        director()->setOpenGLView(view);
        installScriptEngine();
        scene = Scene::create();
        director()->runWithScene(scene);
        // Run one frame before the test body, so tests add their layers to a scene that has
        // already been through a frame.
        frame();
    }
    // One touch at a point of the view (y down), through all its phases.
    void tap(float x, float y, float moveToX = -1, float moveToY = -1) {
        // The same id goes through begin, move and end, which ties the phases to one touch.
        intptr_t ids[] = {1};
        float xs[] = {x}, ys[] = {y};
        view->handleTouchesBegin(1, ids, xs, ys);
        // A negative x stands for "no move", so a drag to a negative x cannot be asked for. Pass
        // both move coordinates together, since only x is checked.
        if (moveToX >= 0) {
            xs[0] = moveToX;
            ys[0] = moveToY;
            view->handleTouchesMove(1, ids, xs, ys);
        }
        // After a move the arrays hold the new point, so the finger lifts where it moved to and
        // not where it went down.
        view->handleTouchesEnd(1, ids, xs, ys);
    }
    // Gives the numbers of the recorded events of one kind, in order, since the start of the test.
    // Nothing is cleared between taps, so later expectations include what earlier taps left. For
    // touches the numbers are 0 for begin, 1 for move and 2 for end.
    std::vector<int> phasesOf(ScriptEventKind kind) const {
        std::vector<int> phases;
        for (const auto& e : scripts->ofKind(kind)) phases.push_back(e.number);
        return phases;
    }

    GLViewImpl* view = nullptr;
    Scene* scene = nullptr;
};

TEST_F(LayerInput, OneByOneTouchesReachTheScriptWhileItClaimsThem) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    layer->setTouchEnabled(true);

    tap(10, 10, 20, 20);  // the script answers 0: the touch is not claimed
    EXPECT_EQ(phasesOf(ScriptEventKind::LayerTouch), std::vector<int>{0});

    // From here on the script answers 1, which claims the touch at its begin.
    scripts->result = 1;
    tap(10, 10, 20, 20);
    // The first 0 is left over from the unclaimed tap, whose move and end were not sent. The
    // claimed tap adds 0, 1, 2.
    EXPECT_EQ(phasesOf(ScriptEventKind::LayerTouch), (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(scripts->events.back().object, layer);
}

TEST_F(LayerInput, AScriptMayRemoveTheLayerFromItsOwnTouchHandler) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    layer->setTouchEnabled(true);
    frame();  // the scene holds the only reference now
    scripts->result = 1;
    // The hook runs while the begin phase is being delivered, so the layer loses its last
    // reference inside its own handler. The dispatch must not touch the layer afterwards.
    scripts->hook = [](const nodetest::ScriptEvent& event) {
        if (event.kind == ScriptEventKind::LayerTouch) static_cast<Layer*>(event.object)->removeFromParent();
    };
    tap(10, 10);
    // The touch was claimed, yet its end finds no layer to go to, so begin stays the sole event.
    EXPECT_EQ(phasesOf(ScriptEventKind::LayerTouch), std::vector<int>{0});
    EXPECT_EQ(scene->getChildrenCount(), 0);
}

TEST_F(LayerInput, AllAtOnceTouchesGoAsOneEventPerPhase) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    // No touch mode is set here, so the layer uses its default, where a move and an end arrive
    // although the script claims nothing.
    layer->setTouchEnabled(true);
    layer->setTouchEnabled(true);  // once is enough: one listener
    tap(10, 10, 20, 20);
    // A second listener would show up here as repeated phase numbers.
    EXPECT_EQ(phasesOf(ScriptEventKind::LayerTouches), (std::vector<int>{0, 1, 2}));

    layer->setTouchEnabled(false);
    tap(10, 10);
    // The three events are those of the first tap; the tap after disabling adds none.
    EXPECT_EQ(phasesOf(ScriptEventKind::LayerTouches).size(), 3u);
}

TEST_F(LayerInput, KeyReleasesAndAccelerationReachTheScript) {
    Layer* layer = Layer::create();
    scene->addChild(layer);
    layer->setKeyboardEnabled(true);
    layer->setAccelerometerEnabled(true);
    EventDispatcher* dispatcher = director()->getEventDispatcher();
    auto* press = makeAutoreleased<EventKeyboard>(EventKeyboard::KeyCode::KEY_BACK, true);
    auto* release = makeAutoreleased<EventKeyboard>(EventKeyboard::KeyCode::KEY_BACK, false);
    dispatcher->dispatchEvent(press);
    dispatcher->dispatchEvent(release);
    // The press reaches the dispatcher too but adds no entry. The single 7 comes from the release
    // of the back key.
    EXPECT_EQ(phasesOf(ScriptEventKind::LayerKeypad), std::vector<int>{7});

    Acceleration sample;
    sample.x = 0.5;
    dispatcher->dispatchEvent(makeAutoreleased<EventAcceleration>(sample));
    EXPECT_EQ(scripts->ofKind(ScriptEventKind::LayerAcceleration).size(), 1u);

    layer->setKeyboardEnabled(false);
    dispatcher->dispatchEvent(release);
    EXPECT_EQ(phasesOf(ScriptEventKind::LayerKeypad).size(), 1u);
}

// Adds items that note their tag when activated, so a test can compare the order of activations
// with one list.
class Menus : public LayerInput {
protected:
    // The size is set by hand to give known hit areas: 40 by 20 around the item's position, which
    // is relative to the menu. The callback writes to the fixture, so an item must not be
    // activated after the test has ended.
    MenuItem* item(int tag, float x, float y) {
        MenuItem* it = MenuItem::create([this, tag](Ref*) { activated.push_back(tag); });
        it->setTag(tag);
        it->setContentSize(Size(40, 20));
        it->setPosition(x, y);
        return it;
    }
    std::vector<int> activated;
};

TEST_F(Menus, ATapOnAnItemActivatesIt) {
    Vector<MenuItem*> items;
    items.pushBack(item(1, 0, 0));
    items.pushBack(item(2, 0, -50));
    Menu* menu = Menu::createWithArray(items);  // centred: item 1 covers (220..260, 150..170)
    scene->addChild(menu);

    tap(240, 160);        // view y down: GL (240, 160)
    // The view is 320 high, so y 210 becomes 320 - 210 = 110, inside item 2's span of 100 to 120.
    tap(240, 210);        // item 2 at GL (240, 110)
    tap(10, 10);          // nothing there
    tap(240, 160, 10, 10); // moved off the item before lifting
    EXPECT_EQ(activated, (std::vector<int>{1, 2}));
    auto clicks = scripts->ofKind(ScriptEventKind::MenuItemActivated);
    ASSERT_EQ(clicks.size(), 2u);
    // The script is told about the item itself, not about the menu that took the touch.
    EXPECT_EQ(clicks[0].object, items.at(0));
}

TEST_F(Menus, DisabledItemsAndMenusIgnoreTaps) {
    MenuItem* only = item(1, 0, 0);
    Menu* menu = Menu::createWithItem(only);
    scene->addChild(menu);
    // The three taps hit the item's centre with one switch off at a time: the item, the menu, then
    // the menu's visibility. Each switch is restored before the next, so one cannot hide a failure
    // of another.
    only->setEnabled(false);
    tap(240, 160);
    only->setEnabled(true);
    menu->setEnabled(false);
    tap(240, 160);
    menu->setEnabled(true);
    menu->setVisible(false);
    tap(240, 160);
    EXPECT_TRUE(activated.empty());
    menu->setVisible(true);
    // Activating directly shows that the callback works, so the empty list above is due to the
    // switches.
    only->activate();
    EXPECT_EQ(activated, std::vector<int>{1});
}

TEST_F(Menus, OnlyItemsJoinAMenuAndAlignmentLaysThemOut) {
    Menu* menu = Menu::create();
    // A plain node is refused, and the child count stays at 0.
    menu->addChild(Node::create());
    EXPECT_EQ(menu->getChildrenCount(), 0);
    menu->addChild(item(1, 99, 99));
    menu->addChild(item(2, 99, 99));
    // The column is 20 + 10 + 20 = 50 high and centred on the menu, so the first item's centre is
    // at 25 - 10 = 15 and the second's at -15.
    menu->alignItemsVerticallyWithPadding(10);
    EXPECT_EQ(menu->getChildByTag(1)->getPosition(), Vec2(0, 15));
    EXPECT_EQ(menu->getChildByTag(2)->getPosition(), Vec2(0, -15));
    // Two widths of 40 without padding span -40 to 40, which puts the centres at -20 and 20.
    menu->alignItemsHorizontallyWithPadding(0);
    EXPECT_EQ(menu->getChildByTag(1)->getPosition(), Vec2(-20, 0));
    EXPECT_EQ(menu->getChildByTag(2)->getPosition(), Vec2(20, 0));

    menu->addChild(item(3, 99, 99));
    menu->alignItemsInColumnsWithArray(ValueVector{Value(2), Value(1)});  // two rows
    // Two items cut the 480 width into three steps of 160, so x is -240 + 160 = -80 and then 80; a
    // single item lands at 0. The row centres are 25 apart, which is the height of 20 and a gap of
    // 5.
    EXPECT_EQ(menu->getChildByTag(1)->getPosition(), Vec2(-80, 12.5f));
    EXPECT_EQ(menu->getChildByTag(2)->getPosition(), Vec2(80, 12.5f));
    EXPECT_EQ(menu->getChildByTag(3)->getPosition(), Vec2(0, -12.5f));
    LogCapture log;
    // A single column of two leaves the third item without a place, so the call logs one line and
    // moves nothing.
    menu->alignItemsInRowsWithArray(ValueVector{Value(2)});  // counts that miss an item change nothing
    EXPECT_EQ(menu->getChildByTag(3)->getPosition(), Vec2(0, -12.5f));
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(Menus, ToggleCyclesItsSubItemsBeforeItsCallback) {
    Vector<MenuItem*> subItems;
    subItems.pushBack(MenuItemFont::create("on"));
    subItems.pushBack(MenuItemFont::create("off"));
    // 99 is no index of the toggle, so a callback that did not run would be noticed.
    unsigned int seen = 99;
    MenuItemToggle* toggle = MenuItemToggle::createWithCallback(
        [&](Ref* sender) { seen = static_cast<MenuItemToggle*>(sender)->getSelectedIndex(); }, subItems);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    // The index moves from 0 to 1 before the callback reads it.
    toggle->activate();
    EXPECT_EQ(seen, 1u);
    // With two sub-items the index wraps from 1 back to 0.
    toggle->activate();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(toggle->getSelectedItem(), subItems.at(0));
    EXPECT_GT(toggle->getContentSize().width, 0);
}
