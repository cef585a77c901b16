// The push button: its images, pressed looks, scale-9 sizing and title.
#include "engine/ui/Button.h"

#include "engine/2d/Label.h"
#include "engine/base/RetainedSlot.h"
#include "engine/ui/Helper.h"
#include "engine/ui/RendererImages.h"

#include <utility>

namespace tavik2d {
namespace ui {

// Builds a button from three scale-9 images and a title label laid over them. Loading an image
// records its name, type and size, restricts its cap insets to that size and then refits: the
// normal image and the title can change the button's own size, the pressed and disabled images
// cannot. adaptRenderers fits the images to the content size and ends by placing the title. The
// press-state handlers then only switch visibility and scale, falling back on the normal image
// where a state has none. Copying replays the same loaders and setters.
Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType) {
    return createWith<Button>([&](Button* button) {
        return button->init(normalImage, selectedImage, disableImage, texType);
    });
}

Ref* Button::createInstance() {
    return create();
}

Button::~Button() {
    safeRelease(_buttonNormalRenderer);
    safeRelease(_buttonClickedRenderer);
    safeRelease(_buttonDisabledRenderer);
    safeRelease(_titleRenderer);
}

bool Button::init() {
    if (!Scale9Widget::init()) return false;
    // A button is there to be pressed: it hears touches from the start.
    setTouchEnabled(true);
    return true;
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType) {
    // The class name keeps a derived init() override from running here in place of this one.
    if (!Button::init()) return false;
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

void Button::initRenderer() {
    setRetained(_buttonNormalRenderer, Scale9Sprite::create());
    setRetained(_buttonClickedRenderer, Scale9Sprite::create());
    setRetained(_buttonDisabledRenderer, Scale9Sprite::create());
    setRetained(_titleRenderer, Label::create());
    if (_titleRenderer) _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The images lie under the title.
    // Only the image of the current state shows.
    for (Scale9Sprite* image : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer})
        if (image) addProtectedChild(image, -2);
    if (_buttonClickedRenderer) _buttonClickedRenderer->setVisible(false);
    if (_buttonDisabledRenderer) _buttonDisabledRenderer->setVisible(false);
    if (_titleRenderer) addProtectedChild(_titleRenderer, -1);
}

// ---------------------------------------------------------------------------------------------
// Images

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType) {
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType) {
    // An empty name keeps the present image, its name and its loaded flag.
    if (normal.empty()) return;
    _normalFileName = normal;
    _normalTexType = texType;
    _normalTextureSize = loadRendererImage(_buttonNormalRenderer, normal, texType);
    // Set before fitToRenderers, because getVirtualRendererSize would otherwise still measure a
    // titled button by its title.
    _normalTextureLoaded = true;
    // The limit depends on the texture size just read, so the stored insets are restricted again.
    setCapInsetsNormalRenderer(_capInsetsNormal);
    fitToRenderers();
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType) {
    if (selected.empty()) return;
    _clickedFileName = selected;
    _pressedTexType = texType;
    _pressedTextureSize = loadRendererImage(_buttonClickedRenderer, selected, texType);
    _pressedTextureLoaded = true;
    setCapInsetsPressedRenderer(_capInsetsPressed);
    // The pressed image has no say in the button's size, so the images are only fitted to the size
    // it has.
    adaptRenderers();
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType) {
    if (disabled.empty()) return;
    _disabledFileName = disabled;
    _disabledTexType = texType;
    _disabledTextureSize = loadRendererImage(_buttonDisabledRenderer, disabled, texType);
    _disabledTextureLoaded = true;
    setCapInsetsDisabledRenderer(_capInsetsDisabled);
    adaptRenderers();
}

void Button::fitToRenderers() {
    // Re-applying the given size lets an ignoring button take its renderer's size.
    setContentSize(_customSize);
}

