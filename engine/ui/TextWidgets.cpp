// Text widgets: plain text, atlas and bitmap-font text, and the editable text field.
#include "engine/ui/TextWidgets.h"

#include "engine/2d/Camera.h"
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

// Draws text through labels that the widgets hold as protected children, and keeps the label's
// box, the widget's content size and the shown string in step. Setters that change how much room
// the text needs update the label first and then call setContentSize(_customSize); the base class
// works out the size that applies and calls onSizeChanged, which leads to adaptRenderers to place
// the label. The editable field adds a cursor, a mask, a placeholder and input-method calls, which
// change the text at once but leave their events as flags that update reports later. Copies start
// from a fresh instance, and copySpecialProperties replays the model's state on it.
bool isEmpty(const Size& size) {
    return size.width == 0 && size.height == 0;
}

// A size a text area may take: both extents numbers from 0 (huge ones included).
bool isUsableSize(const Size& size) {
    // Comparisons with a not-a-number value are false, so such a size fails here without a test of
    // its own, while infinity passes and is dealt with by usableExtent.
    return size.width >= 0 && size.height >= 0;
}

// An extent for a label's box: not a number, or below zero, is none.
float usableExtent(float value) {
    // Not a number fails value > 0 and so ends as 0 along with the negatives; infinity passes that
    // test and needs isfinite to be caught.
    return value > 0 && std::isfinite(value) ? value : 0.0f;
}

// The box a text widget's label wraps and cuts its text in.
void fitLabelBox(Label* label, const Size& box) {
    if (label) label->setDimensions(usableExtent(box.width), usableExtent(box.height));
}

// The size the label's text needs, measured without its box (while one is set, the label's
// own size is the box).
Size neededSize(Label* label) {
    if (!label) return Size();
    const Size box = label->getDimensions();
    // Without a box the content size is already the measure of the text, so the label need not be
    // laid out twice.
    if (isEmpty(box)) return label->getContentSize();
    // A box with one extent, such as 200x0, is not empty and comes this way too: it is lifted, the
    // text measured, and the same 200x0 put back, so the caller sees no change in the label.
    label->setDimensions(0, 0);
    const Size needed = label->getContentSize();
    label->setDimensions(box.width, box.height);
    return needed;
}

// Whether a text area may be taken; logs a refusal.
bool acceptTextArea(const char* widget, const Size& size) {
    if (isUsableSize(size)) return true;
    log("%s: the text area %gx%g is refused (sizes are numbers from 0)", widget, static_cast<double>(size.width),
        static_cast<double>(size.height));
    return false;
}

// A label centred on its point, shown as the widget's protected child.
Label* makeRenderer(ProtectedNode* owner) {
    Label* label = Label::create();
    if (!label) return nullptr;
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The order -1 puts the text behind protected children at 0, such as the text field's cursor.
    owner->addProtectedChild(label, -1);
    return label;
}

// Relies on the centred anchor makeRenderer sets: in a 200x50 widget the label's middle goes to
// (100, 25).
void centre(Node* renderer, const Size& in) {
    if (renderer) renderer->setPosition(in.width / 2, in.height / 2);
}

// Tints the label as a node. Color3B carries no alpha, so the alpha of the colour travels
// separately as the opacity.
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
    // Gives back the reference setRetained took in initRenderer.
    safeRelease(_labelRenderer);
}

bool Text::init() {
    return Widget::init();
}

// The base init has to come first, because it calls initRenderer and so makes the label. The
// string lives in the label alone, and a setString before that would drop it.
bool Text::init(const std::string& textContent, const std::string& fontName, float fontSize) {
    if (!Widget::init()) return false;
    setFontName(fontName);
    setFontSize(fontSize);
    setString(textContent);
    return true;
}

// Reached from Widget::init. The font name and size are kept in the widget as well, so a new label
// must be told them here.
void Text::initRenderer() {
    setRetained(_labelRenderer, makeRenderer(this));
    if (_labelRenderer) {
        _labelRenderer->setSystemFontName(_fontName);
        _labelRenderer->setSystemFontSize(_fontSize);
    }
}

