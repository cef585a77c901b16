// The fixed device screen sizes offered in the View menu.
#pragma once

#include "lib/ConfigJsonReader.h"
#include "lib/FrameGeometry.h"

#include <vector>

class ScreenSizePresets {
public:
    static ScreenSizePresets* getInstance();

    int getPresetCount() const { return static_cast<int>(presets.size()); }
    // The preset at the index; an empty entry for an index outside the list.
    ScreenSizeEntry getPreset(int index) const;
    // The first preset of this size in either orientation (sides truncated to integers), or -1.
    int indexOfSize(const FrameSize& size) const;

private:
    ScreenSizePresets();
    std::vector<ScreenSizeEntry> presets;
};
