// The easing curves, by number.
#include "engine/actions/Easing.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi / 2;
// How far the back curves overshoot.
constexpr float kBackOvershoot = 1.70158f;
constexpr float kDefaultPeriod = 0.3f;
constexpr float kDefaultRate = 2.0f;

float elasticIn(float t, float period) {
    if (t == 0 || t == 1) return t;
    const float s = period / 4;
    t -= 1;
    return -std::pow(2.f, 10 * t) * std::sin((t - s) * 2 * kPi / period);
}

float elasticOut(float t, float period) {
    if (t == 0 || t == 1) return t;
    const float s = period / 4;
    return std::pow(2.f, -10 * t) * std::sin((t - s) * 2 * kPi / period) + 1;
}

float bounceOut(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float backIn(float t, float s) { return t * t * ((s + 1) * t - s); }

float backOut(float t, float s) {
    t -= 1;
    return t * t * ((s + 1) * t + s) + 1;
}

// The in-out form of a curve: the in curve on the first half, the out curve on the second.
template <class In, class Out>
float inOut(float t, In in, Out out) {
    return t < 0.5f ? in(t * 2) / 2 : out(t * 2 - 1) / 2 + 0.5f;
}

// u^n and its mirror 1 - (1 - u)^n: the quadratic to quintic curves.
float powerIn(float u, int n) {
    float result = 1;
    for (int i = 0; i < n; ++i) result *= u;
    return result;
}

float powerOut(float u, int n) {
    // (u - 1)^n + 1 for odd n, 1 - (u - 1)^n for even n: 1 - (1 - u)^n either way.
    return 1 - powerIn(1 - u, n);
}

float power(EaseCurve curve, int n, float t) {
    const int form = (static_cast<int>(curve) - 1) % 3;  // 0 in, 1 out, 2 in-out
    if (form == 0) return powerIn(t, n);
    if (form == 1) return powerOut(t, n);
    return inOut(t, [n](float u) { return powerIn(u, n); }, [n](float u) { return powerOut(u, n); });
}

// One coordinate of the curve from 0 to 1 whose control points have the coordinates a and b, at
// the curve parameter s.
double editorBezier(double s, double a, double b) {
    const double u = 1 - s;
    return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
}

// The curve an easing editor draws: from (0, 0) to (1, 1) with the control points (x1, y1) and
// (x2, y2), time along x; its y at the time t. The control points' x stay within 0..1, so time
// only goes forward along the curve and every t has one point.
float editorCurve(float t, float x1, float y1, float x2, float y2) {
    if (!(t > 0)) return 0;
    if (!(t < 1)) return 1;
    const double a = std::clamp(static_cast<double>(x1), 0.0, 1.0);
    const double b = std::clamp(static_cast<double>(x2), 0.0, 1.0);
    // Newton's steps from s = t, and halving the bracket where a step leaves it or stalls.
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 40; ++i) {
        const double x = editorBezier(s, a, b) - t;
        if (std::fabs(x) < 1e-7) break;
        if (x < 0) lo = s;
        else hi = s;
        const double u = 1 - s;
        const double slope = 3 * u * u * a + 6 * u * s * (b - a) + 3 * s * s * (1 - b);
        const double next = slope > 1e-9 ? s - x / slope : -1;
        s = next > lo && next < hi ? next : (lo + hi) / 2;
    }
    return static_cast<float>(editorBezier(s, y1, y2));
}

float param(const float* params, size_t count, float otherwise) { return params && count > 0 ? params[0] : otherwise; }

} // namespace

bool isFileEaseCurve(int number) {
    return number >= static_cast<int>(EaseCurve::Custom) && number <= static_cast<int>(EaseCurve::BounceInOut);
}

