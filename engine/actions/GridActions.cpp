// Grid actions: the effects that deform a node grid's grid, and the grid switches.
#include "engine/actions/GridActions.h"

#include "engine/2d/NodeGrid.h"
#include "engine/base/Log.h"
#include "engine/base/Stage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <typeinfo>

namespace tavik2d {

namespace {

const float kPi = 3.14159265358979323846f;

// The phase of a wave effect: waves full periods over the action's time.
float wavePhase(float time, unsigned int waves) {
    return time * kPi * static_cast<float>(waves) * 2;
}

// A whole offset in -range..range, from the action's own generator (so a run repeats exactly).
float shake(std::minstd_rand& random, int range) {
    if (range <= 0) return 0;
    const unsigned long span = 2ul * static_cast<unsigned long>(range) + 1;
    return static_cast<float>(static_cast<long>(random() % span) - range);
}

// 0..count-1 in an order the seed fixes.
std::vector<unsigned int> shuffledOrder(size_t count, unsigned int seed) {
    std::vector<unsigned int> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = static_cast<unsigned int>(i);
    std::minstd_rand random(seed);
    for (size_t i = count; i > 1; --i) std::swap(order[i - 1], order[random() % i]);
    return order;
}

void shakeVertex(Vec3& v, std::minstd_rand& random, int range, bool depth) {
    v.x += shake(random, range);
    v.y += shake(random, range);
    if (depth) v.z += shake(random, range);
}

void shakeQuad(Quad3& q, std::minstd_rand& random, int range, bool depth) {
    for (Vec3* corner : {&q.bl, &q.br, &q.tl, &q.tr}) shakeVertex(*corner, random, range, depth);
}

// How far the roll line of a page turn leans: its lower end leads.
const float kPageTurnSlant = 0.3f;

// The rectangle an effect turns the picture within: the node grid's, or the view.
Rect pictureRect(const Rect& gridRect) {
    if (!gridRect.equals(Rect::ZERO)) return gridRect;
    const Size& view = Stage::get()->getWinSize();
    return Rect(0, 0, view.width, view.height);
}

// A new effect of class T, initialised by its initWithDuration with the arguments.
template <class T, class... Args>
T* createEffect(const Args&... args) {
    return createWith<T>([&](T* a) { return a->initWithDuration(args...); });
}

// The colour of a tile on a chessboard laid over the grid.
bool isEven(const Vec2& pos) {
    return (static_cast<long>(pos.x) + static_cast<long>(pos.y)) % 2 == 0;
}

void moveQuad(Quad3& q, const Vec3& by) {
    for (Vec3* corner : {&q.bl, &q.br, &q.tl, &q.tr}) *corner += by;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// GridAction

bool GridAction::initWithDuration(float duration, const Size& gridSize) {
    _gridSize = gridSize;
    return ActionInterval::initWithDuration(duration);
}

NodeGrid* GridAction::gridNode() const {
    return dynamic_cast<NodeGrid*>(_target);
}

GridBase* GridAction::getGrid() {
    if (NodeGrid* node = gridNode())
        if (GridBase* grid = node->getGrid(); grid && fits(grid)) return grid;
    return newGrid();
}

void GridAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    NodeGrid* node = gridNode();
    if (!node) {
        if (target) log("GridAction: a grid action runs on a NodeGrid; this one does nothing");
        return;
    }
    GridBase* current = node->getGrid();
    if (current && current->getReuseGrid() > 0 && current->isActive() &&
        current->getGridSize().equals(_gridSize) && fits(current)) {
        current->reuse();
        return;
    }
    if (current && current->getReuseGrid() > 0)
        log("GridAction: the grid to reuse does not fit this action; a new grid replaces it");
    if (current && current->isActive()) current->setActive(false);
    GridBase* grid = newGrid();
    node->setGrid(grid);
    if (grid) grid->setActive(true);
}

ActionInterval* GridAction::reverse() const {
    GridAction* copy = clone();
    return copy ? ReverseTime::create(copy) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Grid3DAction and TiledGrid3DAction

Rect Grid3DAction::getGridRect() const {
    NodeGrid* node = gridNode();
    return node ? node->getGridRect() : Rect::ZERO;
}

Grid3D* Grid3DAction::grid3D() const {
    NodeGrid* node = gridNode();
    return node ? dynamic_cast<Grid3D*>(node->getGrid()) : nullptr;
}

GridBase* Grid3DAction::newGrid() const {
    NodeGrid* node = gridNode();
    return Grid3D::create(_gridSize, node ? node->getGridRect() : Rect::ZERO);
}

bool Grid3DAction::fits(GridBase* grid) const {
    return dynamic_cast<Grid3D*>(grid) != nullptr;
}

Vec3 Grid3DAction::getVertex(const Vec2& position) const {
    Grid3D* grid = grid3D();
    return grid ? grid->getVertex(position) : Vec3();
}

Vec3 Grid3DAction::getOriginalVertex(const Vec2& position) const {
    Grid3D* grid = grid3D();
    return grid ? grid->getOriginalVertex(position) : Vec3();
}

void Grid3DAction::setVertex(const Vec2& position, const Vec3& vertex) {
    if (Grid3D* grid = grid3D()) grid->setVertex(position, vertex);
}

TiledGrid3D* TiledGrid3DAction::tiledGrid() const {
    NodeGrid* node = gridNode();
    return node ? dynamic_cast<TiledGrid3D*>(node->getGrid()) : nullptr;
}

GridBase* TiledGrid3DAction::newGrid() const {
    NodeGrid* node = gridNode();
    return TiledGrid3D::create(_gridSize, node ? node->getGridRect() : Rect::ZERO);
}

bool TiledGrid3DAction::fits(GridBase* grid) const {
    return dynamic_cast<TiledGrid3D*>(grid) != nullptr;
}

Quad3 TiledGrid3DAction::getTile(const Vec2& position) const {
    TiledGrid3D* grid = tiledGrid();
    return grid ? grid->getTile(position) : Quad3{};
}

Quad3 TiledGrid3DAction::getOriginalTile(const Vec2& position) const {
    TiledGrid3D* grid = tiledGrid();
    return grid ? grid->getOriginalTile(position) : Quad3{};
}

void TiledGrid3DAction::setTile(const Vec2& position, const Quad3& coords) {
    if (TiledGrid3D* grid = tiledGrid()) grid->setTile(position, coords);
}

// ---------------------------------------------------------------------------------------------
// Waves3D

Waves3D* Waves3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    return createEffect<Waves3D>(duration, gridSize, waves, amplitude);
}

bool Waves3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1;
    return GridAction::initWithDuration(duration, gridSize);
}

Waves3D* Waves3D::clone() const {
    return Waves3D::create(_duration, _gridSize, _waves, _amplitude);
}

void Waves3D::update(float time) {
    if (!grid3D()) return;
    forEachVertex([&](const Vec2& pos) {
        Vec3 v = getOriginalVertex(pos);
        v.z += std::sin(wavePhase(time, _waves) + (v.x + v.y) * 0.01f) * _amplitude * _amplitudeRate;
        setVertex(pos, v);
    });
}

// ---------------------------------------------------------------------------------------------
// FlipX3D and FlipY3D

FlipX3D* FlipX3D::create(float duration) {
    return createEffect<FlipX3D>(duration);
}

bool FlipX3D::initWithDuration(float duration) {
    return initWithSize(Size(1, 1), duration);
}

bool FlipX3D::initWithSize(const Size& gridSize, float duration) {
    return GridAction::initWithDuration(duration, gridSize);
}

FlipX3D* FlipX3D::clone() const {
    return createWith<FlipX3D>([&](FlipX3D* a) { return a->initWithSize(_gridSize, _duration); });
}

void FlipX3D::update(float time) {
    turnOver(time, true);
}

void FlipX3D::turnOver(float time, bool aroundVertical) {
    const Rect rect = pictureRect(getGridRect());
    const float centre = aroundVertical ? rect.getMidX() : rect.getMidY();
    const float angle = kPi * time;
    forEachVertex([&](const Vec2& pos) {
        Vec3 v = getOriginalVertex(pos);
        float& along = aroundVertical ? v.x : v.y;
        float arm = along - centre;
        along = centre + arm * std::cos(angle);
        v.z += arm * std::sin(angle);
        setVertex(pos, v);
    });
}

FlipY3D* FlipY3D::create(float duration) {
    return createEffect<FlipY3D>(duration);
}

FlipY3D* FlipY3D::clone() const {
    return createWith<FlipY3D>([&](FlipY3D* a) { return a->initWithSize(_gridSize, _duration); });
}

void FlipY3D::update(float time) {
    turnOver(time, false);
}

// ---------------------------------------------------------------------------------------------
// Lens3D

Lens3D* Lens3D::create(float duration, const Size& gridSize, const Vec2& position, float radius) {
    return createEffect<Lens3D>(duration, gridSize, position, radius);
}

bool Lens3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius) {
    _position = position;
    _radius = radius;
    _lensEffect = 0.7f;
    _concave = false;
    return GridAction::initWithDuration(duration, gridSize);
}

