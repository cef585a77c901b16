// The colour value types Color3B, Color4B and Color4F, and the blending pair BlendFunc.
#pragma once

#include <cstdint>

namespace tavik2d {

// Plain values for colours held as bytes or as floats, plus a source and destination factor pair
// that can be compared and ordered. Conversions between the colour types are explicit, since they
// can lose alpha or precision: bytes become floats by dividing by 255, and floats become bytes by
// cutting to 0..1 and rounding. shownColor does its arithmetic in floats and goes to bytes only at
// the end. The named constants are declared inside their types and defined at the bottom, where
// the types are complete.
struct Color4B;
struct Color4F;

struct Color3B {
    uint8_t r = 0, g = 0, b = 0;

    constexpr Color3B() = default;
    constexpr Color3B(uint8_t rr, uint8_t gg, uint8_t bb) : r(rr), g(gg), b(bb) {}
    // Drops alpha.
    explicit Color3B(const Color4B& c);
    // Each component is cut and rounded on its own, and alpha isn't multiplied in: 0.5 becomes
    // 127.5 and then 128, while negative values and NaN become 0.
    explicit Color3B(const Color4F& c);

    bool operator==(const Color3B& c) const { return r == c.r && g == c.g && b == c.b; }
    bool operator!=(const Color3B& c) const { return !(*this == c); }

    static const Color3B WHITE, YELLOW, BLUE, GREEN, RED, MAGENTA, BLACK, ORANGE, GRAY;
};

struct Color4B {
    uint8_t r = 0, g = 0, b = 0, a = 0;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t rr, uint8_t gg, uint8_t bb, uint8_t aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Opaque unless told otherwise, whereas a default-constructed Color4B has alpha 0.
    explicit Color4B(const Color3B& c, uint8_t alpha = 255) : r(c.r), g(c.g), b(c.b), a(alpha) {}
    explicit Color4B(const Color4F& c);

    bool operator==(const Color4B& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const Color4B& c) const { return !(*this == c); }

    static const Color4B WHITE, YELLOW, BLUE, GREEN, RED, MAGENTA, BLACK, ORANGE, GRAY;
};

// Components in 0..1.
struct Color4F {
    // Nothing here enforces the range; values outside it stay as they are until a conversion to
    // bytes cuts them.
    float r = 0, g = 0, b = 0, a = 0;

    constexpr Color4F() = default;
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Alpha is stored as given, on the float scale, while the colour bytes are divided by 255: a
    // byte of 51 becomes 0.2.
    explicit Color4F(const Color3B& c, float alpha = 1.f);
    explicit Color4F(const Color4B& c);

    // Exact comparison with no tolerance, so computed colours may differ by a rounding error, and
    // a NaN component makes a colour unequal even to itself.
    bool operator==(const Color4F& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const Color4F& c) const { return !(*this == c); }

    static const Color4F WHITE, YELLOW, BLUE, GREEN, RED, MAGENTA, BLACK, ORANGE, GRAY;
};

// Source and destination factors with the GL enumeration values.
struct BlendFunc {
    // The default pair is {ZERO, ZERO}, which is not equal to DISABLE.
    unsigned int src = 0;
    unsigned int dst = 0;

    // Unscoped, so the factors go into src and dst without a cast.
    enum : unsigned int {
        FACTOR_ZERO = 0,
        FACTOR_ONE = 1,
        FACTOR_SRC_COLOR = 0x0300,
        FACTOR_ONE_MINUS_SRC_COLOR = 0x0301,
        FACTOR_SRC_ALPHA = 0x0302,
        FACTOR_ONE_MINUS_SRC_ALPHA = 0x0303,
        FACTOR_DST_ALPHA = 0x0304,
        FACTOR_ONE_MINUS_DST_ALPHA = 0x0305,
        FACTOR_DST_COLOR = 0x0306,
        FACTOR_ONE_MINUS_DST_COLOR = 0x0307,
    };

    constexpr BlendFunc() = default;
    constexpr BlendFunc(unsigned int s, unsigned int d) : src(s), dst(d) {}

