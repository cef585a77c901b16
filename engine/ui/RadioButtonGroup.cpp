// Radio button groups: their buttons, the selection and its reports.
#include "engine/ui/RadioButtonGroup.h"

#include "engine/base/Log.h"
#include "engine/ui/RadioButton.h"

namespace tavik2d {
namespace ui {

// Keeps at most one button as the group's selection, held in _selectedRadioButton, while each
// button points back through _group. Changes made by code go through select, which reports to the
// group's callback at most; a click arrives through onChangedRadioButtonSelect and also runs the
// losing button's callback. The back pointers are not retained, so they are cleared here and on
// removal, since a button may outlive its group.
RadioButtonGroup::~RadioButtonGroup() {
    for (RadioButton* button : _radioButtons) button->_group = nullptr;
}

Widget* RadioButtonGroup::createCloneInstance() {
    return create();
}

// Only the rule and the callback are taken over; the model's buttons and selection are not.
void RadioButtonGroup::copySpecialProperties(Widget* model) {
    auto* group = dynamic_cast<RadioButtonGroup*>(model);
    if (!group) return;
    _allowedNoSelection = group->_allowedNoSelection;
    _radioButtonGroupEventCallback = group->_radioButtonGroupEventCallback;
}

int RadioButtonGroup::indexOf(RadioButton* radioButton) const {
    // Null gives -1, so a cleared selection is reported with index -1.
    return radioButton ? static_cast<int>(_radioButtons.getIndex(radioButton)) : -1;
}

void RadioButtonGroup::addRadioButton(RadioButton* radioButton) {
    if (!radioButton || radioButton->_group == this) return;
    radioButton->retain();
    // Leaving the old group unselects the button if it was selected there, and clears _group, so
    // this must come before _group is set. The retain covers the moment when neither group holds
    // it.
    if (radioButton->_group) radioButton->_group->removeRadioButton(radioButton);
    _radioButtons.pushBack(radioButton);
    radioButton->_group = this;
    radioButton->release();
    // A selected newcomer takes the selection only when the group has none.
    if (radioButton->isSelected()) {
        if (_selectedRadioButton) {
            radioButton->setSelected(false);
        } else {
            _selectedRadioButton = radioButton;
        }
    }
    // With a selection required, the first button added unselected to an empty group is selected
    // at once and reported with index 0.
    if (!_allowedNoSelection && !_selectedRadioButton) setSelectedButton(radioButton);
}

void RadioButtonGroup::removeRadioButton(RadioButton* radioButton) {
    const int index = indexOf(radioButton);
    if (index < 0) return;
    radioButton->retain();
    if (radioButton == _selectedRadioButton) {
        _selectedRadioButton = nullptr;
        radioButton->setSelected(false);
    }
    radioButton->_group = nullptr;
    _radioButtons.erase(index);
    // This runs after the erase so that index 0 is a remaining button: with A, B and C and A
    // selected, removing A selects B and reports it as index 0.
    if (!_allowedNoSelection && !_selectedRadioButton && !_radioButtons.empty()) setSelectedButton(0);
    radioButton->release();
}

void RadioButtonGroup::removeAllRadioButtons() {
    // Nothing is reported, and the group stays without a selection even if one is required, until
    // a button is added.
    if (_selectedRadioButton) _selectedRadioButton->setSelected(false);
    _selectedRadioButton = nullptr;
    for (RadioButton* button : _radioButtons) button->_group = nullptr;
    _radioButtons.clear();
}

RadioButton* RadioButtonGroup::getRadioButtonByIndex(int index) const {
    return _radioButtons.at(index);
}

int RadioButtonGroup::getSelectedButtonIndex() const {
    return indexOf(_selectedRadioButton);
}

void RadioButtonGroup::setSelectedButton(int index) {
    if (RadioButton* button = _radioButtons.at(index)) {
        select(button, true);
    } else {
        log("RadioButtonGroup: no button at index %d", index);
    }
}

void RadioButtonGroup::setSelectedButton(RadioButton* radioButton) {
    select(radioButton, true);
}

void RadioButtonGroup::setSelectedButtonWithoutEvent(int index) {
    if (RadioButton* button = _radioButtons.at(index)) {
        select(button, false);
    } else {
        log("RadioButtonGroup: no button at index %d", index);
    }
}

void RadioButtonGroup::setSelectedButtonWithoutEvent(RadioButton* radioButton) {
    select(radioButton, false);
}

bool RadioButtonGroup::select(RadioButton* radioButton, bool report) {
    if (!radioButton && !_allowedNoSelection) return false;
    if (radioButton == _selectedRadioButton) return false;
    // A button outside the group is refused before anything changes, so the old selection stays.
    if (radioButton && radioButton->_group != this) {
        log("RadioButtonGroup: the button is not in this group");
        return false;
    }
    if (_selectedRadioButton) _selectedRadioButton->setSelected(false);
    _selectedRadioButton = radioButton;
    if (radioButton) radioButton->setSelected(true);
    if (report) dispatchSelectChangedEvent(radioButton, indexOf(radioButton));
    return true;
}

void RadioButtonGroup::onChangedRadioButtonSelect(RadioButton* radioButton) {
    // The group already holds this button as its selection; going on would treat it as the
    // previous one and unselect it.
    if (radioButton == _selectedRadioButton) {
        dispatchSelectChangedEvent(radioButton, indexOf(radioButton));
        return;
    }
    RadioButton* previous = _selectedRadioButton;
    // The selection moves before any callback runs, so the losing button's callback already sees
    // the new one.
    _selectedRadioButton = radioButton;
    // The button that lost the selection hears of it before the group reports the change.
    if (previous) {
        previous->retain();
        previous->setSelected(false);
        previous->dispatchSelectChangedEvent(false);
        previous->release();
    }
    dispatchSelectChangedEvent(radioButton, indexOf(radioButton));
}

void RadioButtonGroup::dispatchSelectChangedEvent(RadioButton* selected, int index) {
    if (!_radioButtonGroupEventCallback) return;
    // The callback may drop the group's last reference, and the function being run is a member of
    // the group.
    retain();
    _radioButtonGroupEventCallback(selected, index, EventType::SELECT_CHANGED);
    release();
}

} // namespace ui
} // namespace tavik2d