Lens3D* Lens3D::clone() const {
    Lens3D* copy = Lens3D::create(_duration, _gridSize, _position, _radius);
    if (copy) {
        copy->setLensEffect(_lensEffect);
        copy->setConcave(_concave);
    }
    return copy;
}

void Lens3D::update(float time) {
    (void)time;
    if (!grid3D() || !(_radius > 0)) return;
    // Inside the circle a vertex at share s of the radius moves out to s^(1/(1+effect)) of it,
    // which spreads the middle of the picture, and rises by the lens's profile.
    const float power = 1 / (1 + std::max(0.f, _lensEffect));
    const float depth = _concave ? -1.f : 1.f;
    forEachVertex([&](const Vec2& pos) {
        Vec3 v = getOriginalVertex(pos);
        Vec2 offset(v.x - _position.x, v.y - _position.y);
        float r = offset.length();
        if (r >= _radius) {
            setVertex(pos, v);
            return;
        }
        float share = r / _radius;
        if (r > 0) {
            float scale = std::pow(share, power) / share;
            v.x = _position.x + offset.x * scale;
            v.y = _position.y + offset.y * scale;
        }
        v.z += depth * _radius * _lensEffect * (1 - share * share);
        setVertex(pos, v);
    });
}

// ---------------------------------------------------------------------------------------------
// Ripple3D

