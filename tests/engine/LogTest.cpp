/*
 * Checks that a log capture receives formatted lines whole and that the capture around it takes
 * over again when it ends.
 */
#include "engine/base/Log.h"

#include <gtest/gtest.h>

using tavik2d::LogCapture;

TEST(Log, CaptureCollectsFormattedLinesAndRestoresPreviousSink) {
    LogCapture outer;
    {
        LogCapture inner;
        tavik2d::log("value %d of %s", 3, "three");
        tavik2d::log("%s", "");
        ASSERT_EQ(inner.lines().size(), 2u);
        EXPECT_EQ(inner.lines()[0], "value 3 of three");
        EXPECT_EQ(inner.lines()[1], "");
    }
    tavik2d::log("after");
    // The two lines logged inside the block went to the inner capture alone.
    ASSERT_EQ(outer.lines().size(), 1u);
    EXPECT_EQ(outer.lines()[0], "after");
}

TEST(Log, LongLinesAreNotTruncated) {
    LogCapture capture;
    std::string big(100000, 'x');
    tavik2d::log("%s!", big.c_str());
    EXPECT_EQ(capture.lines().at(0), big + "!");
}
