// The axis-aligned bounding box of 3D content, as cameras test it against their view.
#pragma once

#include "engine/base/Mat4.h"
#include "engine/base/Vec.h"

#include <algorithm>
#include <sys/types.h>

namespace tavik2d {

// An empty box has _min above _max on every axis, so merging a point into it gives that point.
class AABB {
public:
    AABB() { reset(); }
    AABB(const Vec3& min, const Vec3& max) : _min(min), _max(max) {}

    Vec3 getCenter() const { return (_min + _max) * 0.5f; }
    // The eight corners: the near face (z = max) counter-clockwise from top left, then the far
    // face (z = min) in the same order.
    void getCorners(Vec3* dst) const {
        if (!dst) return;
        dst[0].set(_min.x, _max.y, _max.z);
        dst[1].set(_min.x, _min.y, _max.z);
        dst[2].set(_max.x, _min.y, _max.z);
        dst[3].set(_max.x, _max.y, _max.z);
        dst[4].set(_max.x, _max.y, _min.z);
        dst[5].set(_max.x, _min.y, _min.z);
        dst[6].set(_min.x, _min.y, _min.z);
        dst[7].set(_min.x, _max.y, _min.z);
    }
    bool intersects(const AABB& box) const {
        return _min.x <= box._max.x && _max.x >= box._min.x && _min.y <= box._max.y &&
               _max.y >= box._min.y && _min.z <= box._max.z && _max.z >= box._min.z;
    }
    bool containPoint(const Vec3& p) const {
        return p.x >= _min.x && p.x <= _max.x && p.y >= _min.y && p.y <= _max.y && p.z >= _min.z &&
               p.z <= _max.z;
    }
    void merge(const AABB& box) {
        _min.set(std::min(_min.x, box._min.x), std::min(_min.y, box._min.y), std::min(_min.z, box._min.z));
        _max.set(std::max(_max.x, box._max.x), std::max(_max.y, box._max.y), std::max(_max.z, box._max.z));
    }
    void set(const Vec3& min, const Vec3& max) { _min = min; _max = max; }
    // Grows the box over `num` points; a null array or a count below 1 leaves it as it is.
    void updateMinMax(const Vec3* points, ssize_t num) {
        if (!points) return;
        for (ssize_t i = 0; i < num; ++i) {
            AABB point(points[i], points[i]);
            merge(point);
        }
    }
    void reset() {
        _min.set(99999.0f, 99999.0f, 99999.0f);
        _max.set(-99999.0f, -99999.0f, -99999.0f);
    }
    bool isEmpty() const { return _min.x > _max.x || _min.y > _max.y || _min.z > _max.z; }
    // The box around the eight transformed corners.
    void transform(const Mat4& mat) {
        Vec3 corners[8];
        getCorners(corners);
        reset();
        for (Vec3& corner : corners) {
            mat.transformPoint(&corner);
            AABB point(corner, corner);
            merge(point);
        }
    }

    Vec3 _min;
    Vec3 _max;
};

} // namespace tavik2d
