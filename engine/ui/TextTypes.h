// Alignments and effects of the text the widgets show (button titles, texts, text fields).
#pragma once

namespace tavik2d {
namespace ui {

// The widgets keep these as their own state; the labels that render them learn them when the
// label family can lay text out by alignment and draw effects.
enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };
enum class LabelEffect { NORMAL, OUTLINE, SHADOW, GLOW, ALL };

} // namespace ui
} // namespace tavik2d
