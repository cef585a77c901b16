// What the physics classes share inside the engine: conversions to the physics library's types
// and the checks that keep script values away from its hard assertions.
#pragma once

#include "engine/base/Vec.h"

#include <chipmunk/chipmunk.h>

#include <cmath>

namespace tavik2d {
namespace physics {

inline cpVect toCp(const Vec2& v) { return cpv(v.x, v.y); }
inline Vec2 fromCp(const cpVect& v) { return Vec2(static_cast<float>(v.x), static_cast<float>(v.y)); }

// The library aborts on non-finite or negative masses and moments: values from scripts pass
// through these first.
inline bool isFinite(float value) { return std::isfinite(value); }
inline bool isFinite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline bool isUsableAmount(float value) { return std::isfinite(value) && value >= 0; }

// Degrees clockwise (the node convention) from radians counter-clockwise (the library's).
inline float degreesFromAngle(cpFloat angle) { return static_cast<float>(-angle * 180.0 / M_PI); }
inline cpFloat angleFromDegrees(float degrees) { return -static_cast<cpFloat>(degrees) * M_PI / 180.0; }

// Zeroes the body's velocities, their biases, its force and torque. Through the library's struct:
// its setters check the whole body and abort when any part is not finite.
void resetMotion(cpBody* body);

// A static body that is never in a space: the library wants a body behind every shape, and a
// shape that belongs to no physics body yet hangs from this one.
cpBody* detachedBody();

} // namespace physics
} // namespace tavik2d
