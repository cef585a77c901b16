// Quaternion, Mat4, Rect and AffineTransform arithmetic.
#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/base/Quaternion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>

namespace tavik2d {

namespace {

// Does the longer arithmetic for rotations, 4x4 matrices, rectangles and 2D affine maps. The
// matrix builders fill a whole dst, and scale and the rotate methods build such a matrix and
// multiply it in on the right. The determinant and the inverse share one set of double-precision
// minors, and decompose uses the determinant's sign to detect mirroring. kTolerance guards several
// divisions; at 2e-37 it rejects little beyond zero itself, so merely small values still pass.
constexpr float kTolerance = 2e-37f;

} // namespace

// ---------------------------------------------------------------------------------------------
// Quaternion

const Quaternion& Quaternion::identity() {
    // Built on the first call, so static initializers in other files can use it whatever order
    // they run in.
    static const Quaternion value;
    return value;
}

void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst) {
    if (!dst) return;
    Vec3 n = axis.getNormalized();
    // Half the angle, because a rotation applies the quaternion twice, once on each side of the
    // vector. A half turn about z gives (0, 0, 1, 0), up to rounding.
    float half = angle * 0.5f;
    float s = std::sin(half);
    dst->set(n.x * s, n.y * s, n.z * s, std::cos(half));
}

