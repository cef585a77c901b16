// The base of the widgets that can stretch their images by nine slices.
#include "engine/ui/Scale9Widget.h"

namespace tavik2d {
namespace ui {

void Scale9Widget::setScale9Enabled(bool enable) {
    if (enable == _scale9Enabled) return;
    // Switched first, since ignoreContentAdaptWithSize refuses true while this flag is set and
    // turning scale-9 off may need to restore it.
    _scale9Enabled = enable;
    if (_scale9Enabled) {
        // Read before the call below, which overwrites _prevIgnoreSize with false.
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    onScale9Changed();
}

void Scale9Widget::ignoreContentAdaptWithSize(bool ignore) {
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

void Scale9Widget::onSizeChanged() {
    Widget::onSizeChanged();
    adaptRenderers();
}

void Scale9Widget::copyScale9(const Scale9Widget* model) {
    if (!model) return;
    // Set before the switch, because turning scale-9 off applies this value; a null model changes
    // nothing.
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
}

} // namespace ui
} // namespace tavik2d