Ripple3D* Ripple3D::create(float duration, const Size& gridSize, const Vec2& position, float radius,
                           unsigned int waves, float amplitude) {
    return createEffect<Ripple3D>(duration, gridSize, position, radius, waves, amplitude);
}

bool Ripple3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                                unsigned int waves, float amplitude) {
    _position = position;
    _radius = radius;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1;
    return GridAction::initWithDuration(duration, gridSize);
}

Ripple3D* Ripple3D::clone() const {
    return Ripple3D::create(_duration, _gridSize, _position, _radius, _waves, _amplitude);
}

void Ripple3D::update(float time) {
    if (!grid3D() || !(_radius > 0)) return;
    forEachVertex([&](const Vec2& pos) {
        Vec3 v = getOriginalVertex(pos);
        float r = Vec2(v.x - _position.x, v.y - _position.y).length();
        if (r < _radius) {
            float fade = (_radius - r) / _radius;
            v.z += std::sin(wavePhase(time, _waves) + r * 0.1f) * _amplitude * _amplitudeRate * fade * fade;
        }
        setVertex(pos, v);
    });
}

// ---------------------------------------------------------------------------------------------
// Shaky3D

Shaky3D* Shaky3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
    return createEffect<Shaky3D>(duration, gridSize, range, shakeZ);
}

bool Shaky3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ) {
    _randrange = range;
    _shakeZ = shakeZ;
    return GridAction::initWithDuration(duration, gridSize);
}

Shaky3D* Shaky3D::clone() const {
    return Shaky3D::create(_duration, _gridSize, _randrange, _shakeZ);
}

