// The base of the widgets that can stretch their images by nine slices.
#pragma once

#include "engine/ui/Widget.h"

namespace tavik2d {
namespace ui {

// Buttons, image views, loading bars and sliders. A scale-9 widget always has the size it is
// given, and its images fill it; turning scale-9 off lets the widget ignore its given size
// again when it did before.
class Scale9Widget : public Widget {
public:
    virtual void setScale9Enabled(bool enable);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Refused for a scale-9 widget asked to ignore its size.
    void ignoreContentAdaptWithSize(bool ignore) override;

protected:
    // After scale-9 was switched: the images take their new sizes.
    virtual void onScale9Changed() { adaptRenderers(); }
    void onSizeChanged() override;
    void copyScale9(const Scale9Widget* model);

    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
};

} // namespace ui
} // namespace tavik2d
