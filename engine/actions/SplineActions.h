// Actions that move their target along a spline through control points.
#pragma once

#include "engine/actions/IntervalActions.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"
#include "engine/renderer/PointArray.h"

#include <sys/types.h>
#include <vector>

namespace tavik2d {

// Moves its target through the control points (absolute positions) along a cardinal spline.
// Moves that others make on the target while it runs are kept.
class CardinalSplineTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(CardinalSplineTo)
    static CardinalSplineTo* create(float duration, PointArray* points, float tension);
    ~CardinalSplineTo() override;

    // Refuses a null or empty point list.
    bool initWithDuration(float duration, PointArray* points, float tension);
    PointArray* getPoints() const { return _points; }
    void setPoints(PointArray* points);
    float getTension() const { return _tension; }

    // Puts the target at a point of the path.
    virtual void updatePosition(const Vec2& newPos);

    CardinalSplineTo* clone() const override;
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    // The copy of a spline made without points (a script's `new`): it lasts as long and moves
    // nothing either.
    template <class T>
    T* copyWithoutPoints(T* copy) const {
        if (CardinalSplineTo* spline = copy) {
            spline->_tension = _tension;
            spline->ActionInterval::initWithDuration(_duration);
        }
        return copy;
    }

    PointArray* _points = nullptr;  // retained
    float _deltaT = 0;
    float _tension = 0;
    Vec2 _previousPosition;
    Vec2 _accumulatedDiff;
};

// As CardinalSplineTo, the control points taken relative to where the target starts.
class CardinalSplineBy : public CardinalSplineTo {
public:
    TV_CREATE_PLAIN(CardinalSplineBy)
    static CardinalSplineBy* create(float duration, PointArray* points, float tension);

    void updatePosition(const Vec2& newPos) override;
    CardinalSplineBy* clone() const override;
    // The same path travelled back to the start.
    CardinalSplineBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    Vec2 _startPosition;
};

// A cardinal spline of tension 0.5.
class CatmullRomTo : public CardinalSplineTo {
public:
    TV_CREATE_PLAIN(CatmullRomTo)
    static CatmullRomTo* create(float duration, PointArray* points);
    bool initWithDuration(float duration, PointArray* points);
    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;
};

class CatmullRomBy : public CardinalSplineBy {
public:
    TV_CREATE_PLAIN(CatmullRomBy)
    static CatmullRomBy* create(float duration, PointArray* points);
    bool initWithDuration(float duration, PointArray* points);
    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;
};

} // namespace tavik2d
