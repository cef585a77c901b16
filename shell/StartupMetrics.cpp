// The start-up's arithmetic on screen metrics.
#include "shell/StartupMetrics.h"

#include <sstream>

float screenScaleForDpi(int dpi) {
    if (dpi < 120) return 1.0f;
    if (dpi < 144) return 1.25f;
    if (dpi < 192) return 1.5f;
    return 2.0f;
}

FrameSize availableFrameArea(int workAreaWidth, int workAreaHeight, const WindowChrome& chrome) {
    return FrameSize(static_cast<float>(workAreaWidth - chrome.frameLeft - chrome.frameRight),
                     static_cast<float>(workAreaHeight - chrome.frameTop - chrome.frameBottom - chrome.menuBar));
}

float fitFrameScale(const FrameSize& frame, float scale, const FrameSize& available) {
    while (scale > 0.25f && (frame.width * scale > available.width || frame.height * scale > available.height))
        scale -= 0.25f;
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
