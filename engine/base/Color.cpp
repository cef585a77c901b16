// Conversions between the byte and float colour types.
#include "engine/base/Color.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

namespace {

// Rounds rather than truncates, so byte -> float -> byte gives the byte back.
uint8_t toByte(float component) {
    if (!(component > 0)) return 0;  // also NaN
    return static_cast<uint8_t>(std::lround(std::min(component, 1.f) * 255.f));
}

float toFloat(uint8_t component) {
    return component / 255.f;
}

} // namespace

Color3B::Color3B(const Color4B& c) : r(c.r), g(c.g), b(c.b) {}

Color3B::Color3B(const Color4F& c) : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)) {}

Color4B::Color4B(const Color4F& c) : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)), a(toByte(c.a)) {}

Color4F::Color4F(const Color3B& c, float alpha)
    : r(toFloat(c.r)), g(toFloat(c.g)), b(toFloat(c.b)), a(alpha) {}

Color4F::Color4F(const Color4B& c) : r(toFloat(c.r)), g(toFloat(c.g)), b(toFloat(c.b)), a(toFloat(c.a)) {}

Color4B shownColor(const Color4F& own, const Color3B& tint, float opacity, bool premultiply) {
    const float alpha = own.a * opacity;
    const float rgb = premultiply ? alpha : 1.f;
    return Color4B(Color4F(own.r * tint.r / 255.f * rgb, own.g * tint.g / 255.f * rgb, own.b * tint.b / 255.f * rgb,
                           alpha));
}

} // namespace tavik2d
