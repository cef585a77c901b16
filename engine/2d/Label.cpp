// Text labels: fonts, settings and the estimated layout of their text.
#include "engine/2d/Label.h"

#include "engine/2d/AtlasNode.h"
#include "engine/2d/Sprite.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace tavik2d {

namespace {

// Code points of UTF-8 text; a byte that starts no well-formed sequence stands for itself.
std::u32string decodeUtf8(const std::string& text) {
    std::u32string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        char32_t code = lead;
        if ((lead & 0xE0) == 0xC0) extra = 1, code = lead & 0x1F;
        else if ((lead & 0xF0) == 0xE0) extra = 2, code = lead & 0x0F;
        else if ((lead & 0xF8) == 0xF0) extra = 3, code = lead & 0x07;
        bool wellFormed = i + extra < text.size();
        for (size_t k = 1; wellFormed && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            wellFormed = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!wellFormed) extra = 0, code = lead;
        out.push_back(code);
        i += 1 + extra;
    }
    return out;
}

// The "key=value" fields of one line of a text .fnt file.
int fntField(const std::string& line, const char* key, int fallback) {
    const std::string wanted = std::string(" ") + key + "=";
    const size_t at = line.find(wanted);
    return at == std::string::npos ? fallback : std::atoi(line.c_str() + at + wanted.size());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return createWith<Label>([&](Label* label) {
        if (!label->init()) return false;
        label->_systemFont = font;
        label->_systemFontSize = fontSize;
        label->_hAlignment = hAlignment;
        label->_vAlignment = vAlignment;
        label->_labelWidth = label->_maxLineWidth = dimensions.width;
        label->_labelHeight = dimensions.height;
        label->setString(text);
        return true;
    });
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return createWith<Label>([&](Label* label) {
        TTFConfig config;
        config.fontFilePath = fontFilePath;
        config.fontSize = static_cast<int>(fontSize);
        if (!label->init() || !label->setTTFConfig(config)) return false;
        label->_hAlignment = hAlignment;
        label->_vAlignment = vAlignment;
        label->_labelWidth = label->_maxLineWidth = dimensions.width;
        label->_labelHeight = dimensions.height;
        label->setString(text);
        return true;
    });
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth) {
    return createWith<Label>([&](Label* label) {
        if (!label->init() || !label->setTTFConfig(ttfConfig)) return false;
        label->_hAlignment = hAlignment;
        label->_maxLineWidth = static_cast<float>(maxLineWidth);
        label->setString(text);
        return true;
    });
}

