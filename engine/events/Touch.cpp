// Touches.
#include "engine/events/Touch.h"

namespace tavik2d {

// Leaves the start and previous points to the trail's bookkeeping.
void Touch::setTouchInfo(int id, float x, float y) {
    _id = id;
    _trail.moveTo(Vec2(x, y));
}

} // namespace tavik2d
