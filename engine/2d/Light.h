// Scene lights: ambient, directional, point and spot lights, as nodes that hold their light state.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Finite.h"

namespace tavik2d {

enum class LightType {
    DIRECTIONAL = 0,
    POINT = 1,
    SPOT = 2,
    AMBIENT = 3,
};

// Which lights shine on a node: a node is lit by the lights whose flag is in its light mask.
enum class LightFlag {
    LIGHT0 = 1,
    LIGHT1 = 1 << 1,
    LIGHT2 = 1 << 2,
    LIGHT3 = 1 << 3,
    LIGHT4 = 1 << 4,
    LIGHT5 = 1 << 5,
    LIGHT6 = 1 << 6,
    LIGHT7 = 1 << 7,
    LIGHT8 = 1 << 8,
    LIGHT9 = 1 << 9,
    LIGHT10 = 1 << 10,
    LIGHT11 = 1 << 11,
    LIGHT12 = 1 << 12,
    LIGHT13 = 1 << 13,
    LIGHT14 = 1 << 14,
    LIGHT15 = 1 << 15,
};

// A light's colour is its node colour. Directional and spot lights shine down their local -z
// axis, so their direction is the node's rotation.
class BaseLight : public Node {
public:
    virtual LightType getLightType() const = 0;

    float getIntensity() const { return _intensity; }
    // A value that is not finite, or below 0, is refused with a log line (lit meshes would turn
    // black, or a light would darken what it shines on).
    void setIntensity(float intensity) {
        if (takesValue("BaseLight::setIntensity", allFinite(intensity) && intensity >= 0)) _intensity = intensity;
    }
    LightFlag getLightFlag() const { return _lightFlag; }
    void setLightFlag(LightFlag flag) { _lightFlag = flag; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }

protected:
    // Whether a range can be taken; logs the refusal of `where` when it cannot.
    static bool takesRange(const char* where, float range) {
        return takesValue(where, allFinite(range) && range >= 0);
    }
    // Turns the node so that its -z axis points along direction (a zero direction changes nothing).
    void setRotationFromDirection(const Vec3& direction);
    // The -z axis of a transform, normalised.
    static Vec3 directionOf(const Mat4& transform);

    float _intensity = 1.f;
    LightFlag _lightFlag = LightFlag::LIGHT0;
    bool _enabled = true;
};

class DirectionLight : public BaseLight {
public:
    TV_CREATE_FUNC(DirectionLight)
    static DirectionLight* create(const Vec3& direction, const Color3B& color);

    LightType getLightType() const override { return LightType::DIRECTIONAL; }
    void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
    // In the parent's space.
    Vec3 getDirection() const { return directionOf(getNodeToParentTransform()); }
    Vec3 getDirectionInWorld() const { return directionOf(getNodeToWorldTransform()); }
};

class PointLight : public BaseLight {
public:
    TV_CREATE_FUNC(PointLight)
    static PointLight* create(const Vec3& position, const Color3B& color, float range);

    LightType getLightType() const override { return LightType::POINT; }
    // How far the light reaches; a range that is not finite, or below 0, is refused with a log line.
    float getRange() const { return _range; }
    void setRange(float range) {
        if (takesRange("PointLight::setRange", range)) _range = range;
    }

protected:
    float _range = 0;
};

// Angles in radians, measured from the direction to the cone's edge: full light inside the inner
// angle, fading out to nothing at the outer angle.
class SpotLight : public BaseLight {
public:
    TV_CREATE_FUNC(SpotLight)
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color,
                             float innerAngle, float outerAngle, float range);

    LightType getLightType() const override { return LightType::SPOT; }
    void setDirection(const Vec3& direction) { setRotationFromDirection(direction); }
    Vec3 getDirection() const { return directionOf(getNodeToParentTransform()); }
    Vec3 getDirectionInWorld() const { return directionOf(getNodeToWorldTransform()); }
    // As a point light's; angles that are not finite are refused with a log line.
    void setRange(float range) {
        if (takesRange("SpotLight::setRange", range)) _range = range;
    }
    float getRange() const { return _range; }
    void setInnerAngle(float angle);
    float getInnerAngle() const { return _innerAngle; }
    float getCosInnerAngle() const { return _cosInnerAngle; }
    void setOuterAngle(float angle);
    float getOuterAngle() const { return _outerAngle; }
    float getCosOuterAngle() const { return _cosOuterAngle; }

protected:
    float _range = 0;
    float _innerAngle = 0;
    float _cosInnerAngle = 1;
    float _outerAngle = 0;
    float _cosOuterAngle = 1;
};

// Light from every side at once: only its colour and intensity count.
class AmbientLight : public BaseLight {
public:
    TV_CREATE_FUNC(AmbientLight)
    static AmbientLight* create(const Color3B& color);

    LightType getLightType() const override { return LightType::AMBIENT; }
};

} // namespace tavik2d
