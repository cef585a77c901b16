// Text drawn into an image: what a text texture holds.
#pragma once

#include "engine/renderer/FontRecords.h"

#include <string>
#include <vector>

namespace tavik2d {

// The most pixels a text image may have (64 MB of RGBA); a larger one is refused. Whether GL
// takes the texture is the texture's own concern when it is drawn.
constexpr double kMaxTextImagePixels = 16.0 * 1024 * 1024;

// Draws the text with the definition's font (an installed font matched to the name, or a font
// file), size, fill colour, stroke, shadow, alignments and dimensions into premultiplied RGBA
// pixels, rows top-down. The image is the dimensions, or the text's extent (grown by the stroke
// and the shadow's offset) where they are zero. False (logged) for an empty or malformed text, a
// font that cannot be read, or an image of more than kMaxTextImagePixels.
bool renderTextToImage(const std::string& text, const FontDefinition& definition, std::vector<unsigned char>* rgba,
                       int* width, int* height);

} // namespace tavik2d
