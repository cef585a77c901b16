// How scrolled content moves: drags that resist past an edge, the speed a flick leaves behind,
// inertia that slows to a stop, the spring back to an edge and moves over a given time.
#pragma once

#include "engine/base/Vec.h"

namespace tavik2d {
namespace ui {

// Every scrolling view moves its content through one of these, so that all of them feel alike;
// the view keeps the content's position (its container's) and hands it in, and gets back where
// the content goes next and what happened on the way.
//
// The position may rest anywhere in a range per axis (low <= high). A drag moves it along the
// axes that scroll; past an edge it moves less and less the further it is out (with bounce), or
// stops at the edge (without). When the drag lets go, the content keeps the speed of the drag's
// last moments (with inertia) and slows down to a stop; content out of its range springs back
// to the edge it passed. Slow frames change nothing but the number of steps: each step follows
// the motion's exact course over its time (a glide or a spring takes at most a tenth of a second
// a frame, so that a stalled frame does not make it jump).
class ScrollMotion {
public:
    // The ends of the range, as bits.
    enum Edge : unsigned { LOW_X = 1, HIGH_X = 2, LOW_Y = 4, HIGH_Y = 8 };

    // What an operation did.
    struct Step {
        Vec2 position;         // where the content goes (unchanged when nothing moved)
        bool moved = false;
        unsigned reached = 0;  // edges the content came to from inside its range
        unsigned bounced = 0;  // edges it started to spring back from
        bool stopped = false;  // a glide, a spring or a timed move came to rest
    };

    // Non-finite ends read as 0; a low end above the high one is lowered to it.
    void setRange(const Vec2& low, const Vec2& high);
    const Vec2& low() const { return _low; }
    const Vec2& high() const { return _high; }
    // Which axes drags and glides move along.
    void setAxes(bool x, bool y);
    void setBounceEnabled(bool enabled) { _bounce = enabled; }
    void setInertiaEnabled(bool enabled) { _inertia = enabled; }
    // How far a drag could pull the content out past an edge if it went on for ever (the view's
    // size suits); at least one point.
    void setStretch(const Vec2& stretch);

    // A touch took hold of the content: whatever moved it stops. The times are those the
    // window system gave the touch's events (Touch::getTime), in seconds; with them the speed a
    // drag lets go with is the touch's own over its last moments, else it is told from the frames
    // its moves came in.
    void beginDrag(double time = 0);
    // The touch moved by delta while the content stood at `at`.
    Step dragBy(const Vec2& at, const Vec2& delta, double time = 0);
    // The touch let go of the content at `at`: it glides on, springs back or stays.
    Step endDrag(const Vec2& at, double time = 0);
    // The touch was taken away: no glide; content out of its range springs back.
    Step cancelDrag(const Vec2& at);

    // Moves from `at` to target over the time; attenuated moves slow down towards the end. Like
    // glideTo, it takes over from a drag under way.
    void moveTo(const Vec2& at, const Vec2& target, float seconds, bool attenuated);
    // Moves from `at` to target, leaving at the given speed (points a second along the way, not
    // below what reaches the target in maxSeconds) and slowing down to a stop on it.
    void glideTo(const Vec2& at, const Vec2& target, float speed, float maxSeconds);

    // One frame of dt seconds from `at`.
    Step step(const Vec2& at, float dt);
    // Stops a glide, a spring or a timed move where it is (a jump); a drag goes on.
    void stop();

    bool isDragging() const { return _mode == Mode::DRAG; }
    // Gliding, springing back or on a timed move.
    bool isMoving() const { return _mode == Mode::FREE || _mode == Mode::TIMED; }
    bool isTimedMove() const { return _mode == Mode::TIMED; }
    // The speed the last drag let go with (points a second), zero before.
    const Vec2& releaseVelocity() const { return _releaseVelocity; }

    // The edges of [low, high] that moving from `from` to `to` arrived at from inside.
    static unsigned reachedEdges(const Vec2& from, const Vec2& to, const Vec2& low, const Vec2& high);

private:
    enum class Mode { REST, DRAG, FREE, TIMED };
    enum class Axis { REST, GLIDE, SPRING };

    // Back to rest, whatever moved the content.
    void halt();
    float dragAxis(int axis, float at, float delta) const;
    // Starts the axis gliding or springing from `at` with speed v; the bounce bits it starts.
    unsigned freeAxis(int axis, float at, float v);
    float stepAxis(int axis, float at, float dt, unsigned* bounced);
    Step finish(const Vec2& from, Vec2 to);

    Mode _mode = Mode::REST;
    Vec2 _low, _high;
    bool _axes[2] = {true, true};
    bool _bounce = true;
    bool _inertia = true;
    float _stretch[2] = {100, 100};

    // Free motion, per axis.
    Axis _axis[2] = {Axis::REST, Axis::REST};
    float _velocity[2] = {0, 0};

    // The last few of what was pushed; back(0) the newest.
    template <class T>
    class Recent {
    public:
        void clear() { _count = _next = 0; }
        void push(const T& item) {
            _items[_next] = item;
            _next = (_next + 1) % kSize;
            _count = _count < kSize ? _count + 1 : kSize;
        }
        int size() const { return _count; }
        const T& back(int i) const { return _items[(_next - 1 - i + kSize) % kSize]; }

    private:
        static constexpr int kSize = 16;
        T _items[kSize] = {};
        int _count = 0;
        int _next = 0;
    };

    // The drag's recent frames: how far it moved in each and for how long.
    struct Sample {
        Vec2 moved;
        float seconds;
    };
    Recent<Sample> _samples;
    Vec2 _pending;           // moved since the last frame
    float _lastFrame = 1.0f / 60;
    Vec2 _releaseVelocity;
    // The drag's recent events, when they all came with times: when, and how far it had moved.
    struct Event {
        double time;
        Vec2 moved;
    };
    Recent<Event> _events;
    bool _eventsTimed = false;
    Vec2 _dragged;  // all the drag moved
    void addEvent(double time);
    // The speed the events tell at the release's time; false when they cannot tell it.
    bool eventVelocity(double release, Vec2* velocity) const;
    Vec2 frameVelocity() const;

    // A timed move.
    Vec2 _from, _to;
    float _duration = 0;
    float _elapsed = 0;
    int _curve = 0;  // 0 linear, 1 cubic ease-out, 2 quadratic ease-out
};

} // namespace ui
} // namespace tavik2d