    bool operator==(const BlendFunc& f) const { return src == f.src && dst == f.dst; }
    bool operator!=(const BlendFunc& f) const { return !(*this == f); }
    // Orders by src, then by dst, in agreement with ==, so pairs can be keys of a sorted
    // container: {1, 0} comes before {1, 0x0303}, and both before {0x0302, 1}.
    bool operator<(const BlendFunc& f) const { return src < f.src || (src == f.src && dst < f.dst); }

    // {ONE, ZERO}: blending off.
    static const BlendFunc DISABLE;
    // {ONE, ONE_MINUS_SRC_ALPHA}
    static const BlendFunc ALPHA_PREMULTIPLIED;
    // {SRC_ALPHA, ONE_MINUS_SRC_ALPHA}
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    // {SRC_ALPHA, ONE}
    static const BlendFunc ADDITIVE;
};

// A vertex colour as it is shown: its own colour tinted by a displayed colour and faded by a
// displayed opacity (0..1), its colour premultiplied by its alpha where the blend takes the source
// as it comes (a source factor of ONE). Components past 0..1 are cut when made bytes.
Color4B shownColor(const Color4F& own, const Color3B& tint, float opacity, bool premultiply);


// Being inline, these can sit in a header that many sources include and still be one object each.
inline const Color3B Color3B::WHITE{255, 255, 255};
inline const Color3B Color3B::YELLOW{255, 255, 0};
inline const Color3B Color3B::BLUE{0, 0, 255};
inline const Color3B Color3B::GREEN{0, 255, 0};
inline const Color3B Color3B::RED{255, 0, 0};
inline const Color3B Color3B::MAGENTA{255, 0, 255};
inline const Color3B Color3B::BLACK{0, 0, 0};
inline const Color3B Color3B::ORANGE{255, 127, 0};
inline const Color3B Color3B::GRAY{166, 166, 166};

inline const Color4B Color4B::WHITE{255, 255, 255, 255};
inline const Color4B Color4B::YELLOW{255, 255, 0, 255};
inline const Color4B Color4B::BLUE{0, 0, 255, 255};
inline const Color4B Color4B::GREEN{0, 255, 0, 255};
inline const Color4B Color4B::RED{255, 0, 0, 255};
inline const Color4B Color4B::MAGENTA{255, 0, 255, 255};
inline const Color4B Color4B::BLACK{0, 0, 0, 255};
inline const Color4B Color4B::ORANGE{255, 127, 0, 255};
inline const Color4B Color4B::GRAY{166, 166, 166, 255};

inline const Color4F Color4F::WHITE{1, 1, 1, 1};
inline const Color4F Color4F::YELLOW{1, 1, 0, 1};
inline const Color4F Color4F::BLUE{0, 0, 1, 1};
inline const Color4F Color4F::GREEN{0, 1, 0, 1};
inline const Color4F Color4F::RED{1, 0, 0, 1};
inline const Color4F Color4F::MAGENTA{1, 0, 1, 1};
inline const Color4F Color4F::BLACK{0, 0, 0, 1};
// Green 0.5 converts to byte 128, while the byte ORANGE constants hold 127, so a converted
// constant doesn't compare equal to them.
inline const Color4F Color4F::ORANGE{1, 0.5f, 0, 1};
// 0.65 * 255 is 165.75, which rounds to the 166 of the byte GRAY constants.
inline const Color4F Color4F::GRAY{0.65f, 0.65f, 0.65f, 1};

inline const BlendFunc BlendFunc::DISABLE{BlendFunc::FACTOR_ONE, BlendFunc::FACTOR_ZERO};
inline const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{BlendFunc::FACTOR_ONE, BlendFunc::FACTOR_ONE_MINUS_SRC_ALPHA};
inline const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{BlendFunc::FACTOR_SRC_ALPHA, BlendFunc::FACTOR_ONE_MINUS_SRC_ALPHA};
inline const BlendFunc BlendFunc::ADDITIVE{BlendFunc::FACTOR_SRC_ALPHA, BlendFunc::FACTOR_ONE};

} // namespace tavik2d