Label* Label::createWithBMFont(const std::string& bmfontPath, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth, const Vec2& imageOffset) {
    return createWith<Label>([&](Label* label) {
        if (!label->init() || !label->setBMFontFilePath(bmfontPath, imageOffset)) return false;
        label->_hAlignment = hAlignment;
        label->_maxLineWidth = static_cast<float>(maxLineWidth);
        label->setString(text);
        return true;
    });
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    return createWith<Label>([&](Label* label) {
        return label->init() && label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return createWith<Label>([&](Label* label) {
        return label->init() && label->setCharMap(texture, itemWidth, itemHeight, startCharMap);
    });
}

Label* Label::createWithCharMap(const std::string& plistFile) {
    return createWith<Label>([&](Label* label) { return label->init() && label->setCharMap(plistFile); });
}

Label::Label() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Label::~Label() {
    safeRelease(_charMapTexture);
    safeRelease(_fontAtlas);
}

// ---------------------------------------------------------------------------------------------
// Fonts

void Label::setLabelType(LabelType type) {
    if (type != LabelType::CHARMAP) safeRelease(_charMapTexture);
    safeRelease(_fontAtlas);
    _currentLabelType = type;
}

FontAtlas* Label::getFontAtlas() {
    if (_currentLabelType == LabelType::STRING_TEXTURE) return nullptr;
    if (!_fontAtlas) _fontAtlas = new FontAtlas();
    return _fontAtlas;
}

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = ttfConfig.fontFilePath.empty() ? std::string() : files->fullPathForFilename(ttfConfig.fontFilePath);
    if (path.empty() || !files->isFileExist(path)) {
        log("Label: no font file '%s'", ttfConfig.fontFilePath.c_str());
        return false;
    }
    _fontConfig = ttfConfig;
    setLabelType(LabelType::TTF);
    updateContent();
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset) {
    FileUtils* files = FileUtils::getInstance();
    const std::string path = bmfontFilePath.empty() ? std::string() : files->fullPathForFilename(bmfontFilePath);
    const std::string text = path.empty() ? std::string() : files->getStringFromFile(path);
    BMFontMetrics metrics;
    bool sawCommon = false;
    std::istringstream lines(text);
    std::string line;
    float advanceSum = 0;
    while (std::getline(lines, line)) {
        line = " " + line;
        if (line.compare(0, 7, " common") == 0) {
            metrics.lineHeight = static_cast<float>(fntField(line, "lineHeight", 0));
            sawCommon = true;
        } else if (line.compare(0, 6, " char ") == 0) {
            const float advance = static_cast<float>(fntField(line, "xadvance", 0));
            metrics.advances[fntField(line, "id", -1)] = advance;
            advanceSum += advance;
        }
    }
    if (!sawCommon) {
        log("Label: '%s' is no bitmap-font file this build can read", bmfontFilePath.c_str());
        return false;
    }
    metrics.defaultAdvance = metrics.advances.empty() ? metrics.lineHeight * 0.5f
                                                      : advanceSum / static_cast<float>(metrics.advances.size());
    _bmFont = std::move(metrics);
    _bmFontPath = bmfontFilePath;
    _bmFontOffset = imageOffset;
    setLabelType(LabelType::BMFONT);
    updateContent();
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
    return texture && setCharMap(texture, itemWidth, itemHeight, startCharMap);
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (!texture || itemWidth <= 0 || itemHeight <= 0) {
        log("Label: a character map needs a texture and a positive item size");
        return false;
    }
    setRetained(_charMapTexture, texture);
    safeRelease(_fontAtlas);
    _charMapWidth = itemWidth;
    _charMapHeight = itemHeight;
    _charMapStart = startCharMap;
    _currentLabelType = LabelType::CHARMAP;
    updateContent();
    return true;
}

bool Label::setCharMap(const std::string& plistFile) {
    CharMapDefinition definition;
    return readCharMapDefinition(plistFile, &definition) &&
           setCharMap(definition.textureFile, definition.itemWidth, definition.itemHeight, definition.firstChar);
}

void Label::setSystemFontName(const std::string& font) {
    _systemFont = font;
    setLabelType(LabelType::STRING_TEXTURE);
    updateContent();
}

void Label::setSystemFontSize(float fontSize) {
    _systemFontSize = fontSize;
    setLabelType(LabelType::STRING_TEXTURE);
    updateContent();
}

// ---------------------------------------------------------------------------------------------
// Text and settings

void Label::setString(const std::string& text) {
    if (text == _utf8Text && _numberOfLines > 0) return;
    _utf8Text = text;
    clearLetters();
    updateContent();
}

int Label::getStringLength() const {
    int units = 0;
    for (char32_t c : decodeUtf8(_utf8Text)) units += c >= 0x10000 ? 2 : 1;
    return units;
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    _shadowEnabled = true;
    _shadowColor = shadowColor;
    _shadowOffset = offset;
    _shadowBlurRadius = blurRadius;
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _effectColor = outlineColor;
    if (outlineSize > 0) {
        _outlineSize = outlineSize;
        if (_currentLabelType == LabelType::TTF) _fontConfig.outlineSize = outlineSize;
        _currLabelEffect = LabelEffect::OUTLINE;
    }
}

void Label::enableGlow(const Color4B& glowColor) {
    _effectColor = glowColor;
    _currLabelEffect = LabelEffect::GLOW;
}

void Label::disableEffect() {
    disableEffect(LabelEffect::ALL);
}

void Label::disableEffect(LabelEffect effect) {
    const bool all = effect == LabelEffect::ALL;
    if (all || effect == LabelEffect::SHADOW) _shadowEnabled = false;
    if ((all || effect == LabelEffect::OUTLINE) && _currLabelEffect == LabelEffect::OUTLINE) {
        _outlineSize = 0;
        _fontConfig.outlineSize = 0;
        _currLabelEffect = LabelEffect::NORMAL;
    }
    if ((all || effect == LabelEffect::GLOW) && _currLabelEffect == LabelEffect::GLOW)
        _currLabelEffect = LabelEffect::NORMAL;
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment == _hAlignment && vAlignment == _vAlignment) return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    clearLetters();
    updateContent();
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    _lineBreakWithoutSpaces = breakWithoutSpace;
    updateContent();
}

void Label::setMaxLineWidth(float maxLineWidth) {
    if (_labelWidth != 0 || _maxLineWidth == maxLineWidth) return;
    _maxLineWidth = maxLineWidth;
    updateContent();
}

