// The slider: a bar with a ball that sets a percentage.
#pragma once

#include "engine/ui/Widget.h"

#include <functional>

namespace tavik2d {
namespace ui {

class Slider : public Widget {
public:
    enum class EventType { ON_PERCENTAGE_CHANGED, ON_SLIDEBALL_DOWN, ON_SLIDEBALL_UP, ON_SLIDEBALL_CANCEL };
    using ccSliderCallback = std::function<void(Ref*, EventType)>;

    TV_CREATE_FUNC(Slider)

    // Replaces the slider-event callback.
    void addEventListener(const ccSliderCallback& callback) { _eventCallback = callback; }

protected:
    void dispatchSliderEvent(EventType event) {
        if (!_eventCallback) return;
        retain();
        _eventCallback(this, event);
        release();
    }

    ccSliderCallback _eventCallback;
};

} // namespace ui
} // namespace tavik2d
