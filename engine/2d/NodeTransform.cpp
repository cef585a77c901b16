// The node's geometry and transforms: place, scale, turn, skew, anchor and size, and the matrices
// made of them.
#include "engine/2d/Node.h"

#include "engine/base/Finite.h"
#include "engine/base/Log.h"
#include "engine/events/Touch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavik2d {

namespace {

uint32_t bitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float toRadians(float degrees) {
    return degrees * 3.14159265358979323846f / 180.f;
}

AffineTransform affineOf(const Mat4& m) {
    return AffineTransform(m.m[0], m.m[1], m.m[4], m.m[5], m.m[12], m.m[13]);
}

Mat4 matOf(const AffineTransform& t) {
    Mat4 m;
    m.m[0] = t.a;
    m.m[1] = t.b;
    m.m[4] = t.c;
    m.m[5] = t.d;
    m.m[12] = t.tx;
    m.m[13] = t.ty;
    return m;
}
Vec2 apply(const Mat4& m, const Vec2& p) {
    Vec3 v(p.x, p.y, 0);
    m.transformPoint(&v);
    return Vec2(v.x, v.y);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Geometry

namespace {

// Where a node's transform lands: a place, scale, turn or skew that is not finite (an action's
// overflow, NaN from anywhere) leaves the node with its last finite one.
FiniteGuard positionGuard("Node: the position");
FiniteGuard scaleGuard("Node: the scale");
FiniteGuard rotationGuard("Node: the rotation");
FiniteGuard skewGuard("Node: the skew");
FiniteGuard transformGuard("Node: the transform");
// Finite transforms composed into one that is not: see getNodeToParentTransform(ancestor).
FiniteGuard composedGuard("Node: the transform in the world (a node keeps its parent's; it is not drawn)");

} // namespace

void Node::markTransformDirty() {
    _transformDirty = true;
    _inverseDirty = true;
    _transformUpdated = true;
}

void Node::setPosition(const Vec2& position) {
    setPosition(position.x, position.y);
}

void Node::setPosition(float x, float y) {
    if (_position.x == x && _position.y == y && !_usingNormalizedPosition) return;
    if (!positionGuard.takes(x, y)) return;
    _position.set(x, y);
    _usingNormalizedPosition = false;
    markTransformDirty();
}

void Node::getPosition(float* x, float* y) const {
    if (x) *x = _position.x;
    if (y) *y = _position.y;
}

void Node::setPositionX(float x) {
    setPosition(x, _position.y);
}

void Node::setPositionY(float y) {
    setPosition(_position.x, y);
}

void Node::setPositionZ(float z) {
    if (getPositionZ() == z || !positionGuard.takes(z)) return;
    extras().positionZ = z;
    markTransformDirty();
}

void Node::setPosition3D(const Vec3& position) {
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

Vec3 Node::getPosition3D() const {
    return Vec3(_position.x, _position.y, getPositionZ());
}

void Node::setNormalizedPosition(const Vec2& position) {
    if (!positionGuard.takes(position)) return;
    extras().normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

void Node::placeAtNormalizedPosition() const {
    if (!_usingNormalizedPosition || !_normalizedPositionDirty || !_parent) return;
    const Size& size = _parent->getContentSize();
    auto* self = const_cast<Node*>(this);
    const Vec2& normalized = getNormalizedPosition();
    self->_position.set(normalized.x * size.width, normalized.y * size.height);
    _normalizedPositionDirty = false;
    _transformDirty = true;
    _inverseDirty = true;
}

void Node::setScaleX(float scaleX) {
    if (_scaleX == scaleX || !scaleGuard.takes(scaleX)) return;
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY || !scaleGuard.takes(scaleY)) return;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ || !scaleGuard.takes(scaleZ)) return;
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale) {
    if (!scaleGuard.takes(scale)) return;
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
}

void Node::setScale(float scaleX, float scaleY) {
    if (!scaleGuard.takes(scaleX, scaleY)) return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

float Node::getScale() const {
    if (_scaleX != _scaleY) log("Node::getScale: the x and y scales differ, returning the x scale");
    return _scaleX;
}

void Node::setRotation(float rotation) {
    if ((_rotationZ_X == rotation && _rotationZ_Y == rotation) || !rotationGuard.takes(rotation)) return;
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
}

float Node::getRotation() const {
    if (_rotationZ_X != _rotationZ_Y)
        log("Node::getRotation: the skew rotations differ, returning the x one");
    return _rotationZ_X;
}

void Node::setRotationSkewX(float rotationX) {
    if (_rotationZ_X == rotationX || !rotationGuard.takes(rotationX)) return;
    _rotationZ_X = rotationX;
    markTransformDirty();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZ_Y == rotationY || !rotationGuard.takes(rotationY)) return;
    _rotationZ_Y = rotationY;
    markTransformDirty();
}

void Node::setRotation3D(const Vec3& rotation) {
    if (!rotationGuard.takes(rotation)) return;
    // Kept without a record only when both tilts are exactly +0.
    if (_extras || bitsOf(rotation.x) != 0 || bitsOf(rotation.y) != 0) {
        extras().rotationX = rotation.x;
        _extras->rotationY = rotation.y;
    }
    _rotationZ_X = _rotationZ_Y = rotation.z;
    markTransformDirty();
}

Vec3 Node::getRotation3D() const {
    return _extras ? Vec3(_extras->rotationX, _extras->rotationY, _rotationZ_X) : Vec3(0, 0, _rotationZ_X);
}

void Node::setRotationQuat(const Quaternion& quat) {
    // Euler angles (x, then y, then z; degrees, z clockwise) of the rotation. Worked in double on
    // the unit quaternion: a scaled one means the same rotation, and float rounding would push
    // the sine of the y angle past 1 near the poles. Something that is no rotation (zero or not
    // finite) turns the node back to none.
    double x = quat.x, y = quat.y, z = quat.z, w = quat.w;
    const double norm = std::sqrt(x * x + y * y + z * z + w * w);
    if (!(norm > 0.0) || !std::isfinite(norm)) {
        setRotation3D(Vec3(0.f, 0.f, 0.f));
        return;
    }
    x /= norm, y /= norm, z /= norm, w /= norm;
    const double sinY = std::clamp(2.0 * (w * y - z * x), -1.0, 1.0);
    const double xSinCos = 2.0 * (w * x + y * z), xCosCos = 1.0 - 2.0 * (x * x + y * y);
    const double cosY = std::hypot(xSinCos, xCosCos);
    constexpr double kPi = 3.14159265358979323846;
    double rx, ry = std::atan2(sinY, cosY), rz;
    if (cosY < 1e-6) {
        // y at +-90 degrees: x and z turn about one axis and only their sum or difference is
        // known; both terms above are rounding noise. Put the whole turn into z.
        rx = 0.0;
        ry = std::copysign(kPi / 2.0, sinY);
        rz = 2.0 * std::atan2(z, w);
    } else {
        rx = std::atan2(xSinCos, xCosCos);
        rz = std::atan2(2.0 * (w * z + x * y), 1.0 - 2.0 * (y * y + z * z));
    }
    rz = std::remainder(rz, 2.0 * kPi);  // the pole's doubled angle back into -180..180
    const double toDegrees = 180.0 / kPi;
    setRotation3D(Vec3(static_cast<float>(rx * toDegrees), static_cast<float>(ry * toDegrees),
                       static_cast<float>(-rz * toDegrees)));
}

Quaternion Node::getRotationQuat() const {
    const float rotationX = _extras ? _extras->rotationX : 0, rotationY = _extras ? _extras->rotationY : 0;
    Quaternion qx(Vec3::UNIT_X, toRadians(rotationX));
    Quaternion qy(Vec3::UNIT_Y, toRadians(rotationY));
    Quaternion qz(Vec3::UNIT_Z, -toRadians(_rotationZ_X));
    Quaternion qzy, result;
    Quaternion::multiply(qz, qy, &qzy);
    Quaternion::multiply(qzy, qx, &result);
    return result;
}

void Node::setSkewX(float skewX) {
    if (getSkewX() == skewX || !skewGuard.takes(skewX)) return;
    extras().skewX = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY) {
    if (getSkewY() == skewY || !skewGuard.takes(skewY)) return;
    extras().skewY = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (anchorPoint == _anchorPoint) return;
    _anchorPoint = anchorPoint;
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize) {
    if (contentSize == _contentSize) return;
    _contentSize = contentSize;
    _contentSizeDirty = true;
    markTransformDirty();
    // Children placed by normalized positions follow the new size.
    for (Node* child : _children) {
        if (child->_usingNormalizedPosition) {
            child->_normalizedPositionDirty = true;
            child->markTransformDirty();
        }
    }
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore == _ignoreAnchorPointForPosition) return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setVisible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    if (_visible) markTransformDirty();
}

Rect Node::getBoundingBox() const {
    const Mat4& m = getNodeToParentTransform();
    Vec2 corners[4] = {apply(m, Vec2(0, 0)), apply(m, Vec2(_contentSize.width, 0)),
                       apply(m, Vec2(0, _contentSize.height)),
                       apply(m, Vec2(_contentSize.width, _contentSize.height))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// ---------------------------------------------------------------------------------------------
// Transforms

void Node::updateTransform() {
    for (Node* child : _children) child->updateTransform();
}

namespace {

// The sine and cosine of a clockwise angle in degrees. Worked out whenever a turned node's
// transform is: a kept copy would take room in every node, turned or not.
void sinCos(float degrees, float* sine, float* cosine) {
    const float radians = toRadians(degrees);
    *sine = std::sin(radians);
    *cosine = std::cos(radians);
}


} // namespace

const Mat4& Node::getNodeToParentTransform() const {
    applyNormalizedPosition();
    if (!_transformDirty) return _transform;
    // Most nodes turn in the plane alike on both axes, neither tilted nor skewed, with no
    // additional transform: the matrix computeTransform makes of them, with fewer questions
    // asked (on the angles' bits: either zero is zero).
    const uint32_t turn = bitsOf(_rotationZ_X);
    if (turn != bitsOf(_rotationZ_Y) || _useAdditionalTransform || (_extras && _extras->posed())) {
        computeTransform();
        return _transform;
    }
    float sine = 0, cosine = 1;
    if (turn << 1) sinCos(_rotationZ_X, &sine, &cosine);
    const float a = cosine * _scaleX, b = -sine * _scaleX, c = sine * _scaleY, d = cosine * _scaleY;
    float x = _position.x;
    float y = _position.y;
    const Vec2 anchor = anchorInPoints();
    const float ax = anchor.x, ay = anchor.y;
    if (_ignoreAnchorPointForPosition) {
        x += ax;
        y += ay;
    }
    if ((bitsOf(ax) | bitsOf(ay)) << 1) {
        x += a * -ax + c * -ay;
        y += b * -ax + d * -ay;
    }
    _transformDirty = false;
    // Finite parts can still overflow together (a huge scale times the anchor's offset).
    if (!transformGuard.takes(a, b, c, d, x, y, _scaleZ)) return _transform;
    float* m = _transform.m;
    m[0] = a, m[1] = b, m[2] = 0, m[3] = 0;
    m[4] = c, m[5] = d, m[6] = 0, m[7] = 0;
    m[8] = 0, m[9] = 0, m[10] = _scaleZ, m[11] = 0;
    m[12] = x, m[13] = y, m[14] = 0, m[15] = 1;
    return _transform;
}

bool Node::Extras::posed() const {
    return ((bitsOf(rotationX) | bitsOf(rotationY) | bitsOf(skewX) | bitsOf(skewY)) << 1) != 0 || bitsOf(positionZ) != 0;
}

__attribute__((noinline)) void Node::computeTransform() const {
    Mat4 result(Mat4::UNINITIALIZED);
    const Vec2 anchor = anchorInPoints();
    const Extras* pose = _extras.get();
    const float positionZ = pose ? pose->positionZ : 0, rotationX = pose ? pose->rotationX : 0;
    const float rotationY = pose ? pose->rotationY : 0, skewX = pose ? pose->skewX : 0, skewY = pose ? pose->skewY : 0;
    float x = _position.x;
    float y = _position.y;
    if (_ignoreAnchorPointForPosition) {
        x += anchor.x;
        y += anchor.y;
    }

    if (rotationX == 0 && rotationY == 0) {
        // Turned in the plane: the 2x2 part, its skew and the anchor's offset worked out
        // directly. Clockwise degrees: rotationSkewY turns the x axis, rotationSkewX the y axis.
        float sinX = 0, cosX = 1, sinY = 0, cosY = 1;
        if (_rotationZ_X != 0) sinCos(_rotationZ_X, &sinX, &cosX);
        if (_rotationZ_Y == _rotationZ_X) {
            sinY = sinX;
            cosY = cosX;
        } else if (_rotationZ_Y != 0) {
            const float ry = toRadians(_rotationZ_Y);
            sinY = std::sin(ry);
            cosY = std::cos(ry);
        }
        // Columns (a, b) and (c, d).
        float a = cosY * _scaleX, b = -sinY * _scaleX, c = sinX * _scaleY, d = cosX * _scaleY;
        if (skewX != 0 || skewY != 0) {
            // Times the skew, whose columns are (1, tan skewY) and (tan skewX, 1).
            const float tanY = std::tan(toRadians(skewY)), tanX = std::tan(toRadians(skewX));
            const float a2 = a + c * tanY, b2 = b + d * tanY;
            c = a * tanX + c;
            d = b * tanX + d;
            a = a2;
            b = b2;
        }
        // Times the translation by minus the anchor point.
        if (anchor.x != 0 || anchor.y != 0) {
            x += a * -anchor.x + c * -anchor.y;
            y += b * -anchor.x + d * -anchor.y;
        }
        float* m = result.m;
        m[0] = a, m[1] = b, m[2] = 0, m[3] = 0;
        m[4] = c, m[5] = d, m[6] = 0, m[7] = 0;
        m[8] = 0, m[9] = 0, m[10] = _scaleZ, m[11] = 0;
        m[12] = x, m[13] = y, m[14] = positionZ, m[15] = 1;
    } else {
        Mat4 m;
        Mat4::createRotation(getRotationQuat(), &m);
        m.scale(_scaleX, _scaleY, _scaleZ);
        m.m[12] = x;
        m.m[13] = y;
        m.m[14] = positionZ;
        if (skewX != 0 || skewY != 0) {
            Mat4 skew;
            skew.m[1] = std::tan(toRadians(skewY));
            skew.m[4] = std::tan(toRadians(skewX));
            m.multiply(skew);
        }
        if (anchor.x != 0 || anchor.y != 0)
            m.translate(-anchor.x, -anchor.y, 0);
        result = m;
    }
    if (_useAdditionalTransform && _extras && _extras->additionalTransform)
        result.multiply(*_extras->additionalTransform);
    _transformDirty = false;
    // Finite parts can still overflow together (a huge scale times the anchor's offset).
    if (transformGuard.takes(result)) _transform = result;
}

Mat4 Node::getNodeToParentTransform(Node* ancestor) const {
    Mat4 t = getNodeToParentTransform();
    for (Node* p = _parent; p && p != ancestor; p = p->_parent) t = p->getNodeToParentTransform() * t;
    if (__builtin_expect(allFinite(t), 1)) return t;
    // Finite transforms overflowed together. Composed from the top, as a visit does, a node whose
    // own transform would take it out of range keeps the one above it (the last finite one on
    // the way down), so no place a script reads is infinite or not a number; the visit does not
    // draw such a node.
    std::vector<const Node*> chain;
    for (const Node* p = this; p && p != ancestor; p = p->_parent) chain.push_back(p);
    t = Mat4::IDENTITY;
    for (auto p = chain.rbegin(); p != chain.rend(); ++p) {
        const Mat4 next = t * (*p)->getNodeToParentTransform();
        if (composedGuard.takes(next)) t = next;
    }
    return t;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    return affineOf(getNodeToParentTransform());
}

AffineTransform Node::getNodeToParentAffineTransform(Node* ancestor) const {
    return affineOf(getNodeToParentTransform(ancestor));
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    if (!transformGuard.takes(transform)) return;
    _transform = transform;
    _transformDirty = false;
    _inverseDirty = true;
    _transformUpdated = true;
}

const Mat4& Node::getParentToNodeTransform() const {
    std::unique_ptr<Mat4>& kept = const_cast<Node*>(this)->extras().inverse;
    if (_inverseDirty || _transformDirty || !kept) {
        const Mat4 inverse = getNodeToParentTransform().getInversed();
        if (kept) *kept = inverse;
        else kept = std::make_unique<Mat4>(inverse);
        _inverseDirty = false;
    }
    return *kept;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    return affineOf(getParentToNodeTransform());
}

Mat4 Node::getNodeToWorldTransform() const {
    return getNodeToParentTransform(nullptr);
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    return affineOf(getNodeToWorldTransform());
}

Mat4 Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return affineOf(getWorldToNodeTransform());
}

void Node::setAdditionalTransform(Mat4* additionalTransform) {
    if (additionalTransform) {
        std::unique_ptr<Mat4>& kept = extras().additionalTransform;
        if (kept) *kept = *additionalTransform;
        else kept = std::make_unique<Mat4>(*additionalTransform);
        _useAdditionalTransform = true;
    } else {
        _useAdditionalTransform = false;
    }
    markTransformDirty();
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform) {
    Mat4 m = matOf(additionalTransform);
    setAdditionalTransform(&m);
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return apply(getWorldToNodeTransform(), worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return apply(getNodeToWorldTransform(), nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - anchorInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + anchorInPoints());
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const {
    if (!touch) return Vec2::ZERO;
    return convertToNodeSpace(touch->getLocation());
}

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const {
    if (!touch) return Vec2::ZERO;
    return convertToNodeSpaceAR(touch->getLocation());
}

} // namespace tavik2d
