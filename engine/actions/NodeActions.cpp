// Interval actions that animate one property of their target node.
#include "engine/actions/NodeActions.h"
#include "engine/base/Finite.h"

#include "engine/2d/Node.h"
#include "engine/2d/ProgressTimer.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

namespace {

// The angle in (-180, 180] that turns from one direction to the other the short way.
float shortestTurn(float from, float to) {
    // fmod keeps the sign of its first argument, so diff lies between -360 and 360 and one
    // correction is enough. From 350 to 10 the difference is -340, which becomes 20; from 0 to
    // -180 it becomes 180, since the lower bound is excluded.
    float diff = std::fmod(to - from, 360.f);
    if (diff > 180) diff -= 360;
    if (diff <= -180) diff += 360;
    return diff;
}

// Drops whole turns but keeps the sign: 720 becomes 0 and -450 becomes -90. The result lies
// between -360 and 360, not between 0 and 360.
float normalizedAngle(float angle) {
    return std::fmod(angle, 360.f);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// MoveBy, MoveTo

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition) {
    // The type of the distance picks the initWithDuration overload, and with it whether the action
    // moves the node in 2D or 3D.
    return createWith<MoveBy>([&](MoveBy* a) { return a->initWithDuration(duration, deltaPosition); });
}

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition) {
    return createWith<MoveBy>([&](MoveBy* a) { return a->initWithDuration(duration, deltaPosition); });
}

// The Vec3 overload does the checking and storing but sets _is3D to true, so the flag has to be
// cleared after that call, not before it.
bool MoveBy::initWithDuration(float duration, const Vec2& deltaPosition) {
    bool ok = initWithDuration(duration, Vec3(deltaPosition.x, deltaPosition.y, 0));
    _is3D = false;
    return ok;
}

bool MoveBy::initWithDuration(float duration, const Vec3& deltaPosition) {
    // Refused values end the init before a field is written, so the action keeps what it held.
    if (!takesValue("MoveBy: the distance", allFinite(deltaPosition))) return false;
    _is3D = true;
    _positionDelta = deltaPosition;
    return ActionInterval::initWithDuration(duration);
}

// The copy has to go through the overload matching _is3D; passing the Vec3 for a 2D move would
// make the copy write z as well.
MoveBy* MoveBy::clone() const {
    return _is3D ? MoveBy::create(_duration, _positionDelta)
                 : MoveBy::create(_duration, Vec2(_positionDelta.x, _positionDelta.y));
}

// Negates the stored distance and keeps the 2D or 3D kind. No target is needed, because the
// distance is relative.
MoveBy* MoveBy::reverse() const {
    return _is3D ? MoveBy::create(_duration, -_positionDelta)
                 : MoveBy::create(_duration, Vec2(-_positionDelta.x, -_positionDelta.y));
}

// Both positions start out equal, so the first update sees no outside movement. MoveTo relies on
// this as well before it works out its distance.
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _previousPosition = _startPosition = target->getPosition3D();
}

void MoveBy::update(float t) {
    if (!_target) return;
    // Whatever else moved the node since the last update is kept.
    Vec3 current = _target->getPosition3D();
    // The gap between where the node is and where this action last put it is someone else's
    // movement, and it shifts the start. With start 0 and distance 100, the update at 0.5 writes
    // 50; if another action then moves the node to 60, the start becomes 10 and the update at 0.6
    // writes 70. This is how several moves can run on one node together.
    Vec3 diff = current - _previousPosition;
    _startPosition += diff;
    Vec3 next = _startPosition + _positionDelta * t;
    // A 2D move hands over x and y alone, so it does not write a depth of its own.
    if (_is3D) {
        _target->setPosition3D(next);
    } else {
        _target->setPosition(next.x, next.y);
    }
    // Must follow the write: without it the next update would take this action's own step for
    // outside movement and add it twice.
    _previousPosition = next;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return createWith<MoveTo>([&](MoveTo* a) { return a->initWithDuration(duration, position); });
}

MoveTo* MoveTo::create(float duration, const Vec3& position) {
    return createWith<MoveTo>([&](MoveTo* a) { return a->initWithDuration(duration, position); });
}

// As in MoveBy, the shared Vec3 overload sets _is3D, so it is cleared afterwards. The zero passed
// for z is a filler that startWithTarget replaces.
bool MoveTo::initWithDuration(float duration, const Vec2& position) {
    bool ok = initWithDuration(duration, Vec3(position.x, position.y, 0));
    _is3D = false;
    return ok;
}

