// Buttons and check buttons: push buttons, check boxes, radio buttons and radio groups.
#pragma once

#include "engine/ui/Widget.h"

#include <functional>

namespace tavik2d {
namespace ui {

class RadioButton;

// The common base of check boxes and radio buttons (not made on its own).
class AbstractCheckButton : public Widget {
public:
    bool isSelected() const { return _isSelected; }
    void setSelected(bool selected) { _isSelected = selected; }

protected:
    bool _isSelected = false;
};

class CheckBox : public AbstractCheckButton {
public:
    enum class EventType { SELECTED, UNSELECTED };
    using ccCheckBoxCallback = std::function<void(Ref*, EventType)>;

    TV_CREATE_FUNC(CheckBox)

    // Replaces the selection callback.
    void addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }

protected:
    // Reports a change of selection to the callback (the box stays alive through it).
    void dispatchSelectChangedEvent(bool selected) {
        if (!_checkBoxEventCallback) return;
        retain();
        _checkBoxEventCallback(this, selected ? EventType::SELECTED : EventType::UNSELECTED);
        release();
    }

    ccCheckBoxCallback _checkBoxEventCallback;
};

class RadioButton : public AbstractCheckButton {
public:
    enum class EventType { SELECTED, UNSELECTED };
    using ccRadioButtonCallback = std::function<void(RadioButton*, EventType)>;

    TV_CREATE_FUNC(RadioButton)

    void addEventListener(const ccRadioButtonCallback& callback) { _radioButtonEventCallback = callback; }

protected:
    void dispatchSelectChangedEvent(bool selected) {
        if (!_radioButtonEventCallback) return;
        retain();
        _radioButtonEventCallback(this, selected ? EventType::SELECTED : EventType::UNSELECTED);
        release();
    }

    ccRadioButtonCallback _radioButtonEventCallback;
};

class RadioButtonGroup : public Widget {
public:
    enum class EventType { SELECT_CHANGED };
    using ccRadioButtonGroupCallback = std::function<void(RadioButton*, int, EventType)>;

    TV_CREATE_FUNC(RadioButtonGroup)

    void addEventListener(const ccRadioButtonGroupCallback& callback) { _radioButtonGroupEventCallback = callback; }

protected:
    // Reports the newly selected button and its index in the group.
    void dispatchSelectChangedEvent(RadioButton* selected, int index) {
        if (!_radioButtonGroupEventCallback) return;
        retain();
        _radioButtonGroupEventCallback(selected, index, EventType::SELECT_CHANGED);
        release();
    }

    ccRadioButtonGroupCallback _radioButtonGroupEventCallback;
};

class Button : public Widget {
public:
    TV_CREATE_FUNC(Button)
};

} // namespace ui
} // namespace tavik2d
