// The material of a physics body or shape.
#pragma once

namespace tavik2d {

struct PhysicsMaterial {
    float density = 0;
    float restitution = 0;
    float friction = 0;

    constexpr PhysicsMaterial() = default;
    constexpr PhysicsMaterial(float d, float r, float f) : density(d), restitution(r), friction(f) {}
};

// Density 0.1, restitution 0.5, friction 0.5: what a body gets when no material is given.
inline constexpr PhysicsMaterial PHYSICSBODY_MATERIAL_DEFAULT{0.1f, 0.5f, 0.5f};

// Density, restitution and friction 0: what a shape gets when no material is given.
inline constexpr PhysicsMaterial PHYSICSSHAPE_MATERIAL_DEFAULT{0.f, 0.f, 0.f};

} // namespace tavik2d
