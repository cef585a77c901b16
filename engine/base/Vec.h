// The vector value types Vec2, Vec3 and Vec4 (plain floats, no vtable).
#pragma once

#include <cmath>

namespace tavik2d {

// Small float vectors in two, three and four dimensions, with component-wise arithmetic, lengths,
// dot products and named constants. Operators and getters return new values, while set, normalize,
// the compound assignments and Vec3's member cross change the object in place. Much of the rest is
// built on a few primitives: distances subtract and then take a length, and lengths come from
// lengthSquared(). Equality is exact per component; fuzzyEquals, on the two- and three-component
// types, allows a tolerance.
struct Vec2 {
    float x = 0;
    float y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    void set(float xx, float yy) { x = xx; y = yy; }
    void setZero() { x = y = 0; }
    bool isZero() const { return x == 0 && y == 0; }

    // Enough for comparing lengths, and it spares the square root: (3, 4) gives 25 here and 5 from
    // length().
    float lengthSquared() const { return x * x + y * y; }
    float length() const { return std::sqrt(lengthSquared()); }
    float distanceSquared(const Vec2& v) const { return (*this - v).lengthSquared(); }
    float distance(const Vec2& v) const { return (*this - v).length(); }
    // Zero for perpendicular vectors and negative when they point more than 90 degrees apart.
    float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    // The z of the 3D cross product: positive when v lies counter-clockwise of this.
    float cross(const Vec2& v) const { return x * v.y - y * v.x; }
    // Angle of the vector from the x axis, in radians.
    float getAngle() const { return std::atan2(y, x); }
    // A zero vector stays zero.
    void normalize() {
        // The length is taken once, before x changes; dividing y by a freshly computed length
        // would give a wrong direction. (3, 4) becomes (0.6, 0.8).
        float n = length();
        // The test keeps a zero vector from turning into NaN, so callers cannot count on a unit
        // result unless the input had a length.
        if (n > 0) { x /= n; y /= n; }
    }
    Vec2 getNormalized() const { Vec2 v(*this); v.normalize(); return v; }
    // A quarter turn counter-clockwise with the length unchanged: (3, 4) gives (-4, 3).
    Vec2 getPerp() const { return Vec2(-y, x); }
    // An alpha of 0 gives this vector and 1 gives target. Alpha is not clamped: from (0, 0) to
    // (10, 20), 0.25 gives (2.5, 5) and 1.5 goes past the target to (15, 30).
    Vec2 lerp(const Vec2& target, float alpha) const { return *this * (1.f - alpha) + target * alpha; }
    // Rotates around pivot by angle radians (counter-clockwise).
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const {
        float c = std::cos(angle), s = std::sin(angle);
        // The rotation formula turns about the origin, so the pivot is subtracted first and added
        // back after. Turning (2, 1) around (1, 1) by a quarter turn makes the offset (1, 0) into
        // (0, 1), which gives about (1, 2).
        Vec2 d = *this - pivot;
        return pivot + Vec2(d.x * c - d.y * s, d.x * s + d.y * c);
    }
    bool equals(const Vec2& v) const { return *this == v; }
    // The tolerance holds for each axis on its own and includes its limit: with variance 1, (0, 0)
    // matches (1, 1) although they lie about 1.41 apart.
    bool fuzzyEquals(const Vec2& v, float variance) const {
        return std::fabs(x - v.x) <= variance && std::fabs(y - v.y) <= variance;
    }

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) { x += v.x; y += v.y; return *this; }
    Vec2& operator-=(const Vec2& v) { x -= v.x; y -= v.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    Vec2& operator/=(float s) { x /= s; y /= s; return *this; }
    // Exact comparison, so results of different calculations may differ by rounding; fuzzyEquals()
    // suits those better.
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }
    // Orders by x and then by y, which lets vectors serve as keys in sorted containers: (1, 5)
    // comes before (2, 0), and (1, 2) before (1, 3). It says nothing about length, and NaN
    // components would break the ordering.
    bool operator<(const Vec2& v) const { return x < v.x || (x == v.x && y < v.y); }

    // Only declared here because the struct is still incomplete at this point; the definitions
    // follow it.
    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 UNIT_X;
    static const Vec2 UNIT_Y;
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_LEFT;
    static const Vec2 ANCHOR_MIDDLE_TOP;
    static const Vec2 ANCHOR_MIDDLE_BOTTOM;
};

// Lets the scalar stand on the left, as in 2.f * v, which a member operator cannot offer.
inline Vec2 operator*(float s, const Vec2& v) { return v * s; }

