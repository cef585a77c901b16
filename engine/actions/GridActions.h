// Grid actions: effects that deform the grid of a node grid, and the grid switches.
#pragma once

#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class GridAction : public ActionInterval {
public:
};

class Grid3DAction : public GridAction {
public:
};

class TiledGrid3DAction : public GridAction {
public:
};

class Waves3D : public Grid3DAction {
public:
    TV_CREATE_PLAIN(Waves3D)
};

class FlipX3D : public Grid3DAction {
public:
    TV_CREATE_PLAIN(FlipX3D)
};

class FlipY3D : public FlipX3D {
public:
    TV_CREATE_PLAIN(FlipY3D)
};

class Lens3D : public Grid3DAction {
public:
    TV_CREATE_PLAIN(Lens3D)
};

class Ripple3D : public Grid3DAction {
public:
    TV_CREATE_PLAIN(Ripple3D)
};

class Shaky3D : public Grid3DAction {
public:
    TV_CREATE_PLAIN(Shaky3D)
};

class Liquid : public Grid3DAction {
public:
    TV_CREATE_PLAIN(Liquid)
};

class Waves : public Grid3DAction {
public:
    TV_CREATE_PLAIN(Waves)
};

class Twirl : public Grid3DAction {
public:
    TV_CREATE_PLAIN(Twirl)
};

class PageTurn3D : public Grid3DAction {
public:
    TV_CREATE_PLAIN(PageTurn3D)
};

class ShakyTiles3D : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(ShakyTiles3D)
};

class ShatteredTiles3D : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(ShatteredTiles3D)
};

class ShuffleTiles : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(ShuffleTiles)
};

class FadeOutTRTiles : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(FadeOutTRTiles)
};

class FadeOutBLTiles : public FadeOutTRTiles {
public:
    TV_CREATE_PLAIN(FadeOutBLTiles)
};

class FadeOutUpTiles : public FadeOutTRTiles {
public:
    TV_CREATE_PLAIN(FadeOutUpTiles)
};

class FadeOutDownTiles : public FadeOutUpTiles {
public:
    TV_CREATE_PLAIN(FadeOutDownTiles)
};

class TurnOffTiles : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(TurnOffTiles)
};

class WavesTiles3D : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(WavesTiles3D)
};

class JumpTiles3D : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(JumpTiles3D)
};

class SplitRows : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(SplitRows)
};

class SplitCols : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(SplitCols)
};

class StopGrid : public ActionInstant {
public:
    TV_CREATE_PLAIN(StopGrid)
};

class ReuseGrid : public ActionInstant {
public:
    TV_CREATE_PLAIN(ReuseGrid)
};

} // namespace tavik2d
