// Polygon records and the outlines traced from images.
#include "engine/2d/AutoPolygon.h"
#include "engine/2d/PolygonInfo.h"
#include "engine/base/Log.h"
#include "engine/platform/Image.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace tavik2d;
using AutoPolygonTest = nodetest::EngineTest;

namespace {

// Checks AutoPolygon by writing small PNG files with a known alpha pattern, tracing them, and
// comparing area, corner count, coverage and texture coordinates with values worked out from the
// pattern. Image rows count down from the top while polygon vertices count up from the bottom, so
// the helpers and tests flip y whenever they compare the two. Files carry the process id in their
// names and are removed at the end of the test or loop pass that wrote them. Bad input is judged
// by both the returned PolygonInfo and the captured log.
std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + std::to_string(getpid()) + "-" + name;
}

// A PNG of width x height whose pixel (x, y) (rows from the top) has the alpha alphaAt gives.
std::string writePng(const std::string& name, int width, int height, const std::function<int(int, int)>& alphaAt) {
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows lie one after another at four bytes a pixel: in a 64 wide image, pixel (1, 2)
            // starts at (2 * 64 + 1) * 4 = 516.
            unsigned char* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = 200, p[1] = 100, p[2] = 50, p[3] = static_cast<unsigned char>(alphaAt(x, y));
        }
    Image image;
    EXPECT_TRUE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()), width, height, 8));
    const std::string path = tempPath(name);
    EXPECT_TRUE(image.saveToFile(path, false));
    return path;
}

// A file that starts like a PNG image of the given size (the rest of the image is missing).
std::string writePngHeader(const std::string& name, unsigned int width, unsigned int height) {
    std::string path = tempPath(name);
    // Sixteen bytes are listed; the other eight start as zero and take the width and height below.
    unsigned char header[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int i = 0; i < 4; ++i) {
        // Highest byte first: 100000 is stored as 0, 1, 0x86, 0xa0.
        header[16 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
        header[20 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    // The stream is a temporary, so the file is flushed and closed before the path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    return path;
}

// Whether the point lies in one of the polygon's triangles (edges included, within slack).
bool covers(const PolygonInfo& info, float x, float y, float slack = 1e-3f) {
    const auto& v = info.getVertices();
    const auto& idx = info.getIndices();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const Vec3 &a = v[idx[i]].vertices, &b = v[idx[i + 1]].vertices, &c = v[idx[i + 2]].vertices;
        auto side = [&](const Vec3& p, const Vec3& q) {
            // Dividing by the edge's length turns the cross product into a distance, so slack
            // means the same for long and short edges. An edge of no length divides by 1 and gives
            // 0.
            const float length = std::hypot(q.x - p.x, q.y - p.y);
            return ((q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x)) / (length > 0 ? length : 1);
        };
        const float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
        // A point is inside when it lies on the same side of all three edges. Both signs are
        // accepted, so the winding of the triangle does not matter. For (0,0), (4,0), (0,4) and
        // the point (1,1) the distances are 1, about 1.41 and 1.
        if ((s1 >= -slack && s2 >= -slack && s3 >= -slack) || (s1 <= slack && s2 <= slack && s3 <= slack)) return true;
    }
    return false;
}

// Every vertex's texture coordinates name the image point it stands on.
void expectTextureCoordinates(const PolygonInfo& info, float imageWidth, float imageHeight) {
    for (const V3F_C4B_T2F& vertex : info.getVertices()) {
        EXPECT_NEAR(vertex.texCoords.u, (info.rect.origin.x + vertex.vertices.x) / imageWidth, 1e-4);
        // Vertices are relative to the traced part and v runs down from the image's top. For the
        // part (16, 8, 48, 8) of a 32 high image, y = 0 gives v = 16 / 32 = 0.5 and y = 8 gives
        // 0.25.
        EXPECT_NEAR(vertex.texCoords.v, (info.rect.origin.y + info.rect.size.height - vertex.vertices.y) / imageHeight,
                    1e-4);
        EXPECT_EQ(vertex.colors, Color4B(255, 255, 255, 255));
    }
}

} // namespace

TEST_F(AutoPolygonTest, TracedDiscCoversEveryOpaquePixelWithLessThanItsRectangle) {
    // A disc of radius 20 centred in a 64 x 48 image, off centre so that the rectangle shows.
    auto inDisc = [](int x, int y) { return std::hypot(x + 0.5 - 40, y + 0.5 - 24) <= 20; };
    const std::string path = writePng("disc.png", 64, 48, [&](int x, int y) { return inDisc(x, y) ? 255 : 0; });
    // The largest value lets the first epsilon pass the comparison; the later ones are held to the
    // count before them.
    size_t previousCount = std::numeric_limits<size_t>::max();
    for (float epsilon : {0.f, 2.f, 8.f}) {
        SCOPED_TRACE(epsilon);
        PolygonInfo traced = AutoPolygon(path).generateTriangles(Rect::ZERO, epsilon);
        EXPECT_EQ(traced.rect, Rect(0, 0, 64, 48));
        // A fan over n corners has n - 2 triangles.
        EXPECT_EQ(traced.getTriaglesCount() + 2, traced.getVertCount()) << "a fan over the outline";
        const float disc = 3.14159265f * 20 * 20;
        EXPECT_GE(traced.getArea(), disc * 0.99f);
        // The limit is about 1843 of the image's 3072. Even the square around the disc, 40 x 40 =
        // 1600, would pass, but the whole image would not.
        EXPECT_LE(traced.getArea(), 64.f * 48.f * 0.6f) << "the corners of the image are left out";
        // Each opaque pixel's corners are covered (y up from the bottom).
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                if (!inDisc(x, y)) continue;
                // Testing corners instead of centres demands that the whole pixel is covered, as
                // each triangle's outline may cut across a pixel.
                const std::pair<int, int> corners[] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
                for (const auto& [cx, cy] : corners)
                    ASSERT_TRUE(covers(traced, float(cx), float(48 - cy))) << "pixel " << x << ", " << y;
            }
        EXPECT_FALSE(covers(traced, 2, 2)) << "a transparent corner is outside";
        // Within epsilon (and the pixel staircase) of the disc.
        for (const V3F_C4B_T2F& vertex : traced.getVertices())
            EXPECT_LE(std::hypot(vertex.vertices.x - 40, vertex.vertices.y - 24), 20 + 1.5f + epsilon);
        expectTextureCoordinates(traced, 64, 48);
        EXPECT_LE(traced.getVertCount(), previousCount) << "a larger epsilon gives no more corners";
        previousCount = traced.getVertCount();
    }
    // previousCount now holds the count for epsilon 8, the coarsest outline.
    EXPECT_LT(previousCount, 16u);
    std::remove(path.c_str());
}

