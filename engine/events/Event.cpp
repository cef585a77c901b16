// Events: the mouse event's locations.
#include "engine/events/Event.h"

#include "engine/base/Director.h"

namespace tavik2d {

void EventMouse::setCursorPosition(float x, float y) {
    _prevPoint = _point;
    _point = Vec2(x, y);
    if (!_startPointCaptured) {
        _startPoint = _point;
        _prevPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 EventMouse::getLocation() const {
    return Director::getInstance()->convertToGL(_point);
}

Vec2 EventMouse::getPreviousLocation() const {
    return Director::getInstance()->convertToGL(_prevPoint);
}

Vec2 EventMouse::getStartLocation() const {
    return Director::getInstance()->convertToGL(_startPoint);
}

Vec2 EventMouse::getDelta() const {
    return getLocation() - getPreviousLocation();
}

} // namespace tavik2d
