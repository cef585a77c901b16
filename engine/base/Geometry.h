// The 2D geometry value types Size, Rect and AffineTransform.
#pragma once

#include "engine/base/Vec.h"

namespace tavik2d {

// Plain float value types for 2D layout: a Rect is a Vec2 origin plus a Size, and an
// AffineTransform maps points and sizes. The short arithmetic is inline, while joining rectangles
// and combining or inverting maps are defined out of line. Comparisons are exact, with no
// tolerance, so values that went through different roundings can differ. No constructor or setter
// normalizes a negative size, so code that reads the edges has to allow for one.
struct Size {
    float width = 0;
    float height = 0;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    explicit Size(const Vec2& v) : width(v.x), height(v.y) {}
    explicit operator Vec2() const { return Vec2(width, height); }

    void setSize(float w, float h) { width = w; height = h; }
    bool equals(const Size& s) const { return *this == s; }

    Size operator+(const Size& s) const { return Size(width + s.width, height + s.height); }
    Size operator-(const Size& s) const { return Size(width - s.width, height - s.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }
    Size operator/(float a) const { return Size(width / a, height / a); }
    bool operator==(const Size& s) const { return width == s.width && height == s.height; }
    bool operator!=(const Size& s) const { return !(*this == s); }

    static const Size ZERO;
};

// Defined after the class because Size is incomplete inside its own body; inline lets every file
// that includes the header share one object.
inline const Size Size::ZERO{0, 0};

// An axis-aligned rectangle; origin is its bottom-left corner when the size is not negative.
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}

    void setRect(float x, float y, float w, float h) { origin.set(x, y); size.setSize(w, h); }

    // The min getters return the origin as it stands: with x 10 and width -4, getMinX is 10 and
    // getMaxX is 6, and containsPoint then accepts no x.
    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2; }
    float getMaxY() const { return origin.y + size.height; }

    // Edges count as inside.
    bool containsPoint(const Vec2& p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    // Rectangles that only touch along an edge intersect.
    bool intersectsRect(const Rect& r) const {
        // Tests for a gap: two rectangles miss each other when one ends before the other begins on
        // either axis. Spans 0..10 and 10..20 leave none, as 10 < 10 is false.
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    // The smallest rectangle holding both.
    Rect unionWithRect(const Rect& r) const;
    // ZERO is not a neutral start for merging, since its corner at the origin counts: ZERO merged
    // with (5, 5, 2, 2) gives (0, 0, 7, 7).
    void merge(const Rect& r) { *this = unionWithRect(r); }
    bool equals(const Rect& r) const { return *this == r; }

    bool operator==(const Rect& r) const { return origin == r.origin && size == r.size; }
    bool operator!=(const Rect& r) const { return !(*this == r); }

    static const Rect ZERO;
};

inline const Rect Rect::ZERO{0, 0, 0, 0};

// A 2D affine map: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1;
    float tx = 0, ty = 0;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(float aa, float bb, float cc, float dd, float ttx, float tty)
        : a(aa), b(bb), c(cc), d(dd), tx(ttx), ty(tty) {}

    Vec2 apply(const Vec2& p) const { return Vec2(a * p.x + c * p.y + tx, b * p.x + d * p.y + ty); }
    // A size has no position, so tx and ty are left out. The result may be negative: a quarter
    // turn (a 0, b 1, c -1, d 0) maps 4 x 2 to -2 x 4.
    Size apply(const Size& s) const { return Size(a * s.width + c * s.height, b * s.width + d * s.height); }
    // The map that applies this first, then t.
    AffineTransform concat(const AffineTransform& t) const;
    // Unchanged when singular.
    AffineTransform invert() const;

    bool operator==(const AffineTransform& t) const {
        return a == t.a && b == t.b && c == t.c && d == t.d && tx == t.tx && ty == t.ty;
    }
    bool operator!=(const AffineTransform& t) const { return !(*this == t); }

    static const AffineTransform IDENTITY;
};

inline const AffineTransform AffineTransform::IDENTITY{1, 0, 0, 1, 0, 0};

} // namespace tavik2d