TEST_F(AutoPolygonTest, ThresholdAndPartsOfTheImage) {
    // Alpha 100 on the left half, 0 on the right.
    const std::string path = writePng("halves.png", 64, 32, [](int x, int) { return x < 32 ? 100 : 0; });
    struct Case {
        const char* what;
        Rect rect;
        float threshold;
        Rect rectOut;
        float area;
    };
    // Up to 1 the threshold is a share of 255: 0.05 gives 12.75, below the alpha of 100, and 0.5
    // gives 127.5, above it. Larger values are compared directly and strictly, so 99 takes the
    // pixels and 100 does not. An empty rectangle asks for the whole image. The part starting at x
    // = 16 and 64 wide is cut to 48, of which 16 columns are opaque.
    const Case cases[] = {
        {"the default level takes faint pixels", Rect::ZERO, 0.05f, Rect(0, 0, 64, 32), 32 * 32},
        {"a share of full alpha above theirs leaves them out", Rect::ZERO, 0.5f, Rect(0, 0, 64, 32), 0},
        {"above 1 the level is an alpha byte value", Rect::ZERO, 99.f, Rect(0, 0, 64, 32), 32 * 32},
        {"an alpha byte value above theirs", Rect::ZERO, 100.f, Rect(0, 0, 64, 32), 0},
        {"a part reaching beyond the image is cut at its edge", Rect(16, 8, 64, 8), 0.05f, Rect(16, 8, 48, 8),
         16 * 8},
        {"a part of the transparent half", Rect(40, 0, 8, 8), 0.05f, Rect(40, 0, 8, 8), 0},
        {"a part outside the image", Rect(100, 0, 5, 5), 0.05f, Rect(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolygonInfo info = AutoPolygon(path).generateTriangles(c.rect, 2.f, c.threshold);
        EXPECT_EQ(info.filename, path);
        EXPECT_EQ(info.rect, c.rectOut);
        EXPECT_FLOAT_EQ(info.getArea(), c.area);
        EXPECT_EQ(info.getVertCount(), c.area > 0 ? 4u : 0u) << "a rectangle of opaque pixels keeps its four corners";
        // Passes trivially for the cases without vertices.
        expectTextureCoordinates(info, 64, 32);
    }
    std::remove(path.c_str());
}

TEST_F(AutoPolygonTest, BadArgumentsAndImagesAreRefusedOrReplaced) {
    const std::string opaque = writePng("opaque.png", 16, 8, [](int, int) { return 255; });
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float epsilon, threshold;
        const char* logged;
    };
    // An unusable epsilon or threshold is logged and replaced, so the opaque 16 x 8 image still
    // yields its full area of 128.
    for (const Case& c : {Case{nan, 0.05f, "epsilon nan is no distance"}, Case{-3, 0.05f, "epsilon -3 is no distance"},
                          Case{inf, 0.05f, "epsilon inf is no distance"}, Case{2, nan, "threshold nan is no alpha"},
                          Case{2, -1, "threshold -1 is no alpha"}}) {
        SCOPED_TRACE(c.logged);
        LogCapture log;
        PolygonInfo info = AutoPolygon(opaque).generateTriangles(Rect::ZERO, c.epsilon, c.threshold);
        EXPECT_FLOAT_EQ(info.getArea(), 16 * 8) << "the image is still traced";
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    }
    {
        LogCapture log;
        // A rectangle that is not finite is refused instead: nothing is traced.
        EXPECT_EQ(AutoPolygon(opaque).generateTriangles(Rect(0, 0, nan, 4)).getVertCount(), 0u);
        EXPECT_NE(log.text().find("is not finite"), std::string::npos);
    }
    // Headers alone: one claiming a huge image is not decoded (its rectangle stands for it); of
    // a small one the size is known and the pixels are not.
    struct Header {
        unsigned int side;
        unsigned int corners;
        const char* logged;
    };
    for (const Header& h : {Header{100000, 4, "too large to trace"}, Header{8, 0, "cannot decode"}}) {
        SCOPED_TRACE(h.logged);
        const std::string path = writePngHeader("header.png", h.side, h.side);
        LogCapture log;
        PolygonInfo info = AutoPolygon::generatePolygon(path);
        EXPECT_EQ(info.getVertCount(), h.corners);
        // Both sizes come from the header alone, so the rectangle is filled in even when no pixels
        // could be read.
        EXPECT_EQ(info.rect, Rect(0, 0, float(h.side), float(h.side)));
        EXPECT_NE(log.text().find(h.logged), std::string::npos);
        std::remove(path.c_str());
    }
    std::remove(opaque.c_str());
}

TEST_F(AutoPolygonTest, UnreadableImageGivesAnEmptyPolygon) {
    LogCapture log;
    PolygonInfo none = AutoPolygon::generatePolygon("no-such-image.png");
    EXPECT_EQ(none.getVertCount(), 0u);
    EXPECT_EQ(none.getTriaglesCount(), 0u);
    // The name is kept even though no image was read.
    EXPECT_EQ(none.filename, "no-such-image.png");
    EXPECT_NE(log.text().find("cannot read the image 'no-such-image.png'"), std::string::npos);
}

TEST(PolygonInfo, QuadsTrianglesAndCopies) {
    V3F_C4B_T2F_Quad quad;
    quad.tl.vertices = Vec3(0, 3, 0);
    quad.bl.vertices = Vec3(0, 0, 0);
    quad.tr.vertices = Vec3(2, 3, 0);
    quad.br.vertices = Vec3(2, 0, 0);
    PolygonInfo info;
    info.setQuad(&quad);
    // Null must leave the triangles of the line before in place; the checks below still expect two
    // of them and the area 2 * 3 = 6.
    info.setQuad(nullptr);
    EXPECT_EQ(info.getTriaglesCount(), 2u);
    EXPECT_FLOAT_EQ(info.getArea(), 6);

    PolygonInfo copy = info;
    // Only three vertices are given, so index 7 names none. The triangle that stays is half the
    // quad, with an area of 3.
    info.setTriangles({quad.tl, quad.bl, quad.tr}, {0, 1, 2, 0, 1, 7});
    EXPECT_EQ(info.getTriaglesCount(), 1u) << "a triple naming a missing vertex is dropped";
    EXPECT_FLOAT_EQ(info.getArea(), 3);
    EXPECT_EQ(copy.getTriaglesCount(), 2u) << "a copy keeps its own triangles";
}
