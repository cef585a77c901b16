// Bounding boxes and rays: containment, corners, separating axes, transforms and ray hits.
#include "engine/3d/OBB.h"
#include "engine/3d/Ray.h"
#include "engine/base/AABB.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace tavik2d;

// Builds small boxes and rays whose answers can be worked out by hand and compares them with what
// the volume classes return. The box tests start from axis-aligned boxes, turn them into oriented
// ones, move those with a matrix and then ask for containment or overlap. The ray tests put one
// box through both forms, so the two must agree on hit or miss. The tests share only the helpers
// below and no state.
const float kPi = 3.14159265f;

void expectNear(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// The half-extent is 1, so the edge is 2: centred at x = 2.3 the cube spans 1.3 to 3.3.
OBB unitCubeAt(const Vec3& center) {
    return OBB(AABB(center - Vec3(1, 1, 1), center + Vec3(1, 1, 1)));
}

TEST(Volumes, AxisAlignedBoxGrowsOverPointsAndIgnoresANullArray) {
    AABB box;
    EXPECT_TRUE(box.isEmpty());
    const Vec3 points[] = {{1, 2, 3}, {-1, 5, 0}};
    box.updateMinMax(points, 2);
    // The smallest y is 2, not 0: an empty box must not count the origin as a point it already
    // holds.
    expectNear(box._min, Vec3(-1, 2, 0));
    expectNear(box._max, Vec3(1, 5, 3));
    box.updateMinMax(nullptr, 5);
    expectNear(box._min, Vec3(-1, 2, 0));
}

TEST(Volumes, OrientedBoxFromAnAxisAlignedOneHasItsCentreAxesAndCorners) {
    OBB box(AABB(Vec3(0, 0, 0), Vec3(2, 4, 6)));
    expectNear(box._center, Vec3(1, 2, 3));
    expectNear(box._extents, Vec3(1, 2, 3));
    Vec3 corners[8];
    box.getCorners(corners);
    Vec3 aabbCorners[8];
    AABB(Vec3(0, 0, 0), Vec3(2, 4, 6)).getCorners(aabbCorners);
    // Compared index by index, so both classes must number their corners in the same order.
    for (int i = 0; i < 8; ++i) expectNear(corners[i], aabbCorners[i]);
    EXPECT_TRUE(box.containPoint(Vec3(1.9f, 0.1f, 5.9f)));
    EXPECT_FALSE(box.containPoint(Vec3(2.1f, 1, 1)));
}

TEST(Volumes, RotatedOrientedBoxContainsAndSeparatesByItsOwnAxes) {
    OBB box = unitCubeAt(Vec3(0, 0, 0));
    Mat4 turn;
    Mat4::createRotationZ(kPi / 4, &turn);
    box.transform(turn);
    // Turned 45 degrees, the cube reaches sqrt(2) along x but no longer covers (0.9, 0.9, 0).
    EXPECT_TRUE(box.containPoint(Vec3(1.4f, 0, 0)));
    // The point lies along a turned axis, 1.27 from the centre, where the extent is 1.
    EXPECT_FALSE(box.containPoint(Vec3(0.9f, 0.9f, 0)));

    struct Case { Vec3 other; bool meets; };
    // At (2.2, 2.2, 0) the boxes overlap on x and y, since 1.414 + 1 exceeds 2.2. Only a turned
    // axis parts them: the centres are 3.11 apart along it and the reaches add up to 2.414.
    const Case cases[] = {
        {{2.3f, 0, 0}, true},     // the turned corner reaches x = 1.414, the other starts at 1.3
        {{2.5f, 0, 0}, false},    // ... and here at 1.5
        {{2.2f, 2.2f, 0}, false}, // separated along the turned box's own axis
        {{0, 0, 1.9f}, true},
        {{0, 0, 2.1f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box.intersects(unitCubeAt(c.other)), c.meets) << c.other.x << "," << c.other.y << "," << c.other.z;
        EXPECT_EQ(unitCubeAt(c.other).intersects(box), c.meets) << "symmetric";
    }
}

TEST(Volumes, TransformScalesExtentsAndMovesTheCentre) {
    OBB box = unitCubeAt(Vec3(1, 0, 0));
    Mat4 scale;
    Mat4::createScale(2, 3, 4, &scale);
    box.transform(scale);
    expectNear(box._center, Vec3(2, 0, 0));
    // The scale goes into the extents, while the axes stay unit length.
    expectNear(box._extents, Vec3(2, 3, 4));
    expectNear(box._xAxis, Vec3(1, 0, 0));
}

TEST(Volumes, RaysHitBoxesAheadOfThemOnly) {
    const AABB box(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    struct Case { Vec3 origin; Vec3 direction; bool hits; float distance; };
    // The diagonal ray enters at (-1, -1, 0), so its distance of 5.66 holds only if the direction
    // (1, 1, 0) is normalised; unnormalised it would be 4.
    const Case cases[] = {
        {{-5, 0, 0}, {1, 0, 0}, true, 4},
        {{-5, 0, 0}, {-1, 0, 0}, false, 0},  // behind the origin
        {{0, 0, 0}, {0, 1, 0}, true, 0},     // from inside
        {{-5, 2, 0}, {1, 0, 0}, false, 0},   // passes above
        {{-5, -5, 0}, {1, 1, 0}, true, 4 * std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        const Ray ray(c.origin, c.direction);
        // No case expects -1, so a hit that leaves the distance unwritten fails.
        float distance = -1;
        EXPECT_EQ(ray.intersects(box, &distance), c.hits);
        if (c.hits) {
            EXPECT_NEAR(distance, c.distance, 1e-4f);
        }
        OBB oriented(box);
        EXPECT_EQ(ray.intersects(oriented), c.hits) << "the same box as an oriented one";
    }
}

TEST(Volumes, RayMeetsATurnedBoxThroughItsCornerAndMissesAnUnsetOne) {
    OBB box = unitCubeAt(Vec3(0, 0, 0));
    Mat4 turn;
    Mat4::createRotationZ(kPi / 4, &turn);
    box.transform(turn);
    // The turned corner points along +x up to 1.414: a ray along y at x = 1.3 still meets it.
    float distance = 0;
    // At x = 1.3 the corner is 0.114 high to each side, so the ray enters after 4.886, within the
    // tolerance.
    EXPECT_TRUE(Ray(Vec3(1.3f, -5, 0), Vec3(0, 1, 0)).intersects(box, &distance));
    EXPECT_NEAR(distance, 5.0f, 0.2f);
    EXPECT_FALSE(Ray(Vec3(1.5f, -5, 0), Vec3(0, 1, 0)).intersects(box));
    // This ray runs through the origin, and a default-built box must still report a miss.
    EXPECT_FALSE(Ray(Vec3(0, -5, 0), Vec3(0, 1, 0)).intersects(OBB()));
}

TEST(Volumes, RayTransformMovesTheOriginAndKeepsAUnitDirection) {
    Ray ray(Vec3(1, 0, 0), Vec3(0, 0, 2));
    expectNear(ray._direction, Vec3(0, 0, 1));
    Mat4 move;
    Mat4::createTranslation(0, 3, 0, &move);
    Mat4 scale;
    Mat4::createScale(5, 5, 5, &scale);
    // The scale applies first, then the move: (1, 0, 0) becomes (5, 0, 0) and then (5, 3, 0). The
    // other order would give y = 15.
    Mat4::multiply(move, scale, &move);
    ray.transform(move);
    expectNear(ray._origin, Vec3(5, 3, 0));
    expectNear(ray._direction, Vec3(0, 0, 1));
}

} // namespace
