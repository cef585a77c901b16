// Text widgets: plain text, atlas and bitmap-font text, and the editable text field.
#include "engine/ui/TextWidgets.h"

#include "engine/2d/Label.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/events/Touch.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Utf8.h"

#include <cmath>

namespace tavik2d {
namespace ui {

namespace {

bool isEmpty(const Size& size) {
    return size.width == 0 && size.height == 0;
}

// A label centred on its point, shown as the widget's protected child.
Label* makeRenderer(ProtectedNode* owner) {
    Label* label = Label::create();
    if (!label) return nullptr;
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    owner->addProtectedChild(label, -1);
    return label;
}

void centre(Node* renderer, const Size& in) {
    if (renderer) renderer->setPosition(in.width / 2, in.height / 2);
}

void paint(Label* renderer, const Color4B& color) {
    if (!renderer) return;
    renderer->setColor(Color3B(color.r, color.g, color.b));
    renderer->setOpacity(color.a);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Text

Text* Text::create(const std::string& textContent, const std::string& fontName, float fontSize) {
    return createWith<Text>([&](Text* text) { return text->init(textContent, fontName, fontSize); });
}

Ref* Text::createInstance() {
    return create();
}

Text::~Text() {
    safeRelease(_labelRenderer);
}

bool Text::init() {
    return Widget::init();
}

bool Text::init(const std::string& textContent, const std::string& fontName, float fontSize) {
    if (!Widget::init()) return false;
    setFontName(fontName);
    setFontSize(fontSize);
    setString(textContent);
    return true;
}

void Text::initRenderer() {
    setRetained(_labelRenderer, makeRenderer(this));
    if (_labelRenderer) {
        _labelRenderer->setSystemFontName(_fontName);
        _labelRenderer->setSystemFontSize(_fontSize);
    }
}

void Text::setString(const std::string& text) {
    if (!_labelRenderer || text == _labelRenderer->getString()) return;
    _labelRenderer->setString(text);
    setContentSize(_customSize);
}

const std::string& Text::getString() const {
    static const std::string none;
    return _labelRenderer ? _labelRenderer->getString() : none;
}

ssize_t Text::getStringLength() const {
    return static_cast<ssize_t>(utf8::length(getString()));
}

void Text::setFontSize(float size) {
    _fontSize = size;
    if (_labelRenderer) _labelRenderer->setSystemFontSize(size);
    setContentSize(_customSize);
}

void Text::setFontName(const std::string& name) {
    _fontName = name;
    _type = !name.empty() && FileUtils::getInstance()->isFileExist(name) ? Type::TTF : Type::SYSTEM;
    if (_labelRenderer) _labelRenderer->setSystemFontName(name);
    setContentSize(_customSize);
}

Size Text::getAutoRenderSize() {
    return _labelRenderer ? _labelRenderer->getContentSize() : Size();
}

void Text::setTextAreaSize(const Size& size) {
    _textAreaSize = size;
    if (!_ignoreSize) _customSize = size;
    setContentSize(_customSize);
}

void Text::setTextColor(const Color4B& color) {
    _textColor = color;
    paint(_labelRenderer, color);
}

void Text::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    _shadowEnabled = true;
    _shadowColor = shadowColor;
    _shadowOffset = offset;
    _shadowBlurRadius = blurRadius;
}

void Text::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _labelEffect = LabelEffect::OUTLINE;
    _effectColor = outlineColor;
    _outlineSize = outlineSize;
}

void Text::enableGlow(const Color4B& glowColor) {
    _labelEffect = LabelEffect::GLOW;
    _effectColor = glowColor;
    _outlineSize = 0;
}

void Text::disableEffect() {
    disableEffect(LabelEffect::ALL);
}

void Text::disableEffect(LabelEffect effect) {
    const bool all = effect == LabelEffect::ALL;
    if (all || effect == LabelEffect::SHADOW) _shadowEnabled = false;
    if ((all || effect == _labelEffect) && _labelEffect != LabelEffect::NORMAL) {
        _labelEffect = LabelEffect::NORMAL;
        _outlineSize = 0;
    }
}

Size Text::getVirtualRendererSize() const {
    if (!isEmpty(_textAreaSize)) return _textAreaSize;
    return _labelRenderer ? _labelRenderer->getContentSize() : Size();
}

Node* Text::getVirtualRenderer() {
    return _labelRenderer;
}

void Text::onPressStateChangedToNormal() {
    if (_labelRenderer && _touchScaleChangeEnabled) _labelRenderer->setScale(1.0f);
}

void Text::onPressStateChangedToPressed() {
    if (_labelRenderer && _touchScaleChangeEnabled) _labelRenderer->setScale(1.0f + _onSelectedScaleOffset);
}

void Text::onSizeChanged() {
    Widget::onSizeChanged();
    adaptRenderers();
}

void Text::adaptRenderers() {
    centre(_labelRenderer, _contentSize);
}

Widget* Text::createCloneInstance() {
    return create();
}

void Text::copySpecialProperties(Widget* model) {
    auto* text = dynamic_cast<Text*>(model);
    if (!text) return;
    setFontName(text->_fontName);
    setFontSize(text->_fontSize);
    setString(text->getString());
    setTouchScaleChangeEnabled(text->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(text->_hAlignment);
    setTextVerticalAlignment(text->_vAlignment);
    setTextAreaSize(text->_textAreaSize);
    setTextColor(text->_textColor);
    _shadowEnabled = text->_shadowEnabled;
    _shadowColor = text->_shadowColor;
    _shadowOffset = text->_shadowOffset;
    _shadowBlurRadius = text->_shadowBlurRadius;
    _labelEffect = text->_labelEffect;
    _effectColor = text->_effectColor;
    _outlineSize = text->_outlineSize;
}

// ---------------------------------------------------------------------------------------------
// LabelStringWidget

LabelStringWidget::~LabelStringWidget() {
    safeRelease(_stringRenderer);
}

void LabelStringWidget::initRenderer() {
    setRetained(_stringRenderer, makeRenderer(this));
}

void LabelStringWidget::setString(const std::string& value) {
    if (value == _stringValue) return;
    _stringValue = value;
    if (_stringRenderer) _stringRenderer->setString(value);
    setContentSize(_customSize);
}

ssize_t LabelStringWidget::getStringLength() const {
    return static_cast<ssize_t>(utf8::length(_stringValue));
}

Node* LabelStringWidget::getVirtualRenderer() {
    return _stringRenderer;
}

void LabelStringWidget::onSizeChanged() {
    Widget::onSizeChanged();
    adaptRenderers();
}

// ---------------------------------------------------------------------------------------------
// TextAtlas

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap) {
    return createWith<TextAtlas>([&](TextAtlas* atlas) {
        if (!atlas->init()) return false;
        atlas->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
        return true;
    });
}

Ref* TextAtlas::createInstance() {
    return create();
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap) {
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    // A map that cannot be loaded leaves the items undrawn; they keep their place all the same.
    if (_stringRenderer && !charMapFile.empty() && !startCharMap.empty())
        _stringRenderer->setCharMap(charMapFile, itemWidth, itemHeight,
                                    static_cast<unsigned char>(startCharMap[0]));
    _stringValue.clear();
    setString(stringValue);
    setContentSize(_customSize);
}

Size TextAtlas::getVirtualRendererSize() const {
    const size_t characters = utf8::length(_stringValue);
    if (characters == 0) return Size();
    return Size(static_cast<float>(_itemWidth) * static_cast<float>(characters), static_cast<float>(_itemHeight));
}

void TextAtlas::adaptRenderers() {
    if (!_stringRenderer) return;
    // The map's items keep their size; a widget given another size scales them to it.
    const Size natural = getVirtualRendererSize();
    _stringRenderer->setContentSize(natural);
    if (_ignoreSize) {
        _stringRenderer->setScale(1.0f);
    } else {
        _stringRenderer->setScale(natural.width > 0 ? _contentSize.width / natural.width : 1.0f,
                                  natural.height > 0 ? _contentSize.height / natural.height : 1.0f);
    }
    centre(_stringRenderer, _contentSize);
}

Widget* TextAtlas::createCloneInstance() {
    return create();
}

void TextAtlas::copySpecialProperties(Widget* model) {
    auto* atlas = dynamic_cast<TextAtlas*>(model);
    if (!atlas) return;
    setProperty(atlas->_stringValue, atlas->_charMapFileName, atlas->_itemWidth, atlas->_itemHeight,
                atlas->_startCharMap);
}

// ---------------------------------------------------------------------------------------------
// TextBMFont

TextBMFont* TextBMFont::create(const std::string& text, const std::string& filename) {
    return createWith<TextBMFont>([&](TextBMFont* label) {
        if (!label->init()) return false;
        label->setFntFile(filename);
        label->setString(text);
        return true;
    });
}

Ref* TextBMFont::createInstance() {
    return create();
}

void TextBMFont::setFntFile(const std::string& fileName) {
    if (fileName.empty()) return;
    // A font file that cannot be read leaves the text in the font it had, and copies with it.
    if (_stringRenderer && !_stringRenderer->setBMFontFilePath(fileName)) return;
    _fntFileName = fileName;
    setContentSize(_customSize);
}

Size TextBMFont::getVirtualRendererSize() const {
    return _stringRenderer ? _stringRenderer->getContentSize() : Size();
}

void TextBMFont::adaptRenderers() {
    centre(_stringRenderer, _contentSize);
}

Widget* TextBMFont::createCloneInstance() {
    return create();
}

void TextBMFont::copySpecialProperties(Widget* model) {
    auto* label = dynamic_cast<TextBMFont*>(model);
    if (!label) return;
    setFntFile(label->_fntFileName);
    setString(label->_stringValue);
}

// ---------------------------------------------------------------------------------------------
// TextField

TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize) {
    return createWith<TextField>([&](TextField* field) {
        if (!field->init()) return false;
        field->setPlaceHolder(placeholder);
        field->setFontName(fontName);
        field->setFontSize(fontSize);
        return true;
    });
}

Ref* TextField::createInstance() {
    return create();
}

TextField::~TextField() {
    safeRelease(_textFieldRenderer);
    safeRelease(_cursorRenderer);
}

bool TextField::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    // The input events go out with the frames, while the field is running.
    scheduleUpdate();
    return true;
}

