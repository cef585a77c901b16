// The start-up's screen arithmetic: DPI to screen scale, the work-area fit and the title text.
#include "shell/StartupMetrics.h"

#include <gtest/gtest.h>

namespace {

// The cases stand on both sides of each threshold: 119 gives 1.0 and 120 gives 1.25, 143 gives
// 1.25 and 144 gives 1.5, 191 gives 1.5 and 192 gives 2.0. The scale moves in steps, with nothing
// in between, and these values are exact in binary, so EXPECT_EQ on floats holds.
TEST(ScreenScale, FollowsTheDpiTable) {
    const struct { int dpi; float scale; } cases[] = {
        {72, 1.0f}, {96, 1.0f}, {119, 1.0f}, {120, 1.25f}, {143, 1.25f},
        {144, 1.5f}, {191, 1.5f}, {192, 2.0f}, {240, 2.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(screenScaleForDpi(c.dpi), c.scale) << "dpi " << c.dpi;
}

// Both sides must fit. In the second case 1.25 gives 1200 x 800, too high for 700, and 1.0 gives
// 960 x 640, which fits. In the fourth, 1.0 leaves a height of 960 against 800, and 0.75 brings it
// to 720.
TEST(FrameScale, IsLoweredInQuarterStepsUntilTheFrameFits) {
    const struct {
        const char* name;
        FrameSize frame;
        float start;
        FrameSize available;
        float expected;
    } cases[] = {
        {"fits at once", {960, 640}, 1.0f, {1920, 1000}, 1.0f},
        {"2.0 to 1.25 do not fit, 1.0 does", {960, 640}, 2.0f, {1300, 700}, 1.0f},
        {"the width alone decides", {960, 640}, 1.5f, {1000, 5000}, 1.0f},
        {"the height alone decides", {640, 960}, 1.5f, {5000, 800}, 0.75f},
        {"an exact fit is a fit", {800, 600}, 1.25f, {1000, 750}, 1.25f},
        {"even a quarter does not fit: a quarter it is", {4000, 4000}, 1.0f, {100, 100}, 0.25f},
        {"a start below a quarter becomes a quarter", {10, 10}, 0.1f, {100, 100}, 0.25f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitFrameScale(c.frame, c.start, c.available), c.expected) << c.name;
}

// The width loses both side borders, 1920 - 4 - 5 = 1911; the height loses title bar, bottom
// border and menu bar, 1080 - 30 - 4 - 25 = 1021. A default WindowChrome takes nothing away.
TEST(FrameScale, AvailableAreaIsTheWorkAreaLessTheWindowChrome) {
    WindowChrome chrome;
    chrome.frameLeft = 4;
    chrome.frameRight = 5;
    chrome.frameTop = 30;
    chrome.frameBottom = 4;
    chrome.menuBar = 25;
    EXPECT_EQ(availableFrameArea(1920, 1080, chrome), FrameSize(1911, 1021));
    EXPECT_EQ(availableFrameArea(1920, 1080, WindowChrome()), FrameSize(1920, 1080));
}

// Places are those of the area inside the frame. The smallest is (0 + 4, 24 + 30) = (4, 54); the
// largest is (1600 - 4 - 480, 24 + 1000 - 4 - 340) = (1116, 680). When a window is too large for
// both limits, the top-left one wins.
TEST(WindowPlace, AskedPlacesAreKeptOnTheWorkAreaWithTheTitleBarAndMenuBarInReach) {
    WindowChrome chrome;
    chrome.frameLeft = chrome.frameRight = chrome.frameBottom = 4;
    chrome.frameTop = 30;
    // A 480 x 340 client area on a work area of 1600 x 1000 from (0, 24) (a panel above it).
    const struct {
        const char* name;
        FramePoint asked;
        FramePoint kept;
    } cases[] = {
        {"on the screen: as asked", {200, 150}, {200, 150}},
        {"left and above it: the frame's top-left at the work area's", {-50, -50}, {4, 54}},
        {"far right and below: the frame's bottom-right at the work area's", {99999, 99999}, {1116, 680}},
        {"only the title bar above: moved down", {300, 40}, {300, 54}},
        {"past the right edge only: moved left", {1500, 300}, {1116, 300}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keepWindowOnScreen(c.asked, 480, 340, chrome, 0, 24, 1600, 1000), c.kept) << c.name;
    // A window larger than the work area keeps its top-left corner on it.
    EXPECT_EQ(keepWindowOnScreen({500, 500}, 2000, 1200, chrome, 0, 24, 1600, 1000), FramePoint(4, 54));
}

TEST(WindowTitle, ShowsTheScaleAsAPercentage) {
    const struct { float scale; const char* title; } cases[] = {
        {1.0f, "Tavik Simulator (100%)"}, {0.75f, "Tavik Simulator (75%)"},
        {1.25f, "Tavik Simulator (125%)"}, {0.25f, "Tavik Simulator (25%)"},
        {2.0f, "Tavik Simulator (200%)"}, {0.1f, "Tavik Simulator (10%)"},
    };
    // The title takes the scale as given, so 0.1 shows 10% although fitting doesn't go below a
    // quarter.
    for (const auto& c : cases) EXPECT_EQ(windowTitle("Simulator", c.scale), c.title);
}

} // namespace
