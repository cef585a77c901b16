// Scene lights: creation and the direction kept as the node's rotation.
#include "engine/2d/Light.h"

#include <cmath>

namespace tavik2d {

// Creates the scene lights and keeps a light's direction as the rotation of its node.
// setRotationFromDirection turns a vector into pitch and yaw, and directionOf reads a direction
// back from a transform. The factories apply their values through the setters before they call
// init, whose result they pass on.
void BaseLight::setRotationFromDirection(const Vec3& direction) {
    if (direction.isZero()) return;
    // Yaw around y, then pitch around x, turn -z onto the direction.
    const float toDegrees = 180.f / 3.14159265358979323846f;
    float projected = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    float yaw = std::atan2(-direction.x, -direction.z);
    // For (1, 1, 0) projected is 1, yaw is -90 degrees and pitch 45. Straight up gives projected 0
    // and pitch 90, where the yaw no longer matters.
    float pitch = std::atan2(direction.y, projected);
    setRotation3D(Vec3(pitch * toDegrees, yaw * toDegrees, 0));
}

Vec3 BaseLight::directionOf(const Mat4& transform) {
    // Elements 8 to 10 are the transform's z axis, negated because an unrotated light points along
    // -z; normalizing takes out any scale.
    return Vec3(-transform.m[8], -transform.m[9], -transform.m[10]).getNormalized();
}

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color) {
    return createWith<DirectionLight>([&](DirectionLight* light) {
        light->setRotationFromDirection(direction);
        light->setColor(color);
        return light->init();
    });
}

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range) {
    return createWith<PointLight>([&](PointLight* light) {
        light->setPosition3D(position);
        light->setColor(color);
        light->setRange(range);
        return light->init();
    });
}

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range) {
    return createWith<SpotLight>([&](SpotLight* light) {
        light->setRotationFromDirection(direction);
        light->setPosition3D(position);
        light->setColor(color);
        light->setInnerAngle(innerAngle);
        light->setOuterAngle(outerAngle);
        light->setRange(range);
        return light->init();
    });
}

void SpotLight::setInnerAngle(float angle) {
    if (!takesValue("SpotLight::setInnerAngle", allFinite(angle))) return;
    // The cosine is stored with its angle, in radians, so the two must change together; a refused
    // value leaves the old pair.
    _innerAngle = angle;
    _cosInnerAngle = std::cos(angle);
}

void SpotLight::setOuterAngle(float angle) {
    if (!takesValue("SpotLight::setOuterAngle", allFinite(angle))) return;
    _outerAngle = angle;
    _cosOuterAngle = std::cos(angle);
}

AmbientLight* AmbientLight::create(const Color3B& color) {
    return createWith<AmbientLight>([&](AmbientLight* light) {
        light->setColor(color);
        return light->init();
    });
}

} // namespace tavik2d