void Quaternion::multiply(const Quaternion& a, const Quaternion& b, Quaternion* dst) {
    if (!dst) return;
    // The product turns a vector by b first and then by a. It is built in a local so that dst may
    // be a or b.
    Quaternion r(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                 a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                 a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                 a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    *dst = r;
}

float Quaternion::length() const {
    return std::sqrt(x * x + y * y + z * z + w * w);
}

void Quaternion::normalize() {
    float n = length();
    // Too short to have a direction: it stays as it is instead of being divided by zero.
    if (n <= kTolerance) return;
    x /= n; y /= n; z /= n; w /= n;
}

bool Quaternion::inverse() {
    // The squared length, which makes the result right for quaternions that are not unit length
    // too: (0, 0, 0, 2) has n = 4 and inverts to (0, 0, 0, 0.5). The tolerance applies to the
    // square, so lengths below about 4.5e-19 are refused.
    float n = x * x + y * y + z * z + w * w;
    if (n <= kTolerance) return false;
    x = -x / n; y = -y / n; z = -z / n; w = w / n;
    return true;
}

float Quaternion::toAxisAngle(Vec3* axis) const {
    Quaternion q = getNormalized();
    // This is the sine of half the angle. Rounding can push w slightly past 1, and the max keeps
    // the root from becoming NaN.
    float s = std::sqrt(std::max(0.f, 1.f - q.w * q.w));
    // With almost no sine left the vector part has no usable direction, so the x axis stands in
    // for it.
    if (axis) *axis = s < 1e-6f ? Vec3::UNIT_X : Vec3(q.x / s, q.y / s, q.z / s);
    // The result lies between 0 and 2 pi, not between -pi and pi; w = 0 gives pi.
    return 2.f * std::acos(std::clamp(q.w, -1.f, 1.f));
}

// Holds for unit quaternions only; it does not normalize. A quarter turn about z has u = (0, 0,
// 0.707) and w = 0.707: for v = (1, 0, 0), t is (0, 1.414, 0), t * w is (0, 1, 0) and ut is (-1,
// 0, 0), which adds up to (0, 1, 0).
Vec3 Quaternion::rotate(const Vec3& v) const {
    // v' = v + 2w (u x v) + 2 u x (u x v), u the vector part.
    Vec3 u(x, y, z), t;
    Vec3::cross(u, v, &t);
    t *= 2.f;
    Vec3 ut;
    Vec3::cross(u, t, &ut);
    return v + t * w + ut;
}

// ---------------------------------------------------------------------------------------------
// Mat4

namespace {


Mat4 makeIdentity() {
    return Mat4();
}

Mat4 makeZero() {
    Mat4 r;
    r.setZero();
    return r;
}

} // namespace

// Set during static initialization, whose order across files is not fixed: a static initializer
// elsewhere should use Mat4() rather than count on these constants.
const Mat4 Mat4::IDENTITY = makeIdentity();
const Mat4 Mat4::ZERO = makeZero();

void Mat4::set(const float* columnMajor) {
    // Reads 16 floats, which must not overlap this matrix, as memcpy does not allow that. A null
    // pointer resets to the identity.
    if (columnMajor) std::memcpy(m, columnMajor, sizeof m);
    else setIdentity();
}

void Mat4::setIdentity() {
    setZero();
    m[0] = m[5] = m[10] = m[15] = 1;
}

void Mat4::setZero() {
    std::fill(std::begin(m), std::end(m), 0.f);
}

bool Mat4::isIdentity() const {
    // The diagonal sits at indices 0, 5, 10 and 15, the multiples of 5. The comparison is exact,
    // so a product that is off by rounding is not the identity.
    for (int i = 0; i < 16; ++i)
        if (m[i] != (i % 5 == 0 ? 1.f : 0.f)) return false;
    return true;
}

bool Mat4::operator==(const Mat4& other) const {
    // Compares as floats, not bytes: 0 equals -0, and a matrix holding a NaN is not equal even to
    // itself.
    return std::equal(std::begin(m), std::end(m), std::begin(other.m));
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst) {
    if (!dst) return;
    dst->setIdentity();
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

void Mat4::createTranslation(const Vec3& t, Mat4* dst) {
    createTranslation(t.x, t.y, t.z, dst);
}

void Mat4::createScale(float x, float y, float z, Mat4* dst) {
    if (!dst) return;
    dst->setIdentity();
    dst->m[0] = x;
    dst->m[5] = y;
    dst->m[10] = z;
}

void Mat4::createScale(const Vec3& s, Mat4* dst) {
    createScale(s.x, s.y, s.z, dst);
}

// Expects a unit quaternion; another length distorts the result. Each group of three is the image
// of one axis: for a quarter turn about z, zz and wz are 0.5, so m[0] = 0 and m[1] = 1, and the x
// axis lands on y.
void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
    if (!dst) return;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    dst->setIdentity();
    dst->m[0] = 1 - 2 * (yy + zz);
    dst->m[1] = 2 * (xy + wz);
    dst->m[2] = 2 * (xz - wy);
    dst->m[4] = 2 * (xy - wz);
    dst->m[5] = 1 - 2 * (xx + zz);
    dst->m[6] = 2 * (yz + wx);
    dst->m[8] = 2 * (xz + wy);
    dst->m[9] = 2 * (yz - wx);
    dst->m[10] = 1 - 2 * (xx + yy);
}

void Mat4::createRotation(const Vec3& axis, float angle, Mat4* dst) {
    createRotation(Quaternion(axis, angle), dst);
}

// A positive angle turns y towards z.
void Mat4::createRotationX(float angle, Mat4* dst) {
    if (!dst) return;
    float c = std::cos(angle), s = std::sin(angle);
    dst->setIdentity();
    dst->m[5] = c;
    dst->m[6] = s;
    dst->m[9] = -s;
    dst->m[10] = c;
}

// A positive angle turns z towards x, which is why the minus sign sits in column 0 here, while the
// x and z rotations have theirs in a later column.
void Mat4::createRotationY(float angle, Mat4* dst) {
    if (!dst) return;
    float c = std::cos(angle), s = std::sin(angle);
    dst->setIdentity();
    dst->m[0] = c;
    dst->m[2] = -s;
    dst->m[8] = s;
    dst->m[10] = c;
}

void Mat4::createRotationZ(float angle, Mat4* dst) {
    if (!dst) return;
    float c = std::cos(angle), s = std::sin(angle);
    dst->setIdentity();
    dst->m[0] = c;
    dst->m[1] = s;
    dst->m[4] = -s;
    dst->m[5] = c;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst) {
    if (!dst) return;
    // Halves the full vertical angle and converts it to radians: 60 degrees gives a tangent of
    // about 0.577 and f of about 1.732.
    float theta = fieldOfView * 0.5f * static_cast<float>(M_PI) / 180.f;
    float depth = zFar - zNear;
    float tangent = std::tan(theta);
    // Such a view has no projection. dst keeps its earlier contents, so a caller that may pass
    // these values must fill it beforehand.
    if (depth == 0 || aspectRatio == 0 || tangent == 0) return;
    float f = 1.f / tangent;
    dst->setZero();
    dst->m[0] = f / aspectRatio;
    dst->m[5] = f;
    // Together with m[14] this sends the near plane to -1 and the far plane to 1 after the
    // division by w. With near 1 and far 3 the two are -2 and -3: z = -1 gives -1 / 1, and z = -3
    // gives 3 / 3.
    dst->m[10] = -(zFar + zNear) / depth;
    // Makes the resulting w equal to -z, the distance in front of a camera that looks down -z.
    dst->m[11] = -1;
    dst->m[14] = -2.f * zFar * zNear / depth;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                       float zFar, Mat4* dst) {
    // An empty range on any axis would divide by zero, so dst is left as it was.
    if (!dst || right == left || top == bottom || zFar == zNear) return;
    dst->setIdentity();
    // Maps left..right to -1..1 together with m[12]: for 0..800 the factor is 0.0025 and the
    // offset -1, so 0 lands on -1 and 800 on 1.
    dst->m[0] = 2 / (right - left);
    dst->m[5] = 2 / (top - bottom);
    dst->m[10] = -2 / (zFar - zNear);
    dst->m[12] = -(right + left) / (right - left);
    dst->m[13] = -(top + bottom) / (top - bottom);
    dst->m[14] = -(zFar + zNear) / (zFar - zNear);
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    if (!dst) return;
    // Points from the target back to the eye, as the camera looks along its own -z.
    Vec3 zaxis = (eye - target).getNormalized();
    Vec3 xaxis, yaxis;
    // up only has to lean the right way: yaxis is rebuilt at right angles below. It must not be
    // parallel to the line of sight, where this product is zero and gives no x axis.
    Vec3::cross(up, zaxis, &xaxis);
    xaxis.normalize();
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();
    dst->setIdentity();
    // The axes go in as rows, which inverts the camera's rotation, so the matrix takes world to
    // camera space. The dot products then move the eye to the origin: from (0, 0, 5) looking at
    // the origin, m[14] is -5 and the target lands at z = -5.
    dst->m[0] = xaxis.x; dst->m[4] = xaxis.y; dst->m[8] = xaxis.z;
    dst->m[1] = yaxis.x; dst->m[5] = yaxis.y; dst->m[9] = yaxis.z;
    dst->m[2] = zaxis.x; dst->m[6] = zaxis.y; dst->m[10] = zaxis.z;
    dst->m[12] = -xaxis.dot(eye);
    dst->m[13] = -yaxis.dot(eye);
    dst->m[14] = -zaxis.dot(eye);
}

void Mat4::multiply(const Mat4& a, const Mat4& b, Mat4* dst) {
    if (!dst) return;
    // Column by column: each column of the product is a's columns weighted by b's column (the
    // form compilers turn into vector instructions; every visited node takes one product).
    const float* x = a.m;
    // Collected apart from dst, because writing straight into it would overwrite columns of a or b
    // that are still to be read.
    float r[16];
    for (int c = 0; c < 4; ++c) {
        const float b0 = b.m[c * 4], b1 = b.m[c * 4 + 1], b2 = b.m[c * 4 + 2], b3 = b.m[c * 4 + 3];
        for (int row = 0; row < 4; ++row)
            r[c * 4 + row] = x[row] * b0 + x[4 + row] * b1 + x[8 + row] * b2 + x[12 + row] * b3;
    }
    std::memcpy(dst->m, r, sizeof r);
}

namespace {

// The 2x2 minors shared by the determinant and the inverse, in double: products of four finite
// floats stay within its range, so a finite matrix whose determinant overflows a float (a node
// scaled 1e30 across and up) still has its finite inverse.
struct Minors {
    // The a values come from columns 0 and 1, the b values from columns 2 and 3; each pairs two
    // rows.
    double a0, a1, a2, a3, a4, a5, b0, b1, b2, b3, b4, b5;
    explicit Minors(const double* m)
        : a0(m[0] * m[5] - m[1] * m[4]), a1(m[0] * m[6] - m[2] * m[4]), a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]), a4(m[1] * m[7] - m[3] * m[5]), a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]), b1(m[8] * m[14] - m[10] * m[12]),
          b2(m[8] * m[15] - m[11] * m[12]), b3(m[9] * m[14] - m[10] * m[13]),
          b4(m[9] * m[15] - m[11] * m[13]), b5(m[10] * m[15] - m[11] * m[14]) {}
    // Each minor of the first two columns times the minor of the other two rows in the last two
    // columns, with alternating expansion signs.
    double determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};

