// Camera actions: move the point a node is seen from.
#pragma once

#include "engine/actions/IntervalActions.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Vec.h"

namespace tavik2d {

// Shows its target as seen from an eye point towards a centre, with an up direction: the target
// turns about its anchor point (plus the centre) as that view turns it, by the additional
// transform it is given whenever one of them changes while the action runs; how far the eye is
// changes nothing, the window keeps its own. The eye starts on the z axis (0, 0, FLT_EPSILON),
// the centre at the origin, up along y.
class ActionCamera : public ActionInterval {
public:
    TV_CREATE_PLAIN(ActionCamera)
    ActionCamera();

    void setEye(float x, float y, float z);
    void setEye(const Vec3& eye);
    const Vec3& getEye() const { return _eye; }
    void setCenter(const Vec3& center);
    const Vec3& getCenter() const { return _center; }
    void setUp(const Vec3& up);
    const Vec3& getUp() const { return _up; }

    ActionCamera* clone() const override;
    ActionCamera* reverse() const override;

protected:
    void updateTransform();

    Vec3 _center;
    Vec3 _eye;
    Vec3 _up;
};

// Orbits the eye around the centre on a sphere: the radius and the two angles (degrees; z from
// the z axis, x around it) move from their start values by their deltas. A radius of NaN starts
// from where the eye is.
class OrbitCamera : public ActionCamera {
public:
    TV_CREATE_PLAIN(OrbitCamera)
    static OrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                               float angleX, float deltaAngleX);
    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                          float angleX, float deltaAngleX);

    // The eye's place relative to the centre: the radius in units of the view's eye distance,
    // the zenith and azimuth in radians. Null pointers are skipped.
    void sphericalRadius(float* r, float* zenith, float* azimuth);

    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _radius = 0;
    float _deltaRadius = 0;
    float _angleZ = 0;
    float _deltaAngleZ = 0;
    float _angleX = 0;
    float _deltaAngleX = 0;
    // In radians, as the orbit runs.
    float _radZ = 0;
    float _radDeltaZ = 0;
    float _radX = 0;
    float _radDeltaX = 0;
};

} // namespace tavik2d
