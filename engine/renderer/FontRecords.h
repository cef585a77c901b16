// The text records of the labels: the system-font definition (with shadow and stroke) and the TTF
// font configuration.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

#include <string>

namespace tavik2d {

struct FontShadow {
    bool shadowEnabled = false;
    Size shadowOffset;
    float shadowBlur = 0;
    float shadowOpacity = 0;
};

struct FontStroke {
    bool strokeEnabled = false;
    Color3B strokeColor = Color3B::BLACK;
    float strokeSize = 0;
};

// How a system-font label draws its text. The alignments hold the values of the label's
// horizontal (left 0, centre 1, right 2) and vertical (top 0, centre 1, bottom 2) alignments.
struct FontDefinition {
    std::string fontName = "Arial";
    int fontSize = 32;
    int alignment = 0;
    int vertAlignment = 0;
    // Zero means the text takes the size it needs.
    Size dimensions;
    Color3B fontFillColor = Color3B::WHITE;
    FontShadow shadow;
    FontStroke stroke;
};

// A TTF label's font. glyphs holds the label's glyph collection (dynamic 0, the classic set 1,
// ASCII 2, custom 3); customGlyphs is the character set of the custom collection. The record
// owns its text, so a configuration built from a script outlives the script's strings.
struct _ttfConfig {
    std::string fontFilePath;
    int fontSize = 12;
    int glyphs = 0;
    std::string customGlyphs;
    bool distanceFieldEnabled = false;
    int outlineSize = 0;
};

using TTFConfig = _ttfConfig;

} // namespace tavik2d
