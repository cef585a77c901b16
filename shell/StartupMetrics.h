// The start-up's arithmetic on screen metrics: the screen scale from the DPI, the room the work
// area leaves for the frame, the frame scale that fits it, and the window title's percentage.
#pragma once

#include "engine/platform/WindowChrome.h"
#include "lib/FrameGeometry.h"

#include <string>

// Screen scale for a horizontal DPI: below 120 gives 1.0, to 143 gives 1.25, to 191 gives 1.5,
// 192 and above 2.0.
float screenScaleForDpi(int dpi);

// What the window adds around its GL area (the view bounds the game's area by it too).
using tavik2d::WindowChrome;

// The room for the GL area inside a work area of the given size.
FrameSize availableFrameArea(int workAreaWidth, int workAreaHeight, const WindowChrome& chrome);

// Lowers the scale in steps of 0.25 while it is above 0.25 and the frame times the scale is wider
// or higher than the available area; a scale that ends below 0.25 becomes 0.25.
float fitFrameScale(const FrameSize& frame, float scale, const FrameSize& available);

// The scale as a percentage in the stream's default float format (0.75 gives "75").
std::string scalePercentText(float scale);

// "Tavik <simulatorWord> (<percent>%)".
std::string windowTitle(const std::string& simulatorWord, float scale);

// The place for a window's client area (its menu bar and the game) of clientWidth x
// clientHeight pixels asked at `asked`, kept on a work area (left, top, width, height): moved the
// least so that its frame, title bar included, lies on the work area; a window larger than the work
// area keeps its top-left corner on it.
FramePoint keepWindowOnScreen(FramePoint asked, int clientWidth, int clientHeight, const WindowChrome& chrome,
                              int workLeft, int workTop, int workWidth, int workHeight);
