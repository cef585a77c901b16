// Grid actions: effects that deform the grid of a node grid, and the grid switches.
#pragma once

#include "engine/2d/Grid.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"

#include <cstdint>
#include <random>
#include <vector>

namespace tavik2d {

class NodeGrid;

// An effect over a grid of gridSize cells. It runs on a NodeGrid: when it starts it lays a new
// grid of its kind over the node (or, when the node's grid is active, of the same kind and size
// and has reuses left, carries on from that grid's positions) and activates it. The grid stays
// active after the effect ends, until a StopGrid turns it off. On any other node it does nothing.
class GridAction : public ActionInterval {
public:
    bool initWithDuration(float duration, const Size& gridSize);
    const Size& getGridSize() const { return _gridSize; }

    // The grid the action deforms while it runs; otherwise a new grid of its kind and size.
    virtual GridBase* getGrid();

    void startWithTarget(Node* target) override;
    GridAction* clone() const override { return nullptr; }
    // The effect played backwards in time.
    ActionInterval* reverse() const override;

protected:
    // The running target when it is a node grid.
    NodeGrid* gridNode() const;
    // A new grid of the action's kind over the node grid's rectangle; null for no kind.
    virtual GridBase* newGrid() const { return nullptr; }
    virtual bool fits(GridBase* grid) const { (void)grid; return false; }

    Size _gridSize;
};

// An effect that moves the vertices of a Grid3D.
class Grid3DAction : public GridAction {
public:
    // The rectangle of the node grid it runs on; a zero rectangle when it does not run.
    Rect getGridRect() const;

    Vec3 getVertex(const Vec2& position) const;
    Vec3 getOriginalVertex(const Vec2& position) const;
    void setVertex(const Vec2& position, const Vec3& vertex);

protected:
    Grid3D* grid3D() const;
    GridBase* newGrid() const override;
    bool fits(GridBase* grid) const override;
    // Every vertex position (column, row) of the running grid.
    template <class F>
    void forEachVertex(F&& f) const {
        Grid3D* grid = grid3D();
        if (!grid) return;
        for (long x = 0; x <= grid->getColumns(); ++x)
            for (long y = 0; y <= grid->getRows(); ++y)
                f(Vec2(static_cast<float>(x), static_cast<float>(y)));
    }
};

// An effect that moves the tiles of a TiledGrid3D.
class TiledGrid3DAction : public GridAction {
public:
    Quad3 getTile(const Vec2& position) const;
    Quad3 getOriginalTile(const Vec2& position) const;
    void setTile(const Vec2& position, const Quad3& coords);

protected:
    TiledGrid3D* tiledGrid() const;
    GridBase* newGrid() const override;
    bool fits(GridBase* grid) const override;
    // Every tile position (column, row) of the running grid.
    template <class F>
    void forEachTile(F&& f) const {
        TiledGrid3D* grid = tiledGrid();
        if (!grid) return;
        for (long x = 0; x < grid->getColumns(); ++x)
            for (long y = 0; y < grid->getRows(); ++y) f(Vec2(static_cast<float>(x), static_cast<float>(y)));
    }
};

// ---------------------------------------------------------------------------------------------
// Vertex effects

// Waves that run across the grid, moving the vertices in depth.
class Waves3D : public Grid3DAction {
public:
    // The amplitude rate (of ActionInterval) scales the amplitude further.
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    TV_CREATE_PLAIN(Waves3D)
    static Waves3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    Waves3D* clone() const override;
    void update(float time) override;

protected:
    float _amplitude = 0;
    unsigned int _waves = 0;
};

// Turns the picture over around its vertical centre line.
class FlipX3D : public Grid3DAction {
public:
    TV_CREATE_PLAIN(FlipX3D)
    static FlipX3D* create(float duration);
    // One cell.
    bool initWithDuration(float duration);
    bool initWithSize(const Size& gridSize, float duration);
    FlipX3D* clone() const override;
    void update(float time) override;

protected:
    // Turns the picture by time x 180 degrees around its vertical or horizontal centre line.
    void turnOver(float time, bool aroundVertical);
};

// Turns the picture over around its horizontal centre line.
class FlipY3D : public FlipX3D {
public:
    TV_CREATE_PLAIN(FlipY3D)
    static FlipY3D* create(float duration);
    FlipY3D* clone() const override;
    void update(float time) override;
};

// A lens over a circle of the picture: magnifies what it covers and bulges it towards the
// viewer (or away, when concave). The lens effect sets how strong it is (0.7 to begin with).
class Lens3D : public Grid3DAction {
public:
    TV_CREATE_PLAIN(Lens3D)
    static Lens3D* create(float duration, const Size& gridSize, const Vec2& position, float radius);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius);

