// The waiting screen's pictures, drawn by the program: a blue mosaic background, the play
// button (a blue drop with the word PLAY) and the glow drawn over it.
#pragma once

namespace tavik2d {
class Image;
}

constexpr int kWaitBackgroundLong = 1280, kWaitBackgroundShort = 800;
constexpr int kPlayButtonWidth = 452, kPlayButtonHeight = 544;

// New images (reference count 1) of the stated sizes; the caller releases them.
tavik2d::Image* makeWaitBackground(bool landscape);  // 1280 x 800, or 800 x 1280 in portrait
tavik2d::Image* makePlayButton();                     // 452 x 544
tavik2d::Image* makePlayShine();                      // 452 x 544
