// How scrolled content moves: drag resistance, flick speed, inertia, springs and timed moves.
#include "engine/ui/ScrollMotion.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {
namespace ui {

namespace {

// A glide's speed falls by e every 1/kGlideDecay seconds: a flick of 1500 points a second runs
// on for 750 points and about two and a half seconds.
constexpr float kGlideDecay = 2.0f;
// The spring back to an edge: critically damped, so it settles without swinging through.
constexpr float kSpringRate = 12.0f;
// How hard content pulls back past an edge: the first points out move at this share of the drag.
constexpr float kStretchShare = 0.55f;
// The drag's speed is taken over its last tenth of a second.
constexpr float kVelocityWindow = 0.1f;
constexpr float kMaxSpeed = 10000.0f;
// Slower releases do not glide; glides end below kRestSpeed.
constexpr float kMinGlideSpeed = 20.0f;
constexpr float kRestSpeed = 8.0f;
constexpr float kRestDistance = 0.5f;
constexpr float kShortestGlideTo = 0.05f;
// A glide or a spring moves at most this much time in one frame: after a stalled frame it goes
// on from where it was instead of jumping to where it would have got.
constexpr float kLongestGlideStep = 0.1f;

float finiteOr(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

// How far past an edge a drag that went `out` past it shows the content: ever less of each
// further point, never `limit` or more.
float stretched(float out, float limit) {
    return limit * (1.0f - 1.0f / (out * kStretchShare / limit + 1.0f));
}

// The drag distance past the edge that shows the content `shown` past it.
float unstretched(float shown, float limit) {
    shown = std::min(shown, limit * 0.999f);
    return shown / (kStretchShare * (1.0f - shown / limit));
}

float component(const Vec2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

void setComponent(Vec2& v, int axis, float value) {
    (axis == 0 ? v.x : v.y) = value;
}

} // namespace

void ScrollMotion::setRange(const Vec2& low, const Vec2& high) {
    _high = Vec2(finiteOr(high.x, 0), finiteOr(high.y, 0));
    _low = Vec2(std::min(finiteOr(low.x, 0), _high.x), std::min(finiteOr(low.y, 0), _high.y));
}

void ScrollMotion::setAxes(bool x, bool y) {
    _axes[0] = x;
    _axes[1] = y;
}

void ScrollMotion::setStretch(const Vec2& stretch) {
    _stretch[0] = std::max(1.0f, finiteOr(stretch.x, 1));
    _stretch[1] = std::max(1.0f, finiteOr(stretch.y, 1));
}

unsigned ScrollMotion::reachedEdges(const Vec2& from, const Vec2& to, const Vec2& low, const Vec2& high) {
    unsigned edges = 0;
    if (to.x != from.x) {
        if (to.x <= low.x && from.x > low.x) edges |= LOW_X;
        if (to.x >= high.x && from.x < high.x) edges |= HIGH_X;
    }
    if (to.y != from.y) {
        if (to.y <= low.y && from.y > low.y) edges |= LOW_Y;
        if (to.y >= high.y && from.y < high.y) edges |= HIGH_Y;
    }
    return edges;
}

ScrollMotion::Step ScrollMotion::finish(const Vec2& from, Vec2 to) {
    if (!std::isfinite(to.x)) to.x = from.x;
    if (!std::isfinite(to.y)) to.y = from.y;
    Step step;
    step.position = to;
    step.moved = to != from;
    if (step.moved) step.reached = reachedEdges(from, to, _low, _high);
    return step;
}

void ScrollMotion::stop() {
    if (_mode != Mode::DRAG) halt();
}

void ScrollMotion::halt() {
    _mode = Mode::REST;
    _axis[0] = _axis[1] = Axis::REST;
    _velocity[0] = _velocity[1] = 0;
}

// ---------------------------------------------------------------------------------------------
// Dragging

void ScrollMotion::beginDrag(double time) {
    halt();
    _mode = Mode::DRAG;
    _releaseVelocity = Vec2::ZERO;
    _samples.clear();
    _pending = Vec2::ZERO;
    _dragged = Vec2::ZERO;
    _events.clear();
    _eventsTimed = true;
    addEvent(time);
}

void ScrollMotion::addEvent(double time) {
    if (!(time > 0) || !std::isfinite(time)) {
        _eventsTimed = false;
        return;
    }
    _events.push(Event{time, _dragged});
}

float ScrollMotion::dragAxis(int axis, float at, float delta) const {
    const float low = component(_low, axis), high = component(_high, axis);
    const float limit = _stretch[axis];
    // Where the drag would have put the content with no edge in the way.
    float free = at;
    if (at > high) free = high + unstretched(at - high, limit);
    if (at < low) free = low - unstretched(low - at, limit);
    free += delta;
    if (!_bounce) return std::max(low, std::min(high, free));
    if (free > high) return high + stretched(free - high, limit);
    if (free < low) return low - stretched(low - free, limit);
    return free;
}

ScrollMotion::Step ScrollMotion::dragBy(const Vec2& at, const Vec2& delta, double time) {
    if (_mode != Mode::DRAG) beginDrag(time);
    Vec2 to = at;
    for (int axis = 0; axis < 2; ++axis) {
        const float d = component(delta, axis);
        if (!_axes[axis] || !std::isfinite(d) || d == 0) continue;
        setComponent(_pending, axis, component(_pending, axis) + d);
        setComponent(_dragged, axis, component(_dragged, axis) + d);
        setComponent(to, axis, dragAxis(axis, component(at, axis), d));
    }
    addEvent(time);
    return finish(at, to);
}

bool ScrollMotion::eventVelocity(double release, Vec2* velocity) const {
    if (!_eventsTimed || _events.size() == 0 || !(release > 0) || !std::isfinite(release)) return false;
    // Held still for the last moments: no speed left.
    if (_events.back(0).time < release - kVelocityWindow) {
        *velocity = Vec2::ZERO;
        return true;
    }
    // From the oldest event of the last moments; when only one falls in them, from the one before.
    int base = 0;
    while (base + 1 < _events.size() && _events.back(base + 1).time >= release - kVelocityWindow) ++base;
    if (base == 0 && _events.size() > 1) base = 1;
    const double seconds = release - _events.back(base).time;
    // The clock went back, or it cannot tell events of one instant apart.
    if (!(seconds > 0.001)) return false;
    *velocity = (_dragged - _events.back(base).moved) * static_cast<float>(1.0 / seconds);
    return true;
}

Vec2 ScrollMotion::frameVelocity() const {
    // The frame under way counts when the touch moved in it.
    Vec2 moved;
    float seconds = 0;
    if (_pending != Vec2::ZERO) {
        moved = _pending;
        seconds = _lastFrame;
    }
    for (int i = 0; i < _samples.size() && seconds < kVelocityWindow; ++i) {
        const Sample& sample = _samples.back(i);
        moved = moved + sample.moved;
        seconds += sample.seconds;
    }
    return seconds > 0 ? moved * (1.0f / seconds) : Vec2::ZERO;
}

ScrollMotion::Step ScrollMotion::endDrag(const Vec2& at, double time) {
    // A timed move that took over from the drag goes on.
    if (_mode != Mode::DRAG) {
        Step step;
        step.position = at;
        return step;
    }
    Vec2 velocity;
    if (!eventVelocity(time, &velocity)) velocity = frameVelocity();
    const float speed = velocity.length();
    if (!std::isfinite(speed)) velocity = Vec2::ZERO;
    else if (speed > kMaxSpeed) velocity = velocity * (kMaxSpeed / speed);
    _releaseVelocity = velocity;
    if (!_inertia) velocity = Vec2::ZERO;

    _mode = Mode::FREE;
    Step step;
    step.position = at;
    for (int axis = 0; axis < 2; ++axis)
        step.bounced |= freeAxis(axis, component(at, axis), _axes[axis] ? component(velocity, axis) : 0.0f);
    if (_axis[0] == Axis::REST && _axis[1] == Axis::REST) _mode = Mode::REST;
    return step;
}

ScrollMotion::Step ScrollMotion::cancelDrag(const Vec2& at) {
    if (_mode != Mode::DRAG) {
        Step step;
        step.position = at;
        return step;
    }
    _mode = Mode::FREE;
    _releaseVelocity = Vec2::ZERO;
    Step step;
    step.position = at;
    for (int axis = 0; axis < 2; ++axis) step.bounced |= freeAxis(axis, component(at, axis), 0.0f);
    if (_axis[0] == Axis::REST && _axis[1] == Axis::REST) _mode = Mode::REST;
    return step;
}

// ---------------------------------------------------------------------------------------------
// Free motion

unsigned ScrollMotion::freeAxis(int axis, float at, float v) {
    const float low = component(_low, axis), high = component(_high, axis);
    _velocity[axis] = v;
    // Content out of its range goes back to it, bounce or not.
    if (at > high || at < low) {
        _axis[axis] = Axis::SPRING;
        if (at > high) return axis == 0 ? HIGH_X : HIGH_Y;
        return axis == 0 ? LOW_X : LOW_Y;
    }
    _axis[axis] = std::fabs(v) >= kMinGlideSpeed ? Axis::GLIDE : Axis::REST;
    if (_axis[axis] == Axis::REST) _velocity[axis] = 0;
    return 0;
}

float ScrollMotion::stepAxis(int axis, float at, float dt, unsigned* bounced) {
    const float low = component(_low, axis), high = component(_high, axis);
    float& v = _velocity[axis];
    if (_axis[axis] == Axis::GLIDE) {
        const float decay = std::exp(-kGlideDecay * dt);
        float to = at + v * (1.0f - decay) / kGlideDecay;
        v *= decay;
        if (to > high || to < low) {
            const bool past_high = to > high;
            if (!_bounce) {
                to = past_high ? high : low;
                _axis[axis] = Axis::REST;
                v = 0;
                return to;
            }
            // Out past the edge with the speed left: the spring takes it from here.
            _axis[axis] = Axis::SPRING;
            *bounced |= past_high ? (axis == 0 ? HIGH_X : HIGH_Y) : (axis == 0 ? LOW_X : LOW_Y);
            return to;
        }
        if (std::fabs(v) < kRestSpeed) {
            _axis[axis] = Axis::REST;
            v = 0;
        }
        return to;
    }
    if (_axis[axis] == Axis::SPRING) {
        if (at <= high && at >= low && low != high) {
            // The range grew around the content: it glides on inside.
            freeAxis(axis, at, v);
            return at;
        }
        const float edge = at >= high ? high : low;
        const float out = at - edge;
        // The exact course of a critically damped spring over dt.
        const float decay = std::exp(-kSpringRate * dt);
        const float b = v + kSpringRate * out;
        const float nextOut = (out + b * dt) * decay;
        const float nextV = (v - kSpringRate * b * dt) * decay;
        const float to = edge + nextOut;
        if (out != 0 && (nextOut > 0) != (out > 0) && nextOut != 0) {
            // Thrown back in through the edge: inside it glides; past the other end it springs.
            v = nextV;
            if (to <= high && to >= low) {
                _axis[axis] = std::fabs(v) >= kRestSpeed ? Axis::GLIDE : Axis::REST;
                if (_axis[axis] == Axis::REST) v = 0;
            }
            return to;
        }
        if (std::fabs(nextOut) < kRestDistance && std::fabs(nextV) < kRestSpeed * 4) {
            _axis[axis] = Axis::REST;
            v = 0;
            return edge;
        }
        v = nextV;
        return to;
    }
    return at;
}

ScrollMotion::Step ScrollMotion::step(const Vec2& at, float dt) {
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    if (dt > 0) _lastFrame = dt;
    switch (_mode) {
    case Mode::REST: {
        Step step;
        step.position = at;
        return step;
    }
    case Mode::DRAG: {
        _samples.push(Sample{_pending, dt});
        _pending = Vec2::ZERO;
        Step step;
        step.position = at;
        return step;
    }
    case Mode::TIMED: {
        _elapsed += dt;
        const float progress = std::min(1.0f, _elapsed / _duration);
        float eased = progress;
        if (_curve == 1) eased = 1.0f - std::pow(1.0f - progress, 3.0f);
        if (_curve == 2) eased = 1.0f - (1.0f - progress) * (1.0f - progress);
        Vec2 to = _from + (_to - _from) * eased;
        const bool done = progress >= 1.0f;
        if (done) {
            to = _to;
            _mode = Mode::REST;
        }
        Step step = finish(at, to);
        step.stopped = done;
        return step;
    }
    case Mode::FREE: {
        dt = std::min(dt, kLongestGlideStep);
        unsigned bounced = 0;
        Vec2 to = at;
        for (int axis = 0; axis < 2; ++axis)
            setComponent(to, axis, stepAxis(axis, component(at, axis), dt, &bounced));
        Step step = finish(at, to);
        step.bounced = bounced;
        if (_axis[0] == Axis::REST && _axis[1] == Axis::REST) {
            _mode = Mode::REST;
            step.stopped = true;
        }
        return step;
    }
    }
    Step step;
    step.position = at;
    return step;
}

// ---------------------------------------------------------------------------------------------
// Timed moves

void ScrollMotion::moveTo(const Vec2& at, const Vec2& target, float seconds, bool attenuated) {
    halt();
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    _mode = Mode::TIMED;
    _from = at;
    _to = target;
    _duration = seconds;
    _elapsed = 0;
    _curve = attenuated ? 1 : 0;
}

void ScrollMotion::glideTo(const Vec2& at, const Vec2& target, float speed, float maxSeconds) {
    halt();
    const float distance = (target - at).length();
    if (!(distance > 0) || !std::isfinite(distance)) return;
    // A quadratic ease-out leaves at twice its mean speed.
    float seconds = speed > 0 && std::isfinite(speed) ? 2.0f * distance / speed : maxSeconds;
    seconds = std::max(kShortestGlideTo, std::min(seconds, maxSeconds));
    _mode = Mode::TIMED;
    _from = at;
    _to = target;
    _duration = seconds;
    _elapsed = 0;
    _curve = 2;
}

} // namespace ui
} // namespace tavik2d
