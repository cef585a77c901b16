// Text rendered on the CPU into RGBA pixels, for text textures.
#include "engine/renderer/TextImage.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/FontFreeType.h"
#include "engine/renderer/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tavik2d {

namespace {

// Source-over of a premultiplied colour with coverage onto a premultiplied pixel.
void blend(unsigned char* px, const float color[4], float coverage) {
    // The colour is scaled by coverage alone, so its components must already hold their alpha.
    // White at coverage 0.5 on an opaque black pixel gives 127.5, rounded to 128, in each colour
    // channel, while alpha stays at 127.5 + 127.5 = 255.
    const float a = color[3] * coverage;
    if (a <= 0) return;
    const float keep = 1.f - a;
    for (int k = 0; k < 3; ++k)
        px[k] = static_cast<unsigned char>(std::lround(std::min(255.f, color[k] * coverage * 255.f + px[k] * keep)));
    px[3] = static_cast<unsigned char>(std::lround(std::min(255.f, a * 255.f + px[3] * keep)));
}

} // namespace

// Renders each distinct character once, lets layoutText place them, then composites shadow, stroke
// and fill. The three outputs are written after the last check that can fail, so a false return
// leaves them as they were.
bool renderTextToImage(const std::string& text, const FontDefinition& definition, std::vector<unsigned char>* rgba,
                       int* width, int* height) {
    std::u32string codes;
    if (text.empty()) return false;
    if (!decodeUtf8Strict(text, &codes)) {
        log("Texture2D: the text is no valid UTF-8");
        return false;
    }
    const std::string file = fontFileFor(definition.fontName);
    if (file.empty()) {
        log("Texture2D: no installed font matches '%s'", definition.fontName.c_str());
        return false;
    }
    // Rounded to whole pixels: 1.5 becomes 2, while 0.4 or a negative size becomes 0 and the text
    // is drawn as if it had no stroke.
    const int stroke = definition.stroke.strokeEnabled ? std::max(0, static_cast<int>(std::lround(definition.stroke.strokeSize))) : 0;
    std::string error;
    auto font = FontFreeType::create(FileUtils::getInstance()->getDataFromFile(file), definition.fontSize,
                                     stroke > 0 ? FontFreeType::Effect::OUTLINE : FontFreeType::Effect::NONE, stroke,
                                     &error);
    if (!font) {
        log("Texture2D: cannot use the font '%s': %s", definition.fontName.c_str(), error.c_str());
        return false;
    }

    std::map<char32_t, GlyphBitmap> glyphs;
    for (char32_t c : codes) {
        // A line break is handled by the layout and needs no glyph. A character that fails to
        // render stays out of the map, which is how the metrics below report it as missing.
        if (c == U'\n' || glyphs.count(c)) continue;
        GlyphBitmap glyph;
        if (font->renderGlyph(c, &glyph)) glyphs[c] = std::move(glyph);
    }
    auto metrics = [&](char32_t c) {
        GlyphMetrics m;
        auto it = glyphs.find(c);
        // The default record has exists false, so the layout places no letter for this character.
        // That keeps glyphs.at in paint from throwing.
        if (it == glyphs.end()) return m;
        m.exists = true;
        m.advance = it->second.advance;
        m.offsetX = static_cast<float>(it->second.left);
        // The bitmap's top is measured up from the baseline, the layout's offset down from the
        // line's top. With an ascender of 20 and a top of 15 the box starts 5 below the line's
        // top.
        m.offsetY = static_cast<float>(font->getAscender() - it->second.top);
        m.width = static_cast<float>(it->second.width);
        m.height = static_cast<float>(it->second.height);
        return m;
    };
    TextLayoutSettings settings;
    settings.lineHeight = static_cast<float>(font->getLineHeight());
    settings.boxWidth = std::max(0.f, definition.dimensions.width);
    settings.boxHeight = std::max(0.f, definition.dimensions.height);
    // The alignments arrive as plain integers; clamping keeps an out-of-range value from becoming
    // an invalid enumerator, so 7 acts as 2, which is right or bottom.
    settings.hAlignment = static_cast<TextHAlignment>(std::clamp(definition.alignment, 0, 2));
    settings.vAlignment = static_cast<TextVAlignment>(std::clamp(definition.vertAlignment, 0, 2));
    const TextLayout layout = layoutText(codes, metrics, [&](char32_t a, char32_t b) { return font->kerning(a, b); },
                                         settings);

    // The extent, grown on the sides the stroke and the shadow reach when the size is the text's.
    const bool shadow = definition.shadow.shadowEnabled;
    const float sx = shadow ? definition.shadow.shadowOffset.width : 0.f;
    const float sy = shadow ? definition.shadow.shadowOffset.height : 0.f;
    float padLeft = 0, padRight = 0, padTop = 0, padBottom = 0;
    // A stroke of 2 with a shadow offset of 3 to the right pads 2 on the left and 5 on the right.
    // A fixed dimension gets no padding, and ink beyond it is clipped in paint.
    if (definition.dimensions.width <= 0) {
        padLeft = static_cast<float>(stroke) + std::max(0.f, -sx);
        padRight = static_cast<float>(stroke) + std::max(0.f, sx);
    }
    if (definition.dimensions.height <= 0) {
        // Offsets have y up, so a positive shadow height needs room above the text and a negative
        // one below it.
        padTop = static_cast<float>(stroke) + std::max(0.f, sy);
        padBottom = static_cast<float>(stroke) + std::max(0.f, -sy);
    }
    // Kept in double so that neither the product nor an oversized extent overflows an int before
    // the limits are checked. Rounding up keeps a fractional last column or row.
    const double w = std::ceil(static_cast<double>(layout.contentSize.width + padLeft + padRight));
    const double h = std::ceil(static_cast<double>(layout.contentSize.height + padTop + padBottom));
    if (w * h > kMaxTextImagePixels || w > 1e6 || h > 1e6) {
        log("Texture2D: a text image of %.0f x %.0f pixels is too large", w, h);
        return false;
    }
    *width = std::max(1, static_cast<int>(w));
    *height = std::max(1, static_cast<int>(h));
    // All zeros is transparent in premultiplied form, the state blend builds on.
    rgba->assign(static_cast<size_t>(*width) * static_cast<size_t>(*height) * 4, 0);

    const float fill[4] = {definition.fontFillColor.r / 255.f, definition.fontFillColor.g / 255.f,
                           definition.fontFillColor.b / 255.f, 1.f};
    const float strokeColor[4] = {definition.stroke.strokeColor.r / 255.f, definition.stroke.strokeColor.g / 255.f,
                                  definition.stroke.strokeColor.b / 255.f, 1.f};
    const float opacity = std::clamp(definition.shadow.shadowOpacity, 0.f, 1.f);
    // Black stays 0 when multiplied by any opacity, so this colour is already premultiplied.
    const float shadowColor[4] = {0, 0, 0, opacity};
    // Draws one coverage channel of every letter, shifted by (dx, dy) in layout space (y up).
    auto paint = [&](bool effectChannel, const float color[4], float dx, float dy) {
        for (const PlacedLetter& letter : layout.letters) {
            const GlyphBitmap& g = glyphs.at(letter.code);
            // Both channels are read with the glyph's one width and height, so each non-empty one
            // must hold width * height bytes.
            const std::vector<uint8_t>& cover = effectChannel ? g.effect : g.fill;
            if (cover.empty()) continue;
            const int x0 = static_cast<int>(std::lround(letter.box.origin.x + padLeft + dx));
            const int top = static_cast<int>(std::lround(letter.box.origin.y + letter.box.size.height + padBottom + dy));
            // Turns the y-up top edge into a top-down row. In an image 30 high, a box at y 10 of
            // height 12 with a bottom pad of 2 has its top at 24 and starts at row 6.
            const int y0 = *height - top;
            for (int y = 0; y < g.height; ++y) {
                const int py = y0 + y;
                if (py < 0 || py >= *height) continue;
                for (int x = 0; x < g.width; ++x) {
                    const int px = x0 + x;
                    if (px < 0 || px >= *width) continue;
                    const uint8_t c = cover[static_cast<size_t>(y * g.width + x)];
                    if (c == 0) continue;
                    blend(&(*rgba)[(static_cast<size_t>(py) * static_cast<size_t>(*width) + static_cast<size_t>(px)) * 4],
                          color, c / 255.f);
                }
            }
        }
    };
    // Painted from back to front: shadow, stroke, fill. With a stroke the shadow uses the outlined
    // shape, so it matches the letter's full silhouette.
    if (shadow && opacity > 0) paint(stroke > 0, shadowColor, sx, sy);
    if (stroke > 0) paint(true, strokeColor, 0, 0);
    paint(false, fill, 0, 0);
    return true;
}

} // namespace tavik2d
