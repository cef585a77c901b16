// Records of the navigation mesh: an agent's parameters and an off-mesh link's end points.
#pragma once

#include "engine/base/Vec.h"

#include <cstdint>

namespace tavik2d {

// The update flags are a mask of the crowd's steering features (1 anticipate turns, 2 avoid
// obstacles, 4 separate, 8 and 16 optimise the path by visibility and by topology); the default 27
// is all but separation. The two ranges default to 12 and 30 radii.
struct NavMeshAgentParam {
    float radius = 0.6f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    float collisionQueryRange = 0.6f * 12.0f;
    float pathOptimizationRange = 0.6f * 30.0f;
    float separationWeight = 2.0f;
    uint8_t updateFlags = 27;
    uint8_t obstacleAvoidanceType = 3;
    uint8_t queryFilterType = 0;
};

// The two ends of the off-mesh link an agent is crossing.
struct OffMeshLinkData {
    Vec3 startPosition;
    Vec3 endPosition;
};

} // namespace tavik2d