bool MoveTo::initWithDuration(float duration, const Vec3& position) {
    if (!takesValue("MoveTo: the position", allFinite(position))) return false;
    _is3D = true;
    // The end is kept as an absolute position, apart from _positionDelta, so that a clone or a
    // second start can work out a new distance from wherever the node is then.
    _endPosition = position;
    return ActionInterval::initWithDuration(duration);
}

MoveTo* MoveTo::clone() const {
    return _is3D ? MoveTo::create(_duration, _endPosition)
                 : MoveTo::create(_duration, Vec2(_endPosition.x, _endPosition.y));
}

// Turns the absolute end into a distance from the node's present position and leaves the stepping
// to MoveBy's update. From x = 10 to x = 110 the distance is 100; a push of 5 from elsewhere
// during the move therefore shifts the final x to 115.
void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    if (!target) return;
    Vec3 end = _endPosition;
    // Taking the node's own z as the end makes the z distance 0 for a 2D move.
    if (!_is3D) end.z = target->getPositionZ();
    _positionDelta = end - target->getPosition3D();
}

// ---------------------------------------------------------------------------------------------
// SkewTo, SkewBy

SkewTo* SkewTo::create(float t, float sx, float sy) {
    return createWith<SkewTo>([&](SkewTo* a) { return a->initWithDuration(t, sx, sy); });
}

bool SkewTo::initWithDuration(float t, float sx, float sy) {
    if (!takesValue("SkewTo: the skew", allFinite(sx, sy))) return false;
    _endSkewX = sx;
    _endSkewY = sy;
    return ActionInterval::initWithDuration(t);
}

SkewTo* SkewTo::clone() const {
    return SkewTo::create(_duration, _endSkewX, _endSkewY);
}

// Fixes the start and the short way round for both axes. From 350 to 10 the delta is 20, so the
// skew finishes at 370, the same direction as 10 but not the same number.
void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startSkewX = normalizedAngle(target->getSkewX());
    _startSkewY = normalizedAngle(target->getSkewY());
    _deltaX = shortestTurn(_startSkewX, _endSkewX);
    _deltaY = shortestTurn(_startSkewY, _endSkewY);
}

// Reads the start and delta fields alone, which lets SkewBy reuse it by filling them in its own
// way.
void SkewTo::update(float t) {
    if (!_target) return;
    _target->setSkewX(_startSkewX + _deltaX * t);
    _target->setSkewY(_startSkewY + _deltaY * t);
}

SkewBy* SkewBy::create(float t, float deltaSkewX, float deltaSkewY) {
    return createWith<SkewBy>([&](SkewBy* a) { return a->initWithDuration(t, deltaSkewX, deltaSkewY); });
}

bool SkewBy::initWithDuration(float t, float deltaSkewX, float deltaSkewY) {
    if (!takesValue("SkewBy: the skew", allFinite(deltaSkewX, deltaSkewY))) return false;
    _skewX = deltaSkewX;
    _skewY = deltaSkewY;
    return ActionInterval::initWithDuration(t);
}

SkewBy* SkewBy::clone() const {
    return SkewBy::create(_duration, _skewX, _skewY);
}

SkewBy* SkewBy::reverse() const {
    return SkewBy::create(_duration, -_skewX, -_skewY);
}

// Calls ActionInterval's start directly, not SkewTo's: the start is neither normalized nor the
// delta shortened, so a skew by 270 goes the full 270 and not -90.
void SkewBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startSkewX = target->getSkewX();
    _startSkewY = target->getSkewY();
    _deltaX = _skewX;
    _deltaY = _skewY;
}

// ---------------------------------------------------------------------------------------------
// JumpBy, JumpTo

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int jumps) {
    return createWith<JumpBy>([&](JumpBy* a) { return a->initWithDuration(duration, position, height, jumps); });
}

bool JumpBy::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    if (!takesValue("JumpBy: the distance and height", allFinite(position, height))) return false;
    // A negative count is refused. Zero is accepted and gives a straight slide, because the jump
    // phase in update then stays at 0.
    if (jumps < 0) return false;
    _delta = position;
    _height = height;
    _jumps = jumps;
    return ActionInterval::initWithDuration(duration);
}