namespace {

float curveValue(EaseCurve curve, float t, const float* params, size_t count) {
    switch (curve) {
    case EaseCurve::Custom:
        // Without four finite values, the plain ease in and out (3t^2 - 2t^3).
        if (!params || count < 4 || !std::isfinite(params[0] + params[1] + params[2] + params[3]))
            return editorCurve(t, 1 / 3.f, 0, 2 / 3.f, 1);
        return editorCurve(t, params[0], params[1], params[2], params[3]);
    case EaseCurve::Linear: return t;
    case EaseCurve::SineIn: return 1 - std::cos(t * kHalfPi);
    case EaseCurve::SineOut: return std::sin(t * kHalfPi);
    case EaseCurve::SineInOut: return -0.5f * (std::cos(kPi * t) - 1);
    case EaseCurve::QuadIn:
    case EaseCurve::QuadOut:
    case EaseCurve::QuadInOut: return power(curve, 2, t);
    case EaseCurve::CubicIn:
    case EaseCurve::CubicOut:
    case EaseCurve::CubicInOut: return power(curve, 3, t);
    case EaseCurve::QuartIn:
    case EaseCurve::QuartOut:
    case EaseCurve::QuartInOut: return power(curve, 4, t);
    case EaseCurve::QuintIn:
    case EaseCurve::QuintOut:
    case EaseCurve::QuintInOut: return power(curve, 5, t);
    case EaseCurve::ExpoIn: return t == 0 ? 0 : std::pow(2.f, 10 * (t - 1));
    case EaseCurve::ExpoOut: return t == 1 ? 1 : 1 - std::pow(2.f, -10 * t);
    case EaseCurve::ExpoInOut:
        if (t == 0 || t == 1) return t;
        return inOut(t, [](float u) { return std::pow(2.f, 10 * (u - 1)); },
                     [](float u) { return 1 - std::pow(2.f, -10 * u); });
    case EaseCurve::CircIn: return 1 - std::sqrt(1 - t * t);
    case EaseCurve::CircOut: return std::sqrt(1 - (t - 1) * (t - 1));
    case EaseCurve::CircInOut:
        return inOut(t, [](float u) { return 1 - std::sqrt(1 - u * u); },
                     [](float u) { return std::sqrt(1 - (u - 1) * (u - 1)); });
    case EaseCurve::ElasticIn: return elasticIn(t, param(params, count, kDefaultPeriod));
    case EaseCurve::ElasticOut: return elasticOut(t, param(params, count, kDefaultPeriod));
    case EaseCurve::ElasticInOut: {
        const float period = param(params, count, kDefaultPeriod);
        return inOut(t, [period](float u) { return elasticIn(u, period); },
                     [period](float u) { return elasticOut(u, period); });
    }
    case EaseCurve::BackIn: return backIn(t, kBackOvershoot);
    case EaseCurve::BackOut: return backOut(t, kBackOvershoot);
    case EaseCurve::BackInOut: {
        const float s = kBackOvershoot * 1.525f;
        return inOut(t, [s](float u) { return backIn(u, s); }, [s](float u) { return backOut(u, s); });
    }
    case EaseCurve::BounceIn: return 1 - bounceOut(1 - t);
    case EaseCurve::BounceOut: return bounceOut(t);
    case EaseCurve::BounceInOut:
        return inOut(t, [](float u) { return 1 - bounceOut(1 - u); }, [](float u) { return bounceOut(u); });
    case EaseCurve::RateIn: return std::pow(t, param(params, count, kDefaultRate));
    case EaseCurve::RateOut: return std::pow(t, 1 / param(params, count, kDefaultRate));
    case EaseCurve::RateInOut: {
        const float rate = param(params, count, kDefaultRate);
        return inOut(t, [rate](float u) { return std::pow(u, rate); },
                     [rate](float u) { return 1 - std::pow(1 - u, rate); });
    }
    }
    return t;
}

} // namespace

float easeCurve(EaseCurve curve, float t, const float* params, size_t count) {
    // A curve whose parameters make no number at some point (an elastic period of 0, a rate
    // below 0 at the start) is linear there: a node eased by it keeps a place.
    const float value = curveValue(curve, t, params, count);
    return std::isfinite(value) ? value : t;
}

float cubicBezierValue(float t, float p0, float p1, float p2, float p3) {
    const float u = 1 - t;
    return u * u * u * p0 + 3 * t * u * u * p1 + 3 * t * t * u * p2 + t * t * t * p3;
}

} // namespace tavik2d