void Shaky3D::update(float time) {
    (void)time;
    if (!grid3D()) return;
    forEachVertex([&](const Vec2& pos) {
        Vec3 v = getOriginalVertex(pos);
        shakeVertex(v, _random, _randrange, _shakeZ);
        setVertex(pos, v);
    });
}

// ---------------------------------------------------------------------------------------------
// Liquid and Waves

Liquid* Liquid::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    return createEffect<Liquid>(duration, gridSize, waves, amplitude);
}

bool Liquid::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1;
    return GridAction::initWithDuration(duration, gridSize);
}

Liquid* Liquid::clone() const {
    return Liquid::create(_duration, _gridSize, _waves, _amplitude);
}

void Liquid::update(float time) {
    Grid3D* grid = grid3D();
    if (!grid) return;
    const float strength = _amplitude * _amplitudeRate;
    forEachVertex([&](const Vec2& pos) {
        // The border stays in place, so the picture keeps its outline.
        if (pos.x == 0 || pos.y == 0 || pos.x == static_cast<float>(grid->getColumns()) ||
            pos.y == static_cast<float>(grid->getRows()))
            return;
        Vec3 v = getOriginalVertex(pos);
        v.x += std::sin(wavePhase(time, _waves) + v.x * 0.01f) * strength;
        v.y += std::sin(wavePhase(time, _waves) + v.y * 0.01f) * strength;
        setVertex(pos, v);
    });
}

Waves* Waves::create(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                     bool horizontal, bool vertical) {
    return createEffect<Waves>(duration, gridSize, waves, amplitude, horizontal, vertical);
}

bool Waves::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                             bool horizontal, bool vertical) {
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1;
    _horizontal = horizontal;
    _vertical = vertical;
    return GridAction::initWithDuration(duration, gridSize);
}

Waves* Waves::clone() const {
    return Waves::create(_duration, _gridSize, _waves, _amplitude, _horizontal, _vertical);
}

void Waves::update(float time) {
    if (!grid3D()) return;
    const float strength = _amplitude * _amplitudeRate;
    forEachVertex([&](const Vec2& pos) {
        Vec3 v = getOriginalVertex(pos);
        if (_vertical) v.x += std::sin(wavePhase(time, _waves) + v.y * 0.01f) * strength;
        if (_horizontal) v.y += std::sin(wavePhase(time, _waves) + v.x * 0.01f) * strength;
        setVertex(pos, v);
    });
}

// ---------------------------------------------------------------------------------------------
// Twirl

Twirl* Twirl::create(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                     float amplitude) {
    return createEffect<Twirl>(duration, gridSize, position, twirls, amplitude);
}

bool Twirl::initWithDuration(float duration, const Size& gridSize, const Vec2& position,
                             unsigned int twirls, float amplitude) {
    _position = position;
    _twirls = twirls;
    _amplitude = amplitude;
    _amplitudeRate = 1;
    return GridAction::initWithDuration(duration, gridSize);
}

Twirl* Twirl::clone() const {
    return Twirl::create(_duration, _gridSize, _position, _twirls, _amplitude);
}

void Twirl::update(float time) {
    if (!grid3D()) return;
    // Vertices turn about the centre by an angle that grows with their distance and swings
    // back and forth with time; the strength is in hundredths of a radian per point.
    const float swing = std::sin(wavePhase(time, _twirls)) * _amplitude * _amplitudeRate * 0.01f;
    forEachVertex([&](const Vec2& pos) {
        Vec3 v = getOriginalVertex(pos);
        Vec2 offset(v.x - _position.x, v.y - _position.y);
        float angle = swing * offset.length() * 0.01f;
        float c = std::cos(angle), s = std::sin(angle);
        v.x = _position.x + offset.x * c - offset.y * s;
        v.y = _position.y + offset.x * s + offset.y * c;
        setVertex(pos, v);
    });
}

// ---------------------------------------------------------------------------------------------
// PageTurn3D

PageTurn3D* PageTurn3D::create(float duration, const Size& gridSize) {
    return createEffect<PageTurn3D>(duration, gridSize);
}

PageTurn3D* PageTurn3D::clone() const {
    return PageTurn3D::create(_duration, _gridSize);
}

