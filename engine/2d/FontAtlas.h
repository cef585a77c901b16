// Font atlases: the glyph textures of a font with each letter's place in them and its metrics,
// for TTF and system fonts (rendered on demand), bitmap fonts and character maps.
#pragma once

#include "engine/2d/BMFontConfiguration.h"
#include "engine/renderer/FontFreeType.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavik2d {

class Texture2D;

// Where a letter is in its atlas texture (pixels, top-left origin) and how it sits on a line
// (points): offsetX from the pen to its left edge, offsetY from the line's top down to its top.
struct FontLetterDefinition {
    float U = 0;
    float V = 0;
    float width = 0;
    float height = 0;
    float offsetX = 0;
    float offsetY = 0;
    float xAdvance = 0;
    int textureID = 0;
    bool validDefinition = false;
};

class FontAtlas : public Ref {
public:
    enum class Kind { TTF, BMFONT, CHARMAP };

    ~FontAtlas() override;

    Kind getKind() const { return _kind; }
    // True when the letter is in the atlas; TTF atlases render missing letters in prepareLetters.
    bool getLetterDefinition(char32_t c, FontLetterDefinition* out) const;
    // Renders the letters of the text the atlas does not hold yet (TTF only). A letter the font
    // lacks, or too large for a texture, is logged once and left out.
    void prepareLetters(const std::u32string& text);
    // Null past the last texture.
    Texture2D* getTexture(int id) const;
    int getTextureCount() const { return static_cast<int>(_pages.size()); }
    // Points per pixel of its textures: the content scale factor it was made under, inverted (a
    // label made before the factor changed keeps its letters).
    float getPointsPerPixel() const { return _scale; }
    // In points.
    float getLineHeight() const { return _lineHeight; }
    // How far below a line's top its baseline runs, in points.
    float getAscender() const { return _ascender; }
    float getKerning(char32_t left, char32_t right) const;
    // The letters' texels hold the fill in red and the effect ring in green (alpha: the larger),
    // rather than white with coverage in every channel.
    bool hasEffectChannel() const { return _effectChannel; }
    // The textures' pixels have premultiplied alpha.
    bool isPremultiplied() const { return _premultiplied; }

private:
    friend class FontAtlasCache;
    // A page's pixels are its texture's (the only copy the atlas keeps): luminance and alpha,
    // both the glyph's coverage, or RGBA with an effect channel.
    struct Page {
        Texture2D* texture = nullptr;  // retained
    };

    FontAtlas() = default;
    bool addGlyph(char32_t c);
    Page* newPage();

    Kind _kind = Kind::TTF;
    std::string _key;
    std::unordered_map<char32_t, FontLetterDefinition> _letters;
    std::vector<Page> _pages;
    float _lineHeight = 0;
    float _ascender = 0;
    float _scale = 1;  // points per pixel
    bool _effectChannel = false;
    bool _premultiplied = true;

    // TTF: the face and the shelf being filled.
    std::unique_ptr<FontFreeType> _font;
    std::unordered_map<char32_t, bool> _missing;
    int _pageSize = 512;
    int _shelfX = 0;
    int _shelfY = 0;
    int _shelfHeight = 0;

    // Bitmap fonts: the kerning pairs.
    std::unique_ptr<BMFontConfiguration> _bmfont;
};

// The atlases in use, one per font, size and effect. The cache does not keep an atlas alive: the
// labels that use it retain it, and the last one to let go ends it. Each getter returns an
// autoreleased atlas or null (logged) when the font cannot be read.
class FontAtlasCache {
public:
    using Effect = FontFreeType::Effect;

    static FontAtlas* getFontAtlasTTF(const std::string& fontFile, float fontSize, Effect effect = Effect::NONE,
                                      int effectSize = 0);
    // The installed font fontconfig matches to the name; a name that is a font file is that file.
    static FontAtlas* getFontAtlasSystem(const std::string& fontName, float fontSize, Effect effect = Effect::NONE,
                                         int effectSize = 0);
    static FontAtlas* getFontAtlasFNT(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    // The font file a system-font name stands for: the name itself when it is a font file, else
    // fontconfig's match. Empty when there is none.
    static std::string systemFontFile(const std::string& fontName);

private:
    friend class FontAtlas;
    static std::unordered_map<std::string, FontAtlas*>& atlases();
};

} // namespace tavik2d
