// Line breaking and letter placement of label text, and the UTF-8 decoding it starts from.
#include "engine/renderer/TextLayout.h"

#include <algorithm>

namespace tavik2d {

// Each lead byte sets how many continuation bytes follow, which of its bits count, and the least
// code point that needs such a length. Text is checked and decoded in one pass.
bool decodeUtf8Strict(const std::string& text, std::u32string* out) {
    out->clear();
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // The index of the sequence's last byte must lie inside the text, which makes the reads in
        // the loop below valid.
        if (i + extra >= text.size() && extra > 0) return false;  // cut short
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // The least value rejects over-long forms: C0 80 decodes to 0, below the 0x80 a two-byte
        // sequence must reach.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        out->push_back(code);
        i += 1 + extra;
    }
    return true;
}

bool isBreakableAnywhere(char32_t c) {
    // The ranges cover whole blocks, so ideographic punctuation such as U+3001 counts as breakable
    // too.
    return (c >= 0x2E80 && c <= 0x9FFF) ||   // CJK radicals, kana, ideographs
           (c >= 0xAC00 && c <= 0xD7AF) ||   // hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) ||   // compatibility ideographs
           (c >= 0xFF00 && c <= 0xFFEF) ||   // full-width forms
           (c >= 0x20000 && c <= 0x2FFFF);   // further ideographs
}

namespace {

// A character on its line before alignment: penX runs from the line's own start, and index is its
// place in the text without line breaks.
struct Item {
    char32_t code;
    int index;
    GlyphMetrics metrics;
    float penX;
};

// The pen after the item: its advance with the label's extra spacing.
float penAfter(const Item& item, float extra) {
    return item.penX + item.metrics.advance + extra;
}

// Where the line's ink and advances end, without the extra spacing after its last letter.
float lineWidth(const std::vector<Item>& line) {
    // With three advances of 10 and an extra spacing of 2 the pens are 0, 12 and 24, and the width
    // is 34. Trailing spaces still on the line count.
    return line.empty() ? 0.f : line.back().penX + line.back().metrics.advance;
}

} // namespace

// First fills lines greedily with line-relative pens, then measures them, then turns them into
// aligned letters in y-up space. The kerning function may be empty; the glyph lookup must be
// callable.
TextLayout layoutText(const std::u32string& text, const GlyphLookup& glyphs, const KerningLookup& kerning,
                      const TextLayoutSettings& settings) {
    TextLayout layout;
    // A limit of 0 turns wrapping off, leaving explicit line breaks alone to end lines.
    const float limit = settings.boxWidth > 0 ? settings.boxWidth : std::max(0.f, settings.maxLineWidth);
    const float extra = settings.additionalKerning;
    std::vector<std::vector<Item>> lines(1);
    size_t wordStart = 0;  // where the current word starts in the current line
    bool afterBreakable = false;
    int index = 0;
    for (char32_t c : text) {
        if (c == U'\n') {
            lines.emplace_back();
            wordStart = 0;
            afterBreakable = false;
            continue;
        }
        // Counted before the glyph check, so a character without a glyph still uses up an index
        // and later letters keep their place in the text.
        const int letterIndex = index++;
        const GlyphMetrics m = glyphs(c);
        if (!m.exists) continue;
        auto* line = &lines.back();
        float pen = line->empty() ? 0.f : penAfter(line->back(), extra);
        if (!line->empty() && kerning) pen += kerning(line->back().code, c);
        // An empty line takes any letter, so one wider than the limit gets its own line. Spaces
        // may hang past the limit without causing a break. The small tolerance absorbs float
        // rounding in summed advances.
        if (limit > 0 && !line->empty() && c != U' ' && pen + m.advance > limit + 0.001f) {
            // Carry the word begun on this line over when it can start the next one; else cut here.
            std::vector<Item> carried;
            const bool breaksHere = isBreakableAnywhere(c) || afterBreakable;
            // With advances of 10 and a limit of 40, the d of "ab cd" would end at 50. The word
            // starts at 3, so c is carried over and d follows it at 10. With wordStart at 0 there
            // is nothing to leave behind, and the word is cut.
            if (!settings.breakWithoutSpaces && !breaksHere && wordStart > 0 && wordStart < line->size()) {
                carried.assign(line->begin() + static_cast<std::ptrdiff_t>(wordStart), line->end());
                line->resize(wordStart);
            }
            while (!line->empty() && line->back().code == U' ') line->pop_back();
            lines.emplace_back();
            // Adding a line may move the vector's storage, so the pointer has to be fetched again.
            line = &lines.back();
            for (Item item : carried) {
                item.penX = line->empty() ? 0.f : penAfter(line->back(), extra);
                if (!line->empty() && kerning) item.penX += kerning(line->back().code, item.code);
                line->push_back(item);
            }
            wordStart = 0;
            pen = line->empty() ? 0.f : penAfter(line->back(), extra);
            if (!line->empty() && kerning) pen += kerning(line->back().code, c);
        }
        const bool breakable = isBreakableAnywhere(c);
        if (c == U' ') {
            // The space itself is not yet on the line, hence the 1: the next word begins after it.
            wordStart = line->size() + 1;
        } else if (breakable || afterBreakable) {
            wordStart = line->size();
        }
        afterBreakable = breakable;
        line->push_back({c, letterIndex, m, pen});
    }

    // The vector holds one line even for an empty text, which has to count as none.
    layout.lines = text.empty() ? 0 : static_cast<int>(lines.size());
    float longest = 0;
    for (const auto& line : lines) {
        layout.lineWidths.push_back(lineWidth(line));
        longest = std::max(longest, layout.lineWidths.back());
    }
    if (layout.lines == 0) layout.lineWidths.clear();
    const float lineHeight = settings.lineHeight;
    const float textHeight = lineHeight * static_cast<float>(layout.lines);
    const float width = settings.boxWidth > 0 ? settings.boxWidth : longest;
    const float height = settings.boxHeight > 0 ? settings.boxHeight : textHeight;
    layout.contentSize = Size(width, height);

    // The y of the first line's top. A box 100 high with 40 of text gives 100 for top, 70 for
    // centre and 40 for bottom alignment.
    float top = height;
    if (settings.boxHeight > 0 && settings.vAlignment == TextVAlignment::CENTER) top = height - (height - textHeight) / 2;
    if (settings.boxHeight > 0 && settings.vAlignment == TextVAlignment::BOTTOM) top = textHeight;
    for (size_t i = 0; i < lines.size() && layout.lines > 0; ++i) {
        float shift = 0;
        if (settings.hAlignment == TextHAlignment::CENTER) shift = (width - layout.lineWidths[i]) / 2;
        if (settings.hAlignment == TextHAlignment::RIGHT) shift = width - layout.lineWidths[i];
        const float lineTop = top - lineHeight * static_cast<float>(i);
        layout.lineStarts.emplace_back(shift, lineTop);
        // Every item left on a line becomes a letter, including a space whose metrics exist.
        for (const Item& item : lines[i]) {
            PlacedLetter letter;
            letter.index = item.index;
            letter.code = item.code;
            letter.line = static_cast<int>(i);
            letter.pen = Vec2(shift + item.penX, lineTop);
            const GlyphMetrics& m = item.metrics;
            letter.box = Rect(letter.pen.x + m.offsetX, lineTop - m.offsetY - m.height, m.width, m.height);
            layout.letters.push_back(letter);
        }
    }
    return layout;
}

} // namespace tavik2d
