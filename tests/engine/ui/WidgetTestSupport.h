// Helpers of the widget tests: a fresh director with a known window, and touches on widgets.
#pragma once

#include "engine/events/Touch.h"
#include "engine/ui/Widget.h"
#include "tests/engine/NodeTestSupport.h"

namespace widgettest {

class WidgetTest : public nodetest::EngineTest {
protected:
    void SetUp() override { director()->setWinSize(tavik2d::Size(480, 320)); }

    // A touch at a world (GL) point; the view's y runs down from the window's top.
    tavik2d::Touch* touchAt(float x, float y) {
        tavik2d::Touch* touch = tavik2d::Touch::create();
        touch->setTouchInfo(1, x, 320 - y);
        return touch;
    }

    // A widget of the given size whose bottom-left corner is at the world point.
    template <class W>
    W* placed(W* widget, float x, float y, float width, float height) {
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(tavik2d::Size(width, height));
        widget->setAnchorPoint(tavik2d::Vec2());
        widget->setPosition(x, y);
        return widget;
    }

    // Began and ended at the widget's centre; whether the widget took the touch.
    bool click(tavik2d::ui::Widget* widget) {
        const tavik2d::Size& size = widget->getContentSize();
        const tavik2d::Vec2 at = widget->convertToWorldSpace(tavik2d::Vec2(size.width / 2, size.height / 2));
        tavik2d::Touch* touch = touchAt(at.x, at.y);
        if (!widget->onTouchBegan(touch, nullptr)) return false;
        widget->onTouchEnded(touch, nullptr);
        return true;
    }
};

} // namespace widgettest
