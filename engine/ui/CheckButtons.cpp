// Check buttons: the shared check-button renderers, check boxes, radio buttons and radio groups.
#include "engine/ui/Buttons.h"

#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/ui/RendererImages.h"

namespace tavik2d {
namespace ui {

// ---------------------------------------------------------------------------------------------
// AbstractCheckButton

AbstractCheckButton::~AbstractCheckButton() {
    // initRenderer took a reference of its own on each of the five sprites, apart from the one the
    // child list takes, so the button gives those back here.
    safeRelease(_backGroundBoxRenderer);
    safeRelease(_backGroundSelectedBoxRenderer);
    safeRelease(_frontCrossRenderer);
    safeRelease(_backGroundBoxDisabledRenderer);
    safeRelease(_frontCrossDisabledRenderer);
}

bool AbstractCheckButton::init() {
    if (!Widget::init()) return false;
    // Check boxes and radio buttons change with a tap: they hear touches from the start.
    setTouchEnabled(true);
    return true;
}

bool AbstractCheckButton::init(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled, TextureResType texType) {
    if (!AbstractCheckButton::init()) return false;
    setSelected(false);
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

// Sets up the five sprites before any image is known, so that load only has to fill one in. Just
// the normal background starts visible; the press state methods and setSelected switch the others
// on later.
void AbstractCheckButton::initRenderer() {
    Sprite** slots[kSlots] = {&_backGroundBoxRenderer, &_backGroundSelectedBoxRenderer, &_frontCrossRenderer,
                              &_backGroundBoxDisabledRenderer, &_frontCrossDisabledRenderer};
    for (Sprite** slot : slots) setRetained(*slot, Sprite::create());
    for (int slot = 0; slot < kSlots; ++slot)
        if (Sprite* renderer = rendererOf(slot)) {
            renderer->setVisible(slot == kBackGround);
            addProtectedChild(renderer, -1);
        }
}

// Ties a slot number to its sprite. The result is null for an unknown slot and for a sprite that
// was not created, which is why the loops over the slots test it.
Sprite* AbstractCheckButton::rendererOf(int slot) const {
    switch (slot) {
    case kBackGround: return _backGroundBoxRenderer;
    case kBackGroundSelected: return _backGroundSelectedBoxRenderer;
    case kFrontCross: return _frontCrossRenderer;
    case kBackGroundDisabled: return _backGroundBoxDisabledRenderer;
    case kFrontCrossDisabled: return _frontCrossDisabledRenderer;
    default: return nullptr;
    }
}

// Fills one slot and remembers the name and type. copySpecialProperties loads a clone from that
// record, and the press state methods read an empty name as a missing image. An empty name returns
// at once, so it leaves an earlier image in place and cannot clear one.
void AbstractCheckButton::load(int slot, const std::string& name, TextureResType texType) {
    if (name.empty()) return;
    _textureNames[slot] = name;
    _textureTypes[slot] = texType;
    const Size size = loadRendererImage(rendererOf(slot), name, texType);
    // The normal background alone sets the button's natural size, so a new one stores its size
    // first and then applies the custom size again. The other four images only have to fit the
    // size the button already has.
    if (slot == kBackGround) {
        _backGroundTextureSize = size;
        setContentSize(_customSize);
    } else {
        onSizeChanged();  // places and sizes the new image
    }
}

void AbstractCheckButton::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                                       const std::string& cross, const std::string& backGroundDisabled,
                                       const std::string& frontCrossDisabled, TextureResType texType) {
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

void AbstractCheckButton::loadTextureBackGround(const std::string& name, TextureResType texType) {
    load(kBackGround, name, texType);
}

void AbstractCheckButton::loadTextureBackGroundSelected(const std::string& name, TextureResType texType) {
    load(kBackGroundSelected, name, texType);
}

void AbstractCheckButton::loadTextureFrontCross(const std::string& name, TextureResType texType) {
    load(kFrontCross, name, texType);
}

void AbstractCheckButton::loadTextureBackGroundDisabled(const std::string& name, TextureResType texType) {
    load(kBackGroundDisabled, name, texType);
}

void AbstractCheckButton::loadTextureFrontCrossDisabled(const std::string& name, TextureResType texType) {
    load(kFrontCrossDisabled, name, texType);
}

// The result is a reference, so an index out of range answers with a static empty string that
// outlives the call.
const std::string& AbstractCheckButton::getTextureName(int slot) const {
    static const std::string none;
    return slot >= 0 && slot < kSlots ? _textureNames[slot] : none;
}

// Changes the state and the marks but reports nothing; callers that owe a report dispatch it
// themselves. At most one of the two marks shows: a selected button that is not bright hides the
// front cross and shows the disabled one.
void AbstractCheckButton::setSelected(bool selected) {
    if (selected == _isSelected) return;
    _isSelected = selected;
    if (_frontCrossRenderer) _frontCrossRenderer->setVisible(_isSelected && _bright);
    if (_frontCrossDisabledRenderer) _frontCrossDisabledRenderer->setVisible(_isSelected && !_bright);
}

// The stretch factors depend on the content size, so all renderers are centred and scaled again,
// hidden ones included. They are then already right when a press state shows them.
void AbstractCheckButton::onSizeChanged() {
    Widget::onSizeChanged();
    for (int slot = 0; slot < kSlots; ++slot)
        if (Sprite* renderer = rendererOf(slot)) {
            renderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
            scaleRenderer(renderer, 1.0f);
        }
}

// Stretches the image to the content size, then applies the zoom. An image of 40 by 40 in a button
// of 80 by 40 at zoom 1.1 gets the scales 2.2 and 1.1. With _ignoreSize set, only the zoom counts.
// A sprite with a zero side is not stretched either, which avoids a division by zero.
void AbstractCheckButton::scaleRenderer(Sprite* renderer, float zoom) const {
    if (!renderer) return;
    const Size& image = renderer->getContentSize();
    const bool stretch = !_ignoreSize && image.width > 0 && image.height > 0;
    renderer->setScale(zoom * (stretch ? _contentSize.width / image.width : 1.0f),
                       zoom * (stretch ? _contentSize.height / image.height : 1.0f));
}

Size AbstractCheckButton::getVirtualRendererSize() const {
    return _backGroundTextureSize;
}

Node* AbstractCheckButton::getVirtualRenderer() {
    return _backGroundBoxRenderer;
}

void AbstractCheckButton::onPressStateChangedToNormal() {
    // The entries stand in slot order: normal background, selected background, cross, disabled
    // background, disabled cross. The loop also sets the zoom back to 1, which undoes the growth
    // of a press.
    const bool visible[kSlots] = {true, false, _isSelected, false, false};
    for (int slot = 0; slot < kSlots; ++slot)
        if (Sprite* renderer = rendererOf(slot)) {
            renderer->setVisible(visible[slot]);
            scaleRenderer(renderer, 1.0f);
        }
}

void AbstractCheckButton::onPressStateChangedToPressed() {
    // The pressed look is the selected background when there is one, else the zoomed box.
    const bool hasSelectedImage = !_textureNames[kBackGroundSelected].empty();
    if (_backGroundBoxRenderer) {
        _backGroundBoxRenderer->setVisible(!hasSelectedImage);
        // With a _zoomScale of 0.1 the box grows to 1.1 times its size. When the selected
        // background takes over, the hidden box goes back to plain scale.
        scaleRenderer(_backGroundBoxRenderer, hasSelectedImage ? 1.0f : 1.0f + _zoomScale);
    }
    if (_backGroundSelectedBoxRenderer) _backGroundSelectedBoxRenderer->setVisible(hasSelectedImage);
    // The cross grows with either pressed look. Its visibility is left as it was, since a press
    // alone does not change the selection.
    scaleRenderer(_frontCrossRenderer, 1.0f + _zoomScale);
}

// The background falls back to the normal box when no disabled image was named. The marks have no
// such fallback: the front cross is hidden and the disabled cross stands for the selection.
void AbstractCheckButton::onPressStateChangedToDisabled() {
    const bool hasDisabledImage = !_textureNames[kBackGroundDisabled].empty();
    if (_backGroundBoxRenderer) {
        _backGroundBoxRenderer->setVisible(!hasDisabledImage);
        scaleRenderer(_backGroundBoxRenderer, 1.0f);
    }
    if (_backGroundSelectedBoxRenderer) _backGroundSelectedBoxRenderer->setVisible(false);
    if (_backGroundBoxDisabledRenderer) _backGroundBoxDisabledRenderer->setVisible(hasDisabledImage);
    if (_frontCrossRenderer) _frontCrossRenderer->setVisible(false);
    if (_frontCrossDisabledRenderer) _frontCrossDisabledRenderer->setVisible(_isSelected);
}

// Loads the model's images by name rather than sharing its sprites. Slots the model never filled
// have empty names, and load skips them. The selection is copied without a report.
void AbstractCheckButton::copySpecialProperties(Widget* model) {
    auto* button = dynamic_cast<AbstractCheckButton*>(model);
    if (!button) return;
    for (int slot = 0; slot < kSlots; ++slot) load(slot, button->_textureNames[slot], button->_textureTypes[slot]);
    setSelected(button->_isSelected);
    _zoomScale = button->_zoomScale;
}

// ---------------------------------------------------------------------------------------------
// CheckBox

namespace {

template <class T>
T* createCheckButton(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                     const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                     Widget::TextureResType texType) {
    return createWith<T>([&](T* button) {
        return button->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    });
}

} // namespace

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType) {
    return createCheckButton<CheckBox>(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled,
                                       texType);
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& cross, TextureResType texType) {
    // The empty names leave three slots unfilled, so a press zooms the box and a disabled box
    // keeps its normal background.
    return createCheckButton<CheckBox>(backGround, "", cross, "", "", texType);
}

Ref* CheckBox::createInstance() {
    return create();
}

Widget* CheckBox::createCloneInstance() {
    return create();
}

// The state flips before the report, so a callback that asks the box for its state gets the new
// one. setSelected called from code does not come through here and stays silent.
void CheckBox::releaseUpEvent() {
    Widget::releaseUpEvent();
    setSelected(!_isSelected);
    dispatchSelectChangedEvent(_isSelected);
}

void CheckBox::dispatchSelectChangedEvent(bool selected) {
    if (!_checkBoxEventCallback) return;
    // The callback may drop the last other reference to the box, so it is held until the call
    // returns.
    retain();
    _checkBoxEventCallback(this, selected ? EventType::SELECTED : EventType::UNSELECTED);
    release();
}

void CheckBox::copySpecialProperties(Widget* model) {
    AbstractCheckButton::copySpecialProperties(model);
    if (auto* box = dynamic_cast<CheckBox*>(model)) _checkBoxEventCallback = box->_checkBoxEventCallback;
}

// ---------------------------------------------------------------------------------------------
// RadioButton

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

// A tap can only turn a radio button on. Tapping a selected one reports nothing; it is turned off
// when another button of its group is chosen.
void RadioButton::releaseUpEvent() {
    Widget::releaseUpEvent();
    if (_isSelected) return;
    setSelected(true);
    dispatchSelectChangedEvent(true);
}

void RadioButton::dispatchSelectChangedEvent(bool selected) {
    // The callbacks may let go of the button and its group: both stay until the reports end.
    retain();
    if (_radioButtonEventCallback)
        _radioButtonEventCallback(this, selected ? EventType::SELECTED : EventType::UNSELECTED);
    // The group is looked up after the button's own callback, so a callback that takes the button
    // out of its group also stops the group's report. Only a selection is passed on; the
    // unselected report that the group itself sends to the previous button does not come back to
    // it.
    if (selected && _group) _group->onChangedRadioButtonSelect(this);
    release();
}

void RadioButton::copySpecialProperties(Widget* model) {
    AbstractCheckButton::copySpecialProperties(model);
    if (auto* button = dynamic_cast<RadioButton*>(model)) _radioButtonEventCallback = button->_radioButtonEventCallback;
}

// ---------------------------------------------------------------------------------------------
// RadioButtonGroup

RadioButtonGroup::~RadioButtonGroup() {
    // Buttons point back to their group without holding it and may outlive it, so the pointers are
    // cleared here.
    for (RadioButton* button : _radioButtons) button->_group = nullptr;
}

Widget* RadioButtonGroup::createCloneInstance() {
    return create();
}

// Copies the settings but no buttons, since a button belongs to one group at a time. A clone
// starts without members.
void RadioButtonGroup::copySpecialProperties(Widget* model) {
    auto* group = dynamic_cast<RadioButtonGroup*>(model);
    if (!group) return;
    _allowedNoSelection = group->_allowedNoSelection;
    _radioButtonGroupEventCallback = group->_radioButtonGroupEventCallback;
}

// No button gives -1, which is also the index reported when the selection is cleared.
int RadioButtonGroup::indexOf(RadioButton* radioButton) const {
    return radioButton ? static_cast<int>(_radioButtons.getIndex(radioButton)) : -1;
}

// Moves a button in from its old group, if it has one. The extra reference keeps it alive between
// leaving the old list and entering the new one. Adding a button that is already here changes
// nothing.
void RadioButtonGroup::addRadioButton(RadioButton* radioButton) {
    if (!radioButton || radioButton->_group == this) return;
    radioButton->retain();
    // A button that was its old group's selection is unselected on leaving, so it arrives here
    // unselected. The old group may pick and report a replacement during this call.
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
    // A group that must have a selection takes its first button. Adding unselected A, B and C
    // selects A and reports index 0; B and C then change nothing. A button that arrives selected
    // is adopted above without a report.
    if (!_allowedNoSelection && !_selectedRadioButton) setSelectedButton(radioButton);
}

void RadioButtonGroup::removeRadioButton(RadioButton* radioButton) {
    const int index = indexOf(radioButton);
    if (index < 0) return;
    // The list may hold the last reference, and the button is still used after it is erased.
    radioButton->retain();
    if (radioButton == _selectedRadioButton) {
        _selectedRadioButton = nullptr;
        radioButton->setSelected(false);
    }
    radioButton->_group = nullptr;
    _radioButtons.erase(index);
    // Runs after the erase, so index 0 is a remaining button. Removing the selected A from A, B, C
    // selects B and reports index 0.
    if (!_allowedNoSelection && !_selectedRadioButton && !_radioButtons.empty()) setSelectedButton(0);
    radioButton->release();
}

// Empties the group without any report. No replacement is chosen, even when a selection is
// required, as no button remains. The back pointers are cleared before the list lets go of the
// buttons.
void RadioButtonGroup::removeAllRadioButtons() {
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

// Passing null clears the selection, if the group allows having none.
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

// Changes the selection from code and returns true only when it changed. The buttons switch
// silently; their own callbacks are not run, unlike after a tap, and the group's callback runs
// only when report is set. Clearing the selection reports a null button with index -1.
bool RadioButtonGroup::select(RadioButton* radioButton, bool report) {
    if (!radioButton && !_allowedNoSelection) return false;
    if (radioButton == _selectedRadioButton) return false;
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

// Called by a button that has just been tapped and has already marked itself selected. With A
// selected, a tap on B gives three reports in order: B selected, A unselected, then the group's
// change with B's index.
void RadioButtonGroup::onChangedRadioButtonSelect(RadioButton* radioButton) {
    // The group may already count this button as its selection, for example when code unselected
    // it directly and a tap turned it on again. No other button loses the selection then, so only
    // the group reports.
    if (radioButton == _selectedRadioButton) {
        dispatchSelectChangedEvent(radioButton, indexOf(radioButton));
        return;
    }
    RadioButton* previous = _selectedRadioButton;
    // Stored before the previous button's callback runs, so a callback that asks the group for its
    // selection gets the new button.
    _selectedRadioButton = radioButton;
    // The button that lost the selection hears of it before the group reports the change.
    if (previous) {
        // The callback may take the previous button out of the group, which could free it in the
        // middle of its own report.
        previous->retain();
        previous->setSelected(false);
        previous->dispatchSelectChangedEvent(false);
        previous->release();
    }
    // The index is looked up only now, because the previous button's callback may have changed the
    // list.
    dispatchSelectChangedEvent(radioButton, indexOf(radioButton));
}

void RadioButtonGroup::dispatchSelectChangedEvent(RadioButton* selected, int index) {
    if (!_radioButtonGroupEventCallback) return;
    // Keeps the group alive if its callback drops the last other reference to it.
    retain();
    _radioButtonGroupEventCallback(selected, index, EventType::SELECT_CHANGED);
    release();
}

} // namespace ui
} // namespace tavik2d
