// UTF-8 text counted and cut by characters, as the text widgets measure what scripts give them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavik2d {
namespace ui {
namespace utf8 {

// The byte offsets at which the characters of the text start, in order. False (and the offsets
// left empty) when the text is not well-formed UTF-8: a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate or a code point above U+10FFFF.
bool characterStarts(const std::string& text, std::vector<size_t>* starts);

// The number of characters. Ill-formed text counts every byte that does not continue a
// sequence, so a length is always given.
size_t length(const std::string& text);

// The first `count` characters (all of the text when it has fewer). Never splits a sequence.
std::string prefix(const std::string& text, size_t count);

// The text without its last character (the empty text stays empty).
std::string withoutLast(const std::string& text);

} // namespace utf8
} // namespace ui
} // namespace tavik2d
