// A point moving over the view: where it is, where it was before, where it started.
#pragma once

#include "engine/base/Vec.h"

namespace tavik2d {

// Points are in view coordinates (y down); the location forms are the same points in GL
// coordinates (y up), converted by the director.
class ViewTrail {
public:
    // The first move also fixes the start (and the previous point).
    void moveTo(const Vec2& point);

    const Vec2& current() const { return _current; }
    const Vec2& previous() const { return _previous; }
    const Vec2& start() const { return _start; }
    Vec2 location() const;
    Vec2 previousLocation() const;
    Vec2 startLocation() const;
    // location() - previousLocation().
    Vec2 delta() const;

private:
    bool _started = false;
    Vec2 _start;
    Vec2 _current;
    Vec2 _previous;
};

} // namespace tavik2d
