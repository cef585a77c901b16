// The spline actions.
#include "engine/actions/SplineActions.h"
#include "engine/base/Finite.h"

#include "engine/2d/Node.h"
#include "engine/base/RetainedSlot.h"

#include <algorithm>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// CardinalSplineTo

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension) {
    // The lambda picks the three-argument initWithDuration, so its checks on the points and
    // tension decide whether creation succeeds.
    return createWith<CardinalSplineTo>(
        [&](CardinalSplineTo* a) { return a->initWithDuration(duration, points, tension); });
}

CardinalSplineTo::~CardinalSplineTo() {
    safeRelease(_points);
}

// The checks come before any assignment, so a refused list or tension leaves the current points
// and tension as they were.
bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension) {
    if (!points || points->count() == 0) return false;
    bool finite = allFinite(tension);
    for (const Vec2& point : points->getControlPoints()) finite = finite && allFinite(point);
    if (!takesValue("CardinalSplineTo: the points and tension", finite)) return false;
    setPoints(points);
    _tension = tension;
    return ActionInterval::initWithDuration(duration);
}

// Replaces the held reference, which the destructor gives up; null is accepted, and update then
// moves nothing.
void CardinalSplineTo::setPoints(PointArray* points) {
    setRetained(_points, points);
}

void CardinalSplineTo::updatePosition(const Vec2& newPos) {
    if (!_target) return;
    _target->setPosition(newPos);
    // Remembers what the action itself set, so that update can tell a move made by others from its
    // own.
    _previousPosition = newPos;
}

CardinalSplineTo* CardinalSplineTo::clone() const {
    if (!_points) return copyWithoutPoints(CardinalSplineTo::create());
    return CardinalSplineTo::create(_duration, _points->clone(), _tension);
}

// The points are absolute, so swapping their order is enough. Without points there is no reverse,
// whereas clone still returns an action.
CardinalSplineTo* CardinalSplineTo::reverse() const {
    return _points ? CardinalSplineTo::create(_duration, _points->reverse(), _tension) : nullptr;
}

void CardinalSplineTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    ssize_t n = _points ? _points->count() : 0;
    // The share of the run that each segment takes: 5 points make 4 segments of 0.25. A single
    // point would divide by zero, so it gets 1.
    _deltaT = n > 1 ? 1.f / static_cast<float>(n - 1) : 1.f;
    _previousPosition = target ? target->getPosition() : Vec2();
    _accumulatedDiff = Vec2();
}

void CardinalSplineTo::update(float time) {
    if (!_target || !_points || _points->count() == 0) return;
    const ssize_t last = _points->count() - 1;
    // The segment that time falls in, and how far along it; eases may overshoot 0..1.
    ssize_t segment = 0;
    float local = 0;
    // Written as a negation so that NaN lands here too, along with zero and negative times.
    if (last == 0 || !(time > 0)) {
        segment = 0;
        local = 0;
    } else if (time >= 1) {
        segment = last;
        local = 1;
    } else {
        // Five points at time 0.6: 0.6 / 0.25 = 2.4 gives segment 2, and local is (0.6 - 0.5) /
        // 0.25 = 0.4. The min guards against rounding in the division.
        segment = std::min<ssize_t>(static_cast<ssize_t>(time / _deltaT), last);
        local = (time - _deltaT * static_cast<float>(segment)) / _deltaT;
    }
    // The curve runs between the two middle points; the outer two shape it. The indices go from -1
    // at the first segment to count + 1 at the last, so the lookup has to accept positions outside
    // the list.
    Vec2 newPos = cardinalSplineAt(_points->getControlPointAtIndex(segment - 1),
                                   _points->getControlPointAtIndex(segment),
                                   _points->getControlPointAtIndex(segment + 1),
                                   _points->getControlPointAtIndex(segment + 2), _tension, local);
    // Whatever else moved the node since the last update is kept.
    _accumulatedDiff += _target->getPosition() - _previousPosition;
    // A virtual call: the relative spline adds its start position there. The position set includes
    // the accumulated moves, so a push of 10 is added to the sum once and not again at the next
    // update.
    updatePosition(newPos + _accumulatedDiff);
}

