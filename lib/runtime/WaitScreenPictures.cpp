// Drawing the waiting screen's pictures pixel by pixel.
#include "lib/runtime/WaitScreenPictures.h"

#include "engine/platform/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using tavik2d::Image;

namespace {

// RGBA pixels, rows from the top.
struct Canvas {
    // Zero-filled, so a pixel that is never set stays fully transparent. The size is computed as
    // size_t before the multiplications.
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
    // Overwrites the pixel without blending, so the last call for a point wins. Points outside the
    // canvas are dropped.
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
    // The Image comes from new and is handed to the caller, who must release it.
    Image* image() const {
        auto* made = new Image();
        made->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8);
        return made;
    }
    int width, height;
    std::vector<uint8_t> pixels;
};

// The drop: a circle with a point above it.
constexpr float kDropCentreX = kPlayButtonWidth / 2.f, kDropCentreY = 330.f, kDropRadius = 200.f, kDropTip = 24.f;

// The union of the circle and a triangle that reaches up to the tip.
bool insideDrop(float x, float y) {
    const float dx = x - kDropCentreX, dy = y - kDropCentreY;
    if (dx * dx + dy * dy <= kDropRadius * kDropRadius) return true;
    // The half width grows from 0 at y = 24 to the full radius at y = 330, where it meets the
    // circle; at y = 177 it is 200 * 153 / 306 = 100.
    if (y < kDropTip || y > kDropCentreY) return false;
    // Between the tip and the circle's middle the drop widens evenly.
    return std::fabs(dx) <= kDropRadius * (y - kDropTip) / (kDropCentreY - kDropTip);
}

// 5 x 7 letters of the word on the button, one row per string.
const char* const kLetters[4][7] = {
    {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."},
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"},
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},
    {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."},
};

} // namespace

Image* makeWaitBackground(bool landscape) {
    const int width = landscape ? kWaitBackgroundLong : kWaitBackgroundShort;
    const int height = landscape ? kWaitBackgroundShort : kWaitBackgroundLong;
    constexpr int kTile = 40;
    Canvas canvas(width, height);
    for (int y = 0; y < height; ++y) {
        const float t = static_cast<float>(y) / static_cast<float>(height - 1);  // 0 at the top
        for (int x = 0; x < width; ++x) {
            // Each mosaic tile a little lighter or darker than the gradient under it.
            const unsigned tile = static_cast<unsigned>((x / kTile) * 7919 + (y / kTile) * 104729);
            // The unsigned product wraps and its top four bits give 0 to 15, so the shade runs
            // from -8 to 7. It depends on the tile's indices alone: a tile has one shade, and each
            // run draws the same picture.
            const int shade = static_cast<int>((tile * 2654435761u) >> 28) - 8;
            // The first row and column of each tile form the darker joint.
            const bool grout = x % kTile == 0 || y % kTile == 0;
            const int r = static_cast<int>(40 - 30 * t) + shade;
            const int g = static_cast<int>(120 - 80 * t) + shade;
            const int b = static_cast<int>(210 - 110 * t) + shade;
            const int dim = grout ? 20 : 0;
            // The clamp matters near the bottom: red can reach 10 - 8 - 20 = -18, which the cast
            // alone would turn into 238.
            canvas.set(x, y, static_cast<uint8_t>(std::clamp(r - dim, 0, 255)), static_cast<uint8_t>(std::clamp(g - dim, 0, 255)),
                       static_cast<uint8_t>(std::clamp(b - dim, 0, 255)), 255);
        }
    }
    return canvas.image();
}

Image* makePlayButton() {
    Canvas canvas(kPlayButtonWidth, kPlayButtonHeight);
    for (int y = 0; y < kPlayButtonHeight; ++y)
        for (int x = 0; x < kPlayButtonWidth; ++x)
            if (insideDrop(x + 0.5f, y + 0.5f)) canvas.set(x, y, 30, 110, 225, 255);
    // The word, in white, across the middle of the drop.
    constexpr int kScale = 12, kGap = 12;
    // Four letters of 60 pixels and three gaps of 12 make 276, so the word starts at x = 88.
    const int wordWidth = 4 * 5 * kScale + 3 * kGap;
    const int left = (kPlayButtonWidth - wordWidth) / 2;
    const int top = static_cast<int>(kDropCentreY) - 7 * kScale / 2;
    for (int letter = 0; letter < 4; ++letter)
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 5; ++column) {
                if (kLetters[letter][row][column] != '#') continue;
                // Each letter cell becomes a 12 x 12 block: letter 1, row 6, column 4 starts at
                // (208, 360).
                const int x0 = left + letter * (5 * kScale + kGap) + column * kScale, y0 = top + row * kScale;
                for (int y = y0; y < y0 + kScale; ++y)
                    for (int x = x0; x < x0 + kScale; ++x) canvas.set(x, y, 255, 255, 255, 255);
            }
    return canvas.image();
}

// White everywhere; only the alpha falls off with the distance from the drop's centre.
Image* makePlayShine() {
    Canvas canvas(kPlayButtonWidth, kPlayButtonHeight);
    const float reach = kDropRadius + 20;
    for (int y = 0; y < kPlayButtonHeight; ++y)
        for (int x = 0; x < kPlayButtonWidth; ++x) {
            const float distance = std::hypot(x + 0.5f - kDropCentreX, y + 0.5f - kDropCentreY);
            // Without the lower limit of 0, squaring would make the negative values beyond the
            // reach positive again and light up the corners.
            const float glow = std::max(0.f, 1.f - distance / reach);
            // Squaring softens the edge: halfway out, at distance 110, alpha is 255 * 0.25,
            // rounded to 64.
            canvas.set(x, y, 255, 255, 255, static_cast<uint8_t>(std::lround(255 * glow * glow)));
        }
    return canvas.image();
}
