// A touch: one finger (or the mouse) on the view.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"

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

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // getLocation() - getPreviousLocation().
    Vec2 getDelta() const;

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

} // namespace tavik2d