void widen(const float* m, double* d) {
    for (int i = 0; i < 16; ++i) d[i] = m[i];
}

} // namespace

float Mat4::determinant() const {
    double d[16];
    widen(m, d);
    const double det = Minors(d).determinant();
    // Checked before the cast, since converting a double outside the float range is undefined. A
    // larger determinant becomes infinity with its sign kept, which is what decompose needs: 1e30
    // across and up gives 1e60, returned as +infinity.
    if (std::fabs(det) <= FLT_MAX) return static_cast<float>(det);
    return std::isnan(det) ? NAN : std::copysign(HUGE_VALF, static_cast<float>(det > 0 ? 1 : -1));
}

bool Mat4::inverse() {
    double w[16];
    widen(m, w);
    Minors n(w);
    const double det = n.determinant();
    // Written as a negated comparison so that a NaN determinant is refused too. The determinant
    // shrinks with the cube of a uniform scale: 1e-13 gives 1e-39 and counts as singular.
    if (!(std::fabs(det) > kTolerance)) return false;
    double r[16];
    // The entries of the adjugate, the transposed cofactors; dividing them by the determinant
    // below gives the inverse.
    r[0] = w[5] * n.b5 - w[6] * n.b4 + w[7] * n.b3;
    r[1] = -w[1] * n.b5 + w[2] * n.b4 - w[3] * n.b3;
    r[2] = w[13] * n.a5 - w[14] * n.a4 + w[15] * n.a3;
    r[3] = -w[9] * n.a5 + w[10] * n.a4 - w[11] * n.a3;
    r[4] = -w[4] * n.b5 + w[6] * n.b2 - w[7] * n.b1;
    r[5] = w[0] * n.b5 - w[2] * n.b2 + w[3] * n.b1;
    r[6] = -w[12] * n.a5 + w[14] * n.a2 - w[15] * n.a1;
    r[7] = w[8] * n.a5 - w[10] * n.a2 + w[11] * n.a1;
    r[8] = w[4] * n.b4 - w[5] * n.b2 + w[7] * n.b0;
    r[9] = -w[0] * n.b4 + w[1] * n.b2 - w[3] * n.b0;
    r[10] = w[12] * n.a4 - w[13] * n.a2 + w[15] * n.a0;
    r[11] = -w[8] * n.a4 + w[9] * n.a2 - w[11] * n.a0;
    r[12] = -w[4] * n.b3 + w[5] * n.b1 - w[6] * n.b0;
    r[13] = w[0] * n.b3 - w[1] * n.b1 + w[2] * n.b0;
    r[14] = -w[12] * n.a3 + w[13] * n.a1 - w[14] * n.a0;
    r[15] = w[8] * n.a3 - w[9] * n.a1 + w[10] * n.a0;
    // An inverse past a float's range (a matrix that all but flattens one axis and stretches
    // another) is no inverse a float matrix can hold: such a matrix counts as singular.
    float out[16];
    // m is written only after all 16 values have passed, so a refusal halfway leaves the matrix
    // whole.
    for (int i = 0; i < 16; ++i) {
        const double v = r[i] / det;
        if (!(std::fabs(v) <= FLT_MAX)) return false;
        out[i] = static_cast<float>(v);
    }
    std::memcpy(m, out, sizeof out);
    return true;
}

