// Camera actions.
#include "engine/actions/CameraActions.h"

#include "engine/2d/Node.h"
#include "engine/base/Mat4.h"
#include "engine/base/Stage.h"

#include <cfloat>
#include <cmath>

namespace tavik2d {

namespace {

// Turns a node as if it were seen from a camera placed at an eye point. Each change of eye, centre
// or up rebuilds a look-at matrix and hands it to the target as an additional transform; without a
// target only the values are kept. The orbit variant computes the eye from a radius and two angles
// that change linearly with progress, then sets it through the same path. Its angles come in as
// degrees and are used as radians, and its radius counts in multiples of the stage's eye distance.
const float kPi = 3.14159265358979323846f;

float radians(float degrees) {
    return degrees * kPi / 180;
}

float zEye() {
    float z = Stage::get()->getZEye();
    // sphericalRadius divides by this, so a zero or negative distance is replaced by 1.
    return z > 0 ? z : 1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ActionCamera

ActionCamera::ActionCamera() : _center(0, 0, 0), _eye(0, 0, FLT_EPSILON), _up(0, 1, 0) {}

void ActionCamera::setEye(float x, float y, float z) {
    setEye(Vec3(x, y, z));
}

void ActionCamera::setEye(const Vec3& eye) {
    _eye = eye;
    updateTransform();
}

void ActionCamera::setCenter(const Vec3& center) {
    _center = center;
    updateTransform();
}

void ActionCamera::setUp(const Vec3& up) {
    _up = up;
    updateTransform();
}

ActionCamera* ActionCamera::clone() const {
    ActionCamera* copy = ActionCamera::create();
    if (!copy) return nullptr;
    copy->initWithDuration(_duration);
    copy->_eye = _eye;
    copy->_center = _center;
    copy->_up = _up;
    return copy;
}

ActionCamera* ActionCamera::reverse() const {
    // A camera's change has no opposite of its own kind: the copy looks the same way.
    return clone();
}

void ActionCamera::updateTransform() {
    if (!_target) return;
    // The node turns as it would look from the eye, in its own place: the view keeps its own
    // eye, so only the turn counts. The node's centre stays where it is, however far the eye.
    Mat4 look;
    Mat4::createLookAt(_eye, _center, _up, &look);
    // Elements 12 to 14 hold the translation; clearing them leaves only the rotation.
    look.m[12] = look.m[13] = look.m[14] = 0;
    Mat4 toCentre, fromCentre;
    Mat4::createTranslation(_center.x, _center.y, _center.z, &toCentre);
    Mat4::createTranslation(-_center.x, -_center.y, -_center.z, &fromCentre);
    // The rightmost matrix acts first: the centre moves to the origin, the turn happens there, and
    // the centre moves back.
    look = toCentre * look * fromCentre;
    // Seen about the target's anchor point, as the node turns about it.
    Vec2 anchor = _target->getAnchorPointInPoints();
    Mat4 toAnchor, fromAnchor;
    Mat4::createTranslation(anchor.x, anchor.y, 0, &toAnchor);
    Mat4::createTranslation(-anchor.x, -anchor.y, 0, &fromAnchor);
    Mat4 transform = toAnchor * look * fromAnchor;
    _target->setAdditionalTransform(&transform);
}

// ---------------------------------------------------------------------------------------------
// OrbitCamera

OrbitCamera* OrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX) {
    return createWith<OrbitCamera>([&](OrbitCamera* o) {
        return o->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
    });
}

bool OrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX) {
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    // Only the changes are converted here. The start angles may be NaN, meaning "from where the
    // eye is now", and are settled in startWithTarget.
    _radDeltaZ = radians(deltaAngleZ);
    _radDeltaX = radians(deltaAngleX);
    return ActionInterval::initWithDuration(t);
}

void OrbitCamera::sphericalRadius(float* r, float* zenith, float* azimuth) {
    Vec3 offset = _eye - _center;
    float radius = offset.length();
    float planar = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // An eye straight above the centre along z has no planar distance; the tiny value avoids 0 / 0
    // and gives azimuth 0.
    if (planar == 0) planar = FLT_EPSILON;
    if (radius == 0) radius = FLT_EPSILON;
    // Rounding can push the ratio slightly past 1, where acos would return NaN, hence the clamp.
    if (zenith) *zenith = std::acos(std::fmax(-1.f, std::fmin(1.f, offset.z / radius)));
    if (azimuth) {
        float a = std::asin(std::fmax(-1.f, std::fmin(1.f, offset.y / planar)));
        *azimuth = offset.x < 0 ? kPi - a : a;
    }
    if (r) *r = radius / zEye();
}

OrbitCamera* OrbitCamera::clone() const {
    return OrbitCamera::create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

void OrbitCamera::startWithTarget(Node* target) {
    ActionCamera::startWithTarget(target);
    float r = 0, zenith = 0, azimuth = 0;
    sphericalRadius(&r, &zenith, &azimuth);
    // A NaN radius or angle takes its value from the current eye and centre, so the orbit begins
    // without a jump.
    if (std::isnan(_radius)) _radius = r;
    _radZ = std::isnan(_angleZ) ? zenith : radians(_angleZ);
    _radX = std::isnan(_angleX) ? azimuth : radians(_angleX);
}

void OrbitCamera::update(float t) {
    float r = (_radius + _deltaRadius * t) * zEye();
    float za = _radZ + _radDeltaZ * t;
    float xa = _radX + _radDeltaX * t;
    // Spherical to Cartesian coordinates, with za measured from the z axis and xa around it.
    // Radius 1 with both angles 0 puts the eye at the centre plus (0, 0, zEye()); za at 90 degrees
    // moves it to (zEye(), 0, 0) from the centre.
    setEye(_center.x + r * std::sin(za) * std::cos(xa), _center.y + r * std::sin(za) * std::sin(xa),
           _center.z + r * std::cos(za));
}

} // namespace tavik2d
