// Text widgets: the label, its text area, sizing, effects and touch scaling.
#include "engine/ui/Text.h"

#include "engine/2d/Label.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/TextRenderers.h"
#include "engine/ui/Utf8.h"

namespace tavik2d {
namespace ui {

// Shows a text through one retained label and keeps the label's box and the widget's size in step.
// Setters that change how much room the text needs end by passing the custom size to
// setContentSize, so the widget's size is worked out again; adaptRenderers boxes and centres the
// label. The string, colour, alignments and effects live in the label alone, so setting them has
// no effect without one, and copySpecialProperties reads them back from the model's label.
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
    // A text set while there is no label is lost, so this has to come after initRenderer has made
    // one.
    setString(textContent);
    return true;
}

void Text::initRenderer() {
    setRetained(_labelRenderer, makeRenderer(this));
    if (_labelRenderer) {
        // The label starts from the member defaults, so getFontName and getFontSize agree with it
        // before any setter runs.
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
    // Static, so the returned reference stays valid when there is no label.
    static const std::string none;
    return _labelRenderer ? _labelRenderer->getString() : none;
}

ssize_t Text::getStringLength() const {
    // The euro sign takes three bytes in UTF-8 and counts as one character.
    return static_cast<ssize_t>(utf8::length(getString()));
}

void Text::setFontSize(float size) {
    _fontSize = size;
    if (_labelRenderer) _labelRenderer->setSystemFontSize(size);
    setContentSize(_customSize);
}

void Text::setFontName(const std::string& name) {
    _fontName = name;
    // Decided once, when the name is set: a file that appears later does not turn a system font
    // into a TrueType one.
    _type = !name.empty() && FileUtils::getInstance()->isFileExist(name) ? Type::TTF : Type::SYSTEM;
    if (_labelRenderer) _labelRenderer->setSystemFontName(name);
    setContentSize(_customSize);
}

Size Text::getAutoRenderSize() {
    return neededSize(_labelRenderer);
}

void Text::setTextAreaSize(const Size& size) {
    if (!acceptTextArea("Text", size)) return;
    _textAreaSize = size;
    // A text that keeps its given size takes the area as that size; an ignoring text leaves its
    // custom size alone.
    if (!_ignoreSize) _customSize = size;
    fitLabelBox(_labelRenderer, _ignoreSize ? _textAreaSize : _customSize);
    setContentSize(_customSize);
}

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

Size Text::getVirtualRendererSize() const {
    // A set area wins even when the text is smaller, so an ignoring text keeps a steady size as
    // its string changes.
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
    // The default offset of 0.5 gives a scale of 1.5. Only the label is scaled; the widget's
    // content size is not touched here.
    if (_labelRenderer && _touchScaleChangeEnabled) _labelRenderer->setScale(1.0f + _onSelectedScaleOffset);
}

void Text::onSizeChanged() {
    Widget::onSizeChanged();
    adaptRenderers();
}

void Text::adaptRenderers() {
    // An ignoring text is not boxed to its content size: that size came from the old text, and
    // would wrap or cut a longer new one.
    fitLabelBox(_labelRenderer, _ignoreSize ? _textAreaSize : _contentSize);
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
    setTextHorizontalAlignment(text->getTextHorizontalAlignment());
    setTextVerticalAlignment(text->getTextVerticalAlignment());
    setTextAreaSize(text->_textAreaSize);
    setTextColor(text->getTextColor());
    const Label* label = text->_labelRenderer;
    if (!label) return;
    // Cleared first, so an effect this text already has does not survive when the model lacks it.
    disableEffect();
    // The shadow is asked about apart from the effect type because it can go together with an
    // outline or a glow.
    if (label->isShadowEnabled())
        enableShadow(label->getShadowColor(), label->getShadowOffset(), label->getShadowBlurRadius());
    if (label->getLabelEffectType() == LabelEffect::OUTLINE) enableOutline(label->getEffectColor(), label->getOutlineSize());
    if (label->getLabelEffectType() == LabelEffect::GLOW) enableGlow(label->getEffectColor());
}

} // namespace ui
} // namespace tavik2d