void Mat4::transpose() {
    // Visits just the pairs above the diagonal; a full pass would swap each pair twice and undo
    // itself.
    for (int row = 0; row < 4; ++row)
        for (int c = row + 1; c < 4; ++c) std::swap(m[c * 4 + row], m[row * 4 + c]);
}

// The offset is measured along this matrix's own axes: after a scale of 2, translating by 3 along
// x adds 6 to m[12]. The columns it reads are not the one it writes, so it works in place.
void Mat4::translate(float x, float y, float z) {
    // this x T(x, y, z): only the last column changes.
    for (int row = 0; row < 4; ++row) m[12 + row] += m[row] * x + m[4 + row] * y + m[8 + row] * z;
}

// Scales the first three columns and keeps the translation: a matrix that moves x by 10, then
// scaled by 2, takes x = 1 to 12.
void Mat4::scale(float x, float y, float z) {
    Mat4 s;
    createScale(x, y, z, &s);
    multiply(s);
}

void Mat4::rotate(const Quaternion& q) {
    Mat4 r;
    createRotation(q, &r);
    multiply(r);
}

void Mat4::rotate(const Vec3& axis, float angle) {
    Mat4 r;
    createRotation(axis, angle, &r);
    multiply(r);
}

void Mat4::rotateX(float angle) {
    Mat4 r;
    createRotationX(angle, &r);
    multiply(r);
}

