// The rotation quaternion value type (x, y, z vector part; w scalar part).
#pragma once

#include "engine/base/Vec.h"

namespace tavik2d {

struct Quaternion {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    // Rotation by angle radians around axis (normalised here).
    Quaternion(const Vec3& axis, float angle) { createFromAxisAngle(axis, angle, this); }

    static const Quaternion& identity();
    static const Quaternion ZERO;

    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);
    static void multiply(const Quaternion& a, const Quaternion& b, Quaternion* dst);

    void set(float xx, float yy, float zz, float ww) { x = xx; y = yy; z = zz; w = ww; }
    void setIdentity() { *this = Quaternion(); }
    bool isIdentity() const { return x == 0 && y == 0 && z == 0 && w == 1; }
    bool isZero() const { return x == 0 && y == 0 && z == 0 && w == 0; }
    float length() const;
    void normalize();
    Quaternion getNormalized() const { Quaternion q(*this); q.normalize(); return q; }
    void conjugate() { x = -x; y = -y; z = -z; }
    Quaternion getConjugated() const { return Quaternion(-x, -y, -z, w); }
    // False (and unchanged) for the zero quaternion.
    bool inverse();
    Quaternion getInversed() const { Quaternion q(*this); q.inverse(); return q; }
    void multiply(const Quaternion& q) { multiply(*this, q, this); }
    // Angle in radians; the axis is written normalised (x axis for no rotation).
    float toAxisAngle(Vec3* axis) const;
    Vec3 rotate(const Vec3& v) const;

    Quaternion operator*(const Quaternion& q) const { Quaternion r; multiply(*this, q, &r); return r; }
    Quaternion& operator*=(const Quaternion& q) { multiply(q); return *this; }
    Vec3 operator*(const Vec3& v) const { return rotate(v); }
    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }
};

inline const Quaternion Quaternion::ZERO{0, 0, 0, 0};

} // namespace tavik2d
