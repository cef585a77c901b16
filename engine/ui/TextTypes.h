// Alignments and effects of the text the widgets show (button titles, texts, text fields).
#pragma once

#include "engine/2d/Label.h"
#include "engine/renderer/TextLayout.h"

namespace tavik2d {
namespace ui {

// The labels that render the widgets' text take these as they are.
using TextHAlignment = tavik2d::TextHAlignment;
using TextVAlignment = tavik2d::TextVAlignment;
using LabelEffect = tavik2d::LabelEffect;

} // namespace ui
} // namespace tavik2d
