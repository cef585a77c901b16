// Bitmap-font files (.fnt): their characters, pages and kerning, read from the text or the binary form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavik2d {

// One character of a bitmap font, in the pixels of its page image.
struct BMFontChar {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int xoffset = 0;   // from the pen to the character's left edge
    int yoffset = 0;   // from the line's top down to the character's top edge
    int xadvance = 0;
    int page = 0;
};

struct BMFontConfiguration {
    int fontSize = 0;    // the size the font was made at (info size), may be negative or 0
    int lineHeight = 0;
    int base = 0;        // from the line's top down to the baseline
    int scaleW = 0;      // the page images' size as the file states it
    int scaleH = 0;
    std::vector<std::string> pages;   // image files by page id, as written (relative to the .fnt)
    std::unordered_map<char32_t, BMFontChar> chars;
    std::map<std::pair<char32_t, char32_t>, int> kerning;

    int kerningOf(char32_t first, char32_t second) const {
        auto it = kerning.find({first, second});
        return it == kerning.end() ? 0 : it->second;
    }
};

// Reads a .fnt file's bytes, the text form ("info ...", "common ...", "page ...", "char ...",
// "kerning ...") or the binary form ("BMF" and version 3). Characters on a page the file does not
// name, with a negative size, or with an id outside Unicode are left out. False, with the reason
// in *error, when the bytes are neither form or name no page or no line height.
bool parseBMFont(const unsigned char* data, size_t size, BMFontConfiguration* out, std::string* error);

} // namespace tavik2d