void TextField::initRenderer() {
    setRetained(_textFieldRenderer, makeRenderer(this));
    if (_textFieldRenderer) {
        _textFieldRenderer->setSystemFontName(_fontName);
        _textFieldRenderer->setSystemFontSize(static_cast<float>(_fontSize));
    }
    setRetained(_cursorRenderer, LayerColor::create());
    if (_cursorRenderer) {
        _cursorRenderer->setVisible(false);
        addProtectedChild(_cursorRenderer, 0);
    }
}

void TextField::updateCursor() {
    if (!_cursorRenderer) return;
    constexpr float kBlink = 0.5f;  // seconds lit, then as long dark
    const bool lit = _attachedWithIME && std::fmod(_cursorTime, 2 * kBlink) < kBlink;
    _cursorRenderer->setVisible(lit);
    if (!lit) return;
    const float height = static_cast<float>(_fontSize > 0 ? _fontSize : 1);
    _cursorRenderer->setContentSize(Size(2.0f, height));
    _cursorRenderer->setColor(Color3B(_textColor.r, _textColor.g, _textColor.b));
    _cursorRenderer->setOpacity(_textColor.a);
    // After the text's right edge; an empty field's cursor stands where its text will start.
    float x = _contentSize.width / 2;
    if (_textFieldRenderer) {
        const float width = _textFieldRenderer->getContentSize().width;
        x = _textFieldRenderer->getPositionX() + (_text.empty() ? -width / 2 : width / 2);
    }
    _cursorRenderer->setPosition(x + 1.0f, _contentSize.height / 2 - height / 2);
}

