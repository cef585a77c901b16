// The oriented box's and the ray's geometry.
#include "engine/3d/OBB.h"
#include "engine/3d/Ray.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// OBB

OBB::OBB(const AABB& aabb) {
    reset();
    _center = aabb.getCenter();
    _xAxis.set(1, 0, 0);
    _yAxis.set(0, 1, 0);
    _zAxis.set(0, 0, 1);
    // Half sizes, not full ones: an AABB from (0, 0, 0) to (4, 2, 6) gives extents (2, 1, 3)
    // around the centre (2, 1, 3).
    _extents = (aabb._max - aabb._min) * 0.5f;
    computeExtentAxes();
}

// The box is the axis-aligned bounds of the points, not the tightest turned box around them. Null
// or no points leave the centre, axes and extents at zero.
OBB::OBB(const Vec3* verts, int num) {
    reset();
    if (!verts || num <= 0) return;
    AABB box;
    box.updateMinMax(verts, num);
    *this = OBB(box);
}

// Stores each axis scaled by its half size. getCorners reads these products and not the extents,
// so code that changes an axis or an extent must call this afterwards.
void OBB::computeExtentAxes() {
    _extentX = _xAxis * _extents.x;
    _extentY = _yAxis * _extents.y;
    _extentZ = _zAxis * _extents.z;
}

void OBB::reset() {
    _center.setZero();
    _xAxis.setZero();
    _yAxis.setZero();
    _zAxis.setZero();
    _extentX.setZero();
    _extentY.setZero();
    _extentZ.setZero();
    _extents.setZero();
}

void OBB::set(const Vec3& center, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis,
              const Vec3& extents) {
    _center = center;
    _xAxis = xAxis;
    _yAxis = yAxis;
    _zAxis = zAxis;
    _extents = extents;
    computeExtentAxes();
}

// Measures the point's offset from the centre along each axis and compares it with the half size
// there. This needs axes of length 1; a point exactly on a face counts as inside.
bool OBB::containPoint(const Vec3& point) const {
    const Vec3 d = point - _center;
    return std::fabs(d.dot(_xAxis)) <= _extents.x && std::fabs(d.dot(_yAxis)) <= _extents.y &&
           std::fabs(d.dot(_zAxis)) <= _extents.z;
}

// The array needs room for eight corners. The first four go round the +z face, the last four round
// the -z face, with z along the box's own axis.
void OBB::getCorners(Vec3* verts) const {
    if (!verts) return;
    verts[0] = _center - _extentX + _extentY + _extentZ;
    verts[1] = _center - _extentX - _extentY + _extentZ;
    verts[2] = _center + _extentX - _extentY + _extentZ;
    verts[3] = _center + _extentX + _extentY + _extentZ;
    verts[4] = _center + _extentX + _extentY - _extentZ;
    verts[5] = _center + _extentX - _extentY - _extentZ;
    verts[6] = _center - _extentX - _extentY - _extentZ;
    verts[7] = _center - _extentX + _extentY - _extentZ;
}

namespace {

// The interval that the corners cover along an axis.
void project(const Vec3* corners, const Vec3& axis, float* lo, float* hi) {
    *lo = FLT_MAX;
    *hi = -FLT_MAX;
    for (int i = 0; i < 8; ++i) {
        const float p = corners[i].dot(axis);
        *lo = std::min(*lo, p);
        *hi = std::max(*hi, p);
    }
}

} // namespace

// Separating-axis test: two boxes are apart exactly when their corner intervals do not overlap on
// one of 15 axes, namely the three face directions of each box and the nine cross products of
// their edges.
bool OBB::intersects(const OBB& box) const {
    Vec3 mine[8];
    Vec3 theirs[8];
    getCorners(mine);
    box.getCorners(theirs);
    const Vec3 faces[6] = {_xAxis, _yAxis, _zAxis, box._xAxis, box._yAxis, box._zAxis};
    Vec3 axes[15];
    int count = 0;
    for (const Vec3& face : faces) axes[count++] = face;
    for (int i = 0; i < 3; ++i) {
        for (int j = 3; j < 6; ++j) {
            // Face directions alone miss boxes that pass each other edge to edge; the cross
            // products cover those.
            Vec3::cross(faces[i], faces[j], &axes[count++]);
        }
    }
    for (const Vec3& axis : axes) {
        // Parallel edges give no axis: the face axes already decide that case.
        if (axis.lengthSquared() < 1e-12f) continue;
        float lo1, hi1, lo2, hi2;
        project(mine, axis, &lo1, &hi1);
        project(theirs, axis, &lo2, &hi2);
        // The comparison is strict, so boxes that merely touch still intersect.
        if (hi1 < lo2 || hi2 < lo1) return false;
    }
    return true;
}

