// Actions that move their target along a spline through control points.
#pragma once

#include "engine/actions/IntervalActions.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class CardinalSplineTo : public ActionInterval {
public:
    TV_CREATE_PLAIN(CardinalSplineTo)
};

class CardinalSplineBy : public CardinalSplineTo {
public:
    TV_CREATE_PLAIN(CardinalSplineBy)
};

class CatmullRomTo : public CardinalSplineTo {
public:
    TV_CREATE_PLAIN(CatmullRomTo)
};

class CatmullRomBy : public CardinalSplineBy {
public:
    TV_CREATE_PLAIN(CatmullRomBy)
};

} // namespace tavik2d
