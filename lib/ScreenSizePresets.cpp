// The screen-size presets: a fixed table of phone and tablet sizes, shorter side first.
#include "lib/ScreenSizePresets.h"

#include <algorithm>

// Hands out one shared table of device sizes, created on first use and never freed, and looks rows
// up by index or by size. The table is filled once, so an index keeps its meaning while the
// program runs. indexOfSize returns an index for getPreset, or -1, which getPreset answers with an
// empty entry.
ScreenSizePresets* ScreenSizePresets::getInstance() {
    static ScreenSizePresets* instance = new ScreenSizePresets();
    return instance;
}

ScreenSizePresets::ScreenSizePresets()
    : presets{
          {"iPhone 3Gs (320x480)", 320, 480},
          {"iPhone 4 (640x960)", 640, 960},
          {"iPhone 5 (640x1136)", 640, 1136},
          {"iPhone 6 (750x1334)", 750, 1334},
          {"iPhone 6Plus (1242x2208)", 1242, 2208},
          {"iPad (768x1024)", 768, 1024},
          {"iPad Retina (1536x2048)", 1536, 2048},
          {"Android (480x800)", 480, 800},
          {"Android (480x854)", 480, 854},
          {"Android (540x960)", 540, 960},
          {"Android (600x1024)", 600, 1024},
          {"Android (720x1280)", 720, 1280},
          {"Android (800x1280)", 800, 1280},
          {"Android (1080x1920)", 1080, 1920},
      } {}

ScreenSizeEntry ScreenSizePresets::getPreset(int index) const {
    if (index < 0 || index >= getPresetCount()) return {};
    return presets[static_cast<size_t>(index)];
}

int ScreenSizePresets::indexOfSize(const FrameSize& size) const {
    int w = truncateToInt(size.width);
    int h = truncateToInt(size.height);
    // Sorting the sides matches the shorter-side-first rows: 1024.7 x 768 becomes small 768 and
    // large 1024, which is index 5.
    int small = std::min(w, h);
    int large = std::max(w, h);
    for (int i = 0; i < getPresetCount(); ++i)
        if (presets[static_cast<size_t>(i)].width == small && presets[static_cast<size_t>(i)].height == large) return i;
    return -1;
}