void Mat4::rotateY(float angle) {
    Mat4 r;
    createRotationY(angle, &r);
    multiply(r);
}

void Mat4::rotateZ(float angle) {
    Mat4 r;
    createRotationZ(angle, &r);
    multiply(r);
}

void Mat4::transformVector(const Vec4& v, Vec4* dst) const {
    if (!dst) return;
    // Built whole before the assignment, as the in-place overload passes the same vector as input
    // and output.
    Vec4 r(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
           m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
           m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
           m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w);
    *dst = r;
}

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    if (!dst) return;
    Vec4 r;
    transformVector(Vec4(x, y, z, w), &r);
    // The resulting w is dropped without dividing by it, so a perspective matrix yields clip
    // coordinates here, not projected ones.
    dst->set(r.x, r.y, r.z);
}

void Mat4::transformPoint(const Vec3& point, Vec3* dst) const {
    transformVector(point.x, point.y, point.z, 1, dst);
}

void Mat4::transformVector(const Vec3& vector, Vec3* dst) const {
    transformVector(vector.x, vector.y, vector.z, 0, dst);
}

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
    if (translation) translation->set(m[12], m[13], m[14]);
    if (!scale && !rotation) return true;

    Vec3 xaxis(m[0], m[1], m[2]), yaxis(m[4], m[5], m[6]), zaxis(m[8], m[9], m[10]);
    // The columns are the images of the axes, so their lengths are the scale factors. Lengths
    // carry no sign: scale(-2, 3, 4) comes back as (2, 3, -4) with a half turn about y.
    float sx = xaxis.length(), sy = yaxis.length(), sz = zaxis.length();
    // A mirrored matrix: put the reflection on z, so the rest is a proper rotation.
    if (determinant() < 0) sz = -sz;
    if (scale) scale->set(sx, sy, sz);
    if (!rotation) return true;

    if (std::fabs(sx) < kTolerance || std::fabs(sy) < kTolerance || std::fabs(sz) < kTolerance)
        return false;
    // Dividing by the signed sz also flips a mirrored z axis, which makes the three a right-handed
    // set that a quaternion can express.
    xaxis /= sx;
    yaxis /= sy;
    zaxis /= sz;

    // Rotation matrix element (row, column): column 0 is xaxis, 1 yaxis, 2 zaxis.
    float r00 = xaxis.x, r10 = xaxis.y, r20 = xaxis.z;
    float r01 = yaxis.x, r11 = yaxis.y, r21 = yaxis.z;
    float r02 = zaxis.x, r12 = zaxis.y, r22 = zaxis.z;
    // For a rotation the trace equals 4w² - 1. When it is positive, w is above 0.5 and can be
    // divided by; otherwise the branches below start from the largest of x, y and z, so no divisor
    // is near zero. A half turn about z has trace -1 and takes the last branch: s = 4, q = (0, 0,
    // 1, 0).
    float trace = r00 + r11 + r22;
    Quaternion q;
    if (trace > 0) {
        // The root is 2w, so s is 1 / (4w) and 0.25 / s gives back w.
        float s = 0.5f / std::sqrt(trace + 1.f);
        q.set((r21 - r12) * s, (r02 - r20) * s, (r10 - r01) * s, 0.25f / s);
    } else if (r00 > r11 && r00 > r22) {
        // Here s is 4x, and the sums and differences across the diagonal supply the rest; the next
        // two branches do the same with y and z.
        float s = 2.f * std::sqrt(1.f + r00 - r11 - r22);
        q.set(0.25f * s, (r01 + r10) / s, (r02 + r20) / s, (r21 - r12) / s);
    } else if (r11 > r22) {
        float s = 2.f * std::sqrt(1.f + r11 - r00 - r22);
        q.set((r01 + r10) / s, 0.25f * s, (r12 + r21) / s, (r02 - r20) / s);
    } else {
        float s = 2.f * std::sqrt(1.f + r22 - r00 - r11);
        q.set((r02 + r20) / s, (r12 + r21) / s, 0.25f * s, (r10 - r01) / s);
    }
    // Takes out rounding, and the error left when the axes are not quite at right angles.
    q.normalize();
    *rotation = q;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Rect and AffineTransform