void PageTurn3D::update(float time) {
    if (!grid3D()) return;
    const Rect rect = pictureRect(getGridRect());
    if (!(rect.size.width > 0) || !(rect.size.height > 0)) return;
    // The page rolls up from its lower free corner around a cylinder that sweeps over it to the
    // spine and past it. The cylinder is small beside the page, so the page stays low over its
    // plane (at most two radii) and in view of a camera at the usual distance, and it has rolled
    // off its rectangle entirely at the end.
    const float radius = std::max(rect.size.width, rect.size.height) / 12;
    const Vec2 across = Vec2(1, -kPageTurnSlant).getNormalized();  // towards the lower free corner
    const Vec2 origin(rect.getMinX(), rect.getMaxY());               // the upper end of the spine
    const float far = across.dot(Vec2(rect.getMaxX(), rect.getMinY()) - origin);
    const float line = far + (-kPi * radius - far) * std::clamp(time, 0.f, 1.f);
    forEachVertex([&](const Vec2& pos) {
        Vec3 v = getOriginalVertex(pos);
        const float beyond = across.dot(Vec2(v.x, v.y) - origin) - line;
        if (beyond > 0) {
            float along, lift;
            if (beyond < kPi * radius) {
                const float angle = beyond / radius;
                along = radius * std::sin(angle);
                lift = radius * (1 - std::cos(angle));
            } else {
                // Rolled over: the page lies back over itself, two radii up.
                along = kPi * radius - beyond;
                lift = 2 * radius;
            }
            v.x += (along - beyond) * across.x;
            v.y += (along - beyond) * across.y;
            v.z += lift;
        }
        setVertex(pos, v);
    });
}

// ---------------------------------------------------------------------------------------------
// ShakyTiles3D and ShatteredTiles3D

ShakyTiles3D* ShakyTiles3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
    return createEffect<ShakyTiles3D>(duration, gridSize, range, shakeZ);
}

bool ShakyTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ) {
    _randrange = range;
    _shakeZ = shakeZ;
    return GridAction::initWithDuration(duration, gridSize);
}

ShakyTiles3D* ShakyTiles3D::clone() const {
    return ShakyTiles3D::create(_duration, _gridSize, _randrange, _shakeZ);
}

void ShakyTiles3D::update(float time) {
    (void)time;
    if (!tiledGrid()) return;
    forEachTile([&](const Vec2& pos) {
        Quad3 q = getOriginalTile(pos);
        shakeQuad(q, _random, _randrange, _shakeZ);
        setTile(pos, q);
    });
}

ShatteredTiles3D* ShatteredTiles3D::create(float duration, const Size& gridSize, int range, bool shatterZ) {
    return createEffect<ShatteredTiles3D>(duration, gridSize, range, shatterZ);
}

bool ShatteredTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ) {
    _randrange = range;
    _shatterZ = shatterZ;
    _once = false;
    return GridAction::initWithDuration(duration, gridSize);
}

ShatteredTiles3D* ShatteredTiles3D::clone() const {
    return ShatteredTiles3D::create(_duration, _gridSize, _randrange, _shatterZ);
}

void ShatteredTiles3D::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _once = false;
}

void ShatteredTiles3D::update(float time) {
    (void)time;
    if (_once || !tiledGrid()) return;
    forEachTile([&](const Vec2& pos) {
        Quad3 q = getOriginalTile(pos);
        shakeQuad(q, _random, _randrange, _shatterZ);
        setTile(pos, q);
    });
    _once = true;
}

// ---------------------------------------------------------------------------------------------
// ShuffleTiles

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, unsigned int seed) {
    return createEffect<ShuffleTiles>(duration, gridSize, seed);
}

bool ShuffleTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed) {
    _seed = seed;
    _tilesOrder.clear();
    return GridAction::initWithDuration(duration, gridSize);
}

ShuffleTiles* ShuffleTiles::clone() const {
    return ShuffleTiles::create(_duration, _gridSize, _seed);
}

