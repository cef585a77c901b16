// The .fnt readers: the line-oriented text form and the block-oriented binary form.
#include "engine/2d/BMFontConfiguration.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tavik2d {

namespace {

// Page ids beyond this are not believed: the binary form stores them in one byte.
constexpr int kMaxPages = 256;
// The top of the Unicode range; addChar refuses a character whose id lies above it.
constexpr long kMaxUnicode = 0x10FFFF;

// A number of the text form; anything unreadable is 0, and huge values are clamped so the
// arithmetic on them later cannot overflow.
int toInt(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // No digits at the start leaves end where it began. Trailing text is ignored, so "12px" reads
    // as 12.
    if (end == text.c_str()) return 0;
    return static_cast<int>(std::clamp(value, -1000000L, 1000000L));
}

// The key=value fields of one line of the text form; a value may be quoted (and then hold spaces).
std::map<std::string, std::string> fieldsOf(const std::string& line, std::string* tag) {
    std::map<std::string, std::string> fields;
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    };
    skipSpace();
    const size_t tagStart = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    *tag = line.substr(tagStart, i - tagStart);
    // Each pass takes one key and its value. A word with no '=' after it is dropped, and the scan
    // goes on behind it.
    while (i < line.size()) {
        skipSpace();
        const size_t keyStart = i;
        while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\t') ++i;
        std::string key = line.substr(keyStart, i - keyStart);
        if (i >= line.size() || line[i] != '=') {
            if (key.empty()) ++i;
            continue;
        }
        ++i;  // '='
        std::string value;
        if (i < line.size() && line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            // A missing closing quote lets the value run to the end of the line. In file="a b.png"
            // the quotes stand at 5 and 13, so the value is the 13 - 5 - 1 = 7 characters from 6
            // on, and the scan resumes at 14.
            const size_t stop = close == std::string::npos ? line.size() : close;
            value = line.substr(i + 1, stop - i - 1);
            i = stop == line.size() ? stop : stop + 1;
        } else {
            const size_t valueStart = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            value = line.substr(valueStart, i - valueStart);
        }
        // A key given twice on a line keeps its last value.
        if (!key.empty()) fields[key] = value;
    }
    return fields;
}

// A missing field and an unreadable one both give 0, so a caller that must tell them apart has to
// look the key up itself.
int fieldInt(const std::map<std::string, std::string>& fields, const char* key) {
    auto it = fields.find(key);
    return it == fields.end() ? 0 : toInt(it->second);
}

// Takes a character only if its page already has a file name, so both parsers call it after all
// pages are read. A zero width or height is accepted, and a repeated id replaces the earlier
// entry.
bool addChar(BMFontConfiguration* out, long id, const BMFontChar& c) {
    if (id < 0 || id > kMaxUnicode || c.width < 0 || c.height < 0 || c.page < 0 ||
        c.page >= static_cast<int>(out->pages.size()) || out->pages[static_cast<size_t>(c.page)].empty())
        return false;
    out->chars[static_cast<char32_t>(id)] = c;
    return true;
}

void setPage(BMFontConfiguration* out, int id, const std::string& file) {
    if (id < 0 || id >= kMaxPages || file.empty()) return;
    // Ids may come in any order or with gaps: page 2 arriving first makes three entries, and 0 and
    // 1 stay empty until they are named. addChar checks for such empty names.
    if (out->pages.size() <= static_cast<size_t>(id)) out->pages.resize(static_cast<size_t>(id) + 1);
    out->pages[static_cast<size_t>(id)] = file;
}

