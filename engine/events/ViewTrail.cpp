// A point moving over the view, and its GL locations.
#include "engine/events/ViewTrail.h"

#include "engine/base/Stage.h"

namespace tavik2d {

// Keeps a moving point's last two places and its start in view coordinates; GL forms are converted
// through the Stage at each call.
void ViewTrail::moveTo(const Vec2& point) {
    _previous = _current;
    _current = point;
    if (!_started) {
        // Otherwise the first delta would run from the default point.
        _start = _previous = point;
        _started = true;
    }
}

Vec2 ViewTrail::location() const {
    return Stage::get()->convertToGL(_current);
}

Vec2 ViewTrail::previousLocation() const {
    return Stage::get()->convertToGL(_previous);
}

Vec2 ViewTrail::startLocation() const {
    return Stage::get()->convertToGL(_start);
}

Vec2 ViewTrail::delta() const {
    return location() - previousLocation();
}

} // namespace tavik2d
