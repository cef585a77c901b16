// Legacy action frames: the eased interval actions that lead to each frame's state.
#include "engine/studio/ActionFrame.h"

#include "engine/actions/EaseActions.h"
#include "engine/actions/Easing.h"
#include "engine/actions/NodeActions.h"

#include <algorithm>
#include <cmath>

namespace tavikstudio {

namespace {

// Eases its inner action by a curve of the easing table.
class FrameEase : public tavik2d::ActionEase {
public:
    // The curve and parameters are set before initWithAction, so the ease is complete once the
    // inner action is attached. The vector is taken by value and moved in, so the caller's copy
    // stays as it was.
    static FrameEase* create(tavik2d::ActionInterval* action, tavik2d::EaseCurve curve, std::vector<float> params) {
        return tavik2d::createWith<FrameEase>([&](FrameEase* ease) {
            ease->_curve = curve;
            ease->_params = std::move(params);
            return ease->initWithAction(action);
        });
    }
    FrameEase* clone() const override {
        // The inner action is cloned as well, so the copy does not run on the same inner action as
        // the original. Without an inner action, or if its clone fails, the result is null.
        tavik2d::ActionInterval* inner = _inner ? _inner->clone() : nullptr;
        return inner ? create(inner, _curve, _params) : nullptr;
    }
    float ease(float t) const override { return tavik2d::easeCurve(_curve, t, _params.data(), _params.size()); }

private:
    tavik2d::EaseCurve _curve = tavik2d::EaseCurve::Linear;
    std::vector<float> _params;
};

} // namespace

tavik2d::ActionInterval* ActionFrame::eased(tavik2d::ActionInterval* action) const {
    // Null passes straight through, so callers can hand over a create() result unchecked. Type 0
    // and types outside the table keep the plain action, which also makes the cast below valid.
    if (!action || _easingType == 0 || !tavik2d::isFileEaseCurve(_easingType)) return action;
    std::vector<float> params;
    for (float p : _parameter) {
        if (std::isfinite(p)) params.push_back(p);
    }
    tavik2d::ActionInterval* easedAction = FrameEase::create(action, static_cast<tavik2d::EaseCurve>(_easingType), params);
    // If the wrapper cannot be made, the frame still plays, only without easing.
    return easedAction ? easedAction : action;
}

tavik2d::ActionInterval* ActionFrame::getAction(float duration) {
    (void)duration;
    return nullptr;
}

tavik2d::ActionInterval* ActionFrame::getAction(float duration, ActionFrame* srcFrame) {
    (void)srcFrame;
    // The call is virtual, so a move or scale frame reaches its own one-argument form from here.
    return getAction(duration);
}

tavik2d::ActionInterval* ActionMoveFrame::getAction(float duration) {
    return eased(tavik2d::MoveTo::create(duration, _position));
}

tavik2d::ActionInterval* ActionScaleFrame::getAction(float duration) {
    return eased(tavik2d::ScaleTo::create(duration, _scaleX, _scaleY));
}

tavik2d::ActionInterval* ActionRotationFrame::getAction(float duration) {
    return eased(tavik2d::RotateTo::create(duration, _rotation));
}

tavik2d::ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* srcFrame) {
    auto* from = dynamic_cast<ActionRotationFrame*>(srcFrame);
    // A null or different kind of source frame gives no angle to subtract, so the turn goes to the
    // absolute rotation instead.
    if (!from) return getAction(duration);
    // From 30 to 400 this asks for a turn of 370. The node ends at this frame's rotation only if
    // it starts at the source frame's.
    return eased(tavik2d::RotateBy::create(duration, _rotation - from->_rotation));
}

tavik2d::ActionInterval* ActionFadeFrame::getAction(float duration) {
    // setOpacity accepts any int; without the clamp, 256 would wrap to 0 in the cast.
    return eased(tavik2d::FadeTo::create(duration, static_cast<uint8_t>(std::min(255, std::max(0, _opacity)))));
}

tavik2d::ActionInterval* ActionTintFrame::getAction(float duration) {
    return eased(tavik2d::TintTo::create(duration, _color));
}

} // namespace tavikstudio
