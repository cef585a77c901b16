// What a window adds around the game's area: the window manager's frame and the menu bar.
#pragma once

namespace tavik2d {

// In pixels: the frame on each side (the title bar included in the top one) and the menu bar
// between the title bar and the game's area.
struct WindowChrome {
    int frameLeft = 0;
    int frameRight = 0;
    int frameTop = 0;
    int frameBottom = 0;
    int menuBar = 0;

    int width() const { return frameLeft + frameRight; }
    int height() const { return frameTop + frameBottom + menuBar; }
};

} // namespace tavik2d
