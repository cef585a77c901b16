// Sliders and loading bars: the percentage a touch gives a slider, and the limits both keep.
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Slider.h"
#include "tests/engine/ui/WidgetTestSupport.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace tavik2d;
using namespace tavik2d::ui;

namespace {

using Bars = widgettest::WidgetTest;
using E = Slider::EventType;

TEST_F(Bars, ATouchPutsTheSliderBallUnderItAndReportsEachStep) {
    // 200 wide from x = 40: a touch at x the share (x - 40) / 200 of the maximum.
    Slider* slider = placed(Slider::create(), 40, 100, 200, 20);
    // The percentage is read inside the listener, so each pair shows the value the slider already
    // had when it sent that report.
    std::vector<std::pair<E, int>> reports;
    slider->addEventListener([&](Ref* sender, E type) {
        EXPECT_EQ(sender, slider);
        reports.push_back({type, slider->getPercent()});
    });
    // (90 - 40) / 200 is 0.25, so the percentage is 25 and the ball sits at 50 in the slider's own
    // coordinates.
    Touch* touch = touchAt(90, 110);
    ASSERT_TRUE(slider->onTouchBegan(touch, nullptr));
    EXPECT_EQ(slider->getPercent(), 25);
    EXPECT_FLOAT_EQ(slider->getBallPosition().x, 50);

    // setTouchInfo takes y down from the window's top, so 320 - 110 is height 110 again; (141.5 -
    // 40) / 200 gives the 50.75 %.
    touch->setTouchInfo(1, 141.5f, 320 - 110);  // 50.75 % rounds to 51
    slider->onTouchMoved(touch, nullptr);
    touch->setTouchInfo(1, 400, 320 - 300);  // beyond the end and off the slider: the maximum
    slider->onTouchMoved(touch, nullptr);
    slider->onTouchEnded(touch, nullptr);
    // The press alone gives two reports, and both carry 25: the percentage is set before
    // ON_SLIDEBALL_DOWN goes out.
    EXPECT_EQ(reports, (std::vector<std::pair<E, int>>{{E::ON_SLIDEBALL_DOWN, 25}, {E::ON_PERCENTAGE_CHANGED, 25},
                                                       {E::ON_PERCENTAGE_CHANGED, 51}, {E::ON_PERCENTAGE_CHANGED, 100},
                                                       {E::ON_SLIDEBALL_UP, 100}}));

    reports.clear();
    // The slider's left edge is x = 40, so the share is 0 / 200, and the cancel report carries
    // that 0.
    ASSERT_TRUE(slider->onTouchBegan(touchAt(40, 105), nullptr));
    slider->onTouchCancelled(touchAt(40, 105), nullptr);
    EXPECT_EQ(reports.back(), std::make_pair(E::ON_SLIDEBALL_CANCEL, 0));
}

TEST_F(Bars, ASliderTakesOnlyTouchesThatBeginOnIt) {
    Slider* slider = placed(Slider::create(), 40, 100, 200, 20);
    int reports = 0;
    slider->addEventListener([&](Ref*, E) { ++reports; });
    EXPECT_FALSE(slider->onTouchBegan(touchAt(20, 110), nullptr));
    slider->setEnabled(false);
    // This point lies on the slider, so only the disabled state can refuse it.
    EXPECT_FALSE(slider->onTouchBegan(touchAt(90, 110), nullptr));
    EXPECT_EQ(slider->getPercent(), 0);
    EXPECT_EQ(reports, 0);
}

TEST_F(Bars, TheSliderPercentageStaysWithinZeroAndTheMaximum) {
    Slider* slider = placed(Slider::create(), 0, 0, 100, 10);
    slider->setMaxPercent(50);
    slider->setPercent(80);
    EXPECT_EQ(slider->getPercent(), 50);
    slider->setPercent(-3);
    EXPECT_EQ(slider->getPercent(), 0);
    slider->setPercent(40);
    slider->setMaxPercent(20);  // a lower maximum takes the percentage down with it
    EXPECT_EQ(slider->getPercent(), 20);
    slider->setMaxPercent(-5);
    EXPECT_EQ(slider->getMaxPercent(), 0);
    // With a maximum of 0 each position is worth 0, here 0.6 * 0. The ball's place must not come
    // from 0 / 0 either, so it stays at 0.
    EXPECT_EQ(slider->getPercentWithBallPos(Vec2(60, 5)), 0);
    EXPECT_FLOAT_EQ(slider->getBallPosition().x, 0);
}

TEST_F(Bars, ALoadingBarKeepsItsPercentageWithinZeroAndAHundred) {
    // NaN compares false with both limits and would slip through a plain clamp, so it has a row of
    // its own and must become 0.
    const struct {
        float given;
        float kept;
    } cases[] = {{42.5f, 42.5f}, {-5, 0}, {150, 100}, {100, 100}, {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 100}};
    LoadingBar* bar = LoadingBar::create("bar.png", 30);
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), 30);
    for (const auto& c : cases) {
        bar->setPercent(c.given);
        EXPECT_FLOAT_EQ(bar->getPercent(), c.kept) << c.given;
    }
    EXPECT_FLOAT_EQ(LoadingBar::create("bar.png", 250)->getPercent(), 100);
    EXPECT_FLOAT_EQ(LoadingBar::create()->getPercent(), 100);
}

TEST_F(Bars, ALoadingBarFillsFromTheEndOfItsDirection) {
    LoadingBar* bar = placed(LoadingBar::create(), 0, 0, 200, 10);
    // With nine-slice on, the fill is made by resizing the renderer: 25 % of 200 is a width of 50.
    bar->setScale9Enabled(true);
    bar->setPercent(25);
    Node* filled = bar->getVirtualRenderer();
    EXPECT_FLOAT_EQ(filled->getContentSize().width, 50);
    EXPECT_FLOAT_EQ(filled->getPosition().x, 0);
    // The fill is now anchored by its right edge at x = 200, so at 25 % it covers 150 to 200 and
    // grows leftwards. The direction takes effect without another setPercent.
    bar->setDirection(LoadingBar::Direction::RIGHT);
    EXPECT_FLOAT_EQ(filled->getPosition().x, 200);
    EXPECT_FLOAT_EQ(filled->getAnchorPoint().x, 1);
}

} // namespace