    float getLensEffect() const { return _lensEffect; }
    void setLensEffect(float lensEffect) { _lensEffect = lensEffect; }
    void setConcave(bool concave) { _concave = concave; }
    bool isConcave() const { return _concave; }
    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }

    Lens3D* clone() const override;
    void update(float time) override;

protected:
    Vec2 _position;
    float _radius = 0;
    float _lensEffect = 0.7f;
    bool _concave = false;
};

// Rings of waves that spread from a point, fading towards the radius.
class Ripple3D : public Grid3DAction {
public:
    // The amplitude rate (of ActionInterval) scales the amplitude further.
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    TV_CREATE_PLAIN(Ripple3D)
    static Ripple3D* create(float duration, const Size& gridSize, const Vec2& position, float radius,
                            unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                          unsigned int waves, float amplitude);
    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }
    Ripple3D* clone() const override;
    void update(float time) override;

protected:
    float _amplitude = 0;
    Vec2 _position;
    float _radius = 0;
    unsigned int _waves = 0;
};

// Shakes every vertex by up to range in each direction (and in depth with shakeZ).
class Shaky3D : public Grid3DAction {
public:
    TV_CREATE_PLAIN(Shaky3D)
    static Shaky3D* create(float duration, const Size& gridSize, int range, bool shakeZ);
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);
    Shaky3D* clone() const override;
    void update(float time) override;

protected:
    int _randrange = 0;
    bool _shakeZ = false;
    std::minstd_rand _random;
};

// Waves that move the inner vertices within the picture, like a liquid surface.
class Liquid : public Grid3DAction {
public:
    // The amplitude rate (of ActionInterval) scales the amplitude further.
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    TV_CREATE_PLAIN(Liquid)
    static Liquid* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    Liquid* clone() const override;
    void update(float time) override;

protected:
    float _amplitude = 0;
    unsigned int _waves = 0;
};

// Waves that move the vertices sideways (horizontal: up and down along x; vertical: to the
// sides along y).
class Waves : public Grid3DAction {
public:
    // The amplitude rate (of ActionInterval) scales the amplitude further.
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    TV_CREATE_PLAIN(Waves)
    static Waves* create(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                         bool horizontal, bool vertical);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                          bool horizontal, bool vertical);
    Waves* clone() const override;
    void update(float time) override;

protected:
    float _amplitude = 0;
    unsigned int _waves = 0;
    bool _horizontal = false;
    bool _vertical = false;
};

// Twists the picture around a point, back and forth twirls times.
class Twirl : public Grid3DAction {
public:
    // The amplitude rate (of ActionInterval) scales the amplitude further.
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    TV_CREATE_PLAIN(Twirl)
    static Twirl* create(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                         float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                          float amplitude);
    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }
    Twirl* clone() const override;
    void update(float time) override;

protected:
    float _amplitude = 0;
    Vec2 _position;
    unsigned int _twirls = 0;
};

// Turns the picture away like a book page held at its left edge: it rolls up from the lower
// right corner and over towards the edge, leaving its rectangle by the end.
class PageTurn3D : public Grid3DAction {
public:
    TV_CREATE_PLAIN(PageTurn3D)
    static PageTurn3D* create(float duration, const Size& gridSize);
    PageTurn3D* clone() const override;
    void update(float time) override;
};

// ---------------------------------------------------------------------------------------------
// Tile effects

// Shakes the corners of every tile by up to range (and in depth with shakeZ), each frame anew.
class ShakyTiles3D : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(ShakyTiles3D)
    static ShakyTiles3D* create(float duration, const Size& gridSize, int range, bool shakeZ);
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);
    ShakyTiles3D* clone() const override;
    void update(float time) override;

protected:
    int _randrange = 0;
    bool _shakeZ = false;
    std::minstd_rand _random;
};

// Scatters the corners of every tile once, at the first frame, and leaves them there.
class ShatteredTiles3D : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(ShatteredTiles3D)
    static ShatteredTiles3D* create(float duration, const Size& gridSize, int range, bool shatterZ);
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ);
    ShatteredTiles3D* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    int _randrange = 0;
    bool _shatterZ = false;
    bool _once = false;
    std::minstd_rand _random;
};

// Moves every tile to another tile's place, in an order the seed fixes.
class ShuffleTiles : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(ShuffleTiles)
    static ShuffleTiles* create(float duration, const Size& gridSize, unsigned int seed);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

    // How far (in tiles) the tile at pos (width: column, height: row) travels; zero before the
    // action starts and outside the grid.
    Size getDelta(const Size& pos) const;

    ShuffleTiles* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    unsigned int _seed = 0;
    std::vector<unsigned int> _tilesOrder;
    long _orderRows = 0;  // rows of the grid the order was made for
};