JumpBy* JumpBy::clone() const {
    return JumpBy::create(_duration, _delta, _height, _jumps);
}

// Only the distance changes sign. The height stays, so the reversed action still jumps the same
// way up.
JumpBy* JumpBy::reverse() const {
    return JumpBy::create(_duration, -_delta, _height, _jumps);
}

// As in MoveBy, equal positions mean that the first update finds no outside movement to add.
void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _previousPosition = _startPosition = target->getPosition();
}

void JumpBy::update(float t) {
    if (!_target) return;
    // Each jump is a parabola of the given height over an equal share of the time.
    float frac = std::fmod(t * static_cast<float>(_jumps), 1.0f);
    // 4 * frac * (1 - frac) is 0 at both ends of a jump and 1 in its middle. With height 50 and 2
    // jumps, t = 0.25 gives frac 0.5 and a lift of 50, and t = 0.5 gives frac 0 and no lift. At t
    // = 1 the phase wraps to 0 too, so the node lands exactly on the distance.
    float y = _height * 4 * frac * (1 - frac) + _delta.y * t;
    float x = _delta.x * t;
    Vec2 current = _target->getPosition();
    // Carries outside movement into the start, with the same bookkeeping as MoveBy;
    // _previousPosition has to be set after the write for it to work.
    _startPosition += current - _previousPosition;
    Vec2 next = _startPosition + Vec2(x, y);
    _target->setPosition(next);
    _previousPosition = next;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    return createWith<JumpTo>([&](JumpTo* a) { return a->initWithDuration(duration, position, height, jumps); });
}

// The absolute end goes into _endPosition. Handing it to JumpBy checks it and fills _delta for the
// time being; startWithTarget puts the real distance there.
bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    _endPosition = position;
    return JumpBy::initWithDuration(duration, position, height, jumps);
}

JumpTo* JumpTo::clone() const {
    return JumpTo::create(_duration, _endPosition, _height, _jumps);
}

// JumpBy's start must run first, because the distance is measured from the _startPosition it
// records. Working from _endPosition at each start lets the action be started again from another
// place.
void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    if (target) _delta = _endPosition - _startPosition;
}

// ---------------------------------------------------------------------------------------------
// BezierBy, BezierTo

namespace {

// Cubic Bezier in one coordinate: a is the value at t = 0, d the value at t = 1, and b and c pull
// the curve without generally lying on it. At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, so 0,
// 0, 100, 100 gives 50.
float bezierAt(float a, float b, float c, float d, float t) {
    float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}

} // namespace

BezierBy* BezierBy::create(float t, const _tvBezierConfig& c) {
    return createWith<BezierBy>([&](BezierBy* a) { return a->initWithDuration(t, c); });
}

bool BezierBy::initWithDuration(float t, const _tvBezierConfig& c) {
    if (!takesValue("BezierBy: the points", allFinite(c.endPosition, c.controlPoint_1, c.controlPoint_2))) return false;
    // The three points are taken as offsets from where the node is at the start, not as positions
    // in its parent.
    _config = c;
    return ActionInterval::initWithDuration(t);
}

BezierBy* BezierBy::clone() const {
    return BezierBy::create(_duration, _config);
}

// The way back starts at the old end, so the control points swap places and are measured from that
// end. In x, an end of 100 with control points 20 and 70 becomes an end of -100 with control
// points -30 and -80, the same curve run backwards.
BezierBy* BezierBy::reverse() const {
    _tvBezierConfig r;
    r.endPosition = -_config.endPosition;
    r.controlPoint_1 = _config.controlPoint_2 - _config.endPosition;
    r.controlPoint_2 = _config.controlPoint_1 - _config.endPosition;
    return BezierBy::create(_duration, r);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _previousPosition = _startPosition = target->getPosition();
}

// The first point passed to bezierAt is 0 because the points are offsets; the start position is
// added afterwards, once it has taken up any outside movement.
void BezierBy::update(float t) {
    if (!_target) return;
    float x = bezierAt(0, _config.controlPoint_1.x, _config.controlPoint_2.x, _config.endPosition.x, t);
    float y = bezierAt(0, _config.controlPoint_1.y, _config.controlPoint_2.y, _config.endPosition.y, t);
    Vec2 current = _target->getPosition();
    _startPosition += current - _previousPosition;
    Vec2 next = _startPosition + Vec2(x, y);
    _target->setPosition(next);
    _previousPosition = next;
}

