// Check buttons: the shared box and cross renderers, their textures, pressed looks and sizes.
#include "engine/ui/AbstractCheckButton.h"

#include "engine/2d/Sprite.h"
#include "engine/base/RetainedSlot.h"
#include "engine/ui/RendererImages.h"

namespace tavik2d {
namespace ui {

// Drives five sprites by slot number: plain and selected backgrounds, a cross, and disabled
// versions of background and cross. initRenderer creates them with just the plain background
// showing; load then gives a slot its image and remembers the name and type, which the copy and
// the pressed and disabled looks read later. The background's size alone is the button's natural
// size, and every sprite is centred and scaled to the box. Which sprites show follows from the
// selection, the bright flag and the press-state handlers.
AbstractCheckButton::~AbstractCheckButton() {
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
    // Named with its class so that a derived init() override does not run here.
    if (!AbstractCheckButton::init()) return false;
    setSelected(false);
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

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

// The slot must be one of the five, since it indexes the arrays unchecked. An empty name leaves
// the slot's image and name as they were.
void AbstractCheckButton::load(int slot, const std::string& name, TextureResType texType) {
    if (name.empty()) return;
    _textureNames[slot] = name;
    _textureTypes[slot] = texType;
    const Size size = loadRendererImage(rendererOf(slot), name, texType);
    // Only this image feeds getVirtualRendererSize, so the given size is applied again to let a
    // button that ignores it take the new image's size.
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

const std::string& AbstractCheckButton::getTextureName(int slot) const {
    static const std::string none;
    // Unlike load, this takes any number: -1 or 5 gives the static empty string, which outlives
    // the call as the returned reference needs.
    return slot >= 0 && slot < kSlots ? _textureNames[slot] : none;
}

void AbstractCheckButton::setSelected(bool selected) {
    if (selected == _isSelected) return;
    _isSelected = selected;
    // At most one cross shows: a selected button has the plain cross while bright and the disabled
    // one otherwise, so a selection made while disabled appears at once in the right look.
    if (_frontCrossRenderer) _frontCrossRenderer->setVisible(_isSelected && _bright);
    if (_frontCrossDisabledRenderer) _frontCrossDisabledRenderer->setVisible(_isSelected && !_bright);
}

void AbstractCheckButton::onSizeChanged() {
    Widget::onSizeChanged();
    for (int slot = 0; slot < kSlots; ++slot)
        if (Sprite* renderer = rendererOf(slot)) {
            renderer->setPosition(_contentSize.width / 2, _contentSize.height / 2);
            // Zoom 1 here also clears a press zoom when the size changes during a press.
            scaleRenderer(renderer, 1.0f);
        }
}

void AbstractCheckButton::scaleRenderer(Sprite* renderer, float zoom) const {
    if (!renderer) return;
    const Size& image = renderer->getContentSize();
    // An ignoring button shows its images at their own size. The tests on width and height keep an
    // empty image from causing a division by zero.
    const bool stretch = !_ignoreSize && image.width > 0 && image.height > 0;
    // A 40 by 40 image in a 60 by 30 box at zoom 1.1 gets scales 1.65 and 0.825; on an ignoring
    // button it gets 1.1 both ways.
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
    // In slot order: the plain background always, the cross by selection, and none of the selected
    // or disabled looks.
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
        // With the starting zoom scale of 0.1 a lone box grows to 1.1; a selected background takes
        // its place unzoomed.
        scaleRenderer(_backGroundBoxRenderer, hasSelectedImage ? 1.0f : 1.0f + _zoomScale);
    }
    if (_backGroundSelectedBoxRenderer) _backGroundSelectedBoxRenderer->setVisible(hasSelectedImage);
    // The cross zooms in both cases, and scaleRenderer accepts null, so no test is needed.
    scaleRenderer(_frontCrossRenderer, 1.0f + _zoomScale);
}

void AbstractCheckButton::onPressStateChangedToDisabled() {
    // A remembered name stands for a loaded image; without one the plain background stays as the
    // disabled look.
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

void AbstractCheckButton::copySpecialProperties(Widget* model) {
    auto* button = dynamic_cast<AbstractCheckButton*>(model);
    if (!button) return;
    // Slots without a name in the model load nothing, so this button keeps its own image there.
    for (int slot = 0; slot < kSlots; ++slot) load(slot, button->_textureNames[slot], button->_textureTypes[slot]);
    setSelected(button->_isSelected);
    _zoomScale = button->_zoomScale;
}

} // namespace ui
} // namespace tavik2d