void OBB::transform(const Mat4& mat) {
    mat.transformPoint(&_center);
    Vec3* axes[3] = {&_xAxis, &_yAxis, &_zAxis};
    float* extents[3] = {&_extents.x, &_extents.y, &_extents.z};
    for (int i = 0; i < 3; ++i) {
        // The matrix's scale moves from the axis into the half size: at scale 3, an axis (1, 0, 0)
        // with extent 2 becomes (3, 0, 0), so the extent grows to 6 before the axis returns to
        // length 1.
        mat.transformVector(axes[i]);
        *extents[i] *= axes[i]->length();
        axes[i]->normalize();
    }
    computeExtentAxes();
}

// ---------------------------------------------------------------------------------------------
// Ray

namespace {

// Slab test of a ray (in the box's frame) against [lo, hi] on every axis.
bool slabs(const Vec3& origin, const Vec3& direction, const Vec3& lo, const Vec3& hi,
           float* distance) {
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float mn[3] = {lo.x, lo.y, lo.z};
    const float mx[3] = {hi.x, hi.y, hi.z};
    // The ray is inside the box between the last slab it enters and the first it leaves. From x =
    // -5 along +x, the slab [-1, 1] gives enter 4 and leave 6.
    float enter = -FLT_MAX;
    float leave = FLT_MAX;
    for (int i = 0; i < 3; ++i) {
        if (mn[i] > mx[i]) return false;  // an empty box
        // A ray parallel to the slab would divide by almost zero. It stays at one coordinate on
        // this axis, so it either misses here or leaves the interval unchanged.
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < mn[i] || o[i] > mx[i]) return false;
            continue;
        }
        float t1 = (mn[i] - o[i]) / d[i];
        float t2 = (mx[i] - o[i]) / d[i];
        // Against a negative direction the high face comes first.
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
        if (enter > leave) return false;
    }
    if (leave < 0) return false;  // the box lies behind the origin
    // An origin inside the box has a negative enter, reported as distance 0.
    if (distance) *distance = std::max(enter, 0.0f);
    return true;
}

} // namespace

bool Ray::intersects(const AABB& box, float* distance) const {
    return slabs(_origin, _direction, box._min, box._max, distance);
}

bool Ray::intersects(const OBB& box, float* distance) const {
    // Expressed in the box's own axes, the box becomes axis-aligned around zero, so the same slab
    // test serves. Unit axes at right angles keep lengths, so the distance holds in the world too.
    const Vec3 d = _origin - box._center;
    const Vec3 localOrigin(d.dot(box._xAxis), d.dot(box._yAxis), d.dot(box._zAxis));
    const Vec3 localDirection(_direction.dot(box._xAxis), _direction.dot(box._yAxis),
                              _direction.dot(box._zAxis));
    // A box whose axes were never set has no frame to test in.
    if (localDirection.isZero()) return false;
    return slabs(localOrigin, localDirection, -box._extents, box._extents, distance);
}

void Ray::set(const Vec3& origin, const Vec3& direction) {
    _origin = origin;
    _direction = direction;
    // With a unit direction, the distance that intersects reports is a real length.
    _direction.normalize();
}

void Ray::transform(const Mat4& mat) {
    mat.transformPoint(&_origin);
    // The direction is transformed as a vector, without translation, and any scale is then taken
    // out again, so later distances are in the units of the new space.
    mat.transformVector(&_direction);
    _direction.normalize();
}

} // namespace tavik2d
