// What a physics ray cast reports for each shape it hits.
#pragma once

#include "engine/base/Vec.h"

namespace tavik2d {

class PhysicsShape;

struct PhysicsRayCastInfo {
    // The shape hit; null when the report carries none.
    PhysicsShape* shape = nullptr;
    Vec2 start;
    Vec2 end;
    Vec2 contact;
    Vec2 normal;
    // Where along the ray the contact lies, 0 at start, 1 at end.
    float fraction = 0;
    // The caller's value, handed through unchanged.
    void* data = nullptr;
};

} // namespace tavik2d
