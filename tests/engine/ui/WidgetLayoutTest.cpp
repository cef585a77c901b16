// The widget library's real behaviour: touches through the dispatcher, layouts, percent sizes,
// scroll positions over frames, list stacking, page turning and layout components.
#include "engine/2d/Scene.h"
#include "engine/events/Touch.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/ui/UI.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tavik2d;
using namespace tavik2d::ui;
using nodetest::EngineTest;

namespace {

// A running scene in a 480x320 view; touches are given in GL coordinates (y up).
class WidgetTest : public EngineTest {
protected:
    // The view goes to the director before the scene runs, and one frame is stepped at the end, so
    // a test body starts with a scene that has already been through a frame.
    void SetUp() override {
        view = GLViewImpl::createWithRect("test", Rect(0, 0, 480, 320));
        director()->setOpenGLView(view);
        scene = Scene::create();
        director()->runWithScene(scene);
        frame();
    }
    // Phase 0 begins, 1 moves and 2 ends a touch; another value sends nothing. The view counts y
    // down from its top, hence 320 - y: a point at y = 110 is handed over as 210. The id stays 1
    // throughout, so successive calls are one finger.
    void touch(int phase, float x, float y) {
        intptr_t ids[] = {1};
        float xs[] = {x}, ys[] = {320 - y};
        if (phase == 0) view->handleTouchesBegin(1, ids, xs, ys);
        if (phase == 1) view->handleTouchesMove(1, ids, xs, ys);
        if (phase == 2) view->handleTouchesEnd(1, ids, xs, ys);
    }
    // Began and ended at one point, with no move and no frame in between.
    void tap(float x, float y) {
        touch(0, x, y);
        touch(2, x, y);
    }
    // The layout keeps its default anchor at the bottom-left corner, which the positions expected
    // below count on. It is not yet in a scene or parent.
    static Layout* box(float width, float height) {
        Layout* layout = Layout::create();
        layout->setContentSize(Size(width, height));
        return layout;
    }

    GLViewImpl* view = nullptr;
    Scene* scene = nullptr;
};

} // namespace