// Reads line by line and ignores unknown tags. The result says only whether a common line was
// seen; parseBMFont checks the values afterwards.
bool parseText(const std::string& text, BMFontConfiguration* out) {
    bool sawCommon = false;
    // Characters may come before their page lines in hand-made files: keep them until the end.
    std::vector<std::pair<long, BMFontChar>> chars;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack its newline; start then lands past the end and the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        std::string tag;
        const auto fields = fieldsOf(line, &tag);
        if (tag == "info") {
            out->fontSize = fieldInt(fields, "size");
        } else if (tag == "common") {
            sawCommon = true;
            out->lineHeight = fieldInt(fields, "lineHeight");
            out->base = fieldInt(fields, "base");
            out->scaleW = fieldInt(fields, "scaleW");
            out->scaleH = fieldInt(fields, "scaleH");
        } else if (tag == "page") {
            auto file = fields.find("file");
            if (file != fields.end()) setPage(out, fieldInt(fields, "id"), file->second);
        } else if (tag == "char") {
            auto id = fields.find("id");
            // Without this check a line lacking an id would be stored as character 0.
            if (id == fields.end()) continue;
            BMFontChar c;
            c.x = fieldInt(fields, "x");
            c.y = fieldInt(fields, "y");
            c.width = fieldInt(fields, "width");
            c.height = fieldInt(fields, "height");
            c.xoffset = fieldInt(fields, "xoffset");
            c.yoffset = fieldInt(fields, "yoffset");
            c.xadvance = fieldInt(fields, "xadvance");
            c.page = fieldInt(fields, "page");
            chars.emplace_back(toInt(id->second), c);
        } else if (tag == "kerning") {
            const int first = fieldInt(fields, "first");
            const int second = fieldInt(fields, "second");
            // A negative id would turn into a huge char32_t key. Pairs need no page, so they are
            // stored at once rather than kept back like the characters.
            if (first >= 0 && second >= 0)
                out->kerning[{static_cast<char32_t>(first), static_cast<char32_t>(second)}] = fieldInt(fields, "amount");
        }
    }
    for (const auto& entry : chars) addChar(out, entry.first, entry.second);
    return sawCommon;
}

// Little-endian readers over a block; reading past the end yields 0 and marks the block short.
struct Reader {
    const unsigned char* data;
    size_t size;
    size_t at = 0;
    bool shortRead = false;

    unsigned long take(size_t bytes) {
        // A failed read also moves to the end, so every later read of one byte or more fails too
        // instead of picking up leftover bytes as another field.
        if (at + bytes > size) {
            shortRead = true;
            at = size;
            return 0;
        }
        unsigned long value = 0;
        // The lowest byte comes first: 0x34 0x12 gives 0x1234, which is 4660.
        for (size_t k = 0; k < bytes; ++k) value |= static_cast<unsigned long>(data[at + k]) << (8 * k);
        at += bytes;
        return value;
    }
    int u8() { return static_cast<int>(take(1)); }
    int u16() { return static_cast<int>(take(2)); }
    // Narrowing to 16 bits first keeps the sign: 0xFE 0xFF is 65534 unsigned but -2 here. Offsets,
    // advances and kerning amounts can be negative.
    int s16() { return static_cast<int>(static_cast<int16_t>(static_cast<uint16_t>(take(2)))); }
    unsigned long u32() { return take(4); }
};