void Label::setDimensions(float width, float height) {
    if (width == _labelWidth && height == _labelHeight) return;
    _labelWidth = width;
    _labelHeight = height;
    _maxLineWidth = width;
    clearLetters();
    updateContent();
}

void Label::setLineHeight(float height) {
    if (_currentLabelType == LabelType::STRING_TEXTURE) {
        log("Label: a system-font label keeps its font's line height");
        return;
    }
    _lineHeight = height;
    updateContent();
}

float Label::getLineHeight() const {
    return _lineHeight > 0 ? _lineHeight : defaultLineHeight();
}

void Label::setAdditionalKerning(float space) {
    if (_currentLabelType == LabelType::STRING_TEXTURE) {
        log("Label: a system-font label has no additional kerning");
        return;
    }
    _additionalKerning = space;
    updateContent();
}

// ---------------------------------------------------------------------------------------------
// Layout

float Label::defaultLineHeight() const {
    switch (_currentLabelType) {
    case LabelType::TTF: return 1.2f * static_cast<float>(_fontConfig.fontSize);
    case LabelType::BMFONT: return _bmFont.lineHeight;
    case LabelType::CHARMAP: return static_cast<float>(_charMapHeight);
    case LabelType::STRING_TEXTURE: break;
    }
    return 1.2f * _systemFontSize;
}

float Label::advanceOf(char32_t c) const {
    float advance = 0;
    switch (_currentLabelType) {
    case LabelType::TTF: advance = 0.6f * static_cast<float>(_fontConfig.fontSize); break;
    case LabelType::BMFONT: {
        auto it = _bmFont.advances.find(static_cast<int>(c));
        advance = it != _bmFont.advances.end() ? it->second : _bmFont.defaultAdvance;
        break;
    }
    case LabelType::CHARMAP: advance = static_cast<float>(_charMapWidth); break;
    case LabelType::STRING_TEXTURE: return 0.6f * _systemFontSize;
    }
    return advance + _additionalKerning;
}

void Label::updateContent() {
    const std::u32string text = decodeUtf8(_utf8Text);
    const float limit = _labelWidth > 0 ? _labelWidth : _maxLineWidth;
    const float lineHeight = getLineHeight();

    // Lines of (character, x) pairs; a wrapped line ends where it broke.
    struct Placed {
        char32_t c;
        float x;
    };
    std::vector<std::vector<Placed>> lines(1);
    std::vector<float> widths(1, 0.f);
    size_t wordStart = 0;  // index in the current line where the current word starts
    for (char32_t c : text) {
        if (c == U'\n') {
            lines.emplace_back();
            widths.push_back(0);
            wordStart = 0;
            continue;
        }
        const float advance = advanceOf(c);
        auto& line = lines.back();
        if (limit > 0 && !line.empty() && widths.back() + advance > limit && c != U' ') {
            // Carry the current word over when it can start the next line; else cut here.
            std::vector<Placed> carried;
            if (!_lineBreakWithoutSpaces && wordStart > 0 && wordStart < line.size()) {
                carried.assign(line.begin() + static_cast<std::ptrdiff_t>(wordStart), line.end());
                line.resize(wordStart);
            }
            while (!line.empty() && line.back().c == U' ') line.pop_back();
            widths.back() = line.empty() ? 0.f : line.back().x + advanceOf(line.back().c);
            lines.emplace_back();
            float x = 0;
            for (Placed p : carried) {
                lines.back().push_back({p.c, x});
                x += advanceOf(p.c);
            }
            widths.push_back(x);
            wordStart = 0;
        }
        auto& current = lines.back();
        if (c == U' ') wordStart = current.size() + 1;
        current.push_back({c, widths.back()});
        widths.back() += advance;
    }

    const bool empty = text.empty();
    _numberOfLines = empty ? 0 : static_cast<int>(lines.size());
    float longest = 0;
    for (float w : widths) longest = std::max(longest, w);
    const float textHeight = lineHeight * static_cast<float>(_numberOfLines);
    const float width = _labelWidth > 0 ? _labelWidth : longest;
    const float height = _labelHeight > 0 ? _labelHeight : textHeight;
    setContentSize(Size(width, height));

    // Letter rectangles in node space, from the top line down.
    float top = height;
    if (_labelHeight > 0 && _vAlignment == TextVAlignment::CENTER) top = height - (height - textHeight) / 2;
    if (_labelHeight > 0 && _vAlignment == TextVAlignment::BOTTOM) top = textHeight;
    _letterPlaces.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        float shift = 0;
        if (_hAlignment == TextHAlignment::CENTER) shift = (width - widths[i]) / 2;
        if (_hAlignment == TextHAlignment::RIGHT) shift = width - widths[i];
        const float y = top - lineHeight * static_cast<float>(i + 1);
        for (const Placed& p : lines[i])
            _letterPlaces.push_back({Rect(shift + p.x, y, advanceOf(p.c), lineHeight)});
    }
    for (auto& entry : _letters) {
        if (entry.first >= static_cast<int>(_letterPlaces.size())) continue;
        const Rect& r = _letterPlaces[static_cast<size_t>(entry.first)].rect;
        entry.second->setContentSize(r.size);
        entry.second->setPosition(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
    }
}

