// The edit box: its state, its background images and the reports it hands to its script handler.
#include "engine/ui/EditBox.h"

#include "engine/2d/ClippingRectangleNode.h"
#include "engine/2d/FontAtlas.h"
#include "engine/2d/Label.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/events/InputSpace.h"
#include "engine/platform/GLView.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/Utf8.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {
namespace ui {

namespace {

// The least room between the box's left and right edges and its text, in points.
constexpr float kTextMargin = 5.0f;
// The room between the inner side of the background's border and the text, in points, as a
// text field keeps its text off its frame.
constexpr float kFramePadding = 2.0f;

float finiteExtent(float value) {
    return std::isfinite(value) ? std::max(0.0f, value) : 0.0f;
}

// The label shows text in the font, size and colour (a font is looked up again only when it
// changed).
void dress(Label* label, const std::string& font, int size, const Color4B& colour, const std::string& text) {
    if (label->getSystemFontName() != font) label->setSystemFontName(font);
    if (label->getSystemFontSize() != static_cast<float>(size)) label->setSystemFontSize(static_cast<float>(size));
    label->setTextColor(colour);
    label->setString(text);
}

} // namespace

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
    safeRelease(_textLabel);
    safeRelease(_placeholderLabel);
    safeRelease(_labelClip);
}

void EditBox::initRenderer() {
    // The box may be initialised again with another size and background: its labels stay.
    if (_labelClip) return;
    setRetained(_labelClip, ClippingRectangleNode::create());
    setRetained(_textLabel, Label::create());
    setRetained(_placeholderLabel, Label::create());
    if (!_labelClip || !_textLabel || !_placeholderLabel) return;
    _labelClip->addChild(asPart(_textLabel));
    _labelClip->addChild(asPart(_placeholderLabel));
    // The box's colour and opacity reach its text through the clip, as they reach its background.
    _labelClip->setCascadeColorEnabled(true);
    _labelClip->setCascadeOpacityEnabled(true);
    // Over the background images.
    addProtectedChild(_labelClip, 1);
    refreshLabels();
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
    refreshLabels();
    ignoreContentAdaptWithSize(false);
    setContentSize(size);
    placeLabels();  // the text inside the new background's border, also at an unchanged size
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
    placeLabels();
}

void EditBox::placeLabels() {
    if (!_labelClip) return;
    // A size that is no number, or below zero, shows no text at all.
    const float width = finiteExtent(_contentSize.width);
    const float height = finiteExtent(_contentSize.height);
    // The text stays inside the background's border, as drawn at this size.
    float left = kTextMargin, right = kTextMargin, top = 0;
    if (const Scale9Sprite* background = _backgroundSprites[0]) {
        const Rect inside = background->getInsideRect();
        if (std::isfinite(inside.origin.x) && std::isfinite(inside.size.width)) {
            left = std::max(left, inside.getMinX() + kFramePadding);
            right = std::max(right, width - inside.getMaxX() + kFramePadding);
        }
        if (std::isfinite(inside.origin.y) && std::isfinite(inside.size.height))
            top = std::max(top, height - inside.getMaxY() + kFramePadding);
    }
    const float inner = std::max(0.0f, width - left - right);
    _labelClip->setClippingRegion(Rect(left, 0, inner, height));
    const bool multiLine = _inputMode == InputMode::ANY;
    for (Label* label : {_textLabel, _placeholderLabel}) {
        if (!label) continue;
        if (multiLine) {
            // Lines wrap at the box's inner width and run down from below its top border.
            label->setAnchorPoint(Vec2(0, 1));
            label->setPosition(left, height - std::min(top, height));
            label->setDimensions(inner, 0);
        } else {
            label->setAnchorPoint(Vec2(0, 0.5f));
            label->setPosition(left, height / 2);
            label->setDimensions(0, 0);
        }
    }
}

std::string EditBox::getDisplayedText() const {
    if (_inputFlag != InputFlag::PASSWORD) return _text;
    return std::string(utf8::length(_text), '*');
}

void EditBox::refreshLabels() {
    if (!_textLabel || !_placeholderLabel) return;
    const bool showText = _hasInput && !_editing && !_text.empty();
    const bool showPlaceholder = _hasInput && !_editing && _text.empty() && !_placeHolder.empty();
    _textLabel->setVisible(showText);
    _placeholderLabel->setVisible(showPlaceholder);
    if (showText) dress(_textLabel, _fontName, _fontSize, _fontColor, getDisplayedText());
    if (showPlaceholder)
        dress(_placeholderLabel, _placeholderFontName, _placeholderFontSize, _placeholderFontColor, _placeHolder);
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
    refreshLabels();
    if (_editing && _editor) _editor->updateEditor(this);
}

const char* EditBox::getText() const {
    return _hasInput ? _text.c_str() : nullptr;
}

void EditBox::setPlaceHolder(const char* text) {
    if (!text || !_hasInput) return;
    _placeHolder = text;
    refreshLabels();
}

const char* EditBox::getPlaceHolder() const {
    return _hasInput ? _placeHolder.c_str() : nullptr;
}

void EditBox::setMaxLength(int maxLength) {
    _maxLength = maxLength;
    const std::string before = _text;
    limitText();
    refreshLabels();
    if (_editing && _editor && _text != before) _editor->updateEditor(this);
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
    refreshLabels();
}

void EditBox::setFontSize(int fontSize) {
    _fontSize = fontSize;
    refreshLabels();
}

void EditBox::setFontColor(const Color3B& color) {
    _fontColor = Color4B(color.r, color.g, color.b, 255);
    refreshLabels();
}