// Shrinks the tiles away, starting at the bottom left and ending at the top right corner.
class FadeOutTRTiles : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(FadeOutTRTiles)
    static FadeOutTRTiles* create(float duration, const Size& gridSize);

    // How much of the tile at pos is left at time: 0 gone, 1 whole (or more), in between shrunk.
    virtual float testFunc(const Size& pos, float time);
    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);
    // Shrinks the tile at pos about its centre to the given share of its size.
    virtual void transformTile(const Vec2& pos, float distance);

    FadeOutTRTiles* clone() const override;
    void update(float time) override;
};

// Shrinks the tiles away from the top right to the bottom left corner.
class FadeOutBLTiles : public FadeOutTRTiles {
public:
    TV_CREATE_PLAIN(FadeOutBLTiles)
    static FadeOutBLTiles* create(float duration, const Size& gridSize);
    float testFunc(const Size& pos, float time) override;
    FadeOutBLTiles* clone() const override;
};

// Shrinks the rows of tiles away in height, from the bottom row up.
class FadeOutUpTiles : public FadeOutTRTiles {
public:
    TV_CREATE_PLAIN(FadeOutUpTiles)
    static FadeOutUpTiles* create(float duration, const Size& gridSize);
    float testFunc(const Size& pos, float time) override;
    void transformTile(const Vec2& pos, float distance) override;
    FadeOutUpTiles* clone() const override;
};

// Shrinks the rows of tiles away in height, from the top row down.
class FadeOutDownTiles : public FadeOutUpTiles {
public:
    TV_CREATE_PLAIN(FadeOutDownTiles)
    static FadeOutDownTiles* create(float duration, const Size& gridSize);
    float testFunc(const Size& pos, float time) override;
    FadeOutDownTiles* clone() const override;
};

// Turns the tiles off one by one, in an order the seed fixes.
class TurnOffTiles : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(TurnOffTiles)
    static TurnOffTiles* create(float duration, const Size& gridSize);
    static TurnOffTiles* create(float duration, const Size& gridSize, unsigned int seed);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);

    TurnOffTiles* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    unsigned int _seed = 0;
    std::vector<unsigned int> _tilesOrder;
    long _orderRows = 0;  // rows of the grid the order was made for
};

// Waves that move whole tiles in depth.
class WavesTiles3D : public TiledGrid3DAction {
public:
    // The amplitude rate (of ActionInterval) scales the amplitude further.
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    TV_CREATE_PLAIN(WavesTiles3D)
    static WavesTiles3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    WavesTiles3D* clone() const override;
    void update(float time) override;

protected:
    float _amplitude = 0;
    unsigned int _waves = 0;
};

// Tiles that jump in depth, neighbours in turn.
class JumpTiles3D : public TiledGrid3DAction {
public:
    // The amplitude rate (of ActionInterval) scales the amplitude further.
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    TV_CREATE_PLAIN(JumpTiles3D)
    static JumpTiles3D* create(float duration, const Size& gridSize, unsigned int numberOfJumps,
                               float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps,
                          float amplitude);
    JumpTiles3D* clone() const override;
    void update(float time) override;

protected:
    float _amplitude = 0;
    unsigned int _jumps = 0;
};

// Splits the picture into rows that slide out sideways, every other one the other way.
class SplitRows : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(SplitRows)
    static SplitRows* create(float duration, unsigned int rows);
    bool initWithDuration(float duration, unsigned int rows);
    SplitRows* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    unsigned int _rows = 0;
    Size _winSize;
};

// Splits the picture into columns that slide out up and down, every other one the other way.
class SplitCols : public TiledGrid3DAction {
public:
    TV_CREATE_PLAIN(SplitCols)
    static SplitCols* create(float duration, unsigned int cols);
    bool initWithDuration(float duration, unsigned int cols);
    SplitCols* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    unsigned int _cols = 0;
    Size _winSize;
};

// ---------------------------------------------------------------------------------------------
// Grid switches

// Turns the active grid of its node grid off, ending the effect that shows through it.
class StopGrid : public ActionInstant {
public:
    TV_CREATE_PLAIN(StopGrid)
    StopGrid* clone() const override;
    StopGrid* reverse() const override;
    void startWithTarget(Node* target) override;
};

// Lets the next times grid actions carry on from the active grid's positions.
class ReuseGrid : public ActionInstant {
public:
    TV_CREATE_PLAIN(ReuseGrid)
    static ReuseGrid* create(int times);
    bool initWithTimes(int times);
    ReuseGrid* clone() const override;
    ReuseGrid* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    int _times = 0;
};

} // namespace tavik2d
