// The check box: a check button a click toggles.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/ui/AbstractCheckButton.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <string>

namespace tavik2d {
namespace ui {

// A click toggles the selection and reports the new state.
class CheckBox : public AbstractCheckButton {
public:
    enum class EventType { SELECTED, UNSELECTED };
    using ccCheckBoxCallback = std::function<void(Ref*, EventType)>;

    TV_CREATE_FUNC(CheckBox)
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    // The background and the cross only.
    static CheckBox* create(const std::string& backGround, const std::string& cross,
                            TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    // Replaces the selection callback.
    void addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }

    Widget* createCloneInstance() override;

protected:
    void releaseUpEvent() override;
    void copySpecialProperties(Widget* model) override;
    // Reports a change of selection to the callback (the box stays alive through it).
    void dispatchSelectChangedEvent(bool selected) override;

    ccCheckBoxCallback _checkBoxEventCallback;
};

} // namespace ui
} // namespace tavik2d
