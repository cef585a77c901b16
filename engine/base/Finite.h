// Checks that keep numbers which are not finite (or too large) away from the libraries that
// cannot take them.
#pragma once

#include "engine/base/Log.h"
#include "engine/base/Mat4.h"
#include "engine/base/Quaternion.h"
#include "engine/base/Vec.h"

#include <cfloat>
#include <cmath>

namespace tavik2d {

// Whether every number of the value lies within [-most, most]; never for one that is not a number.
inline bool isWithin(bool, float) { return true; }
inline bool isWithin(float v, float most) { return std::fabs(v) <= most; }
inline bool isWithin(const Vec2& v, float most) { return isWithin(v.x, most) && isWithin(v.y, most); }
inline bool isWithin(const Vec3& v, float most) {
    return isWithin(v.x, most) && isWithin(v.y, most) && isWithin(v.z, most);
}
inline bool isWithin(const Quaternion& q, float most) {
    return isWithin(q.x, most) && isWithin(q.y, most) && isWithin(q.z, most) && isWithin(q.w, most);
}
inline bool isWithin(const Mat4& m, float most) {
    for (float e : m.m)
        if (!isWithin(e, most)) return false;
    return true;
}

template <class... T>
bool allWithin(float most, const T&... values) {
    return (isWithin(values, most) && ...);
}

template <class... T>
bool allFinite(const T&... values) {
    return allWithin(FLT_MAX, values...);
}

// A place a computed value lands in (a node's transform, a grid's vertex) that keeps its last
// finite value when the new one is not finite, whatever made it: an action's overflow, an ease,
// an effect, a script. Only the first refusal is logged, so one refused every frame does not
// fill the log.
class FiniteGuard {
public:
    explicit constexpr FiniteGuard(const char* where) : _where(where) {}

    template <class... T>
    bool takes(const T&... values) {
        if (allFinite(values...)) return true;
        if (!_logged) {
            _logged = true;
            log("%s: a value that is not a finite number is refused; the last finite one is kept", _where);
        }
        return false;
    }

private:
    const char* _where;
    bool _logged = false;
};

// Logs that `where` refused a value; false, for `return refuseValue(...)` and conditions.
inline bool refuseValue(const char* where) {
    log("%s: a value the simulation cannot take is refused", where);
    return false;
}

// Whether ok holds; logs the refusal of `where` when it does not.
inline bool takesValue(const char* where, bool ok) { return ok || refuseValue(where); }

} // namespace tavik2d
