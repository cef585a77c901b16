// The radio button: a check button a click selects, alone or in a radio group.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/ui/AbstractCheckButton.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <string>

namespace tavik2d {
namespace ui {

class RadioButtonGroup;

// A click selects the button (a selected one stays selected). In a group, selecting one button
// unselects the group's other button.
class RadioButton : public AbstractCheckButton {
public:
    enum class EventType { SELECTED, UNSELECTED };
    using ccRadioButtonCallback = std::function<void(RadioButton*, EventType)>;

    TV_CREATE_FUNC(RadioButton)
    static RadioButton* create(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    static RadioButton* create(const std::string& backGround, const std::string& cross,
                               TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();
    ~RadioButton() override;

    void addEventListener(const ccRadioButtonCallback& callback) { _radioButtonEventCallback = callback; }
    // The group the button belongs to, or null.
    RadioButtonGroup* getGroup() const { return _group; }

    Widget* createCloneInstance() override;

protected:
    friend class RadioButtonGroup;

    void releaseUpEvent() override;
    void copySpecialProperties(Widget* model) override;
    // Reports to the button's callback; a selection also tells the group, which unselects its
    // other button and reports the change.
    void dispatchSelectChangedEvent(bool selected) override;

    ccRadioButtonCallback _radioButtonEventCallback;
    RadioButtonGroup* _group = nullptr;  // not retained: the group retains its buttons
};

} // namespace ui
} // namespace tavik2d