TEST_F(WidgetTest, ATapInsideATouchEnabledWidgetIsAClick) {
    Layout* button = box(40, 20);
    button->setPosition(100, 100);
    button->setTouchEnabled(true);
    scene->addChild(button);
    // The event types are kept as numbers: in this test 0 is began, 1 moved, 2 ended and 3
    // cancelled.
    std::vector<int> phases;
    int clicks = 0;
    button->addTouchEventListener([&](Ref*, Widget::TouchEventType type) { phases.push_back(static_cast<int>(type)); });
    button->addClickEventListener([&](Ref* sender) {
        EXPECT_EQ(sender, button);
        ++clicks;
    });

    // The button covers x 100 to 140 and y 100 to 120, so (110, 110) is inside and (200, 200) and
    // (300, 300) are not.
    tap(110, 110);
    EXPECT_EQ(phases, (std::vector<int>{0, 2}));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isHighlighted());

    tap(200, 200);  // outside
    touch(0, 110, 110);
    EXPECT_TRUE(button->isHighlighted());
    touch(1, 300, 300);  // dragged out: no longer highlighted, so ending is a cancel
    EXPECT_FALSE(button->isHighlighted());
    touch(2, 300, 300);
    // The tap outside added nothing. The dragged touch added 0, 1 and 3: it still reports its move
    // after leaving the button, but its end arrives as a cancel and so makes no click.
    EXPECT_EQ(phases, (std::vector<int>{0, 2, 0, 1, 3}));
    EXPECT_EQ(clicks, 1);

    button->setEnabled(false);
    tap(110, 110);
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, AClippingParentHidesTheChildOutsideIt) {
    Layout* clip = box(50, 50);
    clip->setClippingEnabled(true);
    scene->addChild(clip);
    // The child reaches from (0, 0) to (100, 100) but its parent only to (50, 50). (75, 75) is
    // therefore inside the child and clipped away, while (25, 25) is inside both.
    Layout* child = box(100, 100);
    child->setTouchEnabled(true);
    clip->addChild(child);
    int clicks = 0;
    child->addClickEventListener([&](Ref*) { ++clicks; });
    tap(75, 75);
    EXPECT_EQ(clicks, 0);
    tap(25, 25);
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, LinearLayoutsPlaceChildrenByGravityAndMargins) {
    Layout* row = box(200, 100);
    row->setLayoutType(Layout::Type::HORIZONTAL);
    Layout* a = box(30, 20);
    Layout* b = box(40, 20);
    Layout* c = box(10, 10);
    for (Layout* child : {a, b, c}) row->addChild(child);
    // The test sets no parameter of its own, so this may be called only once the child is in the
    // row, whose type was set before. The cast is unchecked: the type asked for must match the
    // class cast to.
    auto linear = [](Widget* w) {
        return static_cast<LinearLayoutParameter*>(w->getLayoutParameter(static_cast<int>(LayoutParameter::Type::LINEAR)));
    };
    linear(b)->setMargin(Margin(5, 0, 0, 0));
    linear(b)->setGravity(LinearLayoutParameter::LinearGravity::BOTTOM);
    linear(c)->setGravity(LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
    c->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The row is not in the running scene, so no frame would lay it out; the pass is asked for
    // here, after the last change to margins, gravity and anchors.
    row->forceDoLayout();
    // The row is 100 high and a is 20, so its bottom edge lies at 100 - 20 = 80.
    EXPECT_EQ(a->getPosition(), Vec2(0, 80));    // top, from the left
    EXPECT_EQ(b->getPosition(), Vec2(35, 0));    // after a and its margin, at the bottom
    // The left edge of c is at 35 + 40 = 75; its position is its centre, so half its width is
    // added: 75 + 5 = 80.
    EXPECT_EQ(c->getPosition(), Vec2(80, 50));   // centre anchored, centred across the row
}

TEST_F(WidgetTest, RelativeLayoutsAlignToTheParentAndToNamedSiblings) {
    Layout* area = box(200, 100);
    area->setLayoutType(Layout::Type::RELATIVE);
    Layout* corner = box(20, 10);
    Layout* next = box(10, 10);
    area->addChild(next);  // placed after the sibling it names, whatever the order of children
    area->addChild(corner);
    auto relative = [](Widget* w) {
        return static_cast<RelativeLayoutParameter*>(w->getLayoutParameter(static_cast<int>(LayoutParameter::Type::RELATIVE)));
    };
    // From the parent's top right corner, less the margins of 5: x = 200 - 20 - 5 = 175 and y =
    // 100 - 10 - 5 = 85.
    relative(corner)->setAlign(RelativeLayoutParameter::RelativeAlign::PARENT_TOP_RIGHT);
    relative(corner)->setRelativeName("corner");
    relative(corner)->setMargin(Margin(0, 5, 5, 0));
    // The right edges meet at 175 + 20 = 195, so x = 195 - 10 = 185. The top touches the bottom of
    // corner, so y = 85 - 10 = 75.
    relative(next)->setAlign(RelativeLayoutParameter::RelativeAlign::LOCATION_BELOW_RIGHTALIGN);
    relative(next)->setRelativeToWidgetName("corner");
    area->forceDoLayout();
    EXPECT_EQ(corner->getPosition(), Vec2(175, 85));
    EXPECT_EQ(next->getPosition(), Vec2(185, 75));
}

TEST_F(WidgetTest, PercentSizesAndPositionsFollowTheParent) {
    Layout* parent = box(200, 100);
    Widget* child = Widget::create();
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.5f));
    child->setPositionPercent(Vec2(0.5f, 1.0f));
    // No layout pass or frame follows: adding the child, and later resizing the parent, must by
    // themselves bring its size and position up to date.
    parent->addChild(child);
    EXPECT_EQ(child->getContentSize(), Size(100, 50));
    EXPECT_EQ(child->getPosition(), Vec2(100, 100));
    parent->setContentSize(Size(40, 20));
    EXPECT_EQ(child->getContentSize(), Size(20, 10));
    EXPECT_EQ(child->getPosition(), Vec2(20, 20));

    Widget* fixed = Widget::create();
    fixed->setContentSize(Size(50, 25));
    parent->addChild(fixed);
    // A widget of absolute size keeps its points when the parent changes, and its percentages are
    // worked out anew: 50 / 100 and 25 / 100. Against the parent's earlier 40 by 20 they would
    // have been 1.25 each.
    parent->setContentSize(Size(100, 100));
    EXPECT_EQ(fixed->getContentSize(), Size(50, 25));
    EXPECT_EQ(fixed->getSizePercent(), Vec2(0.5f, 0.25f));
}

