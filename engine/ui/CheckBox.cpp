// Check boxes: toggling on a click and reporting the selection.
#include "engine/ui/CheckBox.h"

#include "engine/ui/AbstractCheckButton.h"

namespace tavik2d {
namespace ui {

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType) {
    return createCheckButton<CheckBox>(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled,
                                       texType);
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& cross, TextureResType texType) {
    // The three empty names load nothing, so only the background and the cross get images.
    return createCheckButton<CheckBox>(backGround, "", cross, "", "", texType);
}

Ref* CheckBox::createInstance() {
    return create();
}

Widget* CheckBox::createCloneInstance() {
    return create();
}

void CheckBox::releaseUpEvent() {
    Widget::releaseUpEvent();
    // setSelected changes the look and reports nothing, so the report follows separately and
    // carries the state already flipped: an unselected box becomes true and sends SELECTED.
    setSelected(!_isSelected);
    dispatchSelectChangedEvent(_isSelected);
}

void CheckBox::dispatchSelectChangedEvent(bool selected) {
    if (!_checkBoxEventCallback) return;
    // The callback may drop the last other reference to the box; this one keeps it alive until
    // release, after which no member may be touched.
    retain();
    _checkBoxEventCallback(this, selected ? EventType::SELECTED : EventType::UNSELECTED);
    release();
}

void CheckBox::copySpecialProperties(Widget* model) {
    AbstractCheckButton::copySpecialProperties(model);
    // A model that is not a CheckBox leaves the callback as it was; otherwise the copy reports to
    // the same listener, passing itself as the sender.
    if (auto* box = dynamic_cast<CheckBox*>(model)) _checkBoxEventCallback = box->_checkBoxEventCallback;
}

} // namespace ui
} // namespace tavik2d