Size ShuffleTiles::getDelta(const Size& pos) const {
    const long rows = _orderRows;
    const long columns = rows > 0 ? static_cast<long>(_tilesOrder.size()) / rows : 0;
    if (!(pos.width >= 0 && pos.height >= 0 && pos.width < static_cast<float>(columns) &&
          pos.height < static_cast<float>(rows)))
        return Size();
    size_t index = static_cast<size_t>(static_cast<long>(pos.width) * rows + static_cast<long>(pos.height));
    long destination = _tilesOrder[index];
    return Size(static_cast<float>(destination / rows) - std::floor(pos.width),
                static_cast<float>(destination % rows) - std::floor(pos.height));
}

void ShuffleTiles::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _tilesOrder.clear();
    _orderRows = 0;
    TiledGrid3D* grid = tiledGrid();
    if (!grid) return;
    _orderRows = grid->getRows();
    _tilesOrder = shuffledOrder(static_cast<size_t>(grid->getColumns() * grid->getRows()), _seed);
}

void ShuffleTiles::update(float time) {
    TiledGrid3D* grid = tiledGrid();
    if (!grid) return;
    const Vec2& step = grid->getStep();
    forEachTile([&](const Vec2& pos) {
        Size delta = getDelta(Size(pos.x, pos.y));
        Quad3 q = getOriginalTile(pos);
        moveQuad(q, Vec3(delta.width * step.x * time, delta.height * step.y * time, 0));
        setTile(pos, q);
    });
}

// ---------------------------------------------------------------------------------------------
// The fading tiles

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize) {
    return createEffect<FadeOutTRTiles>(duration, gridSize);
}

FadeOutTRTiles* FadeOutTRTiles::clone() const {
    return FadeOutTRTiles::create(_duration, _gridSize);
}

float FadeOutTRTiles::testFunc(const Size& pos, float time) {
    // The front of the fade is the diagonal x + y = (columns + rows) * time.
    float front = (_gridSize.width + _gridSize.height) * time;
    if (front == 0) return 1;
    return std::pow((pos.width + pos.height) / front, 6.f);
}

void FadeOutTRTiles::turnOnTile(const Vec2& pos) {
    setTile(pos, getOriginalTile(pos));
}

void FadeOutTRTiles::turnOffTile(const Vec2& pos) {
    setTile(pos, Quad3{});
}

void FadeOutTRTiles::transformTile(const Vec2& pos, float distance) {
    TiledGrid3D* grid = tiledGrid();
    if (!grid) return;
    Quad3 q = getOriginalTile(pos);
    const Vec2& step = grid->getStep();
    float dx = step.x / 2 * (1 - distance);
    float dy = step.y / 2 * (1 - distance);
    q.bl.x += dx, q.bl.y += dy;
    q.br.x -= dx, q.br.y += dy;
    q.tl.x += dx, q.tl.y -= dy;
    q.tr.x -= dx, q.tr.y -= dy;
    setTile(pos, q);
}

void FadeOutTRTiles::update(float time) {
    if (!tiledGrid()) return;
    // Once the fade to the top right has run its course every tile is gone, however far the
    // front's curve left the last ones (the other fades keep their own ends).
    const bool gone = time >= 1 && typeid(*this) == typeid(FadeOutTRTiles);
    forEachTile([&](const Vec2& pos) {
        if (gone) {
            turnOffTile(pos);
            return;
        }
        float distance = testFunc(Size(pos.x, pos.y), time);
        if (distance == 0) {
            turnOffTile(pos);
        } else if (distance < 1) {
            transformTile(pos, distance);
        } else {
            turnOnTile(pos);
        }
    });
}

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize) {
    return createEffect<FadeOutBLTiles>(duration, gridSize);
}

FadeOutBLTiles* FadeOutBLTiles::clone() const {
    return FadeOutBLTiles::create(_duration, _gridSize);
}

float FadeOutBLTiles::testFunc(const Size& pos, float time) {
    float front = (_gridSize.width + _gridSize.height) * (1 - time);
    if (pos.width + pos.height == 0) return 1;
    return std::pow(front / (pos.width + pos.height), 6.f);
}

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize) {
    return createEffect<FadeOutUpTiles>(duration, gridSize);
}