void Text::setString(const std::string& text) {
    // The label holds the one copy of the string, so without a label the text is not kept. An
    // equal text returns early and spares a new layout.
    if (!_labelRenderer || text == _labelRenderer->getString()) return;
    _labelRenderer->setString(text);
    // Handing back the remembered custom size keeps it unchanged while making the base class
    // measure again: a text that ignores its custom size takes the label's new size, and the label
    // is centred anew.
    setContentSize(_customSize);
}

const std::string& Text::getString() const {
    // The method returns a reference, so the empty fallback has to outlive the call.
    static const std::string none;
    return _labelRenderer ? _labelRenderer->getString() : none;
}

// Counts characters and not bytes: an accented letter stored in two bytes adds 1.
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
    // A name that is found as a file makes the type TTF; an empty name, or one that is no file,
    // makes it SYSTEM. The empty name is not looked up at all.
    _type = !name.empty() && FileUtils::getInstance()->isFileExist(name) ? Type::TTF : Type::SYSTEM;
    if (_labelRenderer) _labelRenderer->setSystemFontName(name);
    setContentSize(_customSize);
}

// Measures the text free of its box, unlike getVirtualRendererSize, which gives the text area when
// one is set.
Size Text::getAutoRenderSize() {
    return neededSize(_labelRenderer);
}

void Text::setTextAreaSize(const Size& size) {
    if (!acceptTextArea("Text", size)) return;
    _textAreaSize = size;
    // A text that ignores its custom size leaves that size alone here, so it can return to it when
    // ignoring is switched off.
    if (!_ignoreSize) _customSize = size;
    fitLabelBox(_labelRenderer, _ignoreSize ? _textAreaSize : _customSize);
    setContentSize(_customSize);
}

// The base class measures again only when the flag changes, and while ignoring it asks
// getVirtualRendererSize, which may read the label. A box fitted after that call would leave the
// widget with the old measure.
void Text::ignoreContentAdaptWithSize(bool ignore) {
    // The label's box changes first: an ignoring text takes the label's size.
    fitLabelBox(_labelRenderer, ignore ? _textAreaSize : _customSize);
    Widget::ignoreContentAdaptWithSize(ignore);
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    if (_labelRenderer) _labelRenderer->setHorizontalAlignment(alignment);
}

TextHAlignment Text::getTextHorizontalAlignment() const {
    return _labelRenderer ? _labelRenderer->getHorizontalAlignment() : TextHAlignment::LEFT;
}

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    if (_labelRenderer) _labelRenderer->setVerticalAlignment(alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const {
    return _labelRenderer ? _labelRenderer->getVerticalAlignment() : TextVAlignment::TOP;
}

void Text::setTextColor(const Color4B& color) {
    if (_labelRenderer) _labelRenderer->setTextColor(color);
}

const Color4B& Text::getTextColor() const {
    return _labelRenderer ? _labelRenderer->getTextColor() : Color4B::WHITE;
}

void Text::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    if (_labelRenderer) _labelRenderer->enableShadow(shadowColor, offset, blurRadius);
}

void Text::enableOutline(const Color4B& outlineColor, int outlineSize) {
    if (outlineSize <= 0) log("Text: an outline of size %d is refused (sizes from 1)", outlineSize);
    if (_labelRenderer) _labelRenderer->enableOutline(outlineColor, outlineSize);
}

void Text::enableGlow(const Color4B& glowColor) {
    if (_labelRenderer) _labelRenderer->enableGlow(glowColor);
}

void Text::disableEffect() {
    disableEffect(LabelEffect::ALL);
}

void Text::disableEffect(LabelEffect effect) {
    if (_labelRenderer) _labelRenderer->disableEffect(effect);
}

// A text area with at least one extent above 0 stands in for the label's measure; the label is
// asked when both are 0.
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

// The scale is set outright and not multiplied, so repeated presses do not add up: an offset of
// 0.5 gives 1.5 each time, and onPressStateChangedToNormal returns to 1.
void Text::onPressStateChangedToPressed() {
    if (_labelRenderer && _touchScaleChangeEnabled) _labelRenderer->setScale(1.0f + _onSelectedScaleOffset);
}

void Text::onSizeChanged() {
    Widget::onSizeChanged();
    adaptRenderers();
}

void Text::adaptRenderers() {
    // By now _contentSize is the size that applies. A text with a fixed size wraps and cuts at the
    // widget's own extents, an ignoring one at its text area, where 0x0 means no box.
    fitLabelBox(_labelRenderer, _ignoreSize ? _textAreaSize : _contentSize);
    centre(_labelRenderer, _contentSize);
}

