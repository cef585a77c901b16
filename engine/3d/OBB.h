// The oriented bounding box: a centre, three unit axes and the half-extent along each.
#pragma once

#include "engine/base/AABB.h"
#include "engine/base/Mat4.h"
#include "engine/base/Vec.h"

namespace tavik2d {

// _extentX/Y/Z are the axes scaled by their half-extents; every operation keeps them in step
// with _xAxis/_yAxis/_zAxis and _extents.
class OBB {
public:
    OBB() { reset(); }
    explicit OBB(const AABB& aabb);
    // The box around `num` points along the world axes; the empty box for no points.
    OBB(const Vec3* verts, int num);

    bool containPoint(const Vec3& point) const;
    void set(const Vec3& center, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis,
             const Vec3& extents);
    // Every field zero.
    void reset();
    // The eight corners: the +z face counter-clockwise from (-x, +y), then the -z face from
    // (+x, +y), as AABB orders them. `verts` must hold eight entries.
    void getCorners(Vec3* verts) const;
    // Separating-axis test over the six face axes and the nine edge cross products.
    bool intersects(const OBB& box) const;
    // Moves the centre, turns the axes and scales the extents by what the matrix does to them.
    void transform(const Mat4& mat);

    Vec3 _center;
    Vec3 _xAxis;
    Vec3 _yAxis;
    Vec3 _zAxis;
    Vec3 _extentX;
    Vec3 _extentY;
    Vec3 _extentZ;
    Vec3 _extents;

private:
    void computeExtentAxes();
};

} // namespace tavik2d
