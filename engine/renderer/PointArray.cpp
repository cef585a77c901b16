// PointArray: the control points of splines.
#include "engine/renderer/PointArray.h"

#include "engine/base/CreateFunc.h"

#include <algorithm>

namespace tavik2d {

PointArray* PointArray::create() {
    return createAutoreleased<PointArray>();
}

PointArray* PointArray::create(ssize_t capacity) {
    return createWith<PointArray>([&](PointArray* array) { return array->initWithCapacity(capacity); });
}

bool PointArray::initWithCapacity(ssize_t capacity) {
    _points.clear();
    // The capacity is a hint: at most 1048576 points are reserved, and the array can still grow
    // past that. Without the test above zero, -1 would turn into a huge size_t in the cast.
    if (capacity > 0) _points.reserve(static_cast<size_t>(std::min<ssize_t>(capacity, 1 << 20)));
    return true;
}

void PointArray::insertControlPoint(const Vec2& point, ssize_t index) {
    // With 3 points, index 10 becomes 3 and appends, and index -2 becomes 0 and inserts at the
    // front.
    index = std::clamp<ssize_t>(index, 0, count());
    _points.insert(_points.begin() + index, point);
}

void PointArray::replaceControlPoint(const Vec2& point, ssize_t index) {
    if (index >= 0 && index < count()) _points[static_cast<size_t>(index)] = point;
}

void PointArray::removeControlPointAtIndex(ssize_t index) {
    if (index >= 0 && index < count()) _points.erase(_points.begin() + index);
}

Vec2 PointArray::getControlPointAtIndex(ssize_t index) const {
    // This test has to come first: for an empty array the upper bound below would be -1, under the
    // lower one, which std::clamp does not allow.
    if (_points.empty()) return Vec2();
    index = std::clamp<ssize_t>(index, 0, count() - 1);
    return _points[static_cast<size_t>(index)];
}

PointArray* PointArray::reverse() const {
    PointArray* copy = clone();
    if (copy) copy->reverseInline();
    return copy;
}

void PointArray::reverseInline() {
    std::reverse(_points.begin(), _points.end());
}

PointArray* PointArray::clone() const {
    PointArray* copy = createAutoreleased<PointArray>();
    if (copy) copy->_points = _points;
    return copy;
}

Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    // The tangent at p1 and p2 is s times the chord from the point before to the point after.
    const float s = (1 - tension) / 2;
    // The four weights add up to 1 for any t, since the terms in s cancel out. At t = 0 only b1 is
    // left, giving p1, and at t = 1 only b2, giving p2, so consecutive segments meet. With tension
    // 0.5 and t = 0.5, s is 0.25, b0 and b3 are -0.03125, and b1 and b2 are 0.53125.
    const float b0 = s * (-t3 + 2 * t2 - t);
    const float b1 = s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1);
    const float b2 = s * (t3 - 2 * t2 + t) + (-2 * t3 + 3 * t2);
    const float b3 = s * (t3 - t2);
    return Vec2(p0.x * b0 + p1.x * b1 + p2.x * b2 + p3.x * b3, p0.y * b0 + p1.y * b1 + p2.y * b2 + p3.y * b3);
}

} // namespace tavik2d
