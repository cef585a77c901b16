// The edit box: its state, its background images and the reports it hands to its script handler.
#include "engine/ui/EditBox.h"

#include "engine/base/Director.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/GLView.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/Utf8.h"

#include <algorithm>

namespace tavik2d {
namespace ui {

EditBoxEditor* EditBox::_editor = nullptr;

EditBox* EditBox::create(const Size& size, const std::string& normal9SpriteBg, TextureResType texType) {
    return createWith<EditBox>(
        [&](EditBox* box) { return box->initWithSizeAndBackgroundSprite(size, normal9SpriteBg, texType); });
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite, Scale9Sprite* pressedSprite,
                         Scale9Sprite* disabledSprite) {
    return createWith<EditBox>([&](EditBox* box) {
        return box->initWithSizeAndBackgroundSprite(size, normalSprite, pressedSprite, disabledSprite);
    });
}

EditBox::~EditBox() {
    unregisterScriptEditBoxHandler();
    for (Scale9Sprite*& sprite : _backgroundSprites) safeRelease(sprite);
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, const std::string& normal9SpriteBg,
                                              TextureResType texType) {
    // An image that cannot be found leaves the box without a background; it still edits.
    Scale9Sprite* normal = nullptr;
    if (!normal9SpriteBg.empty()) {
        normal = texType == TextureResType::PLIST ? Scale9Sprite::createWithSpriteFrameName(normal9SpriteBg)
                                                  : Scale9Sprite::create(normal9SpriteBg);
    }
    return initWithSizeAndBackgroundSprite(size, normal, nullptr, nullptr);
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normal9SpriteBg) {
    return initWithSizeAndBackgroundSprite(size, normal9SpriteBg, nullptr, nullptr);
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite,
                                              Scale9Sprite* pressedSprite, Scale9Sprite* disabledSprite) {
    if (!Widget::init()) return false;
    Scale9Sprite* sprites[3] = {normalSprite, pressedSprite, disabledSprite};
    for (int state = 0; state < 3; ++state) {
        Scale9Sprite*& slot = _backgroundSprites[state];
        if (slot && slot->getParent() == this) removeProtectedChild(slot, false);
        setRetained(slot, sprites[state]);
        // A sprite that shows elsewhere already (or in another state) stays there.
        if (slot && !slot->getParent()) addProtectedChild(slot, -1);
    }
    updateBackground();
    _hasInput = true;
    ignoreContentAdaptWithSize(false);
    setContentSize(size);
    setTouchEnabled(true);
    return true;
}

Scale9Sprite* EditBox::getBackgroundSprite(int state) const {
    return state >= 0 && state < 3 ? _backgroundSprites[state] : nullptr;
}

void EditBox::onSizeChanged() {
    Widget::onSizeChanged();
    for (Scale9Sprite* sprite : _backgroundSprites)
        if (sprite && sprite->getParent() == this) {
            sprite->setPreferredSize(_contentSize);
            sprite->setPosition(_contentSize.width / 2, _contentSize.height / 2);
        }
}

void EditBox::updateBackground() {
    // The pressed and disabled images stand in for the normal one when the box has them.
    int shown = 0;
    if (!_bright && _backgroundSprites[2]) {
        shown = 2;
    } else if (_brightStyle == BrightStyle::HIGHLIGHT && _backgroundSprites[1]) {
        shown = 1;
    }
    for (Scale9Sprite* sprite : _backgroundSprites)
        if (sprite && sprite->getParent() == this) sprite->setVisible(false);
    // One sprite may stand for several states: it shows when any of them is current.
    Scale9Sprite* current = _backgroundSprites[shown];
    if (current && current->getParent() == this) current->setVisible(true);
}

void EditBox::onPressStateChangedToNormal() {
    updateBackground();
}

void EditBox::onPressStateChangedToPressed() {
    updateBackground();
}

void EditBox::onPressStateChangedToDisabled() {
    updateBackground();
}

// ---------------------------------------------------------------------------------------------
// Text

void EditBox::setText(const char* text) {
    if (!text || !_hasInput) return;
    _text = text;
    limitText();
}

const char* EditBox::getText() const {
    return _hasInput ? _text.c_str() : nullptr;
}

void EditBox::setPlaceHolder(const char* text) {
    if (!text || !_hasInput) return;
    _placeHolder = text;
}

const char* EditBox::getPlaceHolder() const {
    return _hasInput ? _placeHolder.c_str() : nullptr;
}

void EditBox::setMaxLength(int maxLength) {
    _maxLength = maxLength;
    limitText();
}

void EditBox::limitText() {
    if (_maxLength > 0) _text = utf8::prefix(_text, static_cast<size_t>(_maxLength));
}

// ---------------------------------------------------------------------------------------------
// Fonts and colours

void EditBox::setFont(const char* fontName, int fontSize) {
    setFontName(fontName);
    setFontSize(fontSize);
}

void EditBox::setFontName(const char* fontName) {
    if (fontName) _fontName = fontName;
}

void EditBox::setFontSize(int fontSize) {
    _fontSize = fontSize;
}

void EditBox::setFontColor(const Color3B& color) {
    _fontColor = Color4B(color.r, color.g, color.b, 255);
}

void EditBox::setFontColor(const Color4B& color) {
    _fontColor = color;
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize) {
    setPlaceholderFontName(fontName);
    setPlaceholderFontSize(fontSize);
}

void EditBox::setPlaceholderFontName(const char* fontName) {
    if (fontName) _placeholderFontName = fontName;
}

void EditBox::setPlaceholderFontSize(int fontSize) {
    _placeholderFontSize = fontSize;
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
    _placeholderFontColor = Color4B(color.r, color.g, color.b, 255);
}

void EditBox::setPlaceholderFontColor(const Color4B& color) {
    _placeholderFontColor = color;
}

// ---------------------------------------------------------------------------------------------
// Editing

void EditBox::touchDownAction(Ref* sender, TouchEventType controlEvent) {
    (void)sender;
    if (controlEvent == TouchEventType::ENDED) beginEditing();
}

void EditBox::releaseUpEvent() {
    retain();
    Widget::releaseUpEvent();
    touchDownAction(this, TouchEventType::ENDED);
    release();
}

void EditBox::beginEditing() {
    if (!_hasInput || _editing) return;
    _editing = true;
    retain();
    sendScriptEvent("began");
    // The handler may have ended the editing or taken the box out of the scene already.
    if (_editing && _editor) _editor->openEditor(this, getViewRect());
    release();
}

Rect EditBox::getViewRect() const {
    // The box's corners in world (design) points, then the view's pixels with y running down.
    const Vec2 a = convertToWorldSpace(Vec2::ZERO);
    const Vec2 b = convertToWorldSpace(Vec2(_contentSize.width, _contentSize.height));
    const float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const float bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!view) return Rect(left, director->getWinSize().height - top, right - left, top - bottom);
    const Rect& port = view->getViewPortRect();
    const float zoom = view->getFrameZoomFactor();
    const float designHeight = director->getWinSize().height;
    const float x = (port.origin.x + left * view->getScaleX()) * zoom;
    const float y = (port.origin.y + (designHeight - top) * view->getScaleY()) * zoom;
    return Rect(x, y, (right - left) * view->getScaleX() * zoom, (top - bottom) * view->getScaleY() * zoom);
}

void EditBox::onExit() {
    // A box that leaves the scene stops editing: its editor closes over nothing.
    if (_editing && _editor) _editor->closeEditor(this);
    Widget::onExit();
}

void EditBox::changeText(const std::string& text) {
    if (!_hasInput) return;
    _text = text;
    limitText();
    sendScriptEvent("changed");
}

void EditBox::endEditing(const std::string& text, bool returned) {
    if (!_hasInput || !_editing) return;
    _editing = false;
    _text = text;
    limitText();
    retain();
    sendScriptEvent("ended");
    if (returned) sendScriptEvent("return");
    release();
}

void EditBox::sendScriptEvent(const char* name) {
    if (_scriptEditBoxHandler == 0) return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine())
        engine->runNamedEventHandler(_scriptEditBoxHandler, name, this, "tvui.EditBox");
}

} // namespace ui
} // namespace tavik2d