void EditBox::setFontColor(const Color4B& color) {
    _fontColor = color;
    refreshLabels();
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize) {
    setPlaceholderFontName(fontName);
    setPlaceholderFontSize(fontSize);
}

void EditBox::setPlaceholderFontName(const char* fontName) {
    if (fontName) _placeholderFontName = fontName;
    refreshLabels();
}

void EditBox::setPlaceholderFontSize(int fontSize) {
    _placeholderFontSize = fontSize;
    refreshLabels();
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
    _placeholderFontColor = Color4B(color.r, color.g, color.b, 255);
    refreshLabels();
}

void EditBox::setPlaceholderFontColor(const Color4B& color) {
    _placeholderFontColor = color;
    refreshLabels();
}

void EditBox::setInputMode(InputMode inputMode) {
    _inputMode = inputMode;
    placeLabels();
}

void EditBox::setInputFlag(InputFlag inputFlag) {
    _inputFlag = inputFlag;
    refreshLabels();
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
    // An editor opened over a box nobody sees would take the keyboard for nothing.
    if (!isRunning()) {
        log("EditBox: a box outside the running scene does not begin editing");
        return;
    }
    _editing = true;
    retain();
    refreshLabels();
    sendScriptEvent("began");
    // The handler may have ended the editing or taken the box out of the scene (leaving the
    // scene ends the editing without reports).
    if (_editing && _editor) _editor->openEditor(this, getViewRect());
    refreshLabels();
    release();
}

Vec2 EditBox::getTextOrigin() {
    if (!_textLabel) return Vec2(kTextMargin, _contentSize.height / 2);
    // The label's first line runs from its top; a label without text is a line high all the same.
    FontAtlas* atlas = _textLabel->getFontAtlas();
    const float lineHeight = atlas ? atlas->getLineHeight() : 0;
    const float ascender = atlas ? atlas->getAscender() : 0;
    const Size& size = _textLabel->getContentSize();
    const Vec2& anchor = _textLabel->getAnchorPoint();
    const Vec2& at = _textLabel->getPosition();
    const float top = at.y + (1 - anchor.y) * (size.height > 0 ? size.height : lineHeight);
    return Vec2(at.x - anchor.x * size.width, top - ascender);
}

Rect EditBox::getViewRect() const {
    // Where the view shows the box (through the camera that draws it, scaled, turned or seen in
    // perspective as it may be), in design points: centred where its middle shows, as wide and
    // as high as its middle lines show; then the view's pixels with y running down.
    const float w = _contentSize.width, h = _contentSize.height;
    auto shown = [this](const Vec2& point) {
        Vec2 at;
        return input::pointInView(this, point, &at) ? at : convertToWorldSpace(point);
    };
    // (hypot: a box of absurd size spans no more than its numbers.)
    auto span = [](const Vec2& a, const Vec2& b) { return std::hypot(b.x - a.x, b.y - a.y); };
    const Vec2 middle = shown(Vec2(w / 2, h / 2));
    const float across = span(shown(Vec2(0, h / 2)), shown(Vec2(w, h / 2)));
    const float up = span(shown(Vec2(w / 2, 0)), shown(Vec2(w / 2, h)));
    const float left = middle.x - across / 2, right = middle.x + across / 2;
    const float bottom = middle.y - up / 2, top = middle.y + up / 2;
    // The projection leaves a float's error on the numbers; the field takes whole pixels, so a
    // point that much short of one counts as on it.
    auto snap = [](float v) { return std::isfinite(v) && std::fabs(v) < 1e6f ? std::round(v * 256) / 256 : v; };
    Stage* stage = Stage::get();
    GLView* view = stage->getOpenGLView();
    if (!view)
        return Rect(snap(left), snap(stage->getWinSize().height - top), snap(right - left), snap(top - bottom));
    const Rect& port = view->getViewPortRect();
    const float zoom = view->getFrameZoomFactor();
    const float designHeight = stage->getWinSize().height;
    const float x = (port.origin.x + left * view->getScaleX()) * zoom;
    const float y = (port.origin.y + (designHeight - top) * view->getScaleY()) * zoom;
    return Rect(snap(x), snap(y), snap((right - left) * view->getScaleX() * zoom),
                snap((top - bottom) * view->getScaleY() * zoom));
}

void EditBox::onExit() {
    const KeepAlive self(this);  // the editor's handlers may drop the box's last other reference
    // A box that leaves the scene stops editing: its editor closes over nothing. Without an
    // editor showing it (its "began" handler took it out), the editing ends unreported.
    if (_editing && _editor) _editor->closeEditor(this);
    if (_editing) {
        _editing = false;
        log("EditBox: the box left the scene with no editor showing it; its editing ends unreported");
        refreshLabels();
    }
    Widget::onExit();
}

void EditBox::changeText(const std::string& text) {
    if (!_hasInput) return;
    const std::string before = _text;
    _text = text;
    limitText();
    retain();
    // Typing past the maximum length changes nothing.
    if (_text != before) {
        refreshLabels();
        sendScriptEvent("changed");
    }
    // The editor shows what the box holds: the text cut to the maximum length, or what the
    // "changed" handler set instead (filtered, upper-cased), from which typing goes on.
    if (_editing && _editor && text != _text) _editor->updateEditor(this);
    release();
}

void EditBox::endEditing(const std::string& text, bool returned) {
    if (!_hasInput || !_editing) return;
    _editing = false;
    _text = text;
    limitText();
    refreshLabels();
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
