// What the 3D physics classes share inside the engine: conversions between the engine's math
// values and the physics library's.
#pragma once

#include "engine/base/Mat4.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Vec.h"

#include <btBulletDynamicsCommon.h>

namespace tavik2d {
namespace physics3d {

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