TEST_F(WidgetTest, TimedScrollsMoveTheContainerFrameByFrame) {
    ScrollView* scroll = ScrollView::create();
    scroll->setContentSize(Size(100, 100));
    scroll->setInnerContainerSize(Size(100, 500));
    scene->addChild(scroll);
    std::vector<ScrollView::EventType> events;
    scroll->addEventListener([&](Ref*, ScrollView::EventType e) { events.push_back(e); });
    // The top of the content shows at first: the container's y is 100 - 500 = -400, and it rises
    // to 0 at the bottom.
    EXPECT_EQ(scroll->getInnerContainerPosition().y, -400);

    // Without attenuation the speed is even, so half of the second covers half of the 400 points.
    scroll->scrollToBottom(1.0f, false);
    frame(0.5f);
    EXPECT_FLOAT_EQ(scroll->getInnerContainerPosition().y, -200);
    EXPECT_TRUE(scroll->isAutoScrolling());
    frame(0.5f);
    EXPECT_EQ(scroll->getInnerContainerPosition().y, 0);
    EXPECT_FALSE(scroll->isAutoScrolling());
    EXPECT_EQ(events.back(), ScrollView::EventType::AUTOSCROLL_ENDED);

    // The percentage counts from the top: -400 + 0.25 * 400 = -300, so the container goes back
    // down from 0.
    scroll->scrollToPercentVertical(25, 1.0f, true);  // attenuated: most of the way early on
    frame(0.5f);
    EXPECT_LT(scroll->getInnerContainerPosition().y, -80);
    frame(0.5f);
    EXPECT_EQ(scroll->getInnerContainerPosition().y, -300);
}

TEST_F(WidgetTest, DraggingAButtonInsideAScrollViewScrollsAndDoesNotClick) {
    ScrollView* scroll = ScrollView::create();
    scroll->setContentSize(Size(100, 100));
    scroll->setInnerContainerSize(Size(100, 300));
    scene->addChild(scroll);
    // The button fills the whole inner container, so the drag has to begin on it and the scroll
    // view has to take the touch over from its child.
    Layout* button = box(100, 300);
    button->setTouchEnabled(true);
    scroll->addChild(button);
    int clicks = 0;
    button->addClickEventListener([&](Ref*) { ++clicks; });
    touch(0, 50, 50);
    // The container starts at 100 - 300 = -200 and follows the finger up by 30, to -170. No frame
    // is stepped before the check, so this is the drag alone.
    touch(1, 50, 80);
    touch(2, 50, 80);
    EXPECT_EQ(clicks, 0);
    // The finger's 30 points, seen through the scene's camera.
    EXPECT_NEAR(scroll->getInnerContainerPosition().y, -170, 0.01);
}

TEST_F(WidgetTest, ListItemsStackWithMarginsAndGravity) {
    ListView* list = ListView::create();
    list->setContentSize(Size(100, 100));
    list->setItemsMargin(10);
    list->setGravity(ListView::Gravity::RIGHT);
    Layout* a = box(50, 40);
    Layout* b = box(30, 40);
    Layout* c = box(20, 40);
    list->pushBackCustomItem(a);
    list->pushBackCustomItem(c);
    // Inserting at index 1 moves c to index 2, so the stacking order is a, b, c rather than the
    // order of the calls.
    list->insertCustomItem(b, 1);
    list->doLayout();
    // Three heights of 40 and two gaps of 10 make 140. Items stack from the top: a at 140 - 40 =
    // 100, b at 100 - 10 - 40 = 50, c at 0. Right gravity gives x = 100 less the item's width.
    EXPECT_EQ(list->getInnerContainerSize(), Size(100, 140));
    EXPECT_EQ(a->getPosition(), Vec2(50, 100));
    EXPECT_EQ(b->getPosition(), Vec2(70, 50));
    EXPECT_EQ(c->getPosition(), Vec2(80, 0));
    EXPECT_EQ(list->getIndex(b), 1);

    list->setDirection(ScrollView::Direction::HORIZONTAL);
    list->setGravity(ListView::Gravity::BOTTOM);
    list->doLayout();
    // Now the widths add up: 50 + 30 + 20 and two gaps make 120. Before c lie 50 + 10 + 30 + 10 =
    // 100 points.
    EXPECT_EQ(list->getInnerContainerSize(), Size(120, 100));
    EXPECT_EQ(c->getPosition(), Vec2(100, 0));
}

