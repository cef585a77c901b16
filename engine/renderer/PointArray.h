// PointArray: an ordered list of control points, the input of splines.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Vec.h"

#include <sys/types.h>
#include <vector>

namespace tavik2d {

class PointArray : public Ref, public Clonable {
public:
    // An empty array, autoreleased.
    static PointArray* create();
    // An empty array with room for capacity points, autoreleased; null when allocation fails.
    static PointArray* create(ssize_t capacity);

    PointArray() = default;
    bool initWithCapacity(ssize_t capacity);

    void addControlPoint(const Vec2& point) { _points.push_back(point); }
    // At index (clamped to 0..count).
    void insertControlPoint(const Vec2& point, ssize_t index);
    // Nothing for an index outside the array.
    void replaceControlPoint(const Vec2& point, ssize_t index);
    void removeControlPointAtIndex(ssize_t index);
    // The point at index clamped to the array (the origin for an empty array), as splines
    // sample past both ends.
    Vec2 getControlPointAtIndex(ssize_t index) const;
    ssize_t count() const { return static_cast<ssize_t>(_points.size()); }
    const std::vector<Vec2>& getControlPoints() const { return _points; }
    void setControlPoints(const std::vector<Vec2>& points) { _points = points; }

    // A new autoreleased array with the points in reverse order.
    PointArray* reverse() const;
    void reverseInline();
    PointArray* clone() const override;

private:
    std::vector<Vec2> _points;
};

// The point at t (0..1) between p1 and p2 of a cardinal spline through p0..p3; the tension
// (0..1) tightens the curve, 0.5 gives a Catmull-Rom spline.
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

} // namespace tavik2d
