// ScreenSizePresets: the fixed table and finding a size in it.
#include "lib/ScreenSizePresets.h"

#include <gtest/gtest.h>

#include <set>

// Walks the shared preset table by index and checks that each entry agrees with its own title and
// is found again at its own index. Looking up a size must work in either orientation, and an index
// outside the table yields a default entry.
TEST(ScreenSizePresets, HoldsFourteenDistinctSizesShorterSideFirst) {
    auto* presets = ScreenSizePresets::getInstance();
    ASSERT_EQ(presets->getPresetCount(), 14);
    EXPECT_EQ(presets->getPreset(0), ScreenSizeEntry("iPhone 3Gs (320x480)", 320, 480));
    EXPECT_EQ(presets->getPreset(4), ScreenSizeEntry("iPhone 6Plus (1242x2208)", 1242, 2208));
    EXPECT_EQ(presets->getPreset(13), ScreenSizeEntry("Android (1080x1920)", 1080, 1920));
    std::set<std::pair<int, int>> sizes;
    for (int i = 0; i < presets->getPresetCount(); ++i) {
        ScreenSizeEntry e = presets->getPreset(i);
        EXPECT_LT(e.width, e.height) << e.title;
        EXPECT_NE(e.title.find("(" + std::to_string(e.width) + "x" + std::to_string(e.height) + ")"), std::string::npos);
        EXPECT_EQ(presets->indexOfSize(FrameSize(e.width, e.height)), i);
        sizes.insert({e.width, e.height});
    }
    EXPECT_EQ(sizes.size(), 14u);
    EXPECT_EQ(presets->getPreset(14), ScreenSizeEntry());
    EXPECT_EQ(presets->getPreset(-1), ScreenSizeEntry());
}

TEST(ScreenSizePresets, IndexOfSize) {
    // Fractions are cut off, not rounded: 1080.9 matches 1080, and 1536.5 by 2048 matches the
    // preset at index 6. Negative sizes, and values too large for an int such as 1e20, must give
    // -1.
    const std::pair<FrameSize, int> cases[] = {
        {FrameSize(960, 640), 1},      {FrameSize(640, 960), 1},       {FrameSize(1080.9f, 1920), 13},
        {FrameSize(1000, 1000), -1},   {FrameSize(0, 0), -1},          {FrameSize(2048, 1536.5f), 6},
        {FrameSize(-640, -960), -1},   {FrameSize(1e20f, 480), -1},
    };
    for (auto& [size, index] : cases)
        EXPECT_EQ(ScreenSizePresets::getInstance()->indexOfSize(size), index) << size.width << "x" << size.height;
}