TEST_F(WidgetTest, DraggingPastTheThresholdTurnsThePage) {
    PageView* pages = PageView::create();
    pages->setContentSize(Size(100, 100));
    scene->addChild(pages);
    for (int i = 0; i < 3; ++i) pages->addPage(Layout::create());
    int turns = 0;
    pages->addEventListener([&](Ref*, PageView::EventType) { ++turns; });

    touch(0, 80, 50);
    touch(1, 20, 50);  // 60 to the left: past half a page
    touch(2, 20, 50);
    EXPECT_EQ(pages->getCurPageIndex(), 1);
    EXPECT_TRUE(pages->isTurning());
    // The index changes on release, but the page still has to glide into place. The bound of 30
    // frames keeps a turn that never ends from hanging the test.
    for (int i = 0; i < 30 && pages->isTurning(); ++i) frame();
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(pages->getPage(1)->getPosition(), Vec2(0, 0));

    // 20 to the right, slowly: back where it was, and no page turned.
    touch(0, 50, 50);
    // Two points a frame, with a frame between moves, keep the drag slow as well as short, so
    // neither its length nor its speed should turn the page.
    for (int x = 52; x <= 70; x += 2) {
        frame();
        touch(1, static_cast<float>(x), 50);
    }
    frame();
    touch(2, 70, 50);
    for (int i = 0; i < 30 && pages->isTurning(); ++i) frame();
    EXPECT_EQ(pages->getCurPageIndex(), 1);
    // Page positions are relative to the view: with page 1 back at 0, page 0 lies one page width
    // to the left.
    EXPECT_EQ(pages->getPage(0)->getPosition(), Vec2(-100, 0));
    EXPECT_EQ(turns, 1);
}

