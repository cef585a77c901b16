// What the 3D physics classes share inside the engine: conversions between the engine's math
// values and the physics library's.
#pragma once

#include "engine/base/Finite.h"
#include "engine/base/Mat4.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Vec.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace tavik2d {
namespace physics3d {

// The library's floats square and multiply what it is given: sizes, places, speeds, masses and
// forces beyond ten billion overflow them, and what is not finite spreads to every body it
// touches. Such numbers are refused: the call does nothing, or makes nothing.
constexpr float kMostMagnitude = 1e10f;

template <class... T>
bool takes(const char* where, const T&... values) {
    return takesValue(where, allWithin(kMostMagnitude, values...));
}

// Whether the matrix only turns and moves: the library takes the 3x3 part of every transform for a
// rotation, and a scaled or mirrored frame makes its solver's numbers fail.
inline bool isRigidTransform(const Mat4& m) {
    if (!allWithin(kMostMagnitude, m)) return false;
    const btVector3 x(m.m[0], m.m[1], m.m[2]), y(m.m[4], m.m[5], m.m[6]), z(m.m[8], m.m[9], m.m[10]);
    const auto near = [](btScalar value, btScalar target) { return std::fabs(value - target) < 1e-3f; };
    return near(x.dot(x), 1) && near(y.dot(y), 1) && near(z.dot(z), 1) && near(x.dot(y), 0) &&
           near(x.dot(z), 0) && near(y.dot(z), 0) && x.dot(y.cross(z)) > 0;
}

template <class... M>
bool takesTransforms(const char* where, const M&... m) {
    return takesValue(where, (isRigidTransform(m) && ...));
}

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 fromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }

// Both keep their 16 numbers column by column.
inline btTransform toBt(const Mat4& m) {
    btTransform t;
    t.setFromOpenGLMatrix(m.m);
    return t;
}
inline Mat4 fromBt(const btTransform& t) {
    Mat4 m;
    t.getOpenGLMatrix(m.m);
    return m;
}

} // namespace physics3d
} // namespace tavik2d
