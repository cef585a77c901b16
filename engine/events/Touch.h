// A touch: one finger (or the mouse) on the view.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"
#include "engine/events/ViewTrail.h"

namespace tavik2d {

// Locations "in view" are in the view's design coordinates with y pointing down, as the GL view
// reports them; the plain locations are the same points in GL coordinates (y up), converted by
// the director.
class Touch : public Ref {
public:
    // How a layer wants its touches: all in one event, or one touch per event.
    enum class DispatchMode { ALL_AT_ONCE, ONE_BY_ONE };

    TV_CREATE_PLAIN(Touch)

    // The first call also fixes the start location; later calls move the previous location along.
    void setTouchInfo(int id, float x, float y);
    int getID() const { return _id; }

    Vec2 getLocationInView() const { return _trail.current(); }
    Vec2 getPreviousLocationInView() const { return _trail.previous(); }
    Vec2 getStartLocationInView() const { return _trail.start(); }
    Vec2 getLocation() const { return _trail.location(); }
    Vec2 getPreviousLocation() const { return _trail.previousLocation(); }
    Vec2 getStartLocation() const { return _trail.startLocation(); }
    // getLocation() - getPreviousLocation().
    Vec2 getDelta() const { return _trail.delta(); }
    // When the window system saw the touch's last event, in seconds of its own clock; 0 when the
    // event came without a time. Events handled in one frame keep their own times apart, so a
    // flick's speed can be told however slowly the frames come.
    void setTime(double seconds) { _time = seconds; }
    double getTime() const { return _time; }

private:
    int _id = 0;
    double _time = 0;
    ViewTrail _trail;
};

} // namespace tavik2d