Widget* Text::createCloneInstance() {
    return create();
}

// Widget::copyProperties calls this after it has copied the size flags, which the setters below
// read through _ignoreSize. A model that is not a Text changes nothing.
void Text::copySpecialProperties(Widget* model) {
    auto* text = dynamic_cast<Text*>(model);
    if (!text) return;
    setFontName(text->_fontName);
    setFontSize(text->_fontSize);
    setString(text->getString());
    setTouchScaleChangeEnabled(text->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(text->getTextHorizontalAlignment());
    setTextVerticalAlignment(text->getTextVerticalAlignment());
    setTextAreaSize(text->_textAreaSize);
    setTextColor(text->getTextColor());
    const Label* label = text->_labelRenderer;
    if (!label) return;
    // The target may have effects of its own, so they are cleared before the model's are put on.
    disableEffect();
    // The shadow is asked about separately from the effect type, so a text can carry a shadow
    // together with an outline or a glow.
    if (label->isShadowEnabled())
        enableShadow(label->getShadowColor(), label->getShadowOffset(), label->getShadowBlurRadius());
    if (label->getLabelEffectType() == LabelEffect::OUTLINE) enableOutline(label->getEffectColor(), label->getOutlineSize());
    if (label->getLabelEffectType() == LabelEffect::GLOW) enableGlow(label->getEffectColor());
}

// ---------------------------------------------------------------------------------------------
// LabelStringWidget

LabelStringWidget::~LabelStringWidget() {
    safeRelease(_stringRenderer);
}

void LabelStringWidget::initRenderer() {
    setRetained(_stringRenderer, makeRenderer(this));
}

// The string is kept in the widget too, so it can be read back without a label. An equal value
// returns before the label is touched, which TextAtlas::setProperty has to work around.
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
        // The init makes the label, and setProperty needs it to set the character map.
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
    // Clearing the stored value keeps setString from taking the same string for no change, so the
    // label gets it again under the new map.
    _stringValue.clear();
    setString(stringValue);
    setContentSize(_customSize);
}

// Computed from the item size and not asked from the label, so it holds even when the map did not
// load. Five characters of 20x30 items give 100x30, and an empty string gives no size.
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
        // A 100x30 string in a widget of 200x30 is scaled by 2 across and 1 upwards. An empty
        // string has a natural size of 0, where the scale stays 1 to avoid dividing by zero.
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
        // The font goes in before the text, so the text is measured in the font it will be shown
        // in.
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
    // Recorded after the load has succeeded, so the name kept for copies is that of the font in
    // use. Without a label there is nothing to load, and the name is simply kept.
    _fntFileName = fileName;
    setContentSize(_customSize);
}

Size TextBMFont::getVirtualRendererSize() const {
    return _stringRenderer ? _stringRenderer->getContentSize() : Size();
}

// The bitmap text is neither wrapped nor scaled to a fixed widget size; it keeps its own size and
// sits in the middle.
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
    // Taps are what open the input method, through onTouchBegan, so touches are on from the start.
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
        // Stays hidden until updateCursor finds the field attached to the input method.
        _cursorRenderer->setVisible(false);
        addProtectedChild(_cursorRenderer, 0);
    }
}