void Button::setCapInsets(const Rect& capInsets) {
    // Each image restricts the rect by its own texture size, so the three stored insets may
    // differ.
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets) {
    // The restricted rect is what is kept, so a later image load starts from it and not from the
    // rect first asked for.
    _capInsetsNormal = Helper::restrictCapInsetRect(capInsets, _normalTextureSize);
    if (_buttonNormalRenderer) _buttonNormalRenderer->setCapInsets(_capInsetsNormal);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) {
    _capInsetsPressed = Helper::restrictCapInsetRect(capInsets, _pressedTextureSize);
    if (_buttonClickedRenderer) _buttonClickedRenderer->setCapInsets(_capInsetsPressed);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) {
    _capInsetsDisabled = Helper::restrictCapInsetRect(capInsets, _disabledTextureSize);
    if (_buttonDisabledRenderer) _buttonDisabledRenderer->setCapInsets(_capInsetsDisabled);
}

// Only the normal image outranks the title: a button with just pressed or disabled images is still
// measured by its text. With neither normal image nor text, the still unset normal texture size is
// returned.
Size Button::getVirtualRendererSize() const {
    // A button that has only a title is as large as its title.
    if (!_normalTextureLoaded && _titleRenderer && !_titleRenderer->getString().empty())
        return _titleRenderer->getContentSize();
    return _normalTextureSize;
}

Node* Button::getVirtualRenderer() {
    // Follows the press-state handlers: disabled wins over highlight, and a state without its own
    // image is shown by the normal one.
    if (!_bright) return _disabledTextureLoaded ? _buttonDisabledRenderer : _buttonNormalRenderer;
    if (_brightStyle == BrightStyle::HIGHLIGHT && _pressedTextureLoaded) return _buttonClickedRenderer;
    return _buttonNormalRenderer;
}

void Button::adaptRenderers() {
    // Every image fills the button: sliced by its cap insets when scale-9, else stretched.
    for (Scale9Sprite* image : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer}) {
        if (!image) continue;
        image->setScale9Enabled(_scale9Enabled);
        // Hidden images are sized too, so a press only has to switch visibility and scale.
        image->setContentSize(_contentSize);
        image->setPosition(_contentSize.width / 2, _contentSize.height / 2);
    }
    placeTitle();
}

void Button::placeTitle() {
    if (!_titleRenderer) return;
    _titleRenderer->setAlignment(_titleHAlignment, _titleVAlignment);
    // The title keeps its anchor in its middle, so a pressed zoom grows it in place.
    const Size title = _titleRenderer->getContentSize();
    // Starts centred; each edge alignment then moves one axis. In a button 200 by 80 with a title
    // 60 by 20, left gives x 30, right x 170, top y 70 and bottom y 10.
    Vec2 at(_contentSize.width / 2, _contentSize.height / 2);
    if (_titleHAlignment == TextHAlignment::LEFT) at.x = title.width / 2;
    if (_titleHAlignment == TextHAlignment::RIGHT) at.x = _contentSize.width - title.width / 2;
    if (_titleVAlignment == TextVAlignment::TOP) at.y = _contentSize.height - title.height / 2;
    if (_titleVAlignment == TextVAlignment::BOTTOM) at.y = title.height / 2;
    _titleRenderer->setPosition(at);
}

// ---------------------------------------------------------------------------------------------
// Pressed looks

void Button::onPressStateChangedToNormal() {
    if (_buttonNormalRenderer) {
        _buttonNormalRenderer->setVisible(true);
        _buttonNormalRenderer->setScale(1.0f);
    }
    // Its zoom may stay: it is hidden, and the pressed look sets the scale again whenever it shows
    // it.
    if (_buttonClickedRenderer) _buttonClickedRenderer->setVisible(false);
    if (_buttonDisabledRenderer) _buttonDisabledRenderer->setVisible(false);
    if (_titleRenderer) _titleRenderer->setScale(1.0f);
}

void Button::onPressStateChangedToPressed() {
    // A zoom scale of 0.1 gives 1.1, but only with the pressed action on; otherwise the scale
    // stays 1 and a press shows only through its image.
    const float zoom = _pressedActionEnabled ? 1.0f + _zoomScale : 1.0f;
    if (_pressedTextureLoaded) {
        if (_buttonNormalRenderer) _buttonNormalRenderer->setVisible(false);
        if (_buttonClickedRenderer) {
            _buttonClickedRenderer->setVisible(true);
            _buttonClickedRenderer->setScale(zoom);
        }
    } else {
        // With no pressed image the normal one stays up and takes the zoom itself.
        if (_buttonClickedRenderer) _buttonClickedRenderer->setVisible(false);
        if (_buttonNormalRenderer) {
            _buttonNormalRenderer->setVisible(true);
            _buttonNormalRenderer->setScale(zoom);
        }
    }
    if (_buttonDisabledRenderer) _buttonDisabledRenderer->setVisible(false);
    if (_titleRenderer) _titleRenderer->setScale(zoom);
}

