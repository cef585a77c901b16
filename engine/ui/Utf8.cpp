// UTF-8 text counted and cut by characters.
#include "engine/ui/Utf8.h"

#include <cstdint>

namespace tavik2d {
namespace ui {
namespace utf8 {

namespace {

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the sequence a lead byte starts, 0 for a byte that cannot lead.
size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Where the character after the one starting at `at` starts, for lenient walks: a lead byte and
// the continuation bytes that follow it.
size_t nextLenient(const std::string& text, size_t at) {
    ++at;
    while (at < text.size() && isContinuation(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

} // namespace

bool characterStarts(const std::string& text, std::vector<size_t>* starts) {
    std::vector<size_t> found;
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t n = sequenceLength(lead);
        if (n == 0 || at + n > text.size()) return false;
        uint32_t code = n == 1 ? lead : lead & (0xFF >> (n + 1));
        for (size_t i = 1; i < n; ++i) {
            const auto c = static_cast<unsigned char>(text[at + i]);
            if (!isContinuation(c)) return false;
            code = (code << 6) | (c & 0x3F);
        }
        static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        found.push_back(at);
        at += n;
    }
    if (starts) *starts = std::move(found);
    return true;
}

size_t length(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text)
        if (!isContinuation(c)) ++count;
    return count;
}

std::string prefix(const std::string& text, size_t count) {
    size_t at = 0;
    // Skip continuation bytes that begin ill-formed text: they belong to no character.
    while (at < text.size() && isContinuation(static_cast<unsigned char>(text[at]))) ++at;
    for (size_t taken = 0; taken < count && at < text.size(); ++taken) at = nextLenient(text, at);
    return text.substr(0, at);
}

std::string withoutLast(const std::string& text) {
    if (text.empty()) return text;
    size_t at = text.size() - 1;
    while (at > 0 && isContinuation(static_cast<unsigned char>(text[at]))) --at;
    return text.substr(0, at);
}

} // namespace utf8
} // namespace ui
} // namespace tavik2d
