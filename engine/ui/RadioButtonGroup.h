// The radio button group: radio buttons of which at most one is selected.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Vector.h"
#include "engine/ui/RadioButton.h"
#include "engine/ui/Widget.h"

#include <functional>

namespace tavik2d {
namespace ui {

// Radio buttons of which at most one is selected. Unless no selection is allowed, the group
// selects its first button as soon as it has one and keeps a selection while it has buttons.
class RadioButtonGroup : public Widget {
public:
    enum class EventType { SELECT_CHANGED };
    using ccRadioButtonGroupCallback = std::function<void(RadioButton*, int, EventType)>;

    TV_CREATE_FUNC(RadioButtonGroup)
    ~RadioButtonGroup() override;

    void addEventListener(const ccRadioButtonGroupCallback& callback) { _radioButtonGroupEventCallback = callback; }

    // Takes the button from any other group; a button already here is left as it is.
    virtual void addRadioButton(RadioButton* radioButton);
    virtual void removeRadioButton(RadioButton* radioButton);
    virtual void removeAllRadioButtons();
    ssize_t getNumberOfRadioButtons() const { return _radioButtons.size(); }
    // Null for an index outside the group.
    RadioButton* getRadioButtonByIndex(int index) const;
    // -1 when no button is selected.
    int getSelectedButtonIndex() const;

    // Selects the button (null: none, when allowed) and reports the change; a button of
    // another group, an index outside the group or the current selection change nothing.
    void setSelectedButton(int index);
    void setSelectedButton(RadioButton* radioButton);
    // The same without reports.
    void setSelectedButtonWithoutEvent(int index);
    void setSelectedButtonWithoutEvent(RadioButton* radioButton);

    void setAllowedNoSelection(bool allowedNoSelection) { _allowedNoSelection = allowedNoSelection; }
    bool isAllowedNoSelection() const { return _allowedNoSelection; }

    Widget* createCloneInstance() override;

protected:
    friend class RadioButton;

    void copySpecialProperties(Widget* model) override;
    // A button of the group was selected by a click.
    void onChangedRadioButtonSelect(RadioButton* radioButton);
    // Whether the selection changed.
    bool select(RadioButton* radioButton, bool report);
    int indexOf(RadioButton* radioButton) const;
    // Reports the newly selected button and its index in the group.
    void dispatchSelectChangedEvent(RadioButton* selected, int index);

    Vector<RadioButton*> _radioButtons;  // retained
    RadioButton* _selectedRadioButton = nullptr;
    bool _allowedNoSelection = false;
    ccRadioButtonGroupCallback _radioButtonGroupEventCallback;
};

} // namespace ui
} // namespace tavik2d
