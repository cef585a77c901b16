// PointArray.
#include "engine/renderer/PointArray.h"

#include "engine/base/CreateFunc.h"

#include <algorithm>

namespace tavik2d {

PointArray* PointArray::create(ssize_t capacity) {
    return createWith<PointArray>([&](PointArray* array) { return array->initWithCapacity(capacity); });
}

bool PointArray::initWithCapacity(ssize_t capacity) {
    _points.clear();
    if (capacity > 0) _points.reserve(static_cast<size_t>(std::min<ssize_t>(capacity, 1 << 20)));
    return true;
}

void PointArray::insertControlPoint(const Vec2& point, ssize_t index) {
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

} // namespace tavik2d
