// Text labels: the label, and the older bitmap-font and TTF labels built on it.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/renderer/FontRecords.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavik2d {

class Sprite;
class Texture2D;

// The glyph atlas of a label's font. The stand-in renders no glyphs and builds none.
class FontAtlas : public Ref {};

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };
enum class GlyphCollection { DYNAMIC, NEHE, ASCII, CUSTOM };
enum class LabelEffect { NORMAL, OUTLINE, SHADOW, GLOW, ALL };

// A text label. The stand-in renders no glyphs: it keeps the text with its font and settings and
// lays the text out from an estimate of each character's advance, so layouts, hit tests and
// letter sprites have sizes to work with.
//
// The estimate: system and TTF fonts advance 0.6 em per character and take 1.2 em per line;
// bitmap fonts use the advances and line height of their .fnt file; character maps use their
// item size. The additional kerning adds to every advance. A width limit (the dimensions' width,
// else the maximum line width) wraps lines at spaces, or anywhere with line breaks without
// spaces; a word wider than the limit is cut. The content size is the dimensions where they are
// set, else the longest line by the number of lines.
class Label : public Node {
public:
    enum class LabelType { TTF, BMFONT, CHARMAP, STRING_TEXTURE };

    TV_CREATE_FUNC(Label)
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // Null when the font file cannot be found.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    // Null when the .fnt file cannot be read.
    static Label* createWithBMFont(const std::string& bmfontPath, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    // Null when the character map cannot be loaded.
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& plistFile);
    Label();
    ~Label() override;

    // False (nothing changed) when the font file cannot be found.
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    // False when the .fnt file cannot be read.
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    // False when the map cannot be loaded or its item size is not positive.
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    // The system font makes the label a system-font label again.
    virtual void setSystemFontName(const std::string& font);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { updateContent(); }
    LabelType getLabelType() const { return _currentLabelType; }

    virtual void setString(const std::string& text);
    virtual const std::string& getString() const { return _utf8Text; }
    int getStringNumLines() const { return _numberOfLines; }
    // In UTF-16 units, as the engine counts.
    int getStringLength() const;

    virtual void setTextColor(const Color4B& color) { _textColor = color; }
    const Color4B& getTextColor() const { return _textColor; }

    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();
    virtual void disableEffect(LabelEffect effect);
    bool isShadowEnabled() const { return _shadowEnabled; }
    const Size& getShadowOffset() const { return _shadowOffset; }
    int getShadowBlurRadius() const { return _shadowBlurRadius; }
    const Color4B& getShadowColor() const { return _shadowColor; }
    int getOutlineSize() const { return _outlineSize; }
    LabelEffect getLabelEffectType() const { return _currLabelEffect; }
    const Color4B& getEffectColor() const { return _effectColor; }

    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    bool isLineBreakWithoutSpace() const { return _lineBreakWithoutSpaces; }
    // Ignored while a dimension width is set.
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return _maxLineWidth; }
    // The dimensions: zero means "as large as the text".
    void setWidth(float width) { setDimensions(width, _labelHeight); }
    float getWidth() const { return _labelWidth; }
    void setHeight(float height) { setDimensions(_labelWidth, height); }
    float getHeight() const { return _labelHeight; }
    void setDimensions(float width, float height);
    Size getDimensions() const { return Size(_labelWidth, _labelHeight); }

    // Lays the text out again and sets the content size.
    virtual void updateContent();

    // A sprite child standing for the letter (the index counts characters, line breaks not
    // included); null for system-font labels and for an index outside the text.
    virtual Sprite* getLetter(int lettetIndex);

    void setClipMarginEnabled(bool clipEnabled) { _clipEnabled = clipEnabled; }
    bool isClipMarginEnabled() const { return _clipEnabled; }
    // Zero means the font's own line height.
    void setLineHeight(float height);
    float getLineHeight() const;
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    // An empty stand-in for the font's glyphs; null for system fonts, which have none.
    FontAtlas* getFontAtlas();

    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    void removeAllChildrenWithCleanup(bool cleanup) override;
    void removeChild(Node* child, bool cleanup = true) override;

