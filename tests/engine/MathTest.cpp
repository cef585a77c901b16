// Matrix, quaternion, rectangle, affine and colour arithmetic.
#include "engine/base/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace tavik2d;

namespace {

constexpr float kPi = 3.14159265f;

::testing::AssertionResult near(const Mat4& a, const Mat4& b, float tolerance = 1e-4f) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > tolerance)
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult near(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
    if (a.fuzzyEquals(b, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// Builds the matrix that scales first, then rotates, then translates, since the right-hand factor
// acts first on a point.
Mat4 compose(const Vec3& scale, const Quaternion& rotation, const Vec3& translation) {
    Mat4 t, r, s;
    Mat4::createTranslation(translation, &t);
    Mat4::createRotation(rotation, &r);
    Mat4::createScale(scale, &s);
    return t * r * s;
}

struct Transform {
    const char* name;
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
};

// Picked for the hard cases: a half turn, where the quaternion's w is about 0, axes that are not
// of unit length, and a mirror, whose determinant is negative (1 * 2 * -3 = -6).
const Transform transforms[] = {
    {"identity", Vec3::ONE, Quaternion(), Vec3::ZERO},
    {"translation only", Vec3::ONE, Quaternion(), Vec3(1, -2, 3)},
    {"rotation about z", Vec3::ONE, Quaternion(Vec3::UNIT_Z, kPi / 2), Vec3::ZERO},
    {"half turn about x", Vec3::ONE, Quaternion(Vec3::UNIT_X, kPi), Vec3::ZERO},
    {"everything", Vec3(2, 3, 4), Quaternion(Vec3(1, 2, 3), 0.7f), Vec3(5, 6, 7)},
    {"mirrored in z", Vec3(1, 2, -3), Quaternion(Vec3(0, 1, 1), -1.2f), Vec3(-1, 0, 9)},
};

} // namespace

TEST(Mat4Arithmetic, InverseUndoesEveryInvertibleTransform) {
    for (const Transform& t : transforms) {
        SCOPED_TRACE(t.name);
        Mat4 m = compose(t.scale, t.rotation, t.translation);
        Mat4 inverse = m.getInversed();
        EXPECT_TRUE(near(m * inverse, Mat4::IDENTITY));
        EXPECT_TRUE(near(inverse * m, Mat4::IDENTITY));
    }
    Mat4 perspective;
    Mat4::createPerspective(60, 4.f / 3.f, 1, 1000, &perspective);
    // A perspective matrix has a last row other than 0, 0, 0, 1, so a shortcut for affine matrices
    // would fail here.
    EXPECT_TRUE(near(perspective * perspective.getInversed(), Mat4::IDENTITY));
}

TEST(Mat4Arithmetic, ASingularMatrixStaysAsItIs) {
    Mat4 flat;
    // A y scale of 0 makes the determinant 0, so there is no inverse.
    Mat4::createScale(1, 0, 1, &flat);
    Mat4 before = flat;
    EXPECT_FALSE(flat.inverse());
    EXPECT_EQ(flat, before);
    // getInversed has no way to report failure; it returns the matrix unchanged, so callers who
    // need to know must use inverse().
    EXPECT_EQ(flat.getInversed(), before);
}

TEST(Mat4Arithmetic, DecomposeGivesBackThePartsThatRebuildTheMatrix) {
    for (const Transform& t : transforms) {
        SCOPED_TRACE(t.name);
        Mat4 m = compose(t.scale, t.rotation, t.translation);
        Vec3 scale, translation;
        Quaternion rotation;
        ASSERT_TRUE(m.decompose(&scale, &rotation, &translation));
        EXPECT_TRUE(near(translation, t.translation));
        // A mirror could be put on any axis with a matching rotation. The table mirrors z, and
        // decompose must choose z too for the signs to agree.
        EXPECT_TRUE(near(scale, t.scale));
        EXPECT_TRUE(near(compose(scale, rotation, translation), m));
        // q and -q are the same rotation.
        float dot = rotation.x * t.rotation.x + rotation.y * t.rotation.y + rotation.z * t.rotation.z +
                    rotation.w * t.rotation.w;
        // For unit quaternions the dot product is 1 or -1 when they describe the same rotation.
        EXPECT_NEAR(std::fabs(dot), 1.f, 1e-4f);
    }
}

TEST(Mat4Arithmetic, DecomposeFillsOnlyWhatIsAskedAndRefusesAZeroAxis) {
    Mat4 m = compose(Vec3(2, 2, 2), Quaternion(), Vec3(1, 2, 3));
    // The nines are no rotation, so reading the identity afterwards proves that the output was
    // written.
    Quaternion rotation(9, 9, 9, 9);
    EXPECT_TRUE(m.decompose(nullptr, &rotation, nullptr));
    EXPECT_TRUE(rotation.isIdentity());
    Mat4 flat;
    Mat4::createScale(1, 0, 1, &flat);
    // The flattened y axis has no length, so no rotation can be read from it.
    EXPECT_FALSE(flat.decompose(nullptr, &rotation, nullptr));
}

TEST(Mat4Arithmetic, ProductsApplyTheRightHandSideFirst) {
    Mat4 rotate, translate;
    Mat4::createRotationZ(kPi / 2, &rotate);
    Mat4::createTranslation(10, 0, 0, &translate);
    // The turn takes (1, 0, 0) to (0, 1, 0), and the shift then gives (10, 1, 0). In the other
    // order the point is shifted to (11, 0, 0) first and then turned to (0, 11, 0).
    EXPECT_TRUE(near((translate * rotate) * Vec3(1, 0, 0), Vec3(10, 1, 0)));
    EXPECT_TRUE(near((rotate * translate) * Vec3(1, 0, 0), Vec3(0, 11, 0)));

    Mat4 m = Mat4::IDENTITY;
    // The member calls multiply on the right, so the rotation added last acts first on a point, as
    // in compose.
    m.translate(Vec3(1, 2, 3));
    m.rotateZ(kPi / 2);
    EXPECT_TRUE(near(m, compose(Vec3::ONE, Quaternion(Vec3::UNIT_Z, kPi / 2), Vec3(1, 2, 3))));

    Vec4 direction;
    // With w = 0 the vector is a direction and ignores the translation; with w = 1 it is a point
    // and moves by 10.
    translate.transformVector(Vec4(1, 0, 0, 0), &direction);
    EXPECT_EQ(direction, Vec4(1, 0, 0, 0));
    Vec3 point;
    translate.transformVector(1, 0, 0, 1, &point);
    EXPECT_EQ(point, Vec3(11, 0, 0));
    EXPECT_EQ(m.getTransposed().getTransposed(), m);
}

TEST(Mat4Arithmetic, AxisAngleRotationsAgreeWithEachOther) {
    Mat4 fromAxis, fromZ, fromQuaternion;
    // The axis has length 2, so it must be normalised for the result to match the plain z
    // rotation.
    Mat4::createRotation(Vec3(0, 0, 2), 0.3f, &fromAxis);
    Mat4::createRotationZ(0.3f, &fromZ);
    Mat4::createRotation(Quaternion(Vec3::UNIT_Z, 0.3f), &fromQuaternion);
    EXPECT_TRUE(near(fromAxis, fromZ));
    EXPECT_TRUE(near(fromQuaternion, fromZ));
    Quaternion q(Vec3(1, 1, 0), 1.1f);
    Mat4 r;
    Mat4::createRotation(q, &r);
    EXPECT_TRUE(near(q * Vec3(0, 0, 1), r * Vec3(0, 0, 1)));
}

TEST(Vec3Arithmetic, CrossProductFollowsTheRightHandRule) {
    Vec3 x = Vec3::UNIT_X;
    // The member form overwrites its own vector, while the static form writes to out. Swapping the
    // operands flips the sign.
    x.cross(Vec3::UNIT_Y);
    EXPECT_EQ(x, Vec3::UNIT_Z);
    Vec3 out;
    Vec3::cross(Vec3::UNIT_Y, Vec3::UNIT_X, &out);
    EXPECT_EQ(out, -Vec3::UNIT_Z);
    Vec3 zero;
    // A zero vector must stay zero, since dividing by its length would give NaN.
    zero.normalize();
    EXPECT_TRUE(zero.isZero());
}

TEST(RectGeometry, EdgesCountAsInsideAndTouchingRectsIntersect) {
    const Rect r(0, 0, 10, 20);
    struct PointCase {
        Vec2 point;
        bool inside;
    };
    const PointCase points[] = {{{0, 0}, true}, {{10, 20}, true}, {{5, 10}, true},
                                {{-0.01f, 5}, false}, {{5, 20.01f}, false}};
    for (const PointCase& c : points) EXPECT_EQ(r.containsPoint(c.point), c.inside) << c.point.x << "," << c.point.y;

    struct RectCase {
        Rect other;
        bool intersects;
    };
    // The first rectangle touches only at the corner (10, 20) and still counts; the second starts
    // half a unit past the right edge and does not.
    const RectCase others[] = {{{10, 20, 5, 5}, true}, {{10.5f, 0, 5, 5}, false}, {{2, 2, 1, 1}, true},
                               {{-5, -5, 30, 30}, true}, {{0, 21, 10, 1}, false}};
    for (const RectCase& c : others) EXPECT_EQ(r.intersectsRect(c.other), c.intersects);

    EXPECT_EQ(r.getMidX(), 5);
    EXPECT_EQ(r.getMaxY(), 20);
    // x runs from -5 to 10, a width of 15, and y from 0 to 5 + 100 = 105.
    EXPECT_EQ(r.unionWithRect(Rect(-5, 5, 1, 100)), Rect(-5, 0, 15, 105));
}

TEST(AffineTransformArithmetic, ConcatAppliesThisFirstAndInvertUndoes) {
    AffineTransform scale(2, 0, 0, 2, 0, 0), shift(1, 0, 0, 1, 3, 4);
    // Scaling first gives (2, 2) and then (5, 6); shifting first gives (4, 5) and then (8, 10).
    // This reads left to right, the reverse of the Mat4 product.
    EXPECT_EQ(scale.concat(shift).apply(Vec2(1, 1)), Vec2(5, 6));
    EXPECT_EQ(shift.concat(scale).apply(Vec2(1, 1)), Vec2(8, 10));
    // The determinant is 1 * 4 - 2 * 3 = -2, so the transform can be inverted.
    AffineTransform t(1, 2, 3, 4, 5, 6);
    Vec2 back = t.invert().apply(t.apply(Vec2(7, -8)));
    EXPECT_TRUE(back.fuzzyEquals(Vec2(7, -8), 1e-4f));
}

TEST(ColourConversion, BytesSurviveTheRoundTripThroughFloats) {
    // Going back to bytes must round: cutting off the fraction could lose one on values whose
    // float falls just short.
    for (int v = 0; v < 256; ++v) {
        Color4B c(static_cast<uint8_t>(v), 0, 255, static_cast<uint8_t>(255 - v));
        EXPECT_EQ(Color4B(Color4F(c)), c) << v;
    }
    // Values are clamped to 0..1 first, so 2 gives 255 and -1 gives 0. NaN counts as 0, and 0.5 *
    // 255 = 127.5 rounds up to 128.
    EXPECT_EQ(Color4B(Color4F(2.f, -1.f, std::nanf(""), 0.5f)), Color4B(255, 0, 0, 128));
    EXPECT_EQ(Color4B(Color3B::RED), Color4B(255, 0, 0, 255));
    EXPECT_EQ(Color3B(Color4F::BLUE), Color3B::BLUE);
    EXPECT_EQ(Color4F(Color3B::WHITE, 0.25f), Color4F(1, 1, 1, 0.25f));
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, BlendFunc(0x0302, 0x0303));
}
