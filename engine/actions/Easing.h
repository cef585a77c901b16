// The easing curves: how much of its way a motion has gone at a share of its time. One table for
// the easing actions, timeline frames, armature movements and legacy action frames.
#pragma once

#include <cstddef>

namespace tavik2d {

// The curves by the numbers that files and scripts give them.
enum class EaseCurve : int {
    Custom = -1,  // the Bezier curve of an easing editor: control points (x1, y1), (x2, y2)
    Linear = 0,
    SineIn, SineOut, SineInOut,           // 1 to 3
    QuadIn, QuadOut, QuadInOut,           // 4 to 6
    CubicIn, CubicOut, CubicInOut,        // 7 to 9
    QuartIn, QuartOut, QuartInOut,        // 10 to 12
    QuintIn, QuintOut, QuintInOut,        // 13 to 15
    ExpoIn, ExpoOut, ExpoInOut,           // 16 to 18
    CircIn, CircOut, CircInOut,           // 19 to 21
    ElasticIn, ElasticOut, ElasticInOut,  // 22 to 24
    BackIn, BackOut, BackInOut,           // 25 to 27
    BounceIn, BounceOut, BounceInOut,     // 28 to 30
    // Curves whose shape is a parameter of their own; files do not name them.
    RateIn = 100, RateOut, RateInOut,
};

// Whether a file's number names a curve of the table (-1 to 30).
bool isFileEaseCurve(int number);

// The eased share at the share t of the time (0 at 0, 1 at 1; the elastic and back curves leave
// 0..1 on the way). The parameters: Custom takes the two control points x1, y1, x2, y2 of a
// cubic Bezier from (0, 0) to (1, 1), time along x, as an easing editor shows them (the x are
// held within 0..1; a plain ease in and out without four values), the elastic curves their
// period (0.3 without one), the rate curves their power (2 without one). A number outside the
// table is linear.
float easeCurve(EaseCurve curve, float t, const float* params = nullptr, size_t count = 0);

// The one-dimensional cubic Bezier of the four values p0 to p3 at t: p0 at 0, p3 at 1 (the curve
// of the Bezier ease action, whose four values are its own).
float cubicBezierValue(float t, float p0, float p1, float p2, float p3);

} // namespace tavik2d