bool parseBinary(const unsigned char* data, size_t size, BMFontConfiguration* out, std::string* error) {
    // The fourth byte, right after the "BMF" that parseBMFont has matched, is the format version.
    if (size < 4 || data[3] != 3) {
        *error = "a binary bitmap font of another version than 3";
        return false;
    }
    bool sawCommon = false;
    std::vector<std::pair<long, BMFontChar>> chars;
    size_t at = 4;
    // Each block starts with a type byte and a four-byte length; fewer than five bytes left over
    // at the end are ignored.
    while (at + 5 <= size) {
        const int type = data[at];
        Reader header{data + at + 1, 4};
        const unsigned long length = header.u32();
        at += 5;
        // Compared with what is left rather than added to at, so a huge length cannot wrap around.
        // On failure the blocks read so far stay in out.
        if (length > size - at) {
            *error = "a truncated binary bitmap font";
            return false;
        }
        Reader block{data + at, static_cast<size_t>(length)};
        // Moving past the whole block before reading it keeps the next one aligned, even when this
        // one is of an unknown type or has extra bytes.
        at += static_cast<size_t>(length);
        switch (type) {
        case 1:  // info: the size comes first
            out->fontSize = block.s16();
            break;
        case 2:  // common
            out->lineHeight = block.u16();
            out->base = block.u16();
            out->scaleW = block.u16();
            out->scaleH = block.u16();
            // A common block too short for these four fields counts as absent, and the font is
            // refused at the end.
            sawCommon = !block.shortRead;
            break;
        case 3: {  // pages: zero-terminated names one after another
            const char* names = reinterpret_cast<const char*>(block.data);
            size_t offset = 0;
            int id = 0;
            while (offset < block.size && id < kMaxPages) {
                // The search stops at the block's end, so a last name without its zero is still
                // read. With "a.png" first, len is 5 and the next name starts at offset 6.
                const size_t len = strnlen(names + offset, block.size - offset);
                setPage(out, id++, std::string(names + offset, len));
                offset += len + 1;
            }
            break;
        }
        case 4:  // chars, 20 bytes each
            // Only whole records are read: a block of 45 bytes gives two characters and the last 5
            // bytes are skipped.
            while (block.at + 20 <= block.size) {
                const unsigned long id = block.u32();
                BMFontChar c;
                c.x = block.u16();
                c.y = block.u16();
                c.width = block.u16();
                c.height = block.u16();
                c.xoffset = block.s16();
                c.yoffset = block.s16();
                c.xadvance = block.s16();
                c.page = block.u8();
                // Unused, but it must be read to complete the 20 bytes, or the next record would
                // start one byte early.
                block.u8();  // channel
                // An id out of range becomes -1, which addChar refuses.
                chars.emplace_back(id > static_cast<unsigned long>(kMaxUnicode) ? -1L : static_cast<long>(id), c);
            }
            break;
        case 5:  // kerning pairs, 10 bytes each
            while (block.at + 10 <= block.size) {
                const unsigned long first = block.u32();
                const unsigned long second = block.u32();
                const int amount = block.s16();
                out->kerning[{static_cast<char32_t>(first), static_cast<char32_t>(second)}] = amount;
            }
            break;
        default:
            break;
        }
    }
    // Added only now because the pages block may follow the chars block.
    for (const auto& entry : chars) addChar(out, entry.first, entry.second);
    if (!sawCommon) *error = "a binary bitmap font without its common block";
    return sawCommon;
}

} // namespace

// Clears out first, so nothing of an earlier font remains. When it returns false, error holds the
// reason and out may be partly filled.
bool parseBMFont(const unsigned char* data, size_t size, BMFontConfiguration* out, std::string* error) {
    *out = BMFontConfiguration();
    error->clear();
    if (!data || size == 0) {
        *error = "an empty file";
        return false;
    }
    bool read;
    // The three signature bytes choose the binary reader; anything else is tried as text, which
    // fails unless it has a common line.
    if (size >= 3 && std::memcmp(data, "BMF", 3) == 0) {
        read = parseBinary(data, size, out, error);
    } else {
        read = parseText(std::string(reinterpret_cast<const char*>(data), size), out);
        if (!read) *error = "no bitmap-font text (no common line)";
    }
    if (!read) return false;
    // Catches a lineHeight that is missing or unreadable in the text form, as both arrive here as
    // 0.
    if (out->lineHeight <= 0) {
        *error = "a bitmap font without a line height";
        return false;
    }
    // Without a named page addChar has refused every character. A font that names a page but has
    // no characters still passes.
    const bool anyPage = std::any_of(out->pages.begin(), out->pages.end(), [](const std::string& p) { return !p.empty(); });
    if (!anyPage) {
        *error = "a bitmap font that names no page image";
        return false;
    }
    return true;
}

} // namespace tavik2d