Sprite* Label::getLetter(int letterIndex) {
    if (_currentLabelType == LabelType::STRING_TEXTURE) return nullptr;
    if (letterIndex < 0 || letterIndex >= static_cast<int>(_letterPlaces.size())) return nullptr;
    auto found = _letters.find(letterIndex);
    if (found != _letters.end()) return found->second;
    Sprite* letter = Sprite::create();
    if (!letter) return nullptr;
    const Rect& r = _letterPlaces[static_cast<size_t>(letterIndex)].rect;
    letter->setContentSize(r.size);
    letter->setPosition(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
    _letters[letterIndex] = letter;
    addChild(letter);
    return letter;
}

void Label::clearLetters() {
    auto letters = std::move(_letters);
    _letters.clear();
    for (auto& entry : letters) Node::removeChild(entry.second, true);
}

void Label::removeAllChildrenWithCleanup(bool cleanup) {
    _letters.clear();
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Label::removeChild(Node* child, bool cleanup) {
    for (auto it = _letters.begin(); it != _letters.end(); ++it) {
        if (it->second == child) {
            _letters.erase(it);
            break;
        }
    }
    Node::removeChild(child, cleanup);
}

// ---------------------------------------------------------------------------------------------
// The older labels: a node around a Label child

namespace {

// A label child that fills its owner from the owner's origin.
Label* addInnerLabel(Node* owner) {
    owner->setAnchorPoint(Vec2(0.5f, 0.5f));
    Label* label = Label::create();
    label->retain();
    label->setAnchorPoint(Vec2::ZERO);
    owner->addChild(label);
    return label;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// LabelBMFont

LabelBMFont* LabelBMFont::create(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    return createWith<LabelBMFont>(
        [&](LabelBMFont* label) { return label->initWithString(str, fntFile, width, alignment, imageOffset); });
}

LabelBMFont::LabelBMFont() : _label(addInnerLabel(this)) {}

LabelBMFont::~LabelBMFont() {
    safeRelease(_label);
}

void LabelBMFont::fitToLabel() {
    setContentSize(_label->getContentSize());
}

bool LabelBMFont::initWithString(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    if (!fntFile.empty() && !_label->setBMFontFilePath(fntFile, imageOffset)) return false;
    _fntFile = fntFile;
    _label->setMaxLineWidth(width);
    _label->setAlignment(alignment);
    _label->setString(str);
    fitToLabel();
    return true;
}

void LabelBMFont::setString(const std::string& newString) {
    _label->setString(newString);
    fitToLabel();
}

const std::string& LabelBMFont::getString() const { return _label->getString(); }

void LabelBMFont::setAlignment(TextHAlignment alignment) {
    _label->setAlignment(alignment);
    fitToLabel();
}

void LabelBMFont::setWidth(float width) {
    _label->setMaxLineWidth(width);
    fitToLabel();
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    _label->setLineBreakWithoutSpace(breakWithoutSpace);
    fitToLabel();
}

void LabelBMFont::setFntFile(const std::string& fntFile, const Vec2& imageOffset) {
    if (fntFile != _fntFile && _label->setBMFontFilePath(fntFile, imageOffset)) {
        _fntFile = fntFile;
        fitToLabel();
    }
}

void LabelBMFont::setBlendFunc(const BlendFunc& blendFunc) { _label->setBlendFunc(blendFunc); }

const BlendFunc& LabelBMFont::getBlendFunc() const { return _label->getBlendFunc(); }

Sprite* LabelBMFont::getLetter(int index) { return _label->getLetter(index); }

// ---------------------------------------------------------------------------------------------
// LabelTTF

LabelTTF* LabelTTF::create(const std::string& string, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return createWith<LabelTTF>([&](LabelTTF* label) {
        return label->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
    });
}

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& string, const FontDefinition& textDefinition) {
    return createWith<LabelTTF>(
        [&](LabelTTF* label) { return label->initWithStringAndTextDefinition(string, textDefinition); });
}

LabelTTF::LabelTTF() : _label(addInnerLabel(this)) {
    applyDefinition();
}

LabelTTF::~LabelTTF() {
    safeRelease(_label);
}

void LabelTTF::applyDefinition() {
    _label->setSystemFontName(_definition.fontName);
    _label->setSystemFontSize(static_cast<float>(_definition.fontSize));
    _label->setDimensions(_definition.dimensions.width, _definition.dimensions.height);
    _label->setAlignment(static_cast<TextHAlignment>(_definition.alignment),
                         static_cast<TextVAlignment>(_definition.vertAlignment));
    _label->setTextColor(Color4B(_definition.fontFillColor));
    if (_definition.shadow.shadowEnabled)
        _label->enableShadow(Color4B::BLACK, _definition.shadow.shadowOffset,
                             static_cast<int>(_definition.shadow.shadowBlur));
    else
        _label->disableEffect(LabelEffect::SHADOW);
    setContentSize(_label->getContentSize());
}

bool LabelTTF::initWithString(const std::string& string, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    _definition.fontName = fontName;
    _definition.fontSize = static_cast<int>(fontSize);
    _definition.dimensions = dimensions;
    _definition.alignment = static_cast<int>(hAlignment);
    _definition.vertAlignment = static_cast<int>(vAlignment);
    _label->setString(string);
    applyDefinition();
    return true;
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& string, const FontDefinition& textDefinition) {
    _definition = textDefinition;
    _label->setString(string);
    applyDefinition();
    return true;
}

void LabelTTF::setTextDefinition(const FontDefinition& theDefinition) {
    _definition = theDefinition;
    applyDefinition();
}

void LabelTTF::enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool) {
    _definition.shadow.shadowEnabled = true;
    _definition.shadow.shadowOffset = shadowOffset;
    _definition.shadow.shadowOpacity = shadowOpacity;
    _definition.shadow.shadowBlur = shadowBlur;
    applyDefinition();
}

void LabelTTF::disableShadow(bool) {
    _definition.shadow.shadowEnabled = false;
    applyDefinition();
}

void LabelTTF::enableStroke(const Color3B& strokeColor, float strokeSize, bool) {
    _definition.stroke.strokeEnabled = true;
    _definition.stroke.strokeColor = strokeColor;
    _definition.stroke.strokeSize = strokeSize;
}

void LabelTTF::disableStroke(bool) {
    _definition.stroke.strokeEnabled = false;
}

void LabelTTF::setFontFillColor(const Color3B& tintColor, bool) {
    _definition.fontFillColor = tintColor;
    applyDefinition();
}

void LabelTTF::setString(const std::string& label) {
    _label->setString(label);
    setContentSize(_label->getContentSize());
}

const std::string& LabelTTF::getString() const { return _label->getString(); }

TextHAlignment LabelTTF::getHorizontalAlignment() const { return _label->getHorizontalAlignment(); }

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment) {
    _definition.alignment = static_cast<int>(alignment);
    applyDefinition();
}

TextVAlignment LabelTTF::getVerticalAlignment() const { return _label->getVerticalAlignment(); }

void LabelTTF::setVerticalAlignment(TextVAlignment verticalAlignment) {
    _definition.vertAlignment = static_cast<int>(verticalAlignment);
    applyDefinition();
}

void LabelTTF::setDimensions(const Size& dim) {
    _definition.dimensions = dim;
    applyDefinition();
}

void LabelTTF::setFontSize(float fontSize) {
    _definition.fontSize = static_cast<int>(fontSize);
    applyDefinition();
}

void LabelTTF::setFontName(const std::string& fontName) {
    _definition.fontName = fontName;
    applyDefinition();
}

void LabelTTF::setFlippedX(bool flippedX) { _label->setScaleX(flippedX ? -1.f : 1.f); }

void LabelTTF::setFlippedY(bool flippedY) { _label->setScaleY(flippedY ? -1.f : 1.f); }

void LabelTTF::setBlendFunc(const BlendFunc& blendFunc) { _label->setBlendFunc(blendFunc); }

const BlendFunc& LabelTTF::getBlendFunc() const { return _label->getBlendFunc(); }

} // namespace tavik2d
