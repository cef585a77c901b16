// Text widgets: plain text, atlas and bitmap-font text, and the editable text field.
#pragma once

#include "engine/ui/Widget.h"

#include <functional>

namespace tavik2d {
namespace ui {

class Text : public Widget {
public:
    TV_CREATE_FUNC(Text)
};

class TextAtlas : public Widget {
public:
    TV_CREATE_FUNC(TextAtlas)
};

class TextBMFont : public Widget {
public:
    TV_CREATE_FUNC(TextBMFont)
};

class TextField : public Widget {
public:
    enum class EventType { ATTACH_WITH_IME, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
    using ccTextFieldCallback = std::function<void(Ref*, EventType)>;

    TV_CREATE_FUNC(TextField)

    // Replaces the input-event callback.
    void addEventListener(const ccTextFieldCallback& callback) { _eventCallback = callback; }

protected:
    void dispatchTextFieldEvent(EventType event) {
        if (!_eventCallback) return;
        retain();
        _eventCallback(this, event);
        release();
    }

    ccTextFieldCallback _eventCallback;
};

} // namespace ui
} // namespace tavik2d
