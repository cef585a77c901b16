// Text fields: the text and its limits, input through the input method, layout and touches.
#include "engine/ui/TextField.h"

#include "engine/2d/Camera.h"
#include "engine/events/InputSpace.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/events/Touch.h"
#include "engine/ui/TextRenderers.h"
#include "engine/ui/Utf8.h"

#include <cmath>

namespace tavik2d {
namespace ui {

// Keeps an editable text, shows it through a label and draws a blinking cursor after it. Changes
// to the text pass through takeText, which applies the length limit, and then refreshRenderer,
// which picks the placeholder, mask or plain text, colours it, sizes the widget and resets the
// cursor. Touches and the input method change the attachment and the text at once but only raise
// flags; update turns those flags into callbacks on the next frame. The label has to hold its new
// string, font or box before the widget is sized, and the cursor comes last because it reads the
// label's layout.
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

// Gives back the references that setRetained took in initRenderer; either pointer may still be
// null if its renderer was never made.
TextField::~TextField() {
    safeRelease(_textFieldRenderer);
    safeRelease(_cursorRenderer);
}

bool TextField::init() {
    if (!Widget::init()) return false;
    // Touches are what attach and detach the field, through onTouchBegan.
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
        // Order 0 puts the cursor above the label, which makeRenderer adds at -1.
        addProtectedChild(_cursorRenderer, 0);
    }
}

void TextField::updateCursor() {
    if (!_cursorRenderer) return;
    constexpr float kBlink = 0.5f;  // seconds lit, then as long dark
    // One blink cycle lasts a second: at a cursor time of 1.3 the remainder is 0.3 and the cursor
    // is lit, at 1.7 it is 0.7 and the cursor is dark. A detached field never shows it.
    const bool lit = _attachedWithIME && std::fmod(_cursorTime, 2 * kBlink) < kBlink;
    _cursorRenderer->setVisible(lit);
    if (!lit) return;
    const float height = static_cast<float>(_fontSize > 0 ? _fontSize : 1);
    _cursorRenderer->setContentSize(Size(2.0f, height));
    _cursorRenderer->setColor(Color3B(_textColor.r, _textColor.g, _textColor.b));
    _cursorRenderer->setOpacity(_textColor.a);
    // After the text's right end on its last line; an empty field's cursor stands where its
    // text will start.
    Vec2 at(_contentSize.width / 2, _contentSize.height / 2);
    if (_textFieldRenderer) {
        const TextLayout& layout = _textFieldRenderer->getTextLayout();
        const Size box = _textFieldRenderer->getContentSize();
        // The label is anchored at its centre, so half its box is taken off to reach the lower
        // left corner: a 100x40 label at (60, 30) gives (10, 10). Line positions in the layout are
        // added to this corner.
        const Vec2 origin = _textFieldRenderer->getPosition() - Vec2(box.width / 2, box.height / 2);
        const float lineHeight = _textFieldRenderer->getLineHeight();
        if (!layout.lineStarts.empty()) {
            // With an empty text the layout belongs to the placeholder, so the cursor takes the
            // start of its first line and adds no width.
            const size_t line = _text.empty() ? 0 : layout.lineStarts.size() - 1;
            const float end = _text.empty() ? 0.0f : layout.lineWidths[line];
            at = origin + Vec2(layout.lineStarts[line].x + end, layout.lineStarts[line].y - lineHeight / 2);
        } else {
            // Without any laid-out line the horizontal alignment alone decides where the text
            // would begin; the height stays at the middle of the field.
            const TextHAlignment alignment = _textFieldRenderer->getHorizontalAlignment();
            at.x = origin.x + (alignment == TextHAlignment::LEFT     ? 0.0f
                               : alignment == TextHAlignment::RIGHT ? box.width
                                                                    : box.width / 2);
        }
    }
    _cursorRenderer->setPosition(at.x + 1.0f, at.y - height / 2);
}

void TextField::setString(const std::string& text) {
    takeText(text);
}

void TextField::takeText(const std::string& text) {
    // The limit counts characters, not bytes, so a multi-byte character is never split. What is
    // cut here is gone from the stored text, not just hidden.
    _text = _maxLengthEnabled ? utf8::prefix(text, static_cast<size_t>(_maxLength)) : text;
    refreshRenderer();
}

int TextField::getStringLength() const {
    return static_cast<int>(utf8::length(_text));
}

const std::string& TextField::getDisplayedString() const {
    return _displayed;
}

// Rebuilds what is shown from the text, placeholder and password settings, so a setter for one of
// these only stores its value and calls this.
void TextField::refreshRenderer() {
    if (_text.empty()) {
        _displayed = _placeHolder;
    } else if (_passwordEnabled) {
        _displayed.clear();
        // One mask per character, whatever its byte length: a three-character text with the style
        // "*" shows "***".
        for (size_t n = utf8::length(_text); n > 0; --n) _displayed += _passwordStyleText;
    } else {
        _displayed = _text;
    }
    if (_textFieldRenderer) {
        _textFieldRenderer->setString(_displayed);
        paint(_textFieldRenderer, _text.empty() ? _placeHolderColor : _textColor);
    }
    // Sized only after the label has its new string, since getVirtualRendererSize may answer with
    // the label's own size.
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

// Turning the limit on cuts a longer text right away; turning it off again does not bring the cut
// part back.
void TextField::setMaxLengthEnabled(bool enable) {
    _maxLengthEnabled = enable;
    takeText(_text);
}

void TextField::setMaxLength(int length) {
    // A negative length becomes 0, as the later cast to size_t would turn it into a huge limit.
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
    // Raised on every call, so attaching a field that is already attached reports ATTACH_WITH_IME
    // again.
    _attachWithIME = true;
    IMEDispatcher::getInstance()->attachDelegateWithIME(this);
    _cursorTime = 0;
    updateCursor();
}

void TextField::didNotSelectSelf() {
    if (!_attachedWithIME) return;
    IMEDispatcher::getInstance()->detachDelegateWithIME(this);
    // Called directly so the field's state changes in any case; if the dispatcher has already
    // called it, its guard makes this second call do nothing.
    didDetachWithIME();
}

// Only raises a flag, so no event callback runs in the middle of the dispatcher's handover; the
// report waits for update.
void TextField::didDetachWithIME() {
    if (!_attachedWithIME) return;
    _attachedWithIME = false;
    _detachWithIME = true;
    updateCursor();
}

// The break is cut off first, then the limit applied. With a maximum of 5 and the text "abc", the
// input "defg\nxy" becomes "defg", then "de", giving "abcde" and a detached field. Input that ends
// up empty raises no insert flag, but a break still detaches.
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
    // Nothing to remove means no flag, so no DELETE_BACKWARD report.
    if (_text.empty()) return;
    takeText(utf8::withoutLast(_text));
    _deleteBackward = true;
}

void TextField::update(float dt) {
    // The node's update handler and the reports may drop the field's last other reference.
    const KeepAlive self(this);
    Widget::update(dt);
    _cursorTime += dt;
    updateCursor();
    // Each flag is cleared before its report, so input during the report is reported next time.
    if (_attachWithIME) {
        // Flags hold no count or order: several insertions between two frames give one
        // INSERT_TEXT, and reports go out as attach, detach, insert, delete whatever came first.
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
}

// ---------------------------------------------------------------------------------------------
// Layout and touches

bool TextField::hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const {
    if (!_useTouchArea) return Widget::hitTest(pt, camera, p);
    Vec2 local;
    if (!input::pointThrough(camera, this, pt, &local)) return false;
    // Set before the area test, so the local point is filled in even when the touch misses the
    // area.
    if (p) *p = Vec3(local.x, local.y, 0.0f);
    // Centred on the field and free to reach beyond it: a 200x40 field with a 100x60 touch size
    // takes touches from (50, -10) to (150, 50).
    const Rect area((_contentSize.width - _touchSize.width) / 2, (_contentSize.height - _touchSize.height) / 2,
                    _touchSize.width, _touchSize.height);
    return area.containsPoint(local);
}

bool TextField::onTouchBegan(Touch* touch, Event* event) {
    // Touch handling can run callbacks that drop the last other reference, and the field is still
    // used after it.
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
    if (!acceptTextArea("TextField", size)) return;
    _textAreaSize = size;
    // The box is fitted first so that the sizing below sees the label already wrapped in the new
    // area.
    fitLabelBox(_textFieldRenderer, _ignoreSize ? _textAreaSize : _customSize);
    setContentSize(_customSize);
}

void TextField::ignoreContentAdaptWithSize(bool ignore) {
    // Uses the incoming value, because _ignoreSize still holds the old one until the base call.
    fitLabelBox(_textFieldRenderer, ignore ? _textAreaSize : _customSize);
    Widget::ignoreContentAdaptWithSize(ignore);
}

void TextField::setTextHorizontalAlignment(TextHAlignment alignment) {
    if (_textFieldRenderer) _textFieldRenderer->setHorizontalAlignment(alignment);
    updateCursor();
}

TextHAlignment TextField::getTextHorizontalAlignment() const {
    return _textFieldRenderer ? _textFieldRenderer->getHorizontalAlignment() : TextHAlignment::LEFT;
}

void TextField::setTextVerticalAlignment(TextVAlignment alignment) {
    if (_textFieldRenderer) _textFieldRenderer->setVerticalAlignment(alignment);
    updateCursor();
}

TextVAlignment TextField::getTextVerticalAlignment() const {
    return _textFieldRenderer ? _textFieldRenderer->getVerticalAlignment() : TextVAlignment::TOP;
}

Size TextField::getAutoRenderSize() {
    return neededSize(_textFieldRenderer);
}

Size TextField::getVirtualRendererSize() const {
    // A set text area stands in for the label's measured size, so typing does not resize a field
    // that has one.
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

// The box comes first, then the position, then the cursor, which depends on both.
void TextField::adaptRenderers() {
    fitLabelBox(_textFieldRenderer, _ignoreSize ? _textAreaSize : _contentSize);
    centre(_textFieldRenderer, _contentSize);
    updateCursor();
}

Widget* TextField::createCloneInstance() {
    return create();
}

void TextField::copySpecialProperties(Widget* model) {
    auto* field = dynamic_cast<TextField*>(model);
    if (!field) return;
    // These plain assignments redraw nothing; takeText near the end shows them together, with
    // limit and mask already in place. Attachment and pending report flags are not copied, so the
    // copy starts detached.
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
    setTextHorizontalAlignment(field->getTextHorizontalAlignment());
    setTextVerticalAlignment(field->getTextVerticalAlignment());
    setTextAreaSize(field->_textAreaSize);
    takeText(field->_text);
    _eventCallback = field->_eventCallback;
}

} // namespace ui
} // namespace tavik2d