BezierTo* BezierTo::create(float t, const _tvBezierConfig& c) {
    return createWith<BezierTo>([&](BezierTo* a) { return a->initWithDuration(t, c); });
}

bool BezierTo::initWithDuration(float t, const _tvBezierConfig& c) {
    if (!takesValue("BezierTo: the points", allFinite(c.endPosition, c.controlPoint_1, c.controlPoint_2))) return false;
    // The absolute points stay in _toConfig and are not overwritten at the start, so clone passes
    // on the original points even after the action has run.
    _toConfig = c;
    return ActionInterval::initWithDuration(t);
}

BezierTo* BezierTo::clone() const {
    return BezierTo::create(_duration, _toConfig);
}

// Fills _config, which BezierBy's update reads, with offsets from the present position. BezierBy's
// start has to come first because it sets _startPosition. From x = 40, an end at 100 becomes an
// offset of 60.
void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    if (!target) return;
    _config.controlPoint_1 = _toConfig.controlPoint_1 - _startPosition;
    _config.controlPoint_2 = _toConfig.controlPoint_2 - _startPosition;
    _config.endPosition = _toConfig.endPosition - _startPosition;
}

// ---------------------------------------------------------------------------------------------
// RotateTo, RotateBy

RotateTo* RotateTo::create(float duration, float dstAngleX, float dstAngleY) {
    return createWith<RotateTo>([&](RotateTo* a) { return a->initWithDuration(duration, dstAngleX, dstAngleY); });
}

// The same angle for both skew rotations turns the node as a whole; different angles would slant
// it.
RotateTo* RotateTo::create(float duration, float dstAngle) {
    return create(duration, dstAngle, dstAngle);
}

RotateTo* RotateTo::create(float duration, const Vec3& dstAngle3D) {
    return createWith<RotateTo>([&](RotateTo* a) { return a->initWithDuration(duration, dstAngle3D); });
}

// In the 2D form x and y of _dstAngle hold the two skew rotations and z is not used. _is3D decides
// how startWithTarget, update and clone read the vector.
bool RotateTo::initWithDuration(float duration, float dstAngleX, float dstAngleY) {
    if (!takesValue("RotateTo: the angle", allFinite(dstAngleX, dstAngleY))) return false;
    _is3D = false;
    _dstAngle = Vec3(dstAngleX, dstAngleY, 0);
    return ActionInterval::initWithDuration(duration);
}

bool RotateTo::initWithDuration(float duration, const Vec3& dstAngle3D) {
    if (!takesValue("RotateTo: the angle", allFinite(dstAngle3D))) return false;
    _is3D = true;
    _dstAngle = dstAngle3D;
    return ActionInterval::initWithDuration(duration);
}

RotateTo* RotateTo::clone() const {
    return _is3D ? RotateTo::create(_duration, _dstAngle) : RotateTo::create(_duration, _dstAngle.x, _dstAngle.y);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    if (_is3D) {
        _startAngle = target->getRotation3D();
        // The 3D start angle is not normalized, yet shortestTurn still finds the short way: from
        // 720 to 90 the difference of -630 reduces to -270 and then becomes 90, so the axis runs
        // from 720 to 810.
        _diffAngle = Vec3(shortestTurn(_startAngle.x, _dstAngle.x), shortestTurn(_startAngle.y, _dstAngle.y),
                          shortestTurn(_startAngle.z, _dstAngle.z));
    } else {
        // x and y are the two skew rotations here.
        _startAngle = Vec3(normalizedAngle(target->getRotationSkewX()), normalizedAngle(target->getRotationSkewY()), 0);
        _diffAngle = Vec3(shortestTurn(_startAngle.x, _dstAngle.x), shortestTurn(_startAngle.y, _dstAngle.y), 0);
    }
}

// Ends at the start plus the short turn, which can differ from the requested angle by whole turns
// but points the same way.
void RotateTo::update(float t) {
    if (!_target) return;
    Vec3 angle = _startAngle + _diffAngle * t;
    if (_is3D) {
        _target->setRotation3D(angle);
    } else {
        _target->setRotationSkewX(angle.x);
        _target->setRotationSkewY(angle.y);
    }
}

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    return createWith<RotateBy>([&](RotateBy* a) { return a->initWithDuration(duration, deltaAngle); });
}

