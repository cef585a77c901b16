// Polygon records and the rectangle polygons of images.
#include "engine/2d/AutoPolygon.h"
#include "engine/base/Log.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace tavik2d;
using AutoPolygonTest = nodetest::EngineTest;

namespace {

// A file that starts like a PNG image of the given size (the rest of the image is not needed).
std::string writePngHeader(const std::string& name, unsigned int width, unsigned int height) {
    std::string path = ::testing::TempDir() + std::to_string(getpid()) + "-" + name;
    unsigned char header[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int i = 0; i < 4; ++i) {
        header[16 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
        header[20 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    return path;
}

} // namespace

TEST_F(AutoPolygonTest, WholeImageOrPartIsTwoTriangles) {
    std::string path = writePngHeader("polygon.png", 64, 32);
    PolygonInfo whole = AutoPolygon::generatePolygon(path);
    EXPECT_EQ(whole.filename, path);
    EXPECT_EQ(whole.rect, Rect(0, 0, 64, 32));
    EXPECT_EQ(whole.getVertCount(), 4u);
    EXPECT_EQ(whole.getTriaglesCount(), 2u);
    EXPECT_FLOAT_EQ(whole.getArea(), 64 * 32);

    // A part reaching beyond the image is cut at its edge.
    PolygonInfo part = AutoPolygon(path).generateTriangles(Rect(48, 8, 32, 8));
    EXPECT_EQ(part.rect, Rect(48, 8, 16, 8));
    EXPECT_FLOAT_EQ(part.getArea(), 16 * 8);
    const V3F_C4B_T2F& topLeft = part.getVertices()[0];
    EXPECT_EQ(topLeft.vertices, Vec3(0, 8, 0));
    EXPECT_FLOAT_EQ(topLeft.texCoords.u, 48.f / 64);
    EXPECT_FLOAT_EQ(topLeft.texCoords.v, 8.f / 32);
    EXPECT_EQ(topLeft.colors, Color4B(255, 255, 255, 255));

    EXPECT_EQ(AutoPolygon(path).generateTriangles(Rect(100, 0, 5, 5)).getVertCount(), 0u);
    std::remove(path.c_str());
}

TEST_F(AutoPolygonTest, UnreadableImageGivesAnEmptyPolygon) {
    LogCapture log;
    PolygonInfo none = AutoPolygon::generatePolygon("no-such-image.png");
    EXPECT_EQ(none.getVertCount(), 0u);
    EXPECT_EQ(none.getTriaglesCount(), 0u);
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
    info.setQuad(nullptr);
    EXPECT_EQ(info.getTriaglesCount(), 2u);
    EXPECT_FLOAT_EQ(info.getArea(), 6);

    PolygonInfo copy = info;
    info.setTriangles({quad.tl, quad.bl, quad.tr}, {0, 1, 2, 0, 1, 7});
    EXPECT_EQ(info.getTriaglesCount(), 1u) << "a triple naming a missing vertex is dropped";
    EXPECT_FLOAT_EQ(info.getArea(), 3);
    EXPECT_EQ(copy.getTriaglesCount(), 2u) << "a copy keeps its own triangles";
}