protected:
    struct BMFontMetrics {
        float lineHeight = 0;
        float defaultAdvance = 0;
        std::unordered_map<int, float> advances;
    };
    struct LetterPlace {
        Rect rect;
    };

    void setLabelType(LabelType type);
    void clearLetters();
    float advanceOf(char32_t c) const;
    float defaultLineHeight() const;

    LabelType _currentLabelType = LabelType::STRING_TEXTURE;
    std::string _utf8Text;
    std::string _systemFont = "Arial";
    float _systemFontSize = 12;
    TTFConfig _fontConfig;
    std::string _bmFontPath;
    Vec2 _bmFontOffset;
    BMFontMetrics _bmFont;
    int _charMapWidth = 0;
    int _charMapHeight = 0;
    int _charMapStart = 0;
    Texture2D* _charMapTexture = nullptr;  // retained
    FontAtlas* _fontAtlas = nullptr;       // retained; dropped when the font changes

    Color4B _textColor = Color4B::WHITE;
    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    Color4B _effectColor = Color4B::WHITE;
    int _outlineSize = 0;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    int _shadowBlurRadius = 0;
    Color4B _shadowColor = Color4B::BLACK;

    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    float _labelWidth = 0;
    float _labelHeight = 0;
    float _maxLineWidth = 0;
    bool _lineBreakWithoutSpaces = false;
    float _lineHeight = 0;
    float _additionalKerning = 0;
    bool _clipEnabled = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    int _numberOfLines = 0;
    std::vector<LetterPlace> _letterPlaces;
    std::map<int, Sprite*> _letters;  // children
};

// The older bitmap-font label: a node that shows a Label of the font.
class LabelBMFont : public Node {
public:
    TV_CREATE_FUNC(LabelBMFont)
    static LabelBMFont* create(const std::string& str, const std::string& fntFile, float width = 0,
                               TextHAlignment alignment = TextHAlignment::LEFT,
                               const Vec2& imageOffset = Vec2::ZERO);
    LabelBMFont();
    ~LabelBMFont() override;

    bool initWithString(const std::string& str, const std::string& fntFile, float width = 0,
                        TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);
    void setString(const std::string& newString);
    const std::string& getString() const;
    void setAlignment(TextHAlignment alignment);
    void setWidth(float width);
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setFntFile(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getFntFile() const { return _fntFile; }
    void setBlendFunc(const BlendFunc& blendFunc);
    const BlendFunc& getBlendFunc() const;
    Sprite* getLetter(int index);
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override { _opacityModifyRGB = isOpacityModifyRGB; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    Label* getRenderLabel() const { return _label; }

protected:
    void fitToLabel();

    Label* _label = nullptr;  // child
    std::string _fntFile;
    bool _opacityModifyRGB = false;
};

// The older system-font label: a node that shows a Label of the font, with shadow and stroke.
class LabelTTF : public Node {
public:
    TV_CREATE_FUNC(LabelTTF)
    static LabelTTF* create(const std::string& string, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    static LabelTTF* createWithFontDefinition(const std::string& string, const FontDefinition& textDefinition);
    LabelTTF();
    ~LabelTTF() override;

    bool initWithString(const std::string& string, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithStringAndTextDefinition(const std::string& string, const FontDefinition& textDefinition);
    void setTextDefinition(const FontDefinition& theDefinition);
    const FontDefinition& getTextDefinition() const { return _definition; }

    void enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool mustUpdateTexture = true);
    void disableShadow(bool mustUpdateTexture = true);
    void enableStroke(const Color3B& strokeColor, float strokeSize, bool mustUpdateTexture = true);
    void disableStroke(bool mustUpdateTexture = true);
    void setFontFillColor(const Color3B& tintColor, bool mustUpdateTexture = true);

    void setString(const std::string& label);
    const std::string& getString() const;
    TextHAlignment getHorizontalAlignment() const;
    void setHorizontalAlignment(TextHAlignment alignment);
    TextVAlignment getVerticalAlignment() const;
    void setVerticalAlignment(TextVAlignment verticalAlignment);
    const Size& getDimensions() const { return _definition.dimensions; }
    void setDimensions(const Size& dim);
    float getFontSize() const { return static_cast<float>(_definition.fontSize); }
    void setFontSize(float fontSize);
    const std::string& getFontName() const { return _definition.fontName; }
    void setFontName(const std::string& fontName);
    void setFlippedX(bool flippedX);
    void setFlippedY(bool flippedY);
    void setBlendFunc(const BlendFunc& blendFunc);
    const BlendFunc& getBlendFunc() const;
    Label* getRenderLabel() const { return _label; }

protected:
    // Applies the definition to the label and takes its size.
    void applyDefinition();

    Label* _label = nullptr;  // child
    FontDefinition _definition;
};

} // namespace tavik2d
