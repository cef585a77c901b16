// TrueType and OpenType fonts through FreeType: faces at a pixel size, glyph bitmaps with an
// outline or glow ring, kerning, and the installed font that fontconfig picks for a family name.
#pragma once

#include "engine/base/Data.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavik2d {

// A glyph's coverage: fill (the glyph itself) and, for faces made with an effect, the effect ring
// (the glyph grown by the outline, or its blurred glow), both of width x height bytes. left and
// top place the bitmap's top-left corner from the pen on the baseline (top upwards), in pixels.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    float advance = 0;
    std::vector<uint8_t> fill;
    std::vector<uint8_t> effect;  // empty without an effect
};

class FontFreeType {
public:
    enum class Effect { NONE, OUTLINE, GLOW };

    // The largest pixel size a glyph may be rendered at: a larger one is refused (it would not fit
    // any glyph texture).
    static constexpr int kMaxPixelSize = 1024;

    // Null, with the reason in *error, when the bytes hold no font FreeType reads or the size is
    // not in 1..kMaxPixelSize. effectSize is the outline width or the glow radius in pixels.
    static std::unique_ptr<FontFreeType> create(Data bytes, int pixelSize, Effect effect, int effectSize,
                                                std::string* error);
    ~FontFreeType();

    int getPixelSize() const { return _pixelSize; }
    // In pixels: the distance between baselines, and the baseline's depth below the line's top.
    int getLineHeight() const { return _lineHeight; }
    int getAscender() const { return _ascender; }
    // The extra pixels an effect adds around every glyph.
    int getEffectPadding() const { return _effect == Effect::NONE ? 0 : _effectSize; }
    Effect getEffect() const { return _effect; }

    // False when the face has no glyph for the character or cannot render it.
    bool renderGlyph(char32_t c, GlyphBitmap* out) const;
    // In pixels, 0 when the face has no kerning for the pair.
    float kerning(char32_t left, char32_t right) const;

private:
    FontFreeType() = default;
    struct Face;
    std::unique_ptr<Face> _face;
    Data _bytes;  // FreeType reads the face from these while it lives
    int _pixelSize = 0;
    int _lineHeight = 0;
    int _ascender = 0;
    Effect _effect = Effect::NONE;
    int _effectSize = 0;
};

// The file of the installed font fontconfig matches to a family name ("Arial" gives a metric
// or visual substitute); empty when nothing matches. Answers are remembered.
std::string findSystemFontFile(const std::string& familyName);

// The file of a font name: the name itself where it names a font file (.ttf, .otf or .ttc) that
// exists, else the installed font matched to the name (findSystemFontFile).
std::string fontFileFor(const std::string& fontName);

} // namespace tavik2d