FadeOutUpTiles* FadeOutUpTiles::clone() const {
    return FadeOutUpTiles::create(_duration, _gridSize);
}

float FadeOutUpTiles::testFunc(const Size& pos, float time) {
    float front = _gridSize.height * time;
    if (front == 0) return 1;
    return std::pow(pos.height / front, 6.f);
}

void FadeOutUpTiles::transformTile(const Vec2& pos, float distance) {
    TiledGrid3D* grid = tiledGrid();
    if (!grid) return;
    Quad3 q = getOriginalTile(pos);
    float dy = grid->getStep().y / 2 * (1 - distance);
    q.bl.y += dy;
    q.br.y += dy;
    q.tl.y -= dy;
    q.tr.y -= dy;
    setTile(pos, q);
}

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize) {
    return createEffect<FadeOutDownTiles>(duration, gridSize);
}

FadeOutDownTiles* FadeOutDownTiles::clone() const {
    return FadeOutDownTiles::create(_duration, _gridSize);
}

float FadeOutDownTiles::testFunc(const Size& pos, float time) {
    float front = _gridSize.height * (1 - time);
    if (pos.height == 0) return 1;
    return std::pow(front / pos.height, 6.f);
}

// ---------------------------------------------------------------------------------------------
// TurnOffTiles

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize) {
    return create(duration, gridSize, 0);
}

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, unsigned int seed) {
    return createEffect<TurnOffTiles>(duration, gridSize, seed);
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed) {
    _seed = seed;
    _tilesOrder.clear();
    return GridAction::initWithDuration(duration, gridSize);
}

TurnOffTiles* TurnOffTiles::clone() const {
    return TurnOffTiles::create(_duration, _gridSize, _seed);
}

void TurnOffTiles::turnOnTile(const Vec2& pos) {
    setTile(pos, getOriginalTile(pos));
}

void TurnOffTiles::turnOffTile(const Vec2& pos) {
    setTile(pos, Quad3{});
}

void TurnOffTiles::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _tilesOrder.clear();
    _orderRows = 0;
    TiledGrid3D* grid = tiledGrid();
    if (!grid) return;
    _orderRows = grid->getRows();
    _tilesOrder = shuffledOrder(static_cast<size_t>(grid->getColumns() * grid->getRows()), _seed);
}

void TurnOffTiles::update(float time) {
    if (!tiledGrid() || _tilesOrder.empty()) return;
    const size_t count = _tilesOrder.size();
    const unsigned int rows = static_cast<unsigned int>(_orderRows);
    const float share = time > 0 ? std::min(time, 1.f) : 0.f;  // NaN turns nothing off
    const size_t off = static_cast<size_t>(share * static_cast<float>(count));
    for (size_t i = 0; i < count; ++i) {
        unsigned int tile = _tilesOrder[i];
        Vec2 pos(static_cast<float>(tile / rows), static_cast<float>(tile % rows));
        if (i < off) {
            turnOffTile(pos);
        } else {
            turnOnTile(pos);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// WavesTiles3D and JumpTiles3D

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    return createEffect<WavesTiles3D>(duration, gridSize, waves, amplitude);
}

bool WavesTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves,
                                    float amplitude) {
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1;
    return GridAction::initWithDuration(duration, gridSize);
}

WavesTiles3D* WavesTiles3D::clone() const {
    return WavesTiles3D::create(_duration, _gridSize, _waves, _amplitude);
}

void WavesTiles3D::update(float time) {
    if (!tiledGrid()) return;
    forEachTile([&](const Vec2& pos) {
        Quad3 q = getOriginalTile(pos);
        float z = std::sin(wavePhase(time, _waves) + (q.bl.x + q.bl.y) * 0.01f) * _amplitude * _amplitudeRate;
        moveQuad(q, Vec3(0, 0, z));
        setTile(pos, q);
    });
}

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int numberOfJumps,
                                 float amplitude) {
    return createEffect<JumpTiles3D>(duration, gridSize, numberOfJumps, amplitude);
}