// ---------------------------------------------------------------------------------------------
// CardinalSplineBy

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension) {
    return createWith<CardinalSplineBy>(
        [&](CardinalSplineBy* a) { return a->initWithDuration(duration, points, tension); });
}

void CardinalSplineBy::updatePosition(const Vec2& newPos) {
    if (!_target) return;
    Vec2 position = newPos + _startPosition;
    _target->setPosition(position);
    // Holds the final position, start included, because update compares it with the target's
    // actual position.
    _previousPosition = position;
}

CardinalSplineBy* CardinalSplineBy::clone() const {
    if (!_points) return copyWithoutPoints(CardinalSplineBy::create());
    return CardinalSplineBy::create(_duration, _points->clone(), _tension);
}

namespace {

// The points of a relative path travelled back: from the end to the start, relative to the end.
PointArray* backwards(const PointArray* points) {
    PointArray* reversed = points->reverse();
    if (!reversed || reversed->count() == 0) return reversed;
    // Points (0,0), (10,0), (10,5) reverse to (10,5), (10,0), (0,0); less the end (10,5) they
    // become (0,0), (0,-5), (-10,-5).
    Vec2 end = reversed->getControlPointAtIndex(0);
    std::vector<Vec2> relative = reversed->getControlPoints();
    for (Vec2& p : relative) p -= end;
    reversed->setControlPoints(std::move(relative));
    return reversed;
}

} // namespace

CardinalSplineBy* CardinalSplineBy::reverse() const {
    return _points ? CardinalSplineBy::create(_duration, backwards(_points), _tension) : nullptr;
}

void CardinalSplineBy::startWithTarget(Node* target) {
    CardinalSplineTo::startWithTarget(target);
    // Read anew at each start, so a repeated run continues from wherever the target then stands.
    _startPosition = target ? target->getPosition() : Vec2();
}

// ---------------------------------------------------------------------------------------------
// Catmull-Rom

namespace {
const float kCatmullRomTension = 0.5f;
}

CatmullRomTo* CatmullRomTo::create(float duration, PointArray* points) {
    return createWith<CatmullRomTo>([&](CatmullRomTo* a) { return a->initWithDuration(duration, points); });
}

bool CatmullRomTo::initWithDuration(float duration, PointArray* points) {
    return CardinalSplineTo::initWithDuration(duration, points, kCatmullRomTension);
}

CatmullRomTo* CatmullRomTo::clone() const {
    // The plain create sets no tension; the helper carries over this action's tension and
    // duration.
    if (!_points) return copyWithoutPoints(CatmullRomTo::create());
    return CatmullRomTo::create(_duration, _points->clone());
}

CatmullRomTo* CatmullRomTo::reverse() const {
    return _points ? CatmullRomTo::create(_duration, _points->reverse()) : nullptr;
}

CatmullRomBy* CatmullRomBy::create(float duration, PointArray* points) {
    return createWith<CatmullRomBy>([&](CatmullRomBy* a) { return a->initWithDuration(duration, points); });
}

// Goes to CardinalSplineTo's initializer, since CardinalSplineBy declares none of its own.
bool CatmullRomBy::initWithDuration(float duration, PointArray* points) {
    return CardinalSplineTo::initWithDuration(duration, points, kCatmullRomTension);
}

CatmullRomBy* CatmullRomBy::clone() const {
    if (!_points) return copyWithoutPoints(CatmullRomBy::create());
    return CatmullRomBy::create(_duration, _points->clone());
}

// Overridden so that the reverse stays a CatmullRomBy; its points are rebased on the path's end as
// in CardinalSplineBy.
CatmullRomBy* CatmullRomBy::reverse() const {
    return _points ? CatmullRomBy::create(_duration, backwards(_points)) : nullptr;
}

} // namespace tavik2d