RotateBy* RotateBy::create(float duration, float deltaAngleZ_X, float deltaAngleZ_Y) {
    return createWith<RotateBy>(
        [&](RotateBy* a) { return a->initWithDuration(duration, deltaAngleZ_X, deltaAngleZ_Y); });
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D) {
    return createWith<RotateBy>([&](RotateBy* a) { return a->initWithDuration(duration, deltaAngle3D); });
}

// One angle is used for both skew rotations, so this is the plain 2D turn.
bool RotateBy::initWithDuration(float duration, float deltaAngle) {
    return initWithDuration(duration, deltaAngle, deltaAngle);
}

bool RotateBy::initWithDuration(float duration, float deltaAngleZ_X, float deltaAngleZ_Y) {
    if (!takesValue("RotateBy: the angle", allFinite(deltaAngleZ_X, deltaAngleZ_Y))) return false;
    _is3D = false;
    _deltaAngle = Vec3(deltaAngleZ_X, deltaAngleZ_Y, 0);
    return ActionInterval::initWithDuration(duration);
}

bool RotateBy::initWithDuration(float duration, const Vec3& deltaAngle3D) {
    if (!takesValue("RotateBy: the angle", allFinite(deltaAngle3D))) return false;
    _is3D = true;
    _deltaAngle = deltaAngle3D;
    return ActionInterval::initWithDuration(duration);
}

// _is3D picks the overload, since the stored vector means axis angles in one case and skew
// rotations in the other.
RotateBy* RotateBy::clone() const {
    return _is3D ? RotateBy::create(_duration, _deltaAngle) : RotateBy::create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const {
    return _is3D ? RotateBy::create(_duration, -_deltaAngle)
                 : RotateBy::create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

// Takes the angles as they are, without normalizing, and update adds the full delta. A turn by 720
// therefore makes two complete rotations, which RotateTo would reduce to none.
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startAngle = _is3D ? target->getRotation3D()
                        : Vec3(target->getRotationSkewX(), target->getRotationSkewY(), 0);
}

void RotateBy::update(float t) {
    if (!_target) return;
    Vec3 angle = _startAngle + _deltaAngle * t;
    if (_is3D) {
        _target->setRotation3D(angle);
    } else {
        _target->setRotationSkewX(angle.x);
        _target->setRotationSkewY(angle.y);
    }
}

// ---------------------------------------------------------------------------------------------
// ScaleTo, ScaleBy

ScaleTo* ScaleTo::create(float duration, float s) {
    // A single value scales z as well, unlike the two-value form, which takes z to 1.
    return create(duration, s, s, s);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy) {
    return createWith<ScaleTo>([&](ScaleTo* a) { return a->initWithDuration(duration, sx, sy); });
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz) {
    return createWith<ScaleTo>([&](ScaleTo* a) { return a->initWithDuration(duration, sx, sy, sz); });
}

bool ScaleTo::initWithDuration(float duration, float s) {
    return initWithDuration(duration, s, s, s);
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy) {
    // Leaving out z means an end value of 1, not the node's present one: a node with a z scale of
    // 2 is brought to 1.
    return initWithDuration(duration, sx, sy, 1);
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz) {
    if (!takesValue("ScaleTo: the scale", allFinite(sx, sy, sz))) return false;
    _end = Vec3(sx, sy, sz);
    return ActionInterval::initWithDuration(duration);
}

// Passes all three end values, so the copy is right whichever form made the original.
ScaleTo* ScaleTo::clone() const {
    return ScaleTo::create(_duration, _end.x, _end.y, _end.z);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _start = Vec3(target->getScaleX(), target->getScaleY(), target->getScaleZ());
    // The delta is measured from the node's scale at the start, so update arrives at _end whatever
    // the scale was before.
    _delta = _end - _start;
}

void ScaleTo::update(float t) {
    if (!_target) return;
    Vec3 s = _start + _delta * t;
    _target->setScaleX(s.x);
    _target->setScaleY(s.y);
    _target->setScaleZ(s.z);
}

ScaleBy* ScaleBy::create(float duration, float s) {
    return create(duration, s, s, s);
}

// The numbers are factors here, so a z of 1 leaves the node's z scale unchanged.
ScaleBy* ScaleBy::create(float duration, float sx, float sy) {
    return create(duration, sx, sy, 1);
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz) {
    return createWith<ScaleBy>([&](ScaleBy* a) { return a->initWithDuration(duration, sx, sy, sz); });
}

ScaleBy* ScaleBy::clone() const {
    return ScaleBy::create(_duration, _end.x, _end.y, _end.z);
}

// Undoes a scaling by using the reciprocal factors: 2 becomes 0.5. A factor of 0 has no reciprocal
// and stays 0, which also avoids the division by zero.
ScaleBy* ScaleBy::reverse() const {
    auto inverse = [](float f) { return f != 0 ? 1 / f : 0.f; };
    return ScaleBy::create(_duration, inverse(_end.x), inverse(_end.y), inverse(_end.z));
}

// ScaleTo's start records the scale but treats _end as a target, so _delta is worked out again
// after it. With a scale of 3 and a factor of 2, the delta is 3 and the scale ends at 6.
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    if (!target) return;
    // _end holds the factors here.
    _delta = Vec3(_start.x * _end.x - _start.x, _start.y * _end.y - _start.y, _start.z * _end.z - _start.z);
}