// Sets the cursor's visibility, size, colour and place afresh from the field's state, so it may be
// called after any change. It reads the label's position and layout, which therefore must be up to
// date first.
void TextField::updateCursor() {
    if (!_cursorRenderer) return;
    constexpr float kBlink = 0.5f;  // seconds lit, then as long dark
    // With half a second lit and half dark, the time 0.3 is lit, 0.7 is dark, and 1.2 leaves a
    // remainder of 0.2 and is lit again.
    const bool lit = _attachedWithIME && std::fmod(_cursorTime, 2 * kBlink) < kBlink;
    _cursorRenderer->setVisible(lit);
    if (!lit) return;
    // A font size of 0 or less still gives a bar one unit high.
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
        // The label is anchored at its middle, so half its size is taken off to reach its lower
        // left corner in the field's space.
        const Vec2 origin = _textFieldRenderer->getPosition() - Vec2(box.width / 2, box.height / 2);
        const float lineHeight = _textFieldRenderer->getLineHeight();
        if (!layout.lineStarts.empty()) {
            // With no text the layout is that of the placeholder, so the cursor goes to the start
            // of its first line and not to its end.
            const size_t line = _text.empty() ? 0 : layout.lineStarts.size() - 1;
            const float end = _text.empty() ? 0.0f : layout.lineWidths[line];
            // With the origin at (10, 5), a last line starting at (0, 30), 40 wide and 20 high,
            // this gives (50, 25), the middle of the line's right end. For a font size of 16 the
            // bar is then placed at (51, 17).
            at = origin + Vec2(layout.lineStarts[line].x + end, layout.lineStarts[line].y - lineHeight / 2);
        } else {
            // Without a laid-out line, as with no text and no placeholder, the alignment alone
            // decides the side, and the height stays at the middle of the field.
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

// Typing, deleting, setString and changes of the limit come through here, so the length limit is
// applied in one place. The cut is made by characters: a limit of 3 turns "héllo" into "hél". The
// cast needs a _maxLength of at least 0, which setMaxLength ensures.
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

// Derives what is shown from _text, which itself stays unmasked. It has to run after a change to
// the text, the placeholder, the mask or one of the colours.
void TextField::refreshRenderer() {
    if (_text.empty()) {
        _displayed = _placeHolder;
    } else if (_passwordEnabled) {
        _displayed.clear();
        // One mask character per character and not per byte, so the mask of "héllo" has five.
        for (size_t n = utf8::length(_text); n > 0; --n) _displayed += _passwordStyleText;
    } else {
        _displayed = _text;
    }
    if (_textFieldRenderer) {
        _textFieldRenderer->setString(_displayed);
        paint(_textFieldRenderer, _text.empty() ? _placeHolderColor : _textColor);
    }
    // The new string may need another size; this also leads through onSizeChanged to
    // adaptRenderers, which places the label again.
    setContentSize(_customSize);
    // Typing lights the cursor at once.
    _cursorTime = 0;
    // The call made during the resize still saw the old blink time, so the cursor is updated once
    // more after the reset.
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
    // Besides the size, this renews the cursor, whose height comes from _fontSize, by way of
    // adaptRenderers.
    setContentSize(_customSize);
}

void TextField::setFontName(const std::string& name) {
    _fontName = name;
    if (_textFieldRenderer) _textFieldRenderer->setSystemFontName(name);
    setContentSize(_customSize);
}

void TextField::setMaxLengthEnabled(bool enable) {
    _maxLengthEnabled = enable;
    // Switching the limit on cuts the present text at once. Switching it off does not bring back
    // what was cut.
    takeText(_text);
}

void TextField::setMaxLength(int length) {
    // A negative limit would become a huge one when cast to size_t, so it is stored as 0, which
    // leaves no characters while the limit is on.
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
    // The test above stops at the first failing part, so for an empty string the second character
    // is not read. A refused style leaves the old mask in use.
    _passwordStyleText = styleText;
    refreshRenderer();
}

// ---------------------------------------------------------------------------------------------
// Input method

void TextField::attachWithIME() {
    // Two flags with different lives: _attachedWithIME is the lasting state that the cursor and
    // the detach read, while _attachWithIME is a report waiting for update.
    _attachedWithIME = true;
    _attachWithIME = true;
    IMEDispatcher::getInstance()->attachDelegateWithIME(this);
    _cursorTime = 0;
    updateCursor();
}

void TextField::didNotSelectSelf() {
    if (!_attachedWithIME) return;
    IMEDispatcher::getInstance()->detachDelegateWithIME(this);
    // Called here directly as well, so the state changes whether or not the dispatcher reports
    // back. If it does, the check at the top of didDetachWithIME lets the second call pass without
    // effect.
    didDetachWithIME();
}

void TextField::didDetachWithIME() {
    if (!_attachedWithIME) return;
    _attachedWithIME = false;
    _detachWithIME = true;
    updateCursor();
}

// Takes input up to the first line break, which ends the editing: "ab\ncd" adds "ab", drops the
// rest and detaches the field.
void TextField::insertText(const char* text, size_t length) {
    if (!text || length == 0) return;
    // Copied by length, so the input need not end in a zero byte.
    std::string input(text, length);
    const size_t lineBreak = input.find('\n');
    const bool ends = lineBreak != std::string::npos;
    if (ends) input.erase(lineBreak);
    if (_maxLengthEnabled) {
        const size_t have = utf8::length(_text);
        // With a limit of 5 and 3 characters present there is room for 2. The comparison comes
        // first because the subtraction is unsigned and would wrap round if the text were longer
        // than the limit.
        const size_t room = have < static_cast<size_t>(_maxLength) ? static_cast<size_t>(_maxLength) - have : 0;
        input = utf8::prefix(input, room);
    }
    // Input cut down to nothing, as in a full field, changes no text and so reports no insertion.
    if (!input.empty()) {
        takeText(_text + input);
        _insertText = true;
    }
    // Comes after the text is taken, so the part before the break is kept. A break on its own
    // still detaches.
    if (ends) didNotSelectSelf();
}

// Removes a whole character, however many bytes it has. With no text left there is nothing to
// delete and nothing is reported.
void TextField::deleteBackward() {
    if (_text.empty()) return;
    takeText(utf8::withoutLast(_text));
    _deleteBackward = true;
}

void TextField::update(float dt) {
    Widget::update(dt);
    _cursorTime += dt;
    updateCursor();
    // A callback may let go of the last outside reference to the field, and the flags below are
    // still read after it returns.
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
    // The reports have a fixed order, not that of the input: a line break that both inserts and
    // detaches is reported as DETACH_WITH_IME and then INSERT_TEXT. Several insertions between two
    // updates make one report.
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
    Vec2 local;
    if (!Camera::pointInNodeUnder(camera, this, pt, &local)) return false;
    if (p) *p = Vec3(local.x, local.y, 0.0f);
    // The touch area is centred on the field and may be larger: a 100x40 field with a 140x60 area
    // takes points from (-20, -10) to (120, 50).
    const Rect area((_contentSize.width - _touchSize.width) / 2, (_contentSize.height - _touchSize.height) / 2,
                    _touchSize.width, _touchSize.height);
    return area.containsPoint(local);
}

bool TextField::onTouchBegan(Touch* touch, Event* event) {
    // Focus and input-method calls may run handlers that drop the field, so it is held until they
    // are done.
    retain();
    const bool hit = Widget::onTouchBegan(touch, event);
    if (hit) {
        if (isFocusEnabled()) requestFocus();
        attachWithIME();
    } else {
        // A touch that misses the field ends its editing, which is how a tap elsewhere closes the
        // input.
        didNotSelectSelf();
    }
    release();
    return hit;
}

void TextField::setTextAreaSize(const Size& size) {
    if (!acceptTextArea("TextField", size)) return;
    _textAreaSize = size;
    fitLabelBox(_textFieldRenderer, _ignoreSize ? _textAreaSize : _customSize);
    setContentSize(_customSize);
}

void TextField::ignoreContentAdaptWithSize(bool ignore) {
    // As in Text, the box changes before the base class measures the label.
    fitLabelBox(_textFieldRenderer, ignore ? _textAreaSize : _customSize);
    Widget::ignoreContentAdaptWithSize(ignore);
}

void TextField::setTextHorizontalAlignment(TextHAlignment alignment) {
    if (_textFieldRenderer) _textFieldRenderer->setHorizontalAlignment(alignment);
    // An alignment moves the lines without resizing the widget, so onSizeChanged does not run and
    // the cursor has to be moved here.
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
    fitLabelBox(_textFieldRenderer, _ignoreSize ? _textAreaSize : _contentSize);
    centre(_textFieldRenderer, _contentSize);
    // Comes last, because the cursor's place is read from the label's fitted box and new position.
    updateCursor();
}

Widget* TextField::createCloneInstance() {
    return create();
}

void TextField::copySpecialProperties(Widget* model) {
    auto* field = dynamic_cast<TextField*>(model);
    if (!field) return;
    // These are assigned directly, since their setters would each refresh the old text; the one
    // takeText below applies them together.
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
    // Has to follow the limit, mask, placeholder and colours, which it uses to cut the text and
    // build the shown string. Whether the model is attached to the input method is not copied.
    takeText(field->_text);
    _eventCallback = field->_eventCallback;
}

} // namespace ui
} // namespace tavik2d