Rect Rect::unionWithRect(const Rect& r) const {
    // Looks at both edges of each rectangle, as a negative size puts the max edge below the min.
    // For x 10 with width -4 and x 0 with width 5 the union runs from 0 to 10.
    float minX = std::min(std::min(getMinX(), getMaxX()), std::min(r.getMinX(), r.getMaxX()));
    float maxX = std::max(std::max(getMinX(), getMaxX()), std::max(r.getMinX(), r.getMaxX()));
    float minY = std::min(std::min(getMinY(), getMaxY()), std::min(r.getMinY(), r.getMaxY()));
    float maxY = std::max(std::max(getMinY(), getMaxY()), std::max(r.getMinY(), r.getMaxY()));
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

AffineTransform AffineTransform::concat(const AffineTransform& t) const {
    // The matrix product with t on the left. Moving by 5 and then scaling by 2 gives tx = 2 * 5 =
    // 10.
    return AffineTransform(t.a * a + t.c * b, t.b * a + t.d * b, t.a * c + t.c * d, t.b * c + t.d * d,
                           t.a * tx + t.c * ty + t.tx, t.b * tx + t.d * ty + t.ty);
}

AffineTransform AffineTransform::invert() const {
    float det = a * d - b * c;
    if (std::fabs(det) <= kTolerance) return *this;
    float inv = 1.f / det;
    // The new offset is the inverted linear part applied to (-tx, -ty). For a scale of 2 with tx =
    // 6, det is 4 and the offset is -12 / 4 = -3, so 1 maps to 8 and back to 4 - 3 = 1.
    return AffineTransform(d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv,
                           (b * tx - a * ty) * inv);
}

} // namespace tavik2d