// ---------------------------------------------------------------------------------------------
// Blink

Blink* Blink::create(float duration, int blinks) {
    return createWith<Blink>([&](Blink* a) { return a->initWithDuration(duration, blinks); });
}

bool Blink::initWithDuration(float duration, int blinks) {
    // Negative counts are refused; zero passes and is treated as one blink in update.
    if (blinks < 0) return false;
    _times = blinks;
    return ActionInterval::initWithDuration(duration);
}

Blink* Blink::clone() const {
    return Blink::create(_duration, _times);
}

// A blink has no direction, so its reverse is a plain copy.
Blink* Blink::reverse() const {
    return clone();
}

// Remembers the visibility, because the blinking overwrites it and stop puts it back.
void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _originalState = target->isVisible();
}

// The visibility is restored before the base stop, while _target is still at hand.
void Blink::stop() {
    if (_target) _target->setVisible(_originalState);
    ActionInterval::stop();
}

void Blink::update(float t) {
    // Once the action is done, update no longer touches the visibility. With 2 blinks, t = 1 would
    // otherwise give a remainder of 0 and hide the node.
    if (!_target || isDone()) return;
    // Each blink gets an equal slice of the time, hidden in its first half and visible in its
    // second. With 2 blinks the slice is 0.5, so the node is hidden up to 0.25 and shown from
    // there until 0.5. Counting zero as one keeps the division valid.
    float slice = 1.0f / static_cast<float>(_times > 0 ? _times : 1);
    float m = std::fmod(t, slice);
    _target->setVisible(m > slice / 2);
}

// ---------------------------------------------------------------------------------------------
// Fades

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return createWith<FadeTo>([&](FadeTo* a) { return a->initWithDuration(duration, opacity); });
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    _toOpacity = opacity;
    return ActionInterval::initWithDuration(duration);
}

FadeTo* FadeTo::clone() const {
    return FadeTo::create(_duration, _toOpacity);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The starting opacity is read here and not in init, so the fade continues from whatever the
    // node shows when the action begins.
    if (target) _fromOpacity = target->getOpacity();
}

FadeTo::~FadeTo() {
    // These fades point at this one without retaining it. Their links are cleared so that none is
    // left pointing at a destroyed object.
    for (FadeTo* holder : _weakReverseHolders) {
        holder->_reverseAction = nullptr;
        holder->_reverseWeak = false;
    }
    _weakReverseHolders.clear();
    FadeTo* reverse = _reverseAction;
    // The member is emptied before the link is dropped, because release may destroy the other fade
    // and run its destructor at once.
    _reverseAction = nullptr;
    letGoOf(reverse, _reverseWeak);
}

// Undoes one link of this fade: a weak one by taking this fade off the other's holder list, a
// retained one by releasing it. The flag passed must be the one stored with that link, or the
// reference count and the list no longer match.
void FadeTo::letGoOf(FadeTo* reverse, bool weak) {
    if (!reverse) return;
    if (weak) {
        auto& holders = reverse->_weakReverseHolders;
        holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
    } else {
        reverse->release();
    }
}

