// Where two physics shapes touch: the contact points in use and the contact normal.
#pragma once

#include "engine/base/Vec.h"

namespace tavik2d {

struct PhysicsContactData {
    static constexpr int POINT_MAX = 4;

    Vec2 points[POINT_MAX];
    // How many of points are in use, from the first.
    int count = 0;
    Vec2 normal;
};

} // namespace tavik2d
