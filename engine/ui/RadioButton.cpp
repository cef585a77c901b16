// Radio buttons: selecting on a click and telling their group.
#include "engine/ui/RadioButton.h"

#include "engine/ui/AbstractCheckButton.h"
#include "engine/ui/RadioButtonGroup.h"

namespace tavik2d {
namespace ui {

// A click selects the button but does not unselect it. The path runs from releaseUpEvent to
// dispatchSelectChangedEvent, which calls the button's own callback and then passes a selection on
// to the group. The group calls the same dispatch with false on the button that lost, and that
// call ends at the callback, so the two classes do not loop.
RadioButton* RadioButton::create(const std::string& backGround, const std::string& backGroundSelected,
                                 const std::string& cross, const std::string& backGroundDisabled,
                                 const std::string& frontCrossDisabled, TextureResType texType) {
    return createCheckButton<RadioButton>(backGround, backGroundSelected, cross, backGroundDisabled,
                                          frontCrossDisabled, texType);
}

RadioButton* RadioButton::create(const std::string& backGround, const std::string& cross, TextureResType texType) {
    return createCheckButton<RadioButton>(backGround, "", cross, "", "", texType);
}

Ref* RadioButton::createInstance() {
    return create();
}

RadioButton::~RadioButton() = default;

Widget* RadioButton::createCloneInstance() {
    return create();
}

void RadioButton::releaseUpEvent() {
    Widget::releaseUpEvent();
    if (_isSelected) return;
    // The state changes before the report, so the callbacks already find the button selected.
    setSelected(true);
    dispatchSelectChangedEvent(true);
}

void RadioButton::dispatchSelectChangedEvent(bool selected) {
    // The callbacks may let go of the button and its group: both stay until the reports end.
    retain();
    if (_radioButtonEventCallback)
        _radioButtonEventCallback(this, selected ? EventType::SELECTED : EventType::UNSELECTED);
    // _group is read after the callback has run: if the callback took the button out of its group,
    // the pointer is null and no group is told.
    if (selected && _group) _group->onChangedRadioButtonSelect(this);
    release();
}

void RadioButton::copySpecialProperties(Widget* model) {
    AbstractCheckButton::copySpecialProperties(model);
    if (auto* button = dynamic_cast<RadioButton*>(model)) _radioButtonEventCallback = button->_radioButtonEventCallback;
}

} // namespace ui
} // namespace tavik2d
