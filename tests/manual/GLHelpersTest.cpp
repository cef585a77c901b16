// The GL helpers under the gl table: extension-name splitting, image sizes, the attribute cache
// and the spline used by draw primitives.
#include "manual/tavik2d/GLBindingSupport.h"

#include "engine/renderer/DrawPrimitives.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/PointArray.h"
#include "tests/manual/support/OffscreenGLContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using glbinding::splitExtensionNames;
using Names = std::vector<std::string>;

// A separator ends a name, and the character after it is not itself tested as a separator, so the
// second of two spaces, or the space after a comma, opens the next name. A leading separator gives
// an empty first name, a trailing one adds none, and empty text still gives one empty name.
TEST(ExtensionNames, SplitAtSpacesAndCommasTakingTheCharacterAfterASeparatorIntoTheNextName) {
    const struct {
        const char* text;
        Names names;
    } cases[] = {
        {"GL_a GL_b", {"GL_a", "GL_b"}},
        {"GL_a GL_b ", {"GL_a", "GL_b"}},
        {"GL_a,GL_b", {"GL_a", "GL_b"}},
        {"GL_a  GL_b", {"GL_a", " GL_b"}},
        {"GL_a, GL_b", {"GL_a", " GL_b"}},
        {"GL_a", {"GL_a"}},
        {"", {""}},
        {" GL_a", {"", "GL_a"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitExtensionNames(c.text), c.names) << '"' << c.text << '"';
}

class GLContextTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no GL call is made without a
    // current context.
    void SetUp() override { ASSERT_TRUE(context.ok()) << context.error(); }
    // Made anew for each test along with the fixture, so pixel-store and attribute state set by
    // one test ends with its context.
    gltest::OffscreenGLContext context{16, 16};
};

TEST_F(GLContextTest, ImageSizesFollowFormatTypeAndPixelStore) {
    const struct {
        GLint width, height;
        GLenum format, type;
        GLint alignment;
        int64_t bytes;
    } cases[] = {
        {2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 4, 16},
        {3, 2, GL_RGB, GL_UNSIGNED_BYTE, 4, 21},   // rows of 9 bytes padded to 12, but the last
        {3, 2, GL_RGB, GL_UNSIGNED_BYTE, 1, 18},
        {2, 1, GL_RGBA, GL_FLOAT, 4, 32},
        {4, 1, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 4, 8},
        {1, 1, 0x1234, GL_UNSIGNED_BYTE, 1, 16},   // unknown format: the largest pixel
        {0, 5, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0},
        {-1, 5, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0},
    };
    for (const auto& c : cases) {
        // Both alignments are set because the size is asked for twice below, with true and with
        // false, and must come out the same.
        glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment);
        glPixelStorei(GL_PACK_ALIGNMENT, c.alignment);
        EXPECT_EQ(glbinding::imageBytes(c.width, c.height, c.format, c.type, true), c.bytes)
            << c.width << "x" << c.height << " alignment " << c.alignment;
        EXPECT_EQ(glbinding::imageBytes(c.width, c.height, c.format, c.type, false), c.bytes);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The row length replaces the width in the stride: 8 pixels of 4 bytes make 32. One skipped
    // row and one full row take 64 bytes, and the last row counts only its 2 pixels, 8 bytes, so
    // 72 in all.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 8);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 1);
    EXPECT_EQ(glbinding::imageBytes(2, 2, GL_RGBA, GL_UNSIGNED_BYTE, true), (1 + 2 - 1) * 32 + 2 * 4)
        << "row length and skipped rows widen what GL reads";
}

TEST_F(GLContextTest, EnableVertexAttribsMakesExactlyTheFlaggedArraysEnabled) {
    // Asks GL itself, so a cache that disagrees with the real state is noticed.
    auto enabled = [](GLuint index) {
        GLint on = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        return on != 0;
    };
    // Each step starts from the arrays the one before left enabled, so switching off is tested
    // too: after 0xFFFFFFFF, only the arrays flagged by the last entry may stay on.
    const uint32_t steps[] = {tavik2d::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX, tavik2d::VERTEX_ATTRIB_FLAG_COLOR,
                              tavik2d::VERTEX_ATTRIB_FLAG_NONE, 0xFFFFFFFFu, tavik2d::VERTEX_ATTRIB_FLAG_NORMAL};
    GLint limit = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &limit);
    for (uint32_t flags : steps) {
        tavik2d::GL::enableVertexAttribs(flags);
        // Stops at GL's limit, since a query past it would raise the very error checked for below,
        // and at 32, the width of the flags, past which the shift is undefined.
        for (GLint i = 0; i < limit && i < 32; ++i)
            EXPECT_EQ(enabled(i), (flags >> i & 1u) != 0) << "flags " << flags << " attribute " << i;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "bits past the limit are not handed to GL";
}

TEST(CardinalSpline, PassesThroughItsInnerControlPoints) {
    using tavik2d::Vec2;
    // The curve runs from p1 to p2; p0 and p3 only shape it. So position 0 must give p1 and
    // position 1 must give p2, whatever the tension.
    const Vec2 p0(0, 0), p1(10, 0), p2(10, 10), p3(0, 10);
    for (float tension : {0.0f, 0.5f, 1.0f}) {
        const Vec2 start = tavik2d::cardinalSplineAt(p0, p1, p2, p3, tension, 0);
        const Vec2 end = tavik2d::cardinalSplineAt(p0, p1, p2, p3, tension, 1);
        EXPECT_FLOAT_EQ(start.x, 10);
        EXPECT_FLOAT_EQ(start.y, 0);
        EXPECT_FLOAT_EQ(end.x, 10);
        EXPECT_FLOAT_EQ(end.y, 10);
    }
    // Halfway from (10, 0) to (10, 10) is (10, 5); a curve still bent by p0 and p3 would leave x =
    // 10.
    const Vec2 straight = tavik2d::cardinalSplineAt(p0, p1, p2, p3, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(straight.x, 10) << "tension 1 runs straight between the points";
    EXPECT_FLOAT_EQ(straight.y, 5);
}