// Sets the fade that reverse of FadeIn and FadeOut hands back; null removes it. The link is
// retained unless that would make two fades keep each other alive.
void FadeTo::setReverseFade(FadeTo* fade) {
    // Setting the same fade again must do nothing, or it would be retained or listed a second
    // time.
    if (fade == _reverseAction) return;
    // Retained links never form a loop, so following them from the new fade ends; reaching this
    // fade means a retained link to it would close one.
    bool weak = false;
    // If A already retains B, giving B the reverse A walks from A to B, finds this fade, and makes
    // the link from B weak. A fade set as its own reverse is caught at the first step. The walk
    // stops at a weak link, since that keeps nothing alive.
    for (FadeTo* at = fade; at; at = at->_reverseWeak ? nullptr : at->_reverseAction) {
        if (at == this) {
            weak = true;
            break;
        }
    }
    // The new link is in place before the old one goes: the new fade may be alive only through
    // the old one (a weakly held fade that dies then clears the new link).
    FadeTo* old = _reverseAction;
    const bool oldWeak = _reverseWeak;
    if (fade) {
        if (weak) fade->_weakReverseHolders.push_back(this);
        else fade->retain();
    }
    _reverseAction = fade;
    _reverseWeak = weak;
    // The old link's own flag, saved before the member changed, decides how it is let go.
    letGoOf(old, oldWeak);
}

void FadeTo::update(float t) {
    if (!_target) return;
    float value = _fromOpacity + (static_cast<float>(_toOpacity) - _fromOpacity) * t;
    // Rounds to the nearest step and clamps before the cast, because t may run outside 0 to 1, for
    // example under an easing that overshoots. From 200 to 255 at t = 1.2 the value is 266 and is
    // stored as 255.
    _target->setOpacity(static_cast<uint8_t>(std::lround(std::fmin(255.f, std::fmax(0.f, value)))));
}

FadeIn* FadeIn::create(float duration) {
    return createWith<FadeIn>([&](FadeIn* a) { return a->initWithDuration(duration, 255); });
}

FadeIn* FadeIn::clone() const {
    return FadeIn::create(_duration);
}

// A fade given through setReverseFade is returned itself, not copied, so repeated calls hand back
// the same object. Without one, a new FadeOut of the same duration is made.
FadeTo* FadeIn::reverse() const {
    if (_reverseAction) return _reverseAction;
    return FadeOut::create(_duration);
}

// The end is set to full opacity at each start, so a FadeIn does not depend on the value its init
// was given.
void FadeIn::startWithTarget(Node* target) {
    FadeTo::startWithTarget(target);
    _toOpacity = 255;
}

FadeOut* FadeOut::create(float duration) {
    return createWith<FadeOut>([&](FadeOut* a) { return a->initWithDuration(duration, 0); });
}

FadeOut* FadeOut::clone() const {
    return FadeOut::create(_duration);
}

// Mirrors FadeIn: the fade that was set comes first, and otherwise a new FadeIn is made.
FadeTo* FadeOut::reverse() const {
    if (_reverseAction) return _reverseAction;
    return FadeIn::create(_duration);
}

// Puts the end back to 0 at each start, whatever was passed to init.
void FadeOut::startWithTarget(Node* target) {
    FadeTo::startWithTarget(target);
    _toOpacity = 0;
}

// ---------------------------------------------------------------------------------------------
// Tints

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    return createWith<TintTo>([&](TintTo* a) { return a->initWithDuration(duration, red, green, blue); });
}

TintTo* TintTo::create(float duration, const Color3B& color) {
    return create(duration, color.r, color.g, color.b);
}

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    _to = Color3B(red, green, blue);
    return ActionInterval::initWithDuration(duration);
}

TintTo* TintTo::clone() const {
    return TintTo::create(_duration, _to);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _from = target->getColor();
}

void TintTo::update(float t) {
    if (!_target) return;
    // The difference is taken in float, so a channel can fall as well as rise: from 200 to 100 at
    // t = 0.5 it gives 150.
    auto mix = [t](uint8_t from, uint8_t to) {
        return static_cast<uint8_t>(std::lround(from + (static_cast<float>(to) - from) * t));
    };
    _target->setColor(Color3B(mix(_from.r, _to.r), mix(_from.g, _to.g), mix(_from.b, _to.b)));
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    return createWith<TintBy>(
        [&](TintBy* a) { return a->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue); });
}

bool TintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    _deltaR = deltaRed;
    _deltaG = deltaGreen;
    _deltaB = deltaBlue;
    return ActionInterval::initWithDuration(duration);
}

TintBy* TintBy::clone() const {
    return TintBy::create(_duration, _deltaR, _deltaG, _deltaB);
}

