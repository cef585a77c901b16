// The start-up's arithmetic on screen metrics.
#include "shell/StartupMetrics.h"

#include <algorithm>
#include <sstream>

// Plain arithmetic on values the caller passes in, with no window or screen asked.
// availableFrameArea takes the chrome off the work area, which gives the kind of bound that
// fitFrameScale shrinks a scale against, and windowTitle prints such a scale through
// scalePercentText.
float screenScaleForDpi(int dpi) {
    if (dpi < 120) return 1.0f;
    if (dpi < 144) return 1.25f;
    if (dpi < 192) return 1.5f;
    return 2.0f;
}

FrameSize availableFrameArea(int workAreaWidth, int workAreaHeight, const WindowChrome& chrome) {
    return FrameSize(static_cast<float>(workAreaWidth - chrome.width()), static_cast<float>(workAreaHeight - chrome.height()));
}

float fitFrameScale(const FrameSize& frame, float scale, const FrameSize& available) {
    // A frame 1000 wide with 600 available goes from 1 (1000) through 0.75 (750) to 0.5 (500) and
    // stops there.
    while (scale > 0.25f && (frame.width * scale > available.width || frame.height * scale > available.height))
        scale -= 0.25f;
    // A start at 0.3 that does not fit steps to about 0.05, below the loop's own bound, and is
    // raised here.
    return scale < 0.25f ? 0.25f : scale;
}

std::string scalePercentText(float scale) {
    std::ostringstream text;
    text << scale * 100;
    return text.str();
}

std::string windowTitle(const std::string& simulatorWord, float scale) {
    return "Tavik " + simulatorWord + " (" + scalePercentText(scale) + "%)";
}

FramePoint keepWindowOnScreen(FramePoint asked, int clientWidth, int clientHeight, const WindowChrome& chrome,
                              int workLeft, int workTop, int workWidth, int workHeight) {
    const float left = static_cast<float>(workLeft + chrome.frameLeft);
    const float top = static_cast<float>(workTop + chrome.frameTop);
    const float right = static_cast<float>(workLeft + workWidth - chrome.frameRight - clientWidth);
    const float bottom = static_cast<float>(workTop + workHeight - chrome.frameBottom - clientHeight);
    // NaN (which no caller gives) would pass both comparisons: it goes to the top-left corner.
    const auto keep = [](float value, float low, float high) {
        // The low bound comes last so that it wins when the window is larger than the work area
        // and high lies below low.
        if (!(value <= high)) value = high;
        if (!(value >= low)) value = low;
        return value;
    };
    return FramePoint(keep(asked.x, left, right), keep(asked.y, top, bottom));
}
