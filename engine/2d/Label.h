// Text labels: the label, and the older bitmap-font and TTF labels built on it.
#pragma once

#include "engine/2d/FontAtlas.h"
#include "engine/2d/Node.h"
#include "engine/renderer/TextLayout.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/renderer/FontRecords.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/VertexRecords.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavik2d {

class GLProgramState;
class LabelLetter;
class Sprite;
class Texture2D;

enum class GlyphCollection { DYNAMIC, NEHE, ASCII, CUSTOM };
enum class LabelEffect { NORMAL, OUTLINE, SHADOW, GLOW, ALL };

// A text label: TTF and system fonts rendered through FreeType into glyph atlases (system fonts
// are the installed font fontconfig matches to the name), bitmap fonts from .fnt files, and
// character maps cut from an image in a fixed grid. The text is laid out by the font's advances,
// kerning and line height, plus the additional kerning; a width limit (the dimensions' width,
// else the maximum line width) wraps lines at spaces, or anywhere with line breaks without
// spaces; a word wider than the limit is cut. The content size is the dimensions where they are
// set, else the text's extent. With a dimension height, letters outside the box are cut off.
// Text that is no valid UTF-8, or a font that cannot be read, is logged and shows nothing.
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

    // TTF and system-font labels: the colour of the glyphs (tinted further by the node's colour).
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
    // Where the last layout put the lines and letters, in the label's space.
    const TextLayout& getTextLayout() const { return _layout; }

    // A sprite child standing for the letter (the index counts characters, line breaks not
    // included), drawn with the label's text colour, outline, glow and shadow; null for
    // system-font labels and for an index outside the text.
    virtual Sprite* getLetter(int lettetIndex);

    // With the clip margin, a label without a dimension height is only as tall as its ink (the
    // room above the highest glyph and below the lowest is left out), and the letters are cut
    // to the content box on every side, outline and glow rings included.
    void setClipMarginEnabled(bool clipEnabled);
    bool isClipMarginEnabled() const { return _clipEnabled; }
    // Zero means the font's own line height.
    void setLineHeight(float height);
    float getLineHeight() const;
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    // The atlas of the label's font; null when the font cannot be read.
    FontAtlas* getFontAtlas();

    void setBlendFunc(const BlendFunc& blendFunc) {
        _blendFunc = blendFunc;
        _blendFuncSet = true;
    }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    void removeAllChildrenWithCleanup(bool cleanup) override;
    void removeChild(Node* child, bool cleanup = true) override;

    // The shadow, then the glyphs (with their outline or glow ring), one batch per atlas texture.
    // Letters a script took as sprites (getLetter) are drawn by those sprites.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    friend class LabelLetter;

    // A letter's quad in the label's space with its texture coordinates; colours are set when drawn.
    struct LetterQuad {
        int index = 0;
        int texture = 0;
        V3F_C4B_T2F_Quad quad;
    };

    void setLabelType(LabelType type);
    void clearLetters();
    // The effect the font atlas renders: outlines and glows are part of TTF and system-font glyphs.
    FontAtlasCache::Effect atlasEffect() const;
    int atlasEffectSize() const;
    // The atlas of the current font, size and effect (null, logged, when the font cannot be read).
    FontAtlas* makeAtlas() const;
    void setAtlas(FontAtlas* atlas);
    // Makes the atlas again when the effect it renders changed, then lays the text out.
    void effectChanged();
    void buildQuads();
    void placeLetterSprite(Sprite* letter, int letterIndex) const;
    // The colour of the text itself: the text colour of TTF and system-font labels, white for
    // the others.
    Color4B drawnTextColor() const;
    // The glyphs' vertex colour: the drawn text colour tinted by the node's.
    Color4B glyphColor(bool premultiplied) const;
    // Queues the label's quads of each texture with the colour, offset and program state.
    void queueQuads(Renderer* renderer, const Mat4& transform, const Color4B& color, const Vec2& offset,
                    GLProgramState* state, const BlendFunc& blend);

    LabelType _currentLabelType = LabelType::STRING_TEXTURE;
    std::string _utf8Text;
    std::string _systemFont = "Arial";
    float _systemFontSize = 12;
    TTFConfig _fontConfig;
    std::string _bmFontPath;
    Vec2 _bmFontOffset;
    int _charMapWidth = 0;
    int _charMapHeight = 0;
    int _charMapStart = 0;
    Texture2D* _charMapTexture = nullptr;  // retained
    FontAtlas* _fontAtlas = nullptr;       // retained; made again when the font or its effect changes
    bool _atlasDirty = true;               // the atlas must be made again before the next layout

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
    bool _blendFuncSet = false;  // a script's blend function wins over the one the font's texture needs

    int _numberOfLines = 0;
    TextLayout _layout;
    std::vector<LetterQuad> _quads;
    std::map<int, Sprite*> _letters;  // children

    // What draw queues: commands live until the next draw (the renderer points at them).
    std::vector<std::unique_ptr<QuadCommand>> _commands;
    size_t _commandsUsed = 0;
    std::vector<V3F_C4B_T2F_Quad> _drawQuads;
    GLProgramState* _effectState = nullptr;  // retained: the outline or glow colour is the label's own
    GLProgramState* _shadowState = nullptr;  // retained: the blur is the label's own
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
    // Passed on to the label that draws the text.
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override {
        _opacityModifyRGB = isOpacityModifyRGB;
        if (_label) _label->setOpacityModifyRGB(isOpacityModifyRGB);
    }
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
    // Takes the label's size and stands it where its flips mirror it in place.
    void fitToLabel();

    Label* _label = nullptr;  // child
    FontDefinition _definition;
    bool _flippedX = false;
    bool _flippedY = false;
};

} // namespace tavik2d
