// Text layout: where each letter of a text goes, given its font's metrics and a label's box,
// alignment, wrapping, line height and extra spacing.
#pragma once

#include "engine/base/Geometry.h"

#include <functional>
#include <string>
#include <vector>

namespace tavik2d {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

// One character's metrics in points. A character the font lacks has exists false: it takes no
// room and is not drawn. offsetX runs from the pen to the glyph box's left edge, offsetY from the
// line's top down to the box's top edge.
struct GlyphMetrics {
    bool exists = false;
    float advance = 0;
    float offsetX = 0;
    float offsetY = 0;
    float width = 0;
    float height = 0;
};

struct TextLayoutSettings {
    float lineHeight = 0;
    // The box: zero means as large as the text. A width wraps the lines; a height places the
    // lines vertically by the alignment.
    float boxWidth = 0;
    float boxHeight = 0;
    // Wraps like a box width where there is none.
    float maxLineWidth = 0;
    TextHAlignment hAlignment = TextHAlignment::LEFT;
    TextVAlignment vAlignment = TextVAlignment::TOP;
    float additionalKerning = 0;
    // Lines may break inside words (else only at spaces, and inside a word wider than the line).
    bool breakWithoutSpaces = false;
};

// A letter with a glyph box, in the label's space (y up, origin at the bottom left).
struct PlacedLetter {
    int index = 0;       // among the text's characters, line breaks not counted
    char32_t code = 0;
    int line = 0;
    Rect box;            // the glyph box
    Vec2 pen;            // the pen on the line's top when the letter was placed
};

struct TextLayout {
    int lines = 0;               // 0 for an empty text
    Size contentSize;            // the box where it is set, else the text's extent
    std::vector<float> lineWidths;
    std::vector<Vec2> lineStarts;       // each line's left end on its top, alignment applied
    std::vector<PlacedLetter> letters;  // letters that have a glyph box (not spaces)
};

using GlyphLookup = std::function<GlyphMetrics(char32_t)>;
using KerningLookup = std::function<float(char32_t, char32_t)>;

TextLayout layoutText(const std::u32string& text, const GlyphLookup& glyphs, const KerningLookup& kerning,
                      const TextLayoutSettings& settings);

// The code points of UTF-8 text. False for malformed text (a stray continuation byte, a cut or
// over-long sequence, a surrogate, a value beyond U+10FFFF); *out then holds what came before.
bool decodeUtf8Strict(const std::string& text, std::u32string* out);

// Characters where a line may break without a space: ideographs, kana and hangul.
bool isBreakableAnywhere(char32_t c);

} // namespace tavik2d
