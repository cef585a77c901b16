// A ray from an origin along a unit direction, for picking 3D content.
#pragma once

#include "engine/3d/OBB.h"
#include "engine/base/AABB.h"
#include "engine/base/Mat4.h"
#include "engine/base/Vec.h"

namespace tavik2d {

class Ray {
public:
    Ray() : _direction(0, 0, 1) {}
    // The direction is normalised.
    Ray(const Vec3& origin, const Vec3& direction) { set(origin, direction); }

    // Whether the ray meets the box at or after its origin; the distance along the ray to the
    // entry point (0 when the origin is inside) goes to `distance` when given.
    bool intersects(const AABB& box, float* distance = nullptr) const;
    bool intersects(const OBB& box, float* distance = nullptr) const;

    void set(const Vec3& origin, const Vec3& direction);
    // The origin as a point and the direction as a vector, renormalised.
    void transform(const Mat4& mat);

    Vec3 _origin;
    Vec3 _direction;
};

} // namespace tavik2d