void TextField::setString(const std::string& text) {
    takeText(text);
}

void TextField::takeText(const std::string& text) {
    _text = _maxLengthEnabled ? utf8::prefix(text, static_cast<size_t>(_maxLength)) : text;
    refreshRenderer();
}

int TextField::getStringLength() const {
    return static_cast<int>(utf8::length(_text));
}

const std::string& TextField::getDisplayedString() const {
    return _displayed;
}

void TextField::refreshRenderer() {
    if (_text.empty()) {
        _displayed = _placeHolder;
    } else if (_passwordEnabled) {
        _displayed.clear();
        for (size_t n = utf8::length(_text); n > 0; --n) _displayed += _passwordStyleText;
    } else {
        _displayed = _text;
    }
    if (_textFieldRenderer) {
        _textFieldRenderer->setString(_displayed);
        paint(_textFieldRenderer, _text.empty() ? _placeHolderColor : _textColor);
    }
    setContentSize(_customSize);
    // Typing lights the cursor at once.
    _cursorTime = 0;
    updateCursor();
}

void TextField::setPlaceHolder(const std::string& value) {
    _placeHolder = value;
    refreshRenderer();
}

void TextField::setPlaceHolderColor(const Color3B& color) {
    setPlaceHolderColor(Color4B(color.r, color.g, color.b, 255));
}