// Callbacks that take the view out of the scene, where nothing else holds it, in the middle of a
// drag, a glide or a turn: the view finishes what it was doing without touching freed memory.
TEST_F(WidgetTest, ViewsRemovedInTheirOwnCallbacksStayHarmless) {
    struct Case {
        const char* what;
        // Builds a view whose listener calls remove at the moment under test. The listeners copy
        // remove, because the parameter is gone by the time they run.
        std::function<Widget*(std::function<void()> remove)> make;
    };
    // Twenty items of 40 make 800 points in a view of 100, enough to drag and glide through. They
    // accept touches so that a tap can select one.
    auto items = [](ListView* list) {
        list->setContentSize(Size(100, 100));
        for (int i = 0; i < 20; ++i) {
            Layout* item = box(100, 40);
            item->setTouchEnabled(true);
            list->pushBackCustomItem(item);
        }
    };
    const Case cases[] = {
        {"a list scrolled by a drag", [&](std::function<void()> remove) {
             ListView* list = ListView::create();
             items(list);
             // ListView has an addEventListener of its own for its item events; the cast reaches
             // the one of ScrollView, which reports scrolling.
             static_cast<ScrollView*>(list)->addEventListener([remove](Ref*, ScrollView::EventType e) {
                 if (e == ScrollView::EventType::SCROLLING) remove();
             });
             return list;
         }},
        {"a list at the end of its glide", [&](std::function<void()> remove) {
             ListView* list = ListView::create();
             items(list);
             static_cast<ScrollView*>(list)->addEventListener([remove](Ref*, ScrollView::EventType e) {
                 if (e == ScrollView::EventType::AUTOSCROLL_ENDED) remove();
             });
             return list;
         }},
        {"a list selecting an item", [&](std::function<void()> remove) {
             ListView* list = ListView::create();
             items(list);
             list->addEventListener([remove](Ref*, ListView::EventType) { remove(); });
             return list;
         }},
        {"a page view turning", [&](std::function<void()> remove) {
             PageView* pages = PageView::create();
             pages->setContentSize(Size(100, 100));
             for (int i = 0; i < 3; ++i) pages->addPage(Layout::create());
             pages->addEventListener([remove](Ref*, PageView::EventType) { remove(); });
             return pages;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the scene holds the view: once removed it is gone, and only the flag is read.
        Widget* view = nullptr;
        bool removed = false;
        // The callback takes view by reference, since view is assigned only when make returns; a
        // listener must therefore not fire while the view is being built.
        view = c.make([&] {
            if (removed) return;
            // Set before the removal, which may destroy the view, so that a later event returns
            // early instead of using the dangling pointer.
            removed = true;
            view->removeFromParent();
        });
        scene->addChild(view);
        frame();
        touch(0, 80, 50);
        frame();
        touch(2, 80, 50);  // a tap
        frame();
        // The tap is enough for the case that selects an item; the others need the drag. It runs
        // 60 to the left and 60 up, ending at (20, 110), so it both turns pages sideways and
        // scrolls lists upwards.
        if (!removed) {
            touch(0, 80, 50);
            for (int step = 1; step <= 3; ++step) {
                frame();
                touch(1, 80 - 20.0f * step, 50 + 20.0f * step);
            }
            touch(2, 20, 110);
        }
        // Gives a glide or a turn time to reach its event. The five frames after it would run
        // anything that still refers to the removed view.
        for (int i = 0; i < 200 && !removed; ++i) frame();
        EXPECT_TRUE(removed);
        for (int i = 0; i < 5; ++i) frame();
    }
}

TEST_F(WidgetTest, LayoutComponentsStretchBetweenMarginsAndFollowTheParent) {
    Layout* parent = box(200, 100);
    Node* node = Node::create();
    parent->addChild(node);
    LayoutComponent* component = LayoutComponent::bindLayoutComponent(node);
    ASSERT_NE(component, nullptr);
    component->setHorizontalEdge(LayoutComponent::HorizontalEdge::Left);
    component->setLeftMargin(10);
    component->setRightMargin(30);
    component->setStretchWidthEnabled(true);
    // Stretched between the margins: 200 - 10 - 30 = 160. With the parent at 300 it becomes 260.
    EXPECT_EQ(node->getContentSize().width, 160);
    EXPECT_EQ(node->getPosition().x, 10);
    parent->setContentSize(Size(300, 100));  // the parent's new size reaches the component
    EXPECT_EQ(node->getContentSize().width, 260);

    component->setStretchWidthEnabled(false);
    component->setVerticalEdge(LayoutComponent::VerticalEdge::Top);
    component->setPercentHeightEnabled(true);
    component->setPercentHeight(0.5f);
    component->setTopMargin(5);
    // Half of the parent's height of 100, hung 5 below the top: y = 100 - 50 - 5 = 45.
    EXPECT_EQ(node->getContentSize().height, 50);
    EXPECT_EQ(node->getPosition().y, 45);
}

TEST_F(WidgetTest, FocusMovesAlongAVerticalLayoutAndADestroyedWidgetGivesItUp) {
    Layout* column = box(100, 100);
    column->setLayoutType(Layout::Type::VERTICAL);
    column->setLoopFocus(true);
    Widget* first = Widget::create();
    Widget* second = Widget::create();
    column->addChild(first);
    column->addChild(second);
    first->setFocused(true);
    EXPECT_EQ(first->findNextFocusedWidget(Widget::FocusDirection::DOWN, first), second);
    EXPECT_EQ(first->findNextFocusedWidget(Widget::FocusDirection::UP, first), second);  // loops
    second->requestFocus();
    EXPECT_FALSE(first->isFocused());
    // The focused widget is shared, not kept per widget: asking first gives second.
    EXPECT_EQ(first->getCurrentFocusedWidget(), second);
    // Nothing but the pool holds the column, so clearing the pool would destroy it, and first with
    // it; the extra reference lets first be asked afterwards.
    column->retain();
    column->removeChild(second);
    pool.clear();  // second dies
    EXPECT_EQ(first->getCurrentFocusedWidget(), nullptr);
    column->release();
}