void Button::onPressStateChangedToDisabled() {
    if (_buttonNormalRenderer) {
        // Exactly one of the normal and disabled images shows, as both lines read the same flag.
        _buttonNormalRenderer->setVisible(!_disabledTextureLoaded);
        _buttonNormalRenderer->setScale(1.0f);
    }
    if (_buttonClickedRenderer) _buttonClickedRenderer->setVisible(false);
    if (_buttonDisabledRenderer) _buttonDisabledRenderer->setVisible(_disabledTextureLoaded);
    if (_titleRenderer) _titleRenderer->setScale(1.0f);
}

// ---------------------------------------------------------------------------------------------
// Title

void Button::setTitleText(const std::string& text) {
    if (!_titleRenderer || text == _titleRenderer->getString()) return;
    _titleRenderer->setString(text);
    // A button without a normal image is as large as its text, so new text can change its size;
    // the font setters refit for the same reason.
    fitToRenderers();
}

const std::string& Button::getTitleText() const {
    // Static, so the returned reference stays valid after the call.
    static const std::string none;
    return _titleRenderer ? _titleRenderer->getString() : none;
}

void Button::setTitleColor(const Color3B& color) {
    // Colour does not affect the size, so no refit follows.
    if (_titleRenderer) _titleRenderer->setColor(color);
}

const Color3B& Button::getTitleColor() const {
    return _titleRenderer ? _titleRenderer->getColor() : Color3B::WHITE;
}

void Button::setTitleFontSize(float size) {
    if (!_titleRenderer) return;
    _titleRenderer->setSystemFontSize(size);
    fitToRenderers();
}

float Button::getTitleFontSize() const {
    return _titleRenderer ? _titleRenderer->getSystemFontSize() : 0.0f;
}

void Button::setTitleFontName(const std::string& fontName) {
    if (!_titleRenderer) return;
    _titleRenderer->setSystemFontName(fontName);
    fitToRenderers();
}

const std::string& Button::getTitleFontName() const {
    static const std::string none;
    return _titleRenderer ? _titleRenderer->getSystemFontName() : none;
}

void Button::setTitleAlignment(TextHAlignment hAlignment) {
    setTitleAlignment(hAlignment, _titleVAlignment);
}

void Button::setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    _titleHAlignment = hAlignment;
    _titleVAlignment = vAlignment;
    // Alignment moves the title inside the button and leaves the button's size alone, so placing
    // it is enough.
    placeTitle();
}

// ---------------------------------------------------------------------------------------------
// Copies

Widget* Button::createCloneInstance() {
    return create();
}

void Button::copySpecialProperties(Widget* model) {
    auto* button = dynamic_cast<Button*>(model);
    // A model of another type leaves this button unchanged.
    if (!button) return;
    copyScale9(button);
    // Names the model never loaded are empty, so those images stay as they are here.
    loadTextureNormal(button->_normalFileName, button->_normalTexType);
    loadTexturePressed(button->_clickedFileName, button->_pressedTexType);
    loadTextureDisabled(button->_disabledFileName, button->_disabledTexType);
    // After the loads, so that the insets are restricted by the new texture sizes; any earlier
    // they would be held to the old ones.
    setCapInsetsNormalRenderer(button->_capInsetsNormal);
    setCapInsetsPressedRenderer(button->_capInsetsPressed);
    setCapInsetsDisabledRenderer(button->_capInsetsDisabled);
    setTitleText(button->getTitleText());
    setTitleFontName(button->getTitleFontName());
    setTitleFontSize(button->getTitleFontSize());
    setTitleColor(button->getTitleColor());
    // Comes after text and font, since the title's position depends on its size.
    setTitleAlignment(button->_titleHAlignment, button->_titleVAlignment);
    setPressedActionEnabled(button->_pressedActionEnabled);
    setZoomScale(button->_zoomScale);
}

} // namespace ui
} // namespace tavik2d