void TextField::setPlaceHolderColor(const Color4B& color) {
    _placeHolderColor = color;
    refreshRenderer();
}

void TextField::setTextColor(const Color4B& textColor) {
    _textColor = textColor;
    refreshRenderer();
}

void TextField::setFontSize(int size) {
    _fontSize = size;
    if (_textFieldRenderer) _textFieldRenderer->setSystemFontSize(static_cast<float>(size));
    setContentSize(_customSize);
}

void TextField::setFontName(const std::string& name) {
    _fontName = name;
    if (_textFieldRenderer) _textFieldRenderer->setSystemFontName(name);
    setContentSize(_customSize);
}

void TextField::setMaxLengthEnabled(bool enable) {
    _maxLengthEnabled = enable;
    takeText(_text);
}

void TextField::setMaxLength(int length) {
    _maxLength = length < 0 ? 0 : length;
    takeText(_text);
}

void TextField::setPasswordEnabled(bool enable) {
    _passwordEnabled = enable;
    refreshRenderer();
}

void TextField::setPasswordStyleText(const char* styleText) {
    // The mask repeats one visible character per character of the text.
    if (!styleText || styleText[0] < 33 || styleText[0] > 126 || styleText[1] != '\0') {
        log("TextField: the password style must be one printable ASCII character");
        return;
    }
    _passwordStyleText = styleText;
    refreshRenderer();
}

// ---------------------------------------------------------------------------------------------
// Input method

void TextField::attachWithIME() {
    _attachedWithIME = true;
    _attachWithIME = true;
    IMEDispatcher::getInstance()->attachDelegateWithIME(this);
    _cursorTime = 0;
    updateCursor();
}

void TextField::didNotSelectSelf() {
    if (!_attachedWithIME) return;
    IMEDispatcher::getInstance()->detachDelegateWithIME(this);
    didDetachWithIME();
}

void TextField::didDetachWithIME() {
    if (!_attachedWithIME) return;
    _attachedWithIME = false;
    _detachWithIME = true;
    updateCursor();
}