// Negating an int16_t yields an int, hence the casts back to the parameter type.
TintBy* TintBy::reverse() const {
    return TintBy::create(_duration, static_cast<int16_t>(-_deltaR), static_cast<int16_t>(-_deltaG),
                          static_cast<int16_t>(-_deltaB));
}

// Keeps the channels as separate numbers rather than a Color3B, so update can add signed deltas to
// them.
void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    const Color3B& color = target->getColor();
    _fromR = color.r;
    _fromG = color.g;
    _fromB = color.b;
}

void TintBy::update(float t) {
    if (!_target) return;
    // The sum may leave the byte range, so it is clamped before the cast, which would otherwise
    // wrap. From 200 with a delta of 100, t = 0.5 gives 250 and t = 1 gives 300, stored as 255.
    auto channel = [t](int16_t from, int16_t delta) {
        long value = std::lround(from + delta * t);
        return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    };
    _target->setColor(Color3B(channel(_fromR, _deltaR), channel(_fromG, _deltaG), channel(_fromB, _deltaB)));
}

// ---------------------------------------------------------------------------------------------
// ActionTween

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to) {
    return createWith<ActionTween>([&](ActionTween* a) { return a->initWithDuration(duration, key, from, to); });
}

bool ActionTween::initWithDuration(float duration, const std::string& key, float from, float to) {
    if (!takesValue("ActionTween: the values", allFinite(from, to))) return false;
    _key = key;
    _from = from;
    _to = to;
    return ActionInterval::initWithDuration(duration);
}

ActionTween* ActionTween::clone() const {
    return ActionTween::create(_duration, _key, _from, _to);
}

ActionTween* ActionTween::reverse() const {
    return ActionTween::create(_duration, _key, _to, _from);
}

// The delta depends on the two values alone, so it is set even when there is no target.
void ActionTween::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _delta = _to - _from;
}

void ActionTween::update(float t) {
    // A target that is not an ActionTweenDelegate is passed over, as is null. Counting back from
    // _to makes the last step hit it exactly at t = 1; from 10 to 30, t = 0.25 gives 30 - 20 *
    // 0.75 = 15.
    if (auto* delegate = dynamic_cast<ActionTweenDelegate*>(_target))
        delegate->updateTweenAction(_to - _delta * (1 - t), _key);
}

// ---------------------------------------------------------------------------------------------
// Progress and animation

ProgressTo* ProgressTo::create(float duration, float percent) {
    return createWith<ProgressTo>([&](ProgressTo* a) { return a->initWithDuration(duration, percent); });
}

bool ProgressTo::initWithDuration(float duration, float percent) {
    if (!takesValue("ProgressTo: the percentage", allFinite(percent))) return false;
    _to = percent;
    return ActionInterval::initWithDuration(duration);
}

ProgressTo* ProgressTo::clone() const {
    return ProgressTo::create(_duration, _to);
}

// Starts from the timer's present percentage. On a node that is not a ProgressTimer nothing is
// read, and update does nothing there either.
void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (auto* timer = dynamic_cast<ProgressTimer*>(target)) _from = timer->getPercentage();
}

void ProgressTo::update(float t) {
    if (auto* timer = dynamic_cast<ProgressTimer*>(_target)) timer->setPercentage(_from + (_to - _from) * t);
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
    return createWith<ProgressFromTo>(
        [&](ProgressFromTo* a) { return a->initWithDuration(duration, fromPercentage, toPercentage); });
}

// Both ends are fixed here, so nothing is read from the timer at the start and the first update
// can make its percentage jump.
bool ProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage) {
    if (!takesValue("ProgressFromTo: the percentages", allFinite(fromPercentage, toPercentage))) return false;
    _from = fromPercentage;
    _to = toPercentage;
    return ActionInterval::initWithDuration(duration);
}

ProgressFromTo* ProgressFromTo::clone() const {
    return ProgressFromTo::create(_duration, _from, _to);
}

// Swapping the ends is enough, because both are known before the action meets a target.
ProgressFromTo* ProgressFromTo::reverse() const {
    return ProgressFromTo::create(_duration, _to, _from);
}

void ProgressFromTo::update(float t) {
    if (auto* timer = dynamic_cast<ProgressTimer*>(_target)) timer->setPercentage(_from + (_to - _from) * t);
}

} // namespace tavik2d