// Being inline, each constant is one object across the program even though many sources include
// this header.
inline const Vec2 Vec2::ZERO{0, 0};
inline const Vec2 Vec2::ONE{1, 1};
inline const Vec2 Vec2::UNIT_X{1, 0};
inline const Vec2 Vec2::UNIT_Y{0, 1};
// Anchors are fractions of a box: x runs from 0 at the left to 1 at the right, y from 0 at the
// bottom to 1 at the top.
inline const Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
inline const Vec2 Vec2::ANCHOR_BOTTOM_LEFT{0, 0};
inline const Vec2 Vec2::ANCHOR_TOP_LEFT{0, 1};
inline const Vec2 Vec2::ANCHOR_BOTTOM_RIGHT{1, 0};
inline const Vec2 Vec2::ANCHOR_TOP_RIGHT{1, 1};
inline const Vec2 Vec2::ANCHOR_MIDDLE_RIGHT{1, 0.5f};
inline const Vec2 Vec2::ANCHOR_MIDDLE_LEFT{0, 0.5f};
inline const Vec2 Vec2::ANCHOR_MIDDLE_TOP{0.5f, 1};
inline const Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM{0.5f, 0};

// Follows Vec2's rules with a third component, but has no operator<, so sorted containers need a
// comparator of their own.
struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    void set(float xx, float yy, float zz) { x = xx; y = yy; z = zz; }
    void setZero() { x = y = z = 0; }
    bool isZero() const { return x == 0 && y == 0 && z == 0; }

    float lengthSquared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(lengthSquared()); }
    float distanceSquared(const Vec3& v) const { return (*this - v).lengthSquared(); }
    float distance(const Vec3& v) const { return (*this - v).length(); }
    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static float dot(const Vec3& a, const Vec3& b) { return a.dot(b); }
    // Replaces this vector by this x v.
    void cross(const Vec3& v) { cross(*this, v, this); }
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst) {
        // A null destination makes the call do nothing.
        if (!dst) return;
        // All three components are computed before dst is written, so dst may be a or b; the
        // member cross() depends on this. Crossing (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and
        // swapping the operands flips the sign.
        Vec3 r(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        *dst = r;
    }
    void normalize() {
        float n = length();
        // As in Vec2, a zero vector is left as it is.
        if (n > 0) { x /= n; y /= n; z /= n; }
    }
    Vec3 getNormalized() const { Vec3 v(*this); v.normalize(); return v; }
    Vec3 lerp(const Vec3& target, float alpha) const { return *this * (1.f - alpha) + target * alpha; }
    bool fuzzyEquals(const Vec3& v, float variance) const {
        return std::fabs(x - v.x) <= variance && std::fabs(y - v.y) <= variance &&
               std::fabs(z - v.z) <= variance;
    }

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vec3& operator-=(const Vec3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }

    static const Vec3 ZERO;
    static const Vec3 ONE;
    static const Vec3 UNIT_X;
    static const Vec3 UNIT_Y;
    static const Vec3 UNIT_Z;
};

inline Vec3 operator*(float s, const Vec3& v) { return v * s; }

inline const Vec3 Vec3::ZERO{0, 0, 0};
inline const Vec3 Vec3::ONE{1, 1, 1};
inline const Vec3 Vec3::UNIT_X{1, 0, 0};
inline const Vec3 Vec3::UNIT_Y{0, 1, 0};
inline const Vec3 Vec3::UNIT_Z{0, 0, 1};

// Treats w as an ordinary fourth component, which starts at 0 like the others and counts in
// lengths, dot products and comparisons.
struct Vec4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    constexpr Vec4() = default;
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    void set(float xx, float yy, float zz, float ww) { x = xx; y = yy; z = zz; w = ww; }
    bool isZero() const { return x == 0 && y == 0 && z == 0 && w == 0; }
    float lengthSquared() const { return x * x + y * y + z * z + w * w; }
    float length() const { return std::sqrt(lengthSquared()); }
    float dot(const Vec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    void normalize() {
        float n = length();
        // Here w is divided as well: (1, 1, 1, 1) has length 2 and becomes 0.5 in each component,
        // so a w of 1 is not kept.
        if (n > 0) { x /= n; y /= n; z /= n; w /= n; }
    }
    Vec4 getNormalized() const { Vec4 v(*this); v.normalize(); return v; }

    Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vec4 operator-(const Vec4& v) const { return Vec4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }
    Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
    Vec4 operator/(float s) const { return Vec4(x / s, y / s, z / s, w / s); }
    // The sum is built as a new vector before it is assigned, so v may be this same object.
    Vec4& operator+=(const Vec4& v) { *this = *this + v; return *this; }
    Vec4& operator-=(const Vec4& v) { *this = *this - v; return *this; }
    Vec4& operator*=(float s) { *this = *this * s; return *this; }
    bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vec4& v) const { return !(*this == v); }

    static const Vec4 ZERO;
    static const Vec4 ONE;
    static const Vec4 UNIT_X;
    static const Vec4 UNIT_Y;
    static const Vec4 UNIT_Z;
    static const Vec4 UNIT_W;
};

inline Vec4 operator*(float s, const Vec4& v) { return v * s; }

inline const Vec4 Vec4::ZERO{0, 0, 0, 0};
inline const Vec4 Vec4::ONE{1, 1, 1, 1};
inline const Vec4 Vec4::UNIT_X{1, 0, 0, 0};
inline const Vec4 Vec4::UNIT_Y{0, 1, 0, 0};
inline const Vec4 Vec4::UNIT_Z{0, 0, 1, 0};
inline const Vec4 Vec4::UNIT_W{0, 0, 0, 1};

} // namespace tavik2d