void TextField::insertText(const char* text, size_t length) {
    if (!text || length == 0) return;
    std::string input(text, length);
    const size_t lineBreak = input.find('\n');
    const bool ends = lineBreak != std::string::npos;
    if (ends) input.erase(lineBreak);
    if (_maxLengthEnabled) {
        const size_t have = utf8::length(_text);
        const size_t room = have < static_cast<size_t>(_maxLength) ? static_cast<size_t>(_maxLength) - have : 0;
        input = utf8::prefix(input, room);
    }
    if (!input.empty()) {
        takeText(_text + input);
        _insertText = true;
    }
    if (ends) didNotSelectSelf();
}

void TextField::deleteBackward() {
    if (_text.empty()) return;
    takeText(utf8::withoutLast(_text));
    _deleteBackward = true;
}

void TextField::update(float dt) {
    Widget::update(dt);
    _cursorTime += dt;
    updateCursor();
    retain();
    // Each flag is cleared before its report, so input during the report is reported next time.
    if (_attachWithIME) {
        _attachWithIME = false;
        dispatchTextFieldEvent(EventType::ATTACH_WITH_IME);
    }
    if (_detachWithIME) {
        _detachWithIME = false;
        dispatchTextFieldEvent(EventType::DETACH_WITH_IME);
    }
    if (_insertText) {
        _insertText = false;
        dispatchTextFieldEvent(EventType::INSERT_TEXT);
    }
    if (_deleteBackward) {
        _deleteBackward = false;
        dispatchTextFieldEvent(EventType::DELETE_BACKWARD);
    }
    release();
}

// ---------------------------------------------------------------------------------------------
// Layout and touches

bool TextField::hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const {
    if (!_useTouchArea) return Widget::hitTest(pt, camera, p);
    const Vec2 local = convertToNodeSpace(pt);
    if (p) *p = Vec3(local.x, local.y, 0.0f);
    const Rect area((_contentSize.width - _touchSize.width) / 2, (_contentSize.height - _touchSize.height) / 2,
                    _touchSize.width, _touchSize.height);
    return area.containsPoint(local);
}

bool TextField::onTouchBegan(Touch* touch, Event* event) {
    retain();
    const bool hit = Widget::onTouchBegan(touch, event);
    if (hit) {
        if (isFocusEnabled()) requestFocus();
        attachWithIME();
    } else {
        didNotSelectSelf();
    }
    release();
    return hit;
}

void TextField::setTextAreaSize(const Size& size) {
    _textAreaSize = size;
    setContentSize(_customSize);
}

Size TextField::getAutoRenderSize() {
    return _textFieldRenderer ? _textFieldRenderer->getContentSize() : Size();
}

Size TextField::getVirtualRendererSize() const {
    if (!isEmpty(_textAreaSize)) return _textAreaSize;
    return _textFieldRenderer ? _textFieldRenderer->getContentSize() : Size();
}

Node* TextField::getVirtualRenderer() {
    return _textFieldRenderer;
}

void TextField::onSizeChanged() {
    Widget::onSizeChanged();
    adaptRenderers();
}

void TextField::adaptRenderers() {
    centre(_textFieldRenderer, _contentSize);
    updateCursor();
}

Widget* TextField::createCloneInstance() {
    return create();
}

void TextField::copySpecialProperties(Widget* model) {
    auto* field = dynamic_cast<TextField*>(model);
    if (!field) return;
    _maxLengthEnabled = field->_maxLengthEnabled;
    _maxLength = field->_maxLength;
    _passwordEnabled = field->_passwordEnabled;
    _passwordStyleText = field->_passwordStyleText;
    _placeHolder = field->_placeHolder;
    _placeHolderColor = field->_placeHolderColor;
    _textColor = field->_textColor;
    setFontName(field->_fontName);
    setFontSize(field->_fontSize);
    setTouchSize(field->_touchSize);
    setTouchAreaEnabled(field->_useTouchArea);
    setTextHorizontalAlignment(field->_hAlignment);
    setTextVerticalAlignment(field->_vAlignment);
    setTextAreaSize(field->_textAreaSize);
    takeText(field->_text);
    _eventCallback = field->_eventCallback;
}

} // namespace ui
} // namespace tavik2d