bool JumpTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps,
                                   float amplitude) {
    _jumps = numberOfJumps;
    _amplitude = amplitude;
    _amplitudeRate = 1;
    return GridAction::initWithDuration(duration, gridSize);
}

JumpTiles3D* JumpTiles3D::clone() const {
    return JumpTiles3D::create(_duration, _gridSize, _jumps, _amplitude);
}

void JumpTiles3D::update(float time) {
    if (!tiledGrid()) return;
    // Neighbouring tiles jump half a period apart, like the squares of a chessboard.
    const float even = std::sin(wavePhase(time, _jumps)) * _amplitude * _amplitudeRate;
    const float odd = std::sin(wavePhase(time, _jumps) + kPi) * _amplitude * _amplitudeRate;
    forEachTile([&](const Vec2& pos) {
        Quad3 q = getOriginalTile(pos);
        moveQuad(q, Vec3(0, 0, isEven(pos) ? even : odd));
        setTile(pos, q);
    });
}

// ---------------------------------------------------------------------------------------------
// SplitRows and SplitCols

SplitRows* SplitRows::create(float duration, unsigned int rows) {
    return createEffect<SplitRows>(duration, rows);
}

bool SplitRows::initWithDuration(float duration, unsigned int rows) {
    _rows = rows;
    return GridAction::initWithDuration(duration, Size(1, static_cast<float>(rows)));
}

SplitRows* SplitRows::clone() const {
    return SplitRows::create(_duration, _rows);
}

void SplitRows::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Stage::get()->getWinSize();
}

void SplitRows::update(float time) {
    if (!tiledGrid()) return;
    forEachTile([&](const Vec2& pos) {
        Quad3 q = getOriginalTile(pos);
        float direction = static_cast<long>(pos.y) % 2 == 0 ? 1.f : -1.f;
        moveQuad(q, Vec3(direction * _winSize.width * time, 0, 0));
        setTile(pos, q);
    });
}

SplitCols* SplitCols::create(float duration, unsigned int cols) {
    return createEffect<SplitCols>(duration, cols);
}

bool SplitCols::initWithDuration(float duration, unsigned int cols) {
    _cols = cols;
    return GridAction::initWithDuration(duration, Size(static_cast<float>(cols), 1));
}

SplitCols* SplitCols::clone() const {
    return SplitCols::create(_duration, _cols);
}

void SplitCols::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Stage::get()->getWinSize();
}

void SplitCols::update(float time) {
    if (!tiledGrid()) return;
    forEachTile([&](const Vec2& pos) {
        Quad3 q = getOriginalTile(pos);
        float direction = static_cast<long>(pos.x) % 2 == 0 ? 1.f : -1.f;
        moveQuad(q, Vec3(0, direction * _winSize.height * time, 0));
        setTile(pos, q);
    });
}

// ---------------------------------------------------------------------------------------------
// StopGrid and ReuseGrid

StopGrid* StopGrid::clone() const {
    return StopGrid::create();
}

StopGrid* StopGrid::reverse() const {
    return clone();
}

void StopGrid::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    auto* node = dynamic_cast<NodeGrid*>(target);
    GridBase* grid = node ? node->getGrid() : nullptr;
    if (grid && grid->isActive()) grid->setActive(false);
}

ReuseGrid* ReuseGrid::create(int times) {
    return createWith<ReuseGrid>([&](ReuseGrid* a) { return a->initWithTimes(times); });
}

bool ReuseGrid::initWithTimes(int times) {
    _times = times;
    return true;
}

ReuseGrid* ReuseGrid::clone() const {
    return ReuseGrid::create(_times);
}

ReuseGrid* ReuseGrid::reverse() const {
    return clone();
}

void ReuseGrid::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    auto* node = dynamic_cast<NodeGrid*>(target);
    GridBase* grid = node ? node->getGrid() : nullptr;
    if (!grid || !grid->isActive()) return;
    // Saturates rather than wrapping around.
    long long times = static_cast<long long>(grid->getReuseGrid()) + _times;
    grid->setReuseGrid(static_cast<int>(std::clamp<long long>(times, INT_MIN, INT_MAX)));
}

} // namespace tavik2d
